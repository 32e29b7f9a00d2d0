#include "app/panel/CommandPanel.h"

#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Recompute.h"
#include "model/ValueText.h"

#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

namespace tvk::app {

namespace {

constexpr int kPanelWidth = 340;

// Widest a label column grows before its labels wrap, and the gap between
// a label and its field.
constexpr int kLabelWidth = 150;
constexpr int kLabelGap = 10;

// The form's room: the panel less the fields' margins and a vertical scroll
// bar.
constexpr int kFormWidth = kPanelWidth - 2 * 14 - 10;
constexpr int kIconSize = 22;

template <typename F, typename... A>
void call(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

QString colorSheet(const QColor& c) {
  return QStringLiteral("color: %1;").arg(c.name());
}

void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
}

QString valueText(const QJsonValue& v) {
  if (v.isDouble()) return model::formatSignificant(v.toDouble(), 6);
  return model::displayExpression(v.toVariant().toString());
}

// The face's own surface, not a placed copy of it.
const Geom_Surface* surfaceOf(const TopoDS_Shape& face) {
  TopLoc_Location location;
  return BRep_Tool::Surface(TopoDS::Face(face), location).get();
}

// The faces a feature without a tool shape (a fillet, a chamfer) made: those
// of changed bodies on surfaces no face had before, else every face that is
// new. Null when no body changed.
TopoDS_Shape newFaces(const model::BuildState& before, const model::BuildState& after) {
  TopoDS_Builder builder;
  TopoDS_Compound fresh, rebuilt;
  builder.MakeCompound(fresh);
  builder.MakeCompound(rebuilt);
  bool anyFresh = false, anyRebuilt = false;
  for (const auto& [id, body] : after.bodies) {
    const auto old = before.bodies.find(id);
    if (old != before.bodies.end() && old->second.shape.IsEqual(body.shape)) continue;
    TopTools_IndexedMapOfShape oldFaces;
    std::vector<const Geom_Surface*> oldSurfaces;
    if (old != before.bodies.end()) {
      TopExp::MapShapes(old->second.shape, TopAbs_FACE, oldFaces);
      for (int i = 1; i <= oldFaces.Extent(); ++i) oldSurfaces.push_back(surfaceOf(oldFaces(i)));
    }
    for (TopExp_Explorer it(body.shape, TopAbs_FACE); it.More(); it.Next()) {
      if (oldFaces.Contains(it.Current())) continue;
      const Geom_Surface* surface = surfaceOf(it.Current());
      const bool known = std::find(oldSurfaces.begin(), oldSurfaces.end(), surface) != oldSurfaces.end();
      builder.Add(known ? rebuilt : fresh, it.Current());
      (known ? anyRebuilt : anyFresh) = true;
    }
  }
  if (anyFresh) return fresh;
  if (anyRebuilt) return rebuilt;
  return {};
}

QString placeholderFor(model::ParamKind kind) {
  if (kind == model::ParamKind::Angle) return QStringLiteral("Winkel");
  if (kind == model::ParamKind::Integer) return QStringLiteral("Anzahl");
  return QStringLiteral("Wert");
}

// A choice box no narrower than its widest choice, as far as the form has
// room, and a list that opens wide enough for every choice. Where that does
// not fit beside the label, the form puts the box below it.
void keepWholeChoices(QComboBox* combo) {
  combo->ensurePolished();
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i)
    widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.frame = true;
  const QSize contents(widest, combo->fontMetrics().height());
  const int whole = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
  combo->setMinimumWidth(std::min(whole, kFormWidth));
  combo->view()->setMinimumWidth(whole);
  // A choice longer than the form is wide shows whole in the list and in
  // the tip; the form is rebuilt after every choice.
  if (whole > kFormWidth) combo->setToolTip(combo->currentText());
}

}  // namespace

CommandPanel::CommandPanel(PanelHost panelHost, QWidget* parent)
    : QFrame(parent), host(std::move(panelHost)) {
  setObjectName(QStringLiteral("CommandPanel"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(kPanelWidth);
  const Theme& theme = Theme::instance();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(0);

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("CommandHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(14, 10, 10, 10);
  iconLabel = new QLabel;
  headerRow->addWidget(iconLabel);
  titleLabel = new QLabel;
  titleLabel->setObjectName(QStringLiteral("PanelHeading"));
  headerRow->addWidget(titleLabel, 1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("TitleButton"));
  close->setIcon(theme.icon(QStringLiteral("cancel")));
  close->setToolTip(QStringLiteral("Abbrechen (Esc)"));
  connect(close, &QToolButton::clicked, this, &CommandPanel::cancel);
  headerRow->addWidget(close);
  column->addWidget(header);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* fields = new QWidget;
  fields->setAttribute(Qt::WA_StyledBackground);
  fields->setStyleSheet(QStringLiteral("background: transparent;"));
  fieldsLayout = new QVBoxLayout(fields);
  fieldsLayout->setContentsMargins(14, 12, 14, 6);
  fieldsLayout->setSpacing(8);
  scroll->setWidget(fields);
  column->addWidget(scroll, 1);

  hintLabel = new QLabel;
  hintLabel->setWordWrap(true);
  // The margins in a row of their own: the label's own would go with the
  // colour sheet each hint sets, and the line would start at the panel's edge.
  auto* hintRow = new QHBoxLayout;
  hintRow->setContentsMargins(14, 4, 14, 4);
  hintRow->addWidget(hintLabel);
  column->addLayout(hintRow);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(14, 6, 14, 0);
  // The column has no spacing, which the row would inherit: its buttons would touch.
  buttons->setSpacing(8);
  buttons->addStretch();
  auto* cancelButton = new QPushButton(QStringLiteral("Abbrechen"));
  connect(cancelButton, &QPushButton::clicked, this, &CommandPanel::cancel);
  buttons->addWidget(cancelButton);
  okButton = new QPushButton(QStringLiteral("OK"));
  okButton->setObjectName(QStringLiteral("Primary"));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &CommandPanel::apply);
  buttons->addWidget(okButton);
  column->addLayout(buttons);

  previewTimer.setSingleShot(true);
  previewTimer.setInterval(kPreviewDelayMs);
  connect(&previewTimer, &QTimer::timeout, this, &CommandPanel::preview);
  hide();
}

model::Feature* CommandPanel::currentFeature() const {
  if (featureId == 0 || !host.document) return nullptr;
  return host.document().findFeature(featureId);
}

int CommandPanel::featureIndex() const {
  const auto& features = host.document().features;
  for (std::size_t i = 0; i < features.size(); ++i)
    if (features[i]->id == featureId) return int(i);
  return -1;
}

int CommandPanel::rollbackIncluding() const {
  if (savedRollback < 0) return -1;
  return std::max(savedRollback, featureIndex() + 1);
}

const model::ParamDef* CommandPanel::definition(const QString& key) const {
  const model::Feature* feature = currentFeature();
  const model::FeatureType* type = feature ? model::findFeatureType(feature->type) : nullptr;
  if (!type) return nullptr;
  for (const model::ParamDef& d : type->params)
    if (d.key == key) return &d;
  return nullptr;
}

void CommandPanel::edit(int id, bool created) {
  featureId = id;
  isNew = created;
  savedRollback = host.document().rollback;
  model::Feature* feature = currentFeature();
  // Nothing to edit: the panel stays idle, so OK cannot commit an edit of nothing.
  if (!feature) {
    featureId = 0;
    return;
  }
  const Theme& theme = Theme::instance();
  titleLabel->setText(feature->name);
  const model::FeatureType* type = model::findFeatureType(feature->type);
  iconLabel->setPixmap(theme.iconPixmap(type ? type->icon : QStringLiteral("info"), kIconSize, theme.accent));
  pickKey.clear();
  openedWithError = !isNew && !feature->error.isEmpty();
  awaitingSelection = false;
  lastEditedKey.clear();
  buildFields();
  setPickKey(nextEmptySelection(QString()));
  show();
  raise();
  // On a touch screen the first value takes the focus, so that its keypad
  // is ready without a tap (touch support marks the application); the window
  // a command-line run opened has not been activated by anyone yet.
  if (qApp->property("tvkTouch").toBool()) {
    if (auto* first = findChild<QLineEdit*>(QStringLiteral("ValueEdit"))) {
      window()->activateWindow();
      first->setFocus(Qt::OtherFocusReason);
      // The first key replaces the value shown, as typing does in a field
      // reached by Tab: "5" after "1 mm" would be no value at all.
      first->selectAll();
    }
  }
  preview();
}

void CommandPanel::buildFields() {
  model::Feature* feature = currentFeature();
  if (!feature) return;
  if (form) form->deleteLater();
  selectButtons.clear();
  valueRows.clear();
  // The new fields show the values the feature holds.
  fieldErrors.clear();
  form = new QWidget;
  auto* layout = new QFormLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The labels hold the gap to their fields, so that the form's test
  // whether a field fits beside its label counts it.
  layout->setHorizontalSpacing(0);
  layout->setVerticalSpacing(9);
  // A field goes below its label only where its whole text would not fit
  // beside it; long labels wrap within their column instead of narrowing
  // every field.
  layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
  layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  const model::FeatureType* type = model::findFeatureType(feature->type);
  if (!type) {
    form->hide();
  } else {
    const Theme& theme = Theme::instance();
    for (const model::ParamDef& d : type->params) {
      if (!model::conditionHolds(d, feature->params)) continue;
      if (feature->type == QLatin1String("import") && d.key == QLatin1String("file")) continue;
      auto* label = new QLabel(d.label);
      label->setStyleSheet(colorSheet(theme.textDim));
      label->setWordWrap(true);
      const QJsonValue value = feature->params.value(d.key);
      const QString key = d.key;
      QWidget* field = nullptr;
      switch (d.kind) {
        case model::ParamKind::Length:
        case model::ParamKind::Angle:
        case model::ParamKind::Number:
        case model::ParamKind::Integer: {
          auto* cell = new QWidget;
          auto* cellLayout = new QVBoxLayout(cell);
          cellLayout->setContentsMargins(0, 0, 0, 0);
          cellLayout->setSpacing(2);
          auto* edit = new QLineEdit(valueText(value));
          edit->setObjectName(QStringLiteral("ValueEdit"));
          edit->setPlaceholderText(placeholderFor(d.kind));
          edit->setToolTip(QStringLiteral("Zahl, Einheit oder Ausdruck – z. B. „25“, „1 in“, „Breite/2“"));
          auto* message = new QLabel;
          message->setObjectName(QStringLiteral("FieldMessage"));
          message->setWordWrap(true);
          message->setStyleSheet(colorSheet(theme.danger));
          message->hide();
          cellLayout->addWidget(edit);
          cellLayout->addWidget(message);
          valueRows[key] = ValueRow{edit, message};
          // Enter in a field is OK, refused as OK is while something is invalid.
          connect(edit, &QLineEdit::returnPressed, this, &CommandPanel::apply);
          connect(edit, &QLineEdit::textEdited, this, [this, edit, key](const QString& text) {
            QString error;
            // As the build evaluates it: "1e999" is no length.
            std::optional<double> result = host.document().tryEvalFinite(text, &error);
            if (text.trimmed().isEmpty()) {
              result.reset();
              error = QStringLiteral("Bitte einen Wert eingeben");
            } else if (!result && error.isEmpty()) {
              error = QStringLiteral("Ungültiger Ausdruck");
            }
            edit->setToolTip(result ? QStringLiteral("= %1").arg(model::formatSignificant(*result, 6))
                                    : error);
            lastEditedKey = key;
            if (result) {
              fieldErrors.erase(key);
              setParam(key, text);
            } else {
              fieldErrors[key] = error;
            }
            updateHint();
          });
          field = cell;
          break;
        }
        case model::ParamKind::Bool: {
          auto* box = new QCheckBox;
          box->setChecked(value.toBool());
          connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            setParam(key, on);
            buildFields();
          });
          field = box;
          break;
        }
        case model::ParamKind::Choice: {
          auto* combo = new QComboBox;
          combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
          combo->setMinimumContentsLength(6);
          const QString current = valueText(value);
          int currentIndex = 0;
          for (const QString& choice : d.choices) {
            const qsizetype eq = choice.indexOf(QLatin1Char('='));
            const QString choiceKey = eq < 0 ? choice : choice.left(eq);
            combo->addItem(eq < 0 ? choice : choice.mid(eq + 1), choiceKey);
            if (choiceKey == current) currentIndex = combo->count() - 1;
          }
          combo->setCurrentIndex(currentIndex);
          connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, combo, key] {
            setParam(key, combo->currentData().toString());
            // The combo box is still inside its own signal: rebuild once it returned.
            QTimer::singleShot(0, this, &CommandPanel::buildFields);
          });
          field = combo;
          break;
        }
        case model::ParamKind::Text: {
          auto* edit = new QLineEdit(valueText(value));
          connect(edit, &QLineEdit::textEdited, this,
                  [this, key](const QString& text) { setParam(key, text); });
          field = edit;
          break;
        }
        default:
          field = selectionRow(d);
          break;
      }
      layout->addRow(label, field);
    }
  }
  fieldsLayout->insertWidget(0, form);
  // Measured under the panel's style sheet, which it has only from here on.
  // Every label as wide as the column, so that the form sets a field below
  // its label exactly where it would not fit beside the column.
  std::vector<QLabel*> labels;
  int column = 0;
  for (int row = 0; row < layout->rowCount(); ++row) {
    QLayoutItem* item = layout->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    if (!label) continue;
    label->ensurePolished();
    column = std::max(column, label->fontMetrics().horizontalAdvance(label->text()) + 1);
    labels.push_back(label);
  }
  column = std::min(column, kLabelWidth) + kLabelGap;
  for (QLabel* label : labels) {
    label->setContentsMargins(0, 0, kLabelGap, 0);
    label->setFixedWidth(column);
  }
  for (int row = 0; row < layout->rowCount(); ++row)
    if (QLayoutItem* item = layout->itemAt(row, QFormLayout::FieldRole); item && item->widget())
      if (auto* combo = qobject_cast<QComboBox*>(item->widget())) keepWholeChoices(combo);
  for (auto& [key, button] : selectButtons) fitCaption(button);
  if (fieldsLayout->count() < 2) fieldsLayout->addStretch();
  updateHint();
}

void CommandPanel::fitCaption(QAbstractButton* button) const {
  button->ensurePolished();
  const QFontMetrics metrics = button->fontMetrics();
  const int shown = metrics.horizontalAdvance(button->text());
  int text = shown;
  // An empty selection shows the picking caption while it is picked: room
  // for both keeps its row from jumping.
  if (!button->property("filled").toBool())
    text = std::max(text, metrics.horizontalAdvance(pickingCaption()));
  const int whole = button->sizeHint().width() - shown + text;
  // The row's clear button stays beside it.
  int room = kFormWidth;
  if (const auto* clear = button->parentWidget()->findChild<QToolButton*>())
    room -= clear->sizeHint().width() + 4;
  button->setMinimumWidth(std::clamp(whole, 60, room));
}

QWidget* CommandPanel::selectionRow(const model::ParamDef& d) {
  static const char* const icons[] = {"sketch", "display_shaded", "fillet",   "body",  "plane",
                                      "axis",   "sweep",          "timeline", "point", "point"};
  const Theme& theme = Theme::instance();
  const int kind = int(d.kind);
  const QJsonValue value = currentFeature()->params.value(d.key);
  const bool filled = (value.isArray() && !value.toArray().isEmpty()) ||
                      (value.isObject() && !value.toObject().isEmpty()) ||
                      (!value.isArray() && !value.isObject() && !value.isNull() && !value.isUndefined());
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* button = new QPushButton(selectionCaption(d));
  button->setObjectName(QStringLiteral("SelectButton"));
  button->setCheckable(true);
  button->setMinimumWidth(60);
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  button->setChecked(d.key == pickKey);
  button->setProperty("filled", filled);
  button->setIcon(theme.icon(QString::fromLatin1(icons[kind - int(model::ParamKind::Profile)])));
  button->setToolTip(d.kind == model::ParamKind::Features
                         ? QStringLiteral("Features in der Zeitachse anklicken")
                         : QStringLiteral("Im Modell auswählen"));
  const QString key = d.key;
  connect(button, &QPushButton::clicked, this, [this, key] { setPickKey(pickKey == key ? QString() : key); });
  layout->addWidget(button, 1);
  if (filled) {
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("TitleButton"));
    clear->setIcon(theme.icon(QStringLiteral("cancel"), theme.textDim));
    clear->setToolTip(QStringLiteral("Auswahl leeren"));
    const bool single = d.kind == model::ParamKind::Plane || d.kind == model::ParamKind::Axis ||
                        d.kind == model::ParamKind::PointSketch || d.kind == model::ParamKind::LineSketch;
    connect(clear, &QToolButton::clicked, this, [this, key, single] {
      setParam(key, single ? QJsonValue(QJsonObject()) : QJsonValue(QJsonArray()));
      setPickKey(key);
      // The clear button belongs to the row being replaced: rebuild after its click.
      QTimer::singleShot(0, this, &CommandPanel::buildFields);
    });
    layout->addWidget(clear);
  }
  selectButtons[d.key] = button;
  return row;
}

void CommandPanel::setParam(const QString& key, const QJsonValue& value) {
  model::Feature* feature = currentFeature();
  if (!feature || feature->params.value(key) == value) return;
  feature->params.insert(key, value);
  schedulePreview();
}

void CommandPanel::schedulePreview() {
  previewTimer.start();
}

void CommandPanel::preview() {
  if (featureId == 0) return;
  model::Document& document = host.document();
  const int i = featureIndex();
  if (pickKey.isEmpty() && document.rollback >= 0 && document.rollback <= i)
    document.rollback = rollbackIncluding();
  // The window redraws the scene on the recompute's signal: once per change.
  // The picks that redraw drops are not the user's.
  busy = true;
  call(host.rebuild);
  highlightReferences();
  if (!pickKey.isEmpty()) {
    // The feature is not in the view while its references are picked: it is
    // built alone on the state before it, without a recompute of its own.
    // What that build said still decides the hint and whether OK may commit it.
    const model::LongWorkScope answer(host.longWorkAnswer ? host.longWorkAnswer() : model::LongWorkAnswer{});
    const model::BuildState built = model::buildAlone(document, i);
    model::Feature* feature = currentFeature();
    const auto tool = built.tools.find(featureId);
    if (feature && feature->error.isEmpty()) {
      if (tool != built.tools.end())
        call(host.showBooleanPreview, tool->second.shape, tool->second.op);
      else if (const TopoDS_Shape faces = newFaces(document.stateBefore(i), built); !faces.IsNull())
        call(host.showBooleanPreview, faces, QStringLiteral("join"));
      else
        call(host.clearBooleanPreview);
    } else {
      call(host.clearBooleanPreview);
    }
    // An empty pick list is what the user is being asked for, not a fault
    // of the model: no error to count until they stop picking.
    awaitingSelection = feature && !feature->error.isEmpty() && !nextEmptySelection(QString()).isEmpty();
    if (awaitingSelection) feature->error.clear();
    call(host.redraw);
  } else {
    awaitingSelection = false;
  }
  busy = false;
  updateHint();
}

bool CommandPanel::mayCommit() const {
  const model::Feature* feature = currentFeature();
  if (!feature || !fieldErrors.empty()) return false;
  if (awaitingSelection) return !isNew;
  return feature->error.isEmpty() || (!isNew && openedWithError);
}

void CommandPanel::showFieldMessages() {
  const model::Feature* feature = currentFeature();
  const QString buildError = feature && !awaitingSelection ? feature->error : QString();
  for (const auto& [key, row] : valueRows) {
    const auto invalid = fieldErrors.find(key);
    // The build's complaint goes under the field whose edit brought it.
    const QString text = invalid != fieldErrors.end() ? invalid->second
                         : key == lastEditedKey       ? buildError
                                                      : QString();
    row.message->setText(text);
    row.message->setVisible(!text.isEmpty());
    if (row.edit->property("invalid").toBool() != !text.isEmpty()) {
      row.edit->setProperty("invalid", !text.isEmpty());
      repolish(row.edit);
    }
  }
}

void CommandPanel::updateHint() {
  const model::Feature* feature = currentFeature();
  if (!feature) return;
  const Theme& theme = Theme::instance();
  showFieldMessages();
  okButton->setEnabled(mayCommit());
  if (!fieldErrors.empty()) {
    hintLabel->setText(QStringLiteral("Ungültige Eingabe – OK übernimmt erst gültige Werte"));
    hintLabel->setStyleSheet(colorSheet(theme.danger));
  } else if (!feature->error.isEmpty()) {
    hintLabel->setText(feature->error);
    hintLabel->setStyleSheet(colorSheet(theme.danger));
  } else if (!feature->warning.isEmpty()) {
    hintLabel->setText(feature->warning);
    hintLabel->setStyleSheet(colorSheet(theme.warning));
  } else if (const model::ParamDef* d = pickKey.isEmpty() ? nullptr : definition(pickKey)) {
    // Features come from the timeline; a click in the model picks geometry.
    hintLabel->setText(
        d->kind == model::ParamKind::Features
            ? QStringLiteral("Auswahl: %1 – in der Zeitachse anklicken (ein zweiter Klick nimmt ein Feature "
                             "wieder heraus)")
                  .arg(d->label)
            : QStringLiteral("Auswahl: %1 – im Modell anklicken (Strg/Umschalt für mehrere)").arg(d->label));
    hintLabel->setStyleSheet(colorSheet(theme.accent3));
  } else {
    hintLabel->clear();
  }
}

void CommandPanel::apply() {
  if (featureId == 0) return;
  // Changes still waiting for their preview decide whether the feature builds.
  if (previewTimer.isActive()) {
    previewTimer.stop();
    preview();
  }
  // A field that does not evaluate or a feature that cannot be built is never
  // committed, whichever way OK is reached; the panel stays open to mend it.
  if (!fieldErrors.empty() || (awaitingSelection && isNew)) {
    updateHint();
    return;
  }
  model::Feature* feature = currentFeature();
  model::Document& document = host.document();
  const int before = document.rollback;
  const int including = rollbackIncluding();
  document.rollback = including >= 0 && including < int(document.features.size()) ? including : -1;
  const bool rebuilt = isNew && document.rollback != before;
  if (rebuilt) call(host.rebuild);
  if (!mayCommit()) {
    document.rollback = before;
    if (rebuilt) call(host.rebuild);
    updateHint();
    return;
  }
  const QString name = feature ? feature->name : QString();
  featureId = 0;
  previewTimer.stop();
  call(host.clearBooleanPreview);
  call(host.setSelectionFilter, Scene::kDefaultFilter);
  call(host.commit, name + (isNew ? QStringLiteral(" erstellen") : QStringLiteral(" bearbeiten")));
  hide();
  Q_EMIT finished();
}

void CommandPanel::cancel() {
  if (featureId == 0) return;
  featureId = 0;
  previewTimer.stop();
  call(host.clearBooleanPreview);
  call(host.setSelectionFilter, Scene::kDefaultFilter);
  call(host.revert);
  hide();
  Q_EMIT cancelled();
  Q_EMIT finished();
}

void CommandPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    apply();
  else if (event->key() == Qt::Key_Escape)
    cancel();
  else
    QFrame::keyPressEvent(event);
}

}  // namespace tvk::app
