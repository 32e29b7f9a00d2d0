#include "app/assembly/MatePanel.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "io/KernelGuard.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "model/ModelRange.h"

#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kWidth = 340;
// The least height; the panel grows past it when its rows and hint need more,
// as the small screen's fonts and a wrapped warning do.
constexpr int kHeight = 360;
// Faces, edges and vertices: what a mate can relate.
constexpr int kMateFilter = Scene::PickFaces | Scene::PickEdges | Scene::PickVertices;

const char* const kTypeKeys[] = {"planar", "flush", "concentric", "angle", "point"};

const QString kAskFirst = QStringLiteral("Fläche, Kante oder Punkt der ersten Komponente anklicken.");

QString componentName(const model::Document& document, int id) {
  const model::Component* component = document.findComponent(id);
  return component ? component->name : QStringLiteral("?");
}

model::Mate* findMate(model::Document& document, int id) {
  for (model::Mate& mate : document.mates)
    if (mate.id == id) return &mate;
  return nullptr;
}

}  // namespace

void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

MatePanel::MatePanel(WindowContext* context, const QString& type, QWidget* parent)
    : QFrame(parent), context_(context) {
  setObjectName(QStringLiteral("CommandPanel"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(kWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("CommandHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(14, 10, 10, 10);
  auto* icon = new QLabel(header);
  const Theme& theme = Theme::instance();
  icon->setPixmap(theme.iconPixmap(QStringLiteral("mate"), 22, theme.accent));
  headerLayout->addWidget(icon);
  auto* heading = new QLabel(QStringLiteral("Beziehung"), header);
  heading->setObjectName(QStringLiteral("PanelHeading"));
  headerLayout->addWidget(heading, 1);
  layout->addWidget(header);

  auto* body = new QWidget(this);
  auto* form = new QFormLayout(body);
  form->setContentsMargins(14, 12, 14, 6);
  form->setVerticalSpacing(9);
  // A row whose field does not fit beside its label puts the label above:
  // the pick buttons' texts are wider than the panel leaves them beside
  // "Abstand / Winkel".
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  typeBox_ = new QComboBox(body);
  for (const char* key : kTypeKeys)
    typeBox_->addItem(model::mateTypes(QString::fromLatin1(key)), QString::fromLatin1(key));
  typeBox_->setCurrentIndex(
      std::max(0, typeBox_->findData(type, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)));
  form->addRow(QStringLiteral("Art"), typeBox_);
  firstButton_ = new QPushButton(QStringLiteral("Element an Komponente 1 wählen …"), body);
  secondButton_ = new QPushButton(QStringLiteral("Element an Komponente 2 wählen …"), body);
  for (QPushButton* button : {firstButton_, secondButton_}) {
    button->setObjectName(QStringLiteral("SelectButton"));
    button->setCheckable(true);
  }
  firstButton_->setChecked(true);
  form->addRow(QStringLiteral("Erstes"), firstButton_);
  form->addRow(QStringLiteral("Zweites"), secondButton_);
  valueEdit_ = new QLineEdit(QStringLiteral("0"), body);
  valueEdit_->setObjectName(QStringLiteral("ValueEdit"));
  form->addRow(QStringLiteral("Abstand / Winkel"), valueEdit_);
  flipBox_ = new QCheckBox(QStringLiteral("Ausrichtung umkehren"), body);
  form->addRow(new QLabel(body), flipBox_);
  layout->addWidget(body);

  hint_ = new QLabel(kAskFirst, this);
  hint_->setWordWrap(true);
  hint_->setContentsMargins(14, 2, 14, 2);
  hint_->setObjectName(QStringLiteral("Hint"));
  layout->addWidget(hint_);
  layout->addStretch(1);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(14, 4, 14, 0);
  row->addStretch();
  auto* cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
  row->addWidget(cancelButton);
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("Primary"));
  okButton_->setEnabled(false);
  row->addWidget(okButton_);
  layout->addLayout(row);

  connect(cancelButton, &QPushButton::clicked, this, &MatePanel::cancel);
  connect(okButton_, &QPushButton::clicked, this, &MatePanel::apply);
  connect(firstButton_, &QPushButton::clicked, this, [this] { selectSlot(0); });
  connect(secondButton_, &QPushButton::clicked, this, [this] { selectSlot(1); });
  connect(typeBox_, &QComboBox::currentIndexChanged, this, &MatePanel::updatePreview);
  connect(flipBox_, &QCheckBox::toggled, this, &MatePanel::updatePreview);
  connect(valueEdit_, &QLineEdit::editingFinished, this, &MatePanel::updatePreview);

  fitHeight();
  context_->scene()->setSelectionFilter(kMateFilter);
}

MatePanel::~MatePanel() = default;

void MatePanel::selectSlot(int slot) {
  activeSlot_ = slot;
  firstButton_->setChecked(slot == 0);
  secondButton_->setChecked(slot == 1);
}

void MatePanel::setHint(const QString& text, const char* style) {
  hint_->setText(text);
  hint_->setObjectName(QString::fromLatin1(style));
  repolish(hint_);
  fitHeight();
}

// A fixed height below what the rows ask for squeezes every field, cutting
// the descenders of the choices' texts.
void MatePanel::fitHeight() {
  // The style sheet's paddings count only once the fields are polished.
  ensurePolished();
  setFixedHeight(std::max(kHeight, layout()->totalHeightForWidth(kWidth)));
}

bool MatePanel::describePick(const Pick& pick, model::MateRef& element, QString& text) const {
  if (pick.kind != Pick::Face && pick.kind != Pick::Edge && pick.kind != Pick::Vertex) return false;
  const int componentId = model::componentOfBody(pick.id);
  if (componentId < 0 || pick.shape.IsNull()) return false;
  const model::Component* component = context_->document()->document().findComponent(componentId);
  if (!component) return false;
  try {
    io::guarded([&] {
      const TopoDS_Shape own = pick.shape.Moved(TopLoc_Location(component->trsf().Inverted()));
      element = {componentId, model::computeSignature(own)};
    });
  } catch (...) {
    // A sub-shape the kernel cannot describe is no usable element.
    io::logFailure("Element der Verknüpfung");
    return false;
  }
  static const QString kinds[] = {QStringLiteral("Fläche"), QStringLiteral("Kante"), QStringLiteral("Punkt")};
  text = QStringLiteral("%1 · %2").arg(kinds[pick.kind - Pick::Face], component->name);
  return true;
}

void MatePanel::acceptPick() {
  if (closing_) return;
  Scene* scene = context_->scene();
  const QList<Pick> picks = scene->selection();
  if (picks.isEmpty()) return;
  // A refused pick leaves the panel as it was, and the next click starts afresh.
  const auto refuse = [this, scene](const QString& warning) {
    context_->showToast(warning, true);
    scene->clearSelection();
  };
  model::MateRef element;
  QString text;
  if (!describePick(picks.back(), element, text)) {
    refuse(QStringLiteral("Bitte ein Element einer Komponente wählen"));
    return;
  }
  if (activeSlot_ == 1) {
    if (firstPresent_ && first_.comp == element.comp) {
      refuse(QStringLiteral("Das zweite Element muss zu einer anderen Komponente gehören"));
      return;
    }
    second_ = element;
    secondPresent_ = true;
    secondButton_->setText(text);
    secondButton_->setProperty("filled", true);
  } else {
    // A mate may not join a component to itself, whichever slot is filled last.
    if (secondPresent_ && second_.comp == element.comp) {
      refuse(QStringLiteral("Beide Elemente müssen zu verschiedenen Komponenten gehören"));
      return;
    }
    first_ = element;
    firstPresent_ = true;
    firstButton_->setText(text);
    firstButton_->setProperty("filled", true);
    selectSlot(1);
  }
  repolish(firstButton_);
  repolish(secondButton_);
  scene->clearSelection();
  updatePreview();
}

void MatePanel::updatePreview() {
  if (closing_) return;
  if (!firstPresent_ || !secondPresent_) {
    hint_->setText(firstPresent_
                       ? QStringLiteral("Jetzt das Gegenstück an einer anderen Komponente anklicken.")
                       : kAskFirst);
    return;
  }
  DocumentController* controller = context_->document();
  model::Document& document = controller->document();
  const model::Component* a = document.findComponent(first_.comp);
  const model::Component* b = document.findComponent(second_.comp);
  if (a && b && a->grounded && b->grounded) {
    setHint(QStringLiteral("Beide Komponenten sind fixiert – eine davon lösen (Kontextmenü im Browser)."),
            "WarnText");
    return;
  }
  // A value that is no number, or a distance no model reaches, is never
  // solved for: the solver would take the first as 0 and fling the component
  // out of sight for the second. The last preview stays until it is mended.
  const QString type = typeBox_->currentData().toString();
  const QString text = valueEdit_->text().trimmed();
  const QString value = text.isEmpty() ? QStringLiteral("0") : text;
  QString refusal;
  std::optional<double> number = document.tryEvalFinite(value, &refusal);
  if (number && type != QLatin1String("angle")) {
    refusal = model::outsideModelRange(*number);
    if (!refusal.isEmpty()) number.reset();
  }
  valueRefused_ = !number;
  if (valueRefused_) {
    setHint(QStringLiteral("Ungültiger Wert bei „Abstand / Winkel“: %1").arg(refusal), "ErrorText");
    okButton_->setEnabled(false);
    return;
  }
  model::Mate* mate = findMate(document, workingMateId_);
  if (!mate) {
    model::Mate fresh;
    fresh.id = ++document.nextId;
    workingMateId_ = fresh.id;
    document.mates.push_back(fresh);
    mate = &document.mates.back();
  }
  mate->type = type;
  mate->a = first_;
  mate->b = second_;
  mate->value = value;
  mate->flip = flipBox_->isChecked();
  mate->name = QStringLiteral("%1: %2 ↔ %3")
                   .arg(model::mateTypes(type), componentName(document, first_.comp),
                        componentName(document, second_.comp));
  controller->rebuild();

  const model::Mate* solved = findMate(controller->document(), workingMateId_);
  if (solved && !solved->error.isEmpty())
    setHint(solved->error, "ErrorText");
  else
    setHint(QStringLiteral("Beziehung erfüllt."), "Hint");
  okButton_->setEnabled(true);
}

void MatePanel::close(bool keep) {
  if (closing_) return;
  closing_ = true;
  context_->scene()->setSelectionFilter(Scene::kDefaultFilter);
  DocumentController* controller = context_->document();
  if (keep)
    controller->commit(QStringLiteral("Beziehung hinzufügen"));
  else
    controller->revert();
  Q_EMIT finished();
  deleteLater();
}

void MatePanel::apply() {
  // The working mate still holds the last good value: committing it under a
  // refused one would keep what the field does not show.
  if (valueRefused_ && firstPresent_ && secondPresent_) {
    valueEdit_->setFocus();
    valueEdit_->selectAll();
    return;
  }
  close(firstPresent_ && secondPresent_ && workingMateId_ != 0);
}

void MatePanel::cancel() {
  close(false);
}

void MatePanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      apply();
      return;
    case Qt::Key_Escape:
      cancel();
      return;
    default:
      QFrame::keyPressEvent(event);
  }
}

}  // namespace tvk::app
