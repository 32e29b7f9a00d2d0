/*
 * Edits the document's studies as JSON records, runs the current one and shows its result. Edits
 * go through modifyStudy, which writes the record back and commits it, and refresh fills the
 * widgets from the document again. runStudy starts a run whose relay reports back to
 * onRunFinished; that keeps the result and calls showResult, as do the field combo, the slider and
 * each animation tick. currentIndex and shownName_ together say which study is shown, so that an
 * undo cannot lead an edit to another one. clearResult must drop the picture before the result,
 * since the picture points into it.
 */
#include "app/simulation/SimulationPanelWidget.h"

#include "app/panel/SidePanelRows.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/simulation/StudyRecords.h"
#include "app/simulation/StudyReport.h"
#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "app/view/SimLegend.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/GeomSignature.h"

#include <GeomAbs_SurfaceType.hxx>
#include <TopoDS.hxx>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

constexpr int kPanelWidth = 360;
constexpr int kAnimationMs = 40;
// Radians added per tick: a full swing takes 2π / 0.12, about 52 ticks, which at 40 ms each is
// about 2.1 seconds.
constexpr double kAnimationStep = 0.12;

// Escapes first and puts in the line breaks afterwards; the other way round the breaks would be
// escaped too and show as text. Both arguments go into one arg call, so a "%1" inside the message
// stays as it is.
QString redText(const QString& message) {
  return QStringLiteral("<span style='color:%1'>%2</span>")
      .arg(Theme::instance().textError.name(),
           message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

// One dialog of a load kind: prompt, default, range, decimals, stored key.
struct Ask {
  // asksOf fills these by position, so the order of the members matters. The key names the entry
  // of the load record that takes the answer.
  const char* prompt;
  double value, min, max;
  int decimals;
  const char* key;
};

// The questions come in the order of the list, and a kind without any, such as a support or
// gravity, gives an empty list, so addLoad asks for no number.
std::vector<Ask> asksOf(int kind) {
  switch (kind) {
    case sim::Load::Force:
      return {{"Gesamtkraft in N (verteilt auf die Flächen):", 1000, 0, 1e9, 1, "value"}};
    case sim::Load::Pressure:
      // Asked in bar; addLoad divides the answer by ten, so the default of 10 is stored as 1.
      return {{"Druck in bar (wirkt senkrecht auf die Flächen):", 10, -1000000, 1000000, 2, "value"}};
    case sim::Load::Temperature:
      return {{"Temperatur der Flächen in °C:", 80, -273, 5000, 1, "value"}};
    case sim::Load::HeatFlux:
      return {{"Wärmestromdichte in W/m² (positiv = in das Bauteil):", 5000, -1e9, 1e9, 1, "value"}};
    case sim::Load::Convection:
      return {{"Wärmeübergangskoeffizient h in W/(m²·K)\n(Luft ruhig ≈ 10, bewegt ≈ 25–100, Wasser ≈ 500–10 "
               "000):",
               15, 0, 1000000, 1, "value"},
              {"Umgebungstemperatur in °C:", 20, -273, 5000, 1, "ambient"}};
    case sim::Load::HeatSource:
      return {{"Wärmeleistung im Bauteil in W:", 10, 0, 1e9, 2, "value"}};
    default:
      return {};
  }
}

// "senkrecht in die Fläche": against the face's outward normal.
QJsonArray intoFace(const TopoDS_Shape& face) {
  // Without a face there is no normal to turn round, and the direction falls back to straight
  // down.
  if (face.IsNull()) return {0, 0, -1};
  const model::GeomSignature sig = model::computeSignature(face);
  // A plane gives its exact normal, another surface the direction in its signature. Both are
  // negated: a normal of (0, 0, 1) becomes a push along (0, 0, -1).
  if (sig.type == GeomAbs_Plane) {
    const gp_Dir n = model::planeOfFace(face).Direction();
    return {-n.X(), -n.Y(), -n.Z()};
  }
  return {-sig.direction[0], -sig.direction[1], -sig.direction[2]};
}

// Returns the box and hands its form out through the reference. The box has no parent yet; the
// caller has to put it into a layout, which gives it one.
QWidget* formBox(QFormLayout*& form, int top, int bottom) {
  auto* box = new QWidget;
  form = new QFormLayout(box);
  form->setContentsMargins(14, top, 14, bottom);
  form->setVerticalSpacing(8);
  return box;
}

}  // namespace

SimulationPanelWidget::SimulationPanelWidget(SimulationPanelContext context, QWidget* parent)
    : SimulationPanel(QStringLiteral("Simulation"), parent),
      context_(std::move(context)),
      display_(std::make_shared<ResultDisplay>(context_.viewer, context_.scene)) {
  // An empty runner stands for the engine; filled in here, it can be passed on by runStudy without
  // a test.
  if (!context_.runner) context_.runner = engineRunner();
  // An empty optional means that the dialog was cancelled, which keeps 0 a valid answer.
  askNumber = [this](const QString& title, const QString& label, double value, double min, double max,
                     int decimals) -> std::optional<double> {
    bool ok = false;
    const double v =
        QInputDialog::getDouble(this, title, label, value, min, max, decimals, &ok, Qt::WindowFlags(), 1);
    return ok ? std::optional<double>(v) : std::nullopt;
  };
  askItem = [this](const QString& title, const QString& label,
                   const QStringList& items) -> std::optional<QString> {
    bool ok = false;
    const QString item = QInputDialog::getItem(this, title, label, items, 0, false, &ok);
    return ok ? std::optional<QString>(item) : std::nullopt;
  };
  // Has to come before the steps below: newStudy and refresh read and fill these widgets.
  buildWidgets();
  // The legend sits on the parent, not in the panel, so the parent's resizes have to reach
  // eventFilter.
  if (parent) parent->installEventFilter(this);
  connect(context_.controller, &DocumentController::changed, this, [this] { followDocument(); });
  // The window's close button and Escape end in `closed`; the result goes first.
  connect(this, &SidePanel::closed, this, [this] { clearResult(); });

  // The panel opens with a study in either case: an empty document gets one of the type handed in,
  // committed like any other new study; otherwise the first one is shown.
  if (context_.controller->document().simulations.isEmpty()) {
    newStudy(context_.firstStudyType);
  } else {
    currentIndex = 0;
    refresh();
  }
}

// Cuts what could still call into the panel, the timer and the relay, before the display goes.
SimulationPanelWidget::~SimulationPanelWidget() {
  animTimer.stop();
  // Nobody would see its result: the run ends with no child process left.
  if (running && run_.cancel) run_.cancel->store(true);
  if (run_.relay) run_.relay->disconnect(this);
  display_->clear();
  display_.reset();
  // The legend is a child of the panel's parent, so it would outlive the panel if it were not
  // deleted here.
  delete legend.data();
}

void SimulationPanelWidget::buildWidgets() {
  setFixedWidth(kPanelWidth);
  column->setContentsMargins(0, 0, 0, 12);
  const Theme& theme = Theme::instance();
  // Expects the header row as the first item of the column; if that is no horizontal layout, the
  // icon is left out.
  if (auto* header = qobject_cast<QHBoxLayout*>(column->itemAt(0)->layout())) {
    auto* icon = new QLabel;
    icon->setPixmap(theme.iconPixmap(QStringLiteral("simulation"), 22, theme.accent));
    header->insertWidget(0, icon);
  }
  QVBoxLayout* rows = scrollingRows(*this);
  // The style's spacing between the study's boxes.
  rows->setSpacing(-1);

  QFormLayout* form = nullptr;
  rows->addWidget(formBox(form, 12, 6));
  studyCombo = new QComboBox;
  typeCombo = new QComboBox;
  // Relies on the study types being consecutive from Static to Modal. The item data is the key
  // stored under "type", by which refresh finds the entry again.
  for (int type = sim::Study::Static; type <= sim::Study::Modal; ++type)
    typeCombo->addItem(sim::studyTypeName(type), studyTypeKey(type));
  bodyCombo = new QComboBox;
  materialLabel = new QLabel;
  materialLabel->setObjectName(QStringLiteral("Hint"));
  materialLabel->setWordWrap(true);
  meshCombo = new QComboBox;
  // The item data is the number stored under "mesh"; refresh looks the entry up by it.
  meshCombo->addItem(QStringLiteral("Grob (schnell)"), 15);
  meshCombo->addItem(QStringLiteral("Mittel"), 25);
  meshCombo->addItem(QStringLiteral("Fein"), 40);
  meshCombo->addItem(QStringLiteral("Sehr fein (langsam)"), 60);
  modesSpin = new QSpinBox;
  // The range and the default of 6 come back in refresh, and the default in commitModes as well;
  // they have to change together.
  modesSpin->setRange(1, 30);
  modesSpin->setValue(6);
  form->addRow(QStringLiteral("Studie"), studyCombo);
  form->addRow(QStringLiteral("Art"), typeCombo);
  form->addRow(QStringLiteral("Körper"), bodyCombo);
  form->addRow(QStringLiteral("Werkstoff"), materialLabel);
  form->addRow(QStringLiteral("Netz"), meshCombo);
  form->addRow(QStringLiteral("Eigenformen"), modesSpin);

  auto* loadsHead = new QHBoxLayout;
  loadsHead->setContentsMargins(14, 0, 14, 0);
  auto* section = new QLabel(QStringLiteral("Lagerung und Lasten"));
  section->setObjectName(QStringLiteral("SectionLabel"));
  loadsHead->addWidget(section, 1);
  addButton = new QToolButton;
  addButton->setText(QStringLiteral("Hinzufügen"));
  addButton->setIcon(theme.icon(QStringLiteral("plus")));
  addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addButton->setPopupMode(QToolButton::InstantPopup);
  auto* addMenu = new QMenu(addButton);
  addButton->setMenu(addMenu);
  // Filled on each opening, because the kinds on offer depend on the type the study has by then.
  connect(addMenu, &QMenu::aboutToShow, this, [this] { fillAddMenu(); });
  loadsHead->addWidget(addButton);
  rows->addLayout(loadsHead);

  auto* listBox = new QWidget;
  auto* listLayout = new QVBoxLayout(listBox);
  listLayout->setContentsMargins(14, 4, 14, 4);
  loadList = new QListWidget;
  loadList->setMinimumHeight(110);
  loadList->setMaximumHeight(160);
  // A load names its kind, values and faces: wrapped, it shows whole in the
  // panel's width.
  loadList->setWordWrap(true);
  loadList->setTextElideMode(Qt::ElideNone);
  loadList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this policy the list would not emit customContextMenuRequested.
  loadList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(loadList, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { showRemoveMenu(pos); });
  auto* hint = new QLabel(QStringLiteral(
      "Flächen im Modell wählen (Strg für mehrere), dann „Hinzufügen“. Rechtsklick entfernt."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  listLayout->addWidget(loadList);
  listLayout->addWidget(hint);
  rows->addWidget(listBox);

  auto* runRow = new QHBoxLayout;
  runRow->setContentsMargins(14, 2, 14, 2);
  runButton = new QPushButton(theme.icon(QStringLiteral("simulation")), QStringLiteral("Berechnen"));
  runButton->setObjectName(QStringLiteral("Primary"));
  cancelButton = new QPushButton(QStringLiteral("Abbrechen"));
  cancelButton->hide();
  runRow->addWidget(runButton, 1);
  runRow->addWidget(cancelButton);
  rows->addLayout(runRow);

  statusLabel = new QLabel;
  statusLabel->setObjectName(QStringLiteral("Hint"));
  statusLabel->setWordWrap(true);
  statusLabel->setContentsMargins(14, 2, 14, 2);
  rows->addWidget(statusLabel);

  QFormLayout* resultForm = nullptr;
  resultBox = formBox(resultForm, 6, 0);
  resultCombo = new QComboBox;
  scaleSlider = new QSlider(Qt::Horizontal);
  // The slider counts thousandths of the mesh diagonal, so 50 draws the largest deformation at 5 %
  // of it and the end of the range at 10 %. With a diagonal of 200 and a largest deformation of
  // 0.1, a setting of 50 aims at 10 and gives a factor of 100.
  scaleSlider->setRange(0, 100);
  scaleSlider->setValue(50);
  animateCheck = new QCheckBox(QStringLiteral("Animieren"));
  summaryLabel = new QLabel;
  summaryLabel->setTextFormat(Qt::RichText);
  summaryLabel->setWordWrap(true);
  reportButton = new QPushButton(theme.icon(QStringLiteral("export")), QStringLiteral("Bericht als PDF …"));
  resultForm->addRow(QStringLiteral("Ergebnis"), resultCombo);
  resultForm->addRow(QStringLiteral("Verformung"), scaleSlider);
  resultForm->addRow(QString(), animateCheck);
  resultForm->addRow(summaryLabel);
  resultForm->addRow(reportButton);
  rows->addWidget(resultBox);
  resultBox->hide();
  rows->addStretch(1);

  // Made on the panel's parent so that it can lie outside the panel's own area; the destructor
  // deletes it.
  legend = new SimLegend(parentWidget());

  // activated comes only from the user, not from setCurrentIndex, so refresh can set these combos
  // without starting an edit.
  connect(studyCombo, &QComboBox::activated, this, [this](int i) {
    // A mode count still being typed belongs to the study being left, so it is committed while
    // currentIndex points there.
    commitModes();
    currentIndex = i;
    clearResult();
    refresh();
  });
  connect(typeCombo, &QComboBox::activated, this, [this](int i) {
    const QString key = typeCombo->itemData(i).toString();
    modifyStudy([&key](QJsonObject& s) { s.insert(QStringLiteral("type"), key); },
                QStringLiteral("Studienart"));
    clearResult();
    refresh();
  });
  connect(bodyCombo, &QComboBox::activated, this, [this](int i) {
    const int body = bodyCombo->itemData(i).toInt();
    modifyStudy([body](QJsonObject& s) { s.insert(QStringLiteral("body"), body); },
                QStringLiteral("Körper der Studie"));
    clearResult();
    refresh();
  });
  connect(meshCombo, &QComboBox::activated, this, [this](int i) {
    const int mesh = meshCombo->itemData(i).toInt();
    modifyStudy([mesh](QJsonObject& s) { s.insert(QStringLiteral("mesh"), mesh); },
                QStringLiteral("Netzfeinheit"));
  });
  // editingFinished comes on Enter or when the focus leaves, so typing a number makes one commit
  // and not one per digit.
  connect(modesSpin, &QSpinBox::editingFinished, this, [this] { commitModes(); });
  connect(runButton, &QPushButton::clicked, this, [this] { runStudy(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelRun(); });
  // Unlike activated, this signal also follows changes made by code; onRunFinished blocks it while
  // it fills the combo.
  connect(resultCombo, &QComboBox::currentIndexChanged, this, [this] { showResult(); });
  connect(scaleSlider, &QSlider::valueChanged, this, [this] { showResult(); });
  connect(animateCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      animTimer.start(kAnimationMs);
      return;
    }
    animTimer.stop();
    // The box is already unchecked here, so showResult draws the still picture at the slider's
    // full factor, wherever the swing stopped.
    animPhase = 0;
    showResult();
  });
  connect(&animTimer, &QTimer::timeout, this, [this] {
    // The phase may grow without wrapping, since only its sine is used.
    animPhase += kAnimationStep;
    showResult();
  });
  connect(reportButton, &QPushButton::clicked, this, [this] { exportReport(); });
}

// Gives an empty object when the index names no study, as with -1 in a document without studies;
// callers test for that or fall back on defaults.
QJsonObject SimulationPanelWidget::currentStudy() const {
  const QJsonArray& studies = context_.controller->document().simulations;
  if (currentIndex < 0 || currentIndex >= studies.size()) return {};
  return studies.at(currentIndex).toObject();
}

void SimulationPanelWidget::newStudy(int type) {
  // Before currentIndex moves on, for the same reason as when the user picks another study.
  commitModes();
  model::Document& doc = context_.controller->document();
  // The first picked body or face decides the body of the study. Without such a pick it is the
  // first body of the model, and 0 when the model has none.
  int body = doc.finalState.bodies.empty() ? 0 : doc.finalState.bodies.begin()->first;
  if (context_.scene)
    for (const Pick& pick : context_.scene->selection())
      if (pick.kind == Pick::Body || pick.kind == Pick::Face) {
        body = pick.id;
        break;
      }
  const QJsonObject record = newStudyRecord(type, int(doc.simulations.size()), body);
  doc.simulations.append(record);
  // Index and name are set before the commit: if the commit reports a change, followDocument has
  // to find the new study under both, or it would jump to the first one.
  currentIndex = int(doc.simulations.size()) - 1;
  shownName_ = record.value(QLatin1String("name")).toString();
  context_.controller->commit(QStringLiteral("Neue Studie"));
  clearResult();
  refresh();
}

// Applies the edit to a copy of the record and puts the copy back, since a QJsonArray hands out
// values and not references. Does nothing when no study is current; an empty label changes the
// record without a commit.
void SimulationPanelWidget::modifyStudy(const std::function<void(QJsonObject&)>& edit, const QString& label) {
  QJsonArray& studies = context_.controller->document().simulations;
  if (currentIndex < 0 || currentIndex >= studies.size()) return;
  QJsonObject study = studies.at(currentIndex).toObject();
  // An undo or an edit elsewhere may have put another study at this index.
  if (study.value(QLatin1String("name")).toString() != shownName_) return;
  edit(study);
  studies[currentIndex] = study;
  if (!label.isEmpty()) context_.controller->commit(label);
}

void SimulationPanelWidget::commitModes() {
  const QJsonObject study = currentStudy();
  // The spin box is enabled for modal studies only, so the number it shows for another type is not
  // written into the record.
  if (study.isEmpty() || !modesSpin->isEnabled()) return;
  const int modes = modesSpin->value();
  // A record without "modes" counts as 6, the number shown for it, so merely leaving the field
  // makes no commit.
  if (study.value(QLatin1String("modes")).toInt(6) == modes) return;
  modifyStudy([modes](QJsonObject& s) { s.insert(QStringLiteral("modes"), modes); },
              QStringLiteral("Eigenformen"));
}

void SimulationPanelWidget::followDocument() {
  const QJsonArray& studies = context_.controller->document().simulations;
  const bool gone = currentIndex < 0 || currentIndex >= studies.size() ||
                    studies.at(currentIndex).toObject().value(QLatin1String("name")).toString() != shownName_;
  // The name is compared as well as the index, because an undo can move another study into the
  // same place. With two studies and the second shown, undoing its creation leaves one: index 1 is
  // out of range, and the panel goes to index 0. Without studies it goes to -1.
  if (gone) {
    currentIndex = studies.isEmpty() ? -1 : 0;
    clearResult();
  }
  refresh();
}

// Fills the study, body and load widgets anew from the document. It only reads the document, so it
// can follow any edit.
void SimulationPanelWidget::refresh() {
  const model::Document& doc = context_.controller->document();
  {
    const QSignalBlocker block(studyCombo);
    studyCombo->clear();
    for (const QJsonValue& s : doc.simulations)
      studyCombo->addItem(s.toObject().value(QLatin1String("name")).toString());
    studyCombo->setCurrentIndex(currentIndex);
  }
  const QJsonObject study = currentStudy();
  // Remembers the study the widgets now show; modifyStudy and followDocument compare against this
  // name.
  shownName_ = study.value(QLatin1String("name")).toString();
  const int type = studyTypeOf(study);
  typeCombo->setCurrentIndex(typeCombo->findData(studyTypeKey(type)));

  bodyCombo->clear();
  for (const auto& [id, body] : doc.finalState.bodies) bodyCombo->addItem(doc.bodyName(id), id);
  // findData gives -1 for a body that is not in the list; max turns that into the first entry.
  bodyCombo->setCurrentIndex(std::max(0, bodyCombo->findData(study.value(QLatin1String("body")).toInt(0))));
  materialLabel->setText(materialLine(doc, bodyCombo->currentData().toInt()));

  // A record without "mesh" shows as 25, the medium mesh; a number that is none of the four
  // entries shows as the first one.
  meshCombo->setCurrentIndex(std::max(0, meshCombo->findData(study.value(QLatin1String("mesh")).toInt(25))));
  {
    // The record keeps what it holds; the spin box shows it within its range.
    const QSignalBlocker block(modesSpin);
    modesSpin->setEnabled(type == sim::Study::Modal);
    modesSpin->setValue(std::clamp(study.value(QLatin1String("modes")).toInt(6), 1, 30));
  }

  loadList->clear();
  const Theme& theme = Theme::instance();
  // The rows follow the order of the "loads" array one for one; removeLoad takes a row number as
  // an index into that array.
  for (const QJsonValue& value : study.value(QLatin1String("loads")).toArray()) {
    const QJsonObject load = value.toObject();
    const int kind = load.value(QLatin1String("kind")).toInt(0);
    const QString text = loadText(load);
    // Given the list as its parent, the item appends itself.
    auto* item = new QListWidgetItem(theme.icon(loadIcon(kind)), text, loadList);
    item->setToolTip(text);
    // A load the type does not use stays in the record and is only greyed, so it counts again when
    // the type is switched back.
    if (!kindUsed(type, kind)) {
      item->setForeground(theme.textMute);
      item->setToolTip(QStringLiteral("Wird in dieser Studienart nicht verwendet"));
    }
  }
}

void SimulationPanelWidget::fillAddMenu() {
  QMenu* menu = addButton->menu();
  // Also deletes the old actions, which belong to the menu, together with their connections.
  menu->clear();
  const int type = studyTypeOf(currentStudy());
  // Relies on the load kinds being consecutive from Support to HeatSource.
  for (int kind = sim::Load::Support; kind <= sim::Load::HeatSource; ++kind)
    if (kindUsed(type, kind))
      connect(menu->addAction(sim::loadKindName(kind)), &QAction::triggered, this,
              [this, kind] { addLoad(kind); });
}

void SimulationPanelWidget::showRemoveMenu(const QPoint& pos) {
  const QModelIndex index = loadList->indexAt(pos);
  if (!index.isValid()) return;
  // Kept as a plain number, since the removal ends in a refresh that empties the list and makes
  // the model index invalid.
  const int row = index.row();
  QMenu menu(this);
  connect(menu.addAction(QStringLiteral("Entfernen")), &QAction::triggered, this,
          [this, row] { removeLoad(row); });
  // exec returns only when the menu is closed, which lets the menu live on the stack. The position
  // counts from the viewport, not from the list's frame.
  menu.exec(loadList->viewport()->mapToGlobal(pos));
}

void SimulationPanelWidget::removeLoad(int row) {
  modifyStudy(
      [row](QJsonObject& s) {
        // The inner array is a copy too, so it has to be inserted again after the change.
        QJsonArray loads = s.value(QLatin1String("loads")).toArray();
        if (row >= 0 && row < loads.size()) loads.removeAt(row);
        s.insert(QStringLiteral("loads"), loads);
      },
      QStringLiteral("Randbedingung entfernen"));
  // The result was computed with the load that is now gone.
  clearResult();
  refresh();
}

int SimulationPanelWidget::chosenBody() const {
  // An empty combo gives 0.
  return bodyCombo->currentData().toInt();
}

// Collects the faces, then asks for numbers and a direction, and writes only at the end through
// addLoadJson. Cancelling any question therefore leaves the document as it was, even when the
// first of two convection values is already given.
void SimulationPanelWidget::addLoad(int kind) {
  const int body = chosenBody();
  QJsonArray faces;
  TopoDS_Shape firstFace;
  // Only faces of the study's body count. Picks on other bodies are passed over without a message,
  // and the shape type is tested because TopoDS::Face needs a face.
  if (context_.scene)
    for (const Pick& pick : context_.scene->selection())
      if (pick.kind == Pick::Face && pick.id == body && pick.shape.ShapeType() == TopAbs_FACE) {
        // A force has one direction for all its faces, so "into the face" is measured on the first
        // one picked.
        if (firstFace.IsNull()) firstFace = pick.shape;
        faces.append(model::Document::faceRef(body, TopoDS::Face(pick.shape)));
      }
  // Gravity and a heat source act without chosen faces; every other kind needs at least one.
  if (kind != sim::Load::Gravity && kind != sim::Load::HeatSource && faces.isEmpty()) {
    // A shown result hides the model, and with it every face to click: the
    // model comes back so that the asked-for click can be done.
    if (result) clearResult();
    if (context_.toast)
      context_.toast(
          QStringLiteral("Zuerst Flächen des gewählten Körpers im Modell anklicken (Strg für mehrere)"),
          true);
    return;
  }
  QJsonObject load{{QStringLiteral("kind"), kind}, {QStringLiteral("faces"), faces}};
  const QString title = sim::loadKindName(kind);
  for (const Ask& ask : asksOf(kind)) {
    const std::optional<double> v =
        askNumber(title, QString::fromUtf8(ask.prompt), ask.value, ask.min, ask.max, ask.decimals);
    if (!v) return;
    // Pressure is asked in bar and kept in MPa.
    load.insert(QLatin1String(ask.key), kind == sim::Load::Pressure ? *v / 10 : *v);
  }
  if (kind == sim::Load::Force) {
    const QStringList items{QStringLiteral("senkrecht in die Fläche"),
                            QStringLiteral("−Z (nach unten)"),
                            QStringLiteral("+Z"),
                            QStringLiteral("−X"),
                            QStringLiteral("+X"),
                            QStringLiteral("−Y"),
                            QStringLiteral("+Y")};
    const std::optional<QString> item = askItem(title, QStringLiteral("Richtung:"), items);
    if (!item) return;
    // Follows the order of the items from the second one on; a direction added to one list has to
    // be added to the other at the same place.
    static const QJsonArray kDirections[] = {{0, 0, -1}, {0, 0, 1},  {-1, 0, 0},
                                             {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};
    // "+Z" is item 2 and takes entry 1, (0, 0, 1). Item 0, and a text that is not in the list
    // (-1), take the direction into the face.
    const qsizetype chosen = items.indexOf(*item);
    load.insert(QStringLiteral("dir"), chosen <= 0 ? intoFace(firstFace) : kDirections[chosen - 1]);
  }
  // Gravity asks for no direction; it points down along Z.
  if (kind == sim::Load::Gravity) load.insert(QStringLiteral("dir"), QJsonArray{0, 0, -1});
  addLoadJson(load);
}

void SimulationPanelWidget::addLoadJson(const QJsonObject& load) {
  modifyStudy(
      [&load](QJsonObject& s) {
        QJsonArray loads = s.value(QLatin1String("loads")).toArray();
        loads.append(load);
        s.insert(QStringLiteral("loads"), loads);
      },
      QStringLiteral("Randbedingung"));
  clearResult();
  refresh();
}

bool SimulationPanelWidget::buildStudy(sim::Study& study, QString& error) const {
  return buildStudyFrom(context_.controller->document(), currentStudy(), study, error);
}

void SimulationPanelWidget::runStudy() {
  // One run at a time: run_ holds a single relay and a single cancel flag.
  if (running) return;
  // The run reads the study from the document, so a mode count still in the field has to get there
  // first.
  commitModes();
  sim::Study study;
  QString error;
  // A study that cannot be built ends its run all the same: whoever waits
  // for the end hears of it.
  if (!buildStudy(study, error)) return failRun(error, false);
  const QString folder = newRunFolder(error);
  if (folder.isEmpty()) return failRun(error);
  runFailure_.clear();
  // Empties the status line as well, so "Starte …" can only be set after it.
  clearResult();
  running = true;
  runButton->setEnabled(false);
  cancelButton->show();
  statusLabel->setText(QStringLiteral("Starte …"));
  run_ = startStudyRun(std::move(study), folder, context_.runner, [this](RunRelay* relay) {
    connect(relay, &RunRelay::progress, this, [this, relay](const QString& text) {
      // A relay other than the one in run_ belongs to a run that has ended; what it still sends is
      // dropped, here and in the handler below.
      if (relay == run_.relay) statusLabel->setText(text);
    });
    connect(relay, &RunRelay::finished, this, [this, relay](const std::shared_ptr<sim::Result>& finished) {
      if (relay == run_.relay) onRunFinished(finished);
    });
  });
}

// Puts the panel back to idle, for a finished run as for a cancelled one. The relay is
// disconnected before run_ is emptied, because its pointer is lost with it.
void SimulationPanelWidget::endRun() {
  running = false;
  runButton->setEnabled(true);
  cancelButton->hide();
  if (run_.relay) run_.relay->disconnect(this);
  run_ = {};
}

void SimulationPanelWidget::cancelRun() {
  if (!running) return;
  // Only asks the run to stop and does not wait for it. The flag has to be set before endRun,
  // which gives up run_; the panel can start a new run at once.
  if (run_.cancel) run_.cancel->store(true);
  endRun();
  failRun(QStringLiteral("Abgebrochen"), false);
}

void SimulationPanelWidget::failRun(const QString& reason, bool red) {
  statusLabel->setText(red ? redText(reason) : reason);
  // Keeps the plain reason, without the colour markup of the label.
  runFailure_ = reason;
  Q_EMIT finishedRun(false);
}

void SimulationPanelWidget::onRunFinished(const std::shared_ptr<sim::Result>& finished) {
  endRun();
  // The shown field may point at deformation vectors inside the old result, and the display
  // remembers the old mesh by its address. Both have to let go before the result is replaced, all
  // the more as a new mesh could land at the same address.
  shown_.reset();
  display_->forgetMesh();
  // A null pointer becomes an empty result, so the tests below always have an object to look at.
  result = std::make_unique<sim::Result>(finished ? *finished : sim::Result{});
  if (!result->ok) return failRun(result->message);
  // Tested once here, because ResultDisplay::show takes the facets as checked and runs on every
  // animation tick.
  if (!facetsValid(result->mesh)) return failRun(QStringLiteral("Ergebnis enthält ungültige Netzdaten"));
  // The table and the diagonal depend on the result alone, so they are worked out once and not on
  // each redraw.
  summaryTable_ = summaryTable(*result);
  diagonal_ = meshDiagonal(result->mesh);
  statusLabel->setText(QStringLiteral("Fertig: %1 Knoten, %2 Elemente")
                           .arg(result->mesh.nodes.size())
                           .arg(result->mesh.elements.size()));
  {
    // Adding the first item changes the current index and would call showResult while the combo is
    // still being filled.
    const QSignalBlocker block(resultCombo);
    resultCombo->clear();
    for (const ResultField& field : resultFields(*result)) resultCombo->addItem(field.text, field.key);
    resultCombo->setCurrentIndex(resultCombo->count() > 0 ? 0 : -1);
  }
  resultBox->show();
  display_->hideModel();
  showResult();
  // Comes last, so whoever listens finds the result drawn and the run button enabled.
  Q_EMIT finishedRun(true);
}

// Draws the chosen field with the current slider value and phase. It runs on each animation tick,
// so the costly part, the values and their range, is kept in shown_ and worked out again only when
// the field key changes.
void SimulationPanelWidget::showResult() {
  if (!result || !result->ok) return;
  const QString key = resultCombo->currentData().toString();
  if (!shown_ || shown_->key != key) {
    ShownField chosen{key, fieldValues(*result, key)};
    const std::vector<double>& values = chosen.field.values;
    // The mesh needs one value per node, and the minimum and maximum need at least one value;
    // otherwise the picture stays as it is.
    if (values.empty() || values.size() != result->mesh.nodes.size()) return;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    chosen.vmin = *lo;
    chosen.vmax = *hi - *lo < 1e-12 ? *lo + 1e-12 : *hi;
    chosen.largest = chosen.field.deformation ? largestLength(*chosen.field.deformation) : 0;
    shown_ = std::move(chosen);
  }
  const ShownField& s = *shown_;
  double scale = s.field.deformation ? deformationScale(diagonal_, s.largest, scaleSlider->value()) : 0;
  const bool animated = animateCheck->isChecked();
  // The sine takes the factor from +scale through 0 to -scale, so the mesh swings to both sides of
  // its undeformed shape; at phase 0 it starts undeformed.
  if (animated) scale *= std::sin(animPhase);
  display_->show(result->mesh, s.field, s.vmin, s.vmax, scale);
  if (legend) {
    legend->setRange(s.field.title, s.field.unit, s.vmin, s.vmax, s.field.reversed);
    legend->show();
    placeLegend();
  }
  summaryLabel->setText(summaryTable_ + deformationNote(s.field.deformation != nullptr, scale, animated,
                                                        result->type == sim::Study::Modal));
}

// Takes the result off the screen and forgets it; calling it without a result does no harm.
void SimulationPanelWidget::clearResult() {
  animTimer.stop();
  {
    // Unchecking would otherwise run the toggled handler, which calls showResult and would draw
    // the result that is about to go.
    const QSignalBlocker block(animateCheck);
    animateCheck->setChecked(false);
  }
  animPhase = 0;
  // The order matters: the display keeps a pointer to the mesh and shown_ may keep one to the
  // deformation, both inside the result that is freed last.
  display_->clear();
  shown_.reset();
  result.reset();
  // "Fertig: …" of a run that is gone would stand for a study not computed.
  statusLabel->clear();
  resultBox->hide();
  if (legend) legend->hide();
}

void SimulationPanelWidget::placeLegend() {
  if (legend) legend->place();
}

void SimulationPanelWidget::exportReport() {
  if (!result || !result->ok) {
    if (context_.toast) context_.toast(QStringLiteral("Erst berechnen"), true);
    return;
  }
  const QString proposed =
      QDir(platform::lastDir())
          .filePath(studyReportFileName(context_.controller->title(), studyCombo->currentText()));
  const QString path = platform::saveFileName(this, QStringLiteral("Simulationsbericht"), proposed,
                                              QStringLiteral("PDF (*.pdf)"));
  // An empty path means that the file dialog was cancelled.
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  // The texts come from the widgets as they stand and the picture from the current view, so the
  // report shows the field and deformation chosen at this moment.
  StudyReport report{.studyName = studyCombo->currentText(),
                     .documentTitle = context_.controller->title(),
                     .date = QDate::currentDate(),
                     .bodyName = bodyCombo->currentText(),
                     .materialText = materialLabel->text(),
                     .nodes = result->mesh.nodes.size(),
                     .elements = result->mesh.elements.size(),
                     .summaryHtml = summaryLabel->text(),
                     .picture = studyReportPicture(context_.viewer->grabImage(), legend)};
  for (int i = 0; i < loadList->count(); ++i) report.loads << loadList->item(i)->text();
  const bool written = writeStudyReport(path, report);
  // The toast callback is optional; the report is written with or without it.
  if (!context_.toast) return;
  if (written)
    context_.toast(QStringLiteral("Bericht gespeichert: ") + QFileInfo(path).fileName(), false);
  else
    context_.toast(QStringLiteral("Bericht konnte nicht geschrieben werden"), true);
}

void SimulationPanelWidget::closePanel() {
  // Takes the same way as the close button: the handler connected in the constructor clears the
  // result.
  Q_EMIT closed();
}

bool SimulationPanelWidget::eventFilter(QObject* watched, QEvent* event) {
  // Only looks at the resize and does not consume it; the base class decides what is returned.
  if (watched == parentWidget() && event->type() == QEvent::Resize) placeLegend();
  return SimulationPanel::eventFilter(watched, event);
}

}  // namespace tvk::app
