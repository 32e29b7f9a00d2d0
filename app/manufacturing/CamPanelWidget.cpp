#include "app/manufacturing/CamPanelWidget.h"

#include "app/panel/SidePanelRows.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "cam/Toolpaths.h"
#include "io/MeshFaces.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include <optional>
#include <vector>

namespace tvk::app {

namespace {

constexpr int kPanelWidth = 360;

int intOf(const QJsonObject& o, const char* key, int fallback) {
  return o.value(QLatin1String(key)).toInt(fallback);
}

double numberOf(const QJsonObject& o, const char* key, double fallback) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isDouble() ? v.toDouble() : fallback;
}

bool boolOf(const QJsonObject& o, const char* key, bool fallback) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isBool() ? v.toBool() : fallback;
}

QJsonArray opsOf(const QJsonObject& cam) {
  return cam.value(QLatin1String("ops")).toArray();
}

struct FieldSpec {
  const char* label;
  double min, max;
  int decimals;
  double value;
  const char* suffix;
};

// Row label, range, decimals, default and suffix of the nine value fields.
constexpr FieldSpec kFields[CamPanelWidget::FieldCount] = {
    {"Durchmesser", 0.1, 100, 2, 6, " mm"},
    {"Vorschub", 10, 20000, 0, 800, " mm/min"},
    {"Eintauchen", 10, 10000, 0, 250, " mm/min"},
    {"Drehzahl", 100, 60000, 0, 9000, " 1/min"},
    {"Zustellung", 0.05, 50, 2, 2, " mm"},
    {"Seitl. Zustellung", 5, 95, 0, 45, " % ⌀"},
    {"Aufmaß", 0, 10, 2, 0, " mm"},
    {"Tiefe / Abtrag", 0, 500, 2, 0, " mm (0 = auto)"},
    {"Entspänen", 0, 100, 1, 0, " mm (0 = aus)"},
};

QWidget* formBox(QFormLayout*& form, int top, int bottom, int spacing) {
  auto* box = new QWidget;
  form = new QFormLayout(box);
  form->setContentsMargins(14, top, 14, bottom);
  form->setVerticalSpacing(spacing);
  return box;
}

// Two tools under one number would go into the spindle as one: the control
// changes tools only when the number changes.
bool sameTool(const cam::Tool& a, const cam::Tool& b) {
  return a.type == b.type && std::abs(a.d - b.d) < 1e-9;
}

}  // namespace

CamPanelWidget::CamPanelWidget(CamPanelContext context, QWidget* parent)
    : CamPanel(QStringLiteral("CAM – Fräsen 2,5D"), parent), context_(std::move(context)) {
  setFixedWidth(kPanelWidth);
  column->setContentsMargins(0, 0, 0, 12);
  const Theme& theme = Theme::instance();
  if (auto* header = qobject_cast<QHBoxLayout*>(column->itemAt(0)->layout())) {
    auto* icon = new QLabel;
    icon->setPixmap(theme.iconPixmap(QStringLiteral("cam"), 22, theme.accent));
    header->insertWidget(0, icon);
  }
  // The rows scroll below the heading: on a low window the panel's height
  // is fixed, and the editor's fields keep their own height.
  QVBoxLayout* rowsLayout = scrollingRows(*this, &scroll);
  const auto addRow = [rowsLayout](QWidget* widget) { rowsLayout->addWidget(widget); };
  const auto addLayout = [rowsLayout](QLayout* layout) { rowsLayout->addLayout(layout); };

  QFormLayout* setupForm = nullptr;
  addRow(formBox(setupForm, 10, 4, 7));
  bodyChoice = new QComboBox;
  const model::Document& doc = context_.controller->document();
  for (const auto& [id, body] : doc.finalState.bodies) bodyChoice->addItem(doc.bodyName(id), id);
  originChoice = new QComboBox;
  originChoice->addItems({QStringLiteral("Oberseite, Ecke links vorn"), QStringLiteral("Oberseite, Mitte"),
                          QStringLiteral("Modellursprung")});
  marginField = new QDoubleSpinBox;
  marginField->setRange(0, 50);
  marginField->setDecimals(2);
  marginField->setValue(2);
  marginField->setSuffix(QStringLiteral(" mm"));
  dialectChoice = new QComboBox;
  dialectChoice->addItem(QStringLiteral("LinuxCNC"), QStringLiteral("linuxcnc"));
  dialectChoice->addItem(QStringLiteral("GRBL"), QStringLiteral("grbl"));
  dialectChoice->addItem(QStringLiteral("Fanuc / Haas"), QStringLiteral("fanuc"));
  setupForm->addRow(QStringLiteral("Bauteil"), bodyChoice);
  setupForm->addRow(QStringLiteral("Nullpunkt"), originChoice);
  setupForm->addRow(QStringLiteral("Rohteilaufmaß"), marginField);
  setupForm->addRow(QStringLiteral("Steuerung"), dialectChoice);

  auto* opsHeader = new QHBoxLayout;
  opsHeader->setContentsMargins(14, 4, 14, 0);
  auto* opsLabel = new QLabel(QStringLiteral("Operationen"));
  opsLabel->setObjectName(QStringLiteral("SectionLabel"));
  opsHeader->addWidget(opsLabel, 1);
  auto* add = new QToolButton;
  add->setText(QStringLiteral("Hinzufügen"));
  add->setIcon(theme.icon(QStringLiteral("plus")));
  add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  add->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(add);
  const struct {
    const char* text;
    int kind;
    bool outside;
  } entries[] = {{"Planfräsen (ganzes Rohteil)", 0, true},
                 {"Kontur außen (gewählte Fläche)", 1, true},
                 {"Kontur innen (gewählte Fläche)", 1, false},
                 {"Tasche (Boden wählen)", 2, true},
                 {"Bohren (Bohrungen wählen)", 3, true}};
  for (const auto& entry : entries)
    menu->addAction(QString::fromUtf8(entry.text), this,
                    [this, kind = entry.kind, outside = entry.outside] { addOperation(kind, outside); });
  add->setMenu(menu);
  opsHeader->addWidget(add);
  auto* remove = new QToolButton;
  remove->setAutoRaise(true);
  remove->setIcon(theme.icon(QStringLiteral("delete")));
  remove->setToolTip(QStringLiteral("Operation löschen"));
  opsHeader->addWidget(remove);
  addLayout(opsHeader);

  auto* listRow = new QHBoxLayout;
  listRow->setContentsMargins(14, 2, 14, 2);
  operationList = new QListWidget;
  operationList->setMaximumHeight(130);
  listRow->addWidget(operationList);
  addLayout(listRow);

  QFormLayout* editorForm = nullptr;
  operationEditor = formBox(editorForm, 4, 4, 5);
  toolNumberField = new QSpinBox;
  toolNumberField->setRange(1, 99);
  editorForm->addRow(QStringLiteral("Werkzeug Nr."), toolNumberField);
  for (int i = 0; i < FieldCount; ++i) {
    const FieldSpec& spec = kFields[i];
    auto* field = new QDoubleSpinBox;
    field->setRange(spec.min, spec.max);
    field->setDecimals(spec.decimals);
    field->setValue(spec.value);
    field->setSuffix(QString::fromUtf8(spec.suffix));
    valueFields[std::size_t(i)] = field;
    editorForm->addRow(QString::fromUtf8(spec.label), field);
    connect(field, &QDoubleSpinBox::editingFinished, this, &CamPanelWidget::editOperation);
  }
  connect(toolNumberField, &QSpinBox::editingFinished, this, &CamPanelWidget::editOperation);
  operationEditor->setEnabled(false);
  addRow(operationEditor);

  messageLabel = new QLabel;
  messageLabel->setWordWrap(true);
  messageLabel->setTextFormat(Qt::RichText);
  messageLabel->setContentsMargins(14, 6, 14, 0);
  addRow(messageLabel);
  rowsLayout->addStretch(1);

  // The buttons stand below the scrolling rows, where they stay while the
  // summary scrolls into sight above them: a second click goes where the
  // first one went.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(14, 6, 14, 0);
  auto* compute = new QPushButton(QStringLiteral("Bahnen berechnen"));
  compute->setObjectName(QStringLiteral("Primary"));
  buttons->addWidget(compute, 1);
  auto* save = new QPushButton(QStringLiteral("G-Code …"));
  buttons->addWidget(save);
  column->addLayout(buttons);

  filling_ = true;
  const QJsonObject cam = block();
  setBodyChoice(intOf(cam, "body", 0));
  const int origin = intOf(cam, "origin", 0);
  originChoice->setCurrentIndex(origin >= 0 && origin < originChoice->count() ? origin : 0);
  marginField->setValue(numberOf(cam, "margin", 2));
  const int dialect =
      dialectChoice->findData(cam.value(QLatin1String("dialect")).toString(QStringLiteral("linuxcnc")));
  dialectChoice->setCurrentIndex(std::max(dialect, 0));
  filling_ = false;

  for (QComboBox* choice : {bodyChoice, originChoice, dialectChoice})
    connect(choice, &QComboBox::currentIndexChanged, this, &CamPanelWidget::applySetup);
  connect(marginField, &QDoubleSpinBox::editingFinished, this, &CamPanelWidget::applySetup);
  connect(operationList, &QListWidget::currentRowChanged, this, &CamPanelWidget::selectOperation);
  connect(remove, &QToolButton::clicked, this, &CamPanelWidget::deleteOperation);
  connect(compute, &QPushButton::clicked, this, &CamPanelWidget::computePaths);
  connect(save, &QPushButton::clicked, this, &CamPanelWidget::saveGcode);
  // Before the window's own handler, which deletes the panel: the close
  // button and Escape take the lines out of the view first.
  connect(this, &SidePanel::closed, this, &CamPanelWidget::removePreview);
  // A window that closes may take its view down before this panel: the
  // lines then go with it.
  if (context_.viewer)
    connect(context_.viewer, &QObject::destroyed, this, [this] {
      context_.viewer = nullptr;
      preview_.clear();
    });
  // Numbers as the rest of the German interface writes them: 4,50 mm.
  QLocale german(QLocale::German, QLocale::Germany);
  german.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(german);
  fillOperationList();
}

CamPanelWidget::~CamPanelWidget() {
  removePreview();
}

cam::Tool CamPanelWidget::readTool(const QJsonObject& tool) {
  const cam::Tool d;
  cam::Tool t;
  t.no = intOf(tool, "no", d.no);
  t.type = intOf(tool, "type", d.type);
  t.d = numberOf(tool, "d", d.d);
  t.feed = numberOf(tool, "feed", d.feed);
  t.plunge = numberOf(tool, "plunge", d.plunge);
  t.rpm = numberOf(tool, "rpm", d.rpm);
  t.stepdown = numberOf(tool, "stepdown", d.stepdown);
  t.stepover = numberOf(tool, "stepover", d.stepover);
  return t;
}

QJsonObject CamPanelWidget::writeTool(const cam::Tool& t) {
  return {{"no", t.no},
          {"type", t.type},
          {"d", t.d},
          {"feed", t.feed},
          {"plunge", t.plunge},
          {"rpm", t.rpm},
          {"stepdown", t.stepdown},
          {"stepover", t.stepover}};
}

QString CamPanelWidget::operationLabel(const QJsonObject& op) {
  const int kind = intOf(op, "kind", 0);
  QString name = cam::operationName(kind);
  if (kind == cam::Operation::Contour)
    name += boolOf(op, "outside", true) ? QStringLiteral(" außen") : QStringLiteral(" innen");
  const cam::Tool tool = readTool(op.value(QLatin1String("tool")).toObject());
  const qsizetype faces = op.value(QLatin1String("faces")).toArray().size();
  const QString count = faces > 0 ? QStringLiteral(" · %1 Fläche(n)").arg(faces) : QString();
  return QStringLiteral("%1 · T%2 %3%4").arg(name).arg(tool.no).arg(cam::toolLabel(tool), count);
}

QJsonObject CamPanelWidget::block() const {
  return context_.controller->document().cam;
}

void CamPanelWidget::store(const QJsonObject& cam, const QString& label) {
  context_.controller->document().cam = cam;
  context_.controller->commit(label);
  dropPaths();
}

void CamPanelWidget::dropPaths() {
  removePreview();
  toolpaths_.clear();
  messageLabel->clear();
}

bool CamPanelWidget::chosenBody(int& id, TopoDS_Shape& shape) const {
  if (bodyChoice->currentIndex() < 0) return false;
  id = bodyChoice->currentData().toInt();
  const auto& bodies = context_.controller->document().finalState.bodies;
  const auto it = bodies.find(id);
  if (it == bodies.end()) return false;
  shape = it->second.shape;
  return true;
}

QString CamPanelWidget::bodyRefusal(int bodyId, const TopoDS_Shape& shape) const {
  return io::exactFacesRefusal(shape, context_.controller->document().bodyName(bodyId),
                               QStringLiteral("CAM"));
}

void CamPanelWidget::fail(const QString& reason, bool toast) {
  failure_ = reason;
  messageLabel->setText(QStringLiteral("<span style='color:%1'>%2</span>")
                            .arg(Theme::instance().textError.name(), reason.toHtmlEscaped()));
  if (toast && context_.toast) context_.toast(reason, true);
  revealMessage();
}

void CamPanelWidget::revealMessage() {
  // The message lies below the editor, out of sight in a short panel: the
  // user clicked for it.
  scroll->widget()->adjustSize();
  scroll->ensureWidgetVisible(messageLabel);
}

void CamPanelWidget::setBodyChoice(int bodyId) {
  bodyChoice->setCurrentIndex(std::max(bodyChoice->findData(bodyId), 0));
}

bool CamPanelWidget::refresh(cam::Setup& setup, std::vector<cam::Operation>& ops, TopoDS_Shape& body,
                             QString& error) const {
  int bodyId = 0;
  if (!chosenBody(bodyId, body)) {
    error = QStringLiteral("Bauteil wählen");
    return false;
  }
  // Faces without a surface have no outline or axis to find again or to cut.
  error = bodyRefusal(bodyId, body);
  if (!error.isEmpty()) return false;
  setup.origin = originChoice->currentIndex();
  setup.margin = marginField->value();
  setup.dialect = dialectChoice->currentData().toString();
  // Made on the first face reference only: the body's faces and their
  // signatures once, instead of once for each reference.
  std::optional<model::SignatureIndex> faces;
  for (const QJsonValue& value : opsOf(block())) {
    const QJsonObject o = value.toObject();
    cam::Operation op;
    op.kind = intOf(o, "kind", 0);
    op.outside = boolOf(o, "outside", true);
    op.tool = readTool(o.value(QLatin1String("tool")).toObject());
    op.allowance = numberOf(o, "allowance", 0);
    op.depth = numberOf(o, "depth", 0);
    op.peck = numberOf(o, "peck", 0);
    for (const QJsonValue& ref : o.value(QLatin1String("faces")).toArray()) {
      if (!faces) faces.emplace(body, model::GeomSignature::Face);
      const TopoDS_Shape face =
          faces->find(model::signatureFromJson(ref.toObject().value(QLatin1String("sig")).toObject()));
      if (face.IsNull() || face.ShapeType() != TopAbs_FACE) {
        error = cam::operationName(op.kind) +
                QStringLiteral(
                    ": eine Fläche wurde im geänderten Modell nicht wiedergefunden – Operation neu anlegen");
        return false;
      }
      op.faces.push_back(TopoDS::Face(face));
    }
    ops.push_back(std::move(op));
  }
  if (ops.empty()) {
    error = QStringLiteral("Noch keine Operationen");
    return false;
  }
  return true;
}

void CamPanelWidget::fillOperationList() {
  const int row = operationList->currentRow();
  const QJsonArray ops = opsOf(block());
  {
    const QSignalBlocker blocker(operationList);
    operationList->clear();
    for (const QJsonValue& op : ops) operationList->addItem(operationLabel(op.toObject()));
  }
  if (ops.isEmpty()) {
    selectOperation(-1);
    return;
  }
  const int wanted = std::clamp(row, 0, int(ops.size()) - 1);
  // The list's signal selects it; after a refill the row may be current
  // already, without a signal.
  if (operationList->currentRow() == wanted)
    selectOperation(wanted);
  else
    operationList->setCurrentRow(wanted);
}

void CamPanelWidget::selectOperation(int row) {
  const QJsonArray ops = opsOf(block());
  const bool valid = row >= 0 && row < ops.size();
  operationEditor->setEnabled(valid);
  if (!valid) return;
  filling_ = true;
  const QJsonObject op = ops.at(row).toObject();
  const cam::Tool tool = readTool(op.value(QLatin1String("tool")).toObject());
  toolNumberField->setValue(tool.no);
  const double values[FieldCount] = {tool.d,
                                     tool.feed,
                                     tool.plunge,
                                     tool.rpm,
                                     tool.stepdown,
                                     tool.stepover * 100,
                                     numberOf(op, "allowance", 0),
                                     numberOf(op, "depth", 0),
                                     numberOf(op, "peck", 0)};
  for (int i = 0; i < FieldCount; ++i) valueFields[std::size_t(i)]->setValue(values[i]);
  const int kind = intOf(op, "kind", 0);
  valueFields[Peck]->setEnabled(kind == cam::Operation::Drill);
  valueFields[Stepover]->setEnabled(kind == cam::Operation::FaceMill || kind == cam::Operation::Pocket);
  valueFields[Depth]->setEnabled(kind == cam::Operation::FaceMill || kind == cam::Operation::Contour);
  filling_ = false;
}

void CamPanelWidget::editOperation() {
  if (filling_) return;
  const int row = operationList->currentRow();
  QJsonObject cam = block();
  QJsonArray ops = opsOf(cam);
  if (row < 0 || row >= ops.size()) return;
  QJsonObject op = ops.at(row).toObject();
  cam::Tool tool = readTool(op.value(QLatin1String("tool")).toObject());
  tool.no = toolNumberField->value();
  tool.d = valueFields[Diameter]->value();
  tool.feed = valueFields[Feed]->value();
  tool.plunge = valueFields[Plunge]->value();
  tool.rpm = valueFields[Rpm]->value();
  tool.stepdown = valueFields[Stepdown]->value();
  tool.stepover = valueFields[Stepover]->value() / 100;
  for (int i = 0; i < ops.size(); ++i) {
    if (i == row) continue;
    const cam::Tool other = readTool(ops.at(i).toObject().value(QLatin1String("tool")).toObject());
    if (other.no == tool.no && !sameTool(other, tool)) {
      context_.toast(QStringLiteral("Werkzeug Nr. %1 ist schon ein anderes Werkzeug (%2)")
                         .arg(tool.no)
                         .arg(cam::toolLabel(other)),
                     true);
      selectOperation(row);
      return;
    }
  }
  op.insert(QStringLiteral("tool"), writeTool(tool));
  op.insert(QStringLiteral("allowance"), valueFields[Allowance]->value());
  op.insert(QStringLiteral("depth"), valueFields[Depth]->value());
  op.insert(QStringLiteral("peck"), valueFields[Peck]->value());
  ops.replace(row, op);
  cam.insert(QStringLiteral("ops"), ops);
  store(cam, QStringLiteral("CAM-Operation ändern"));
  operationList->item(row)->setText(operationLabel(op));
}

void CamPanelWidget::applySetup() {
  if (filling_) return;
  QJsonObject cam = block();
  cam.insert(QStringLiteral("body"), bodyChoice->currentData().toInt());
  cam.insert(QStringLiteral("origin"), originChoice->currentIndex());
  cam.insert(QStringLiteral("margin"), marginField->value());
  cam.insert(QStringLiteral("dialect"), dialectChoice->currentData().toString());
  if (cam == block()) return;
  store(cam, QStringLiteral("CAM-Einrichtung"));
}

void CamPanelWidget::deleteOperation() {
  const int row = operationList->currentRow();
  QJsonObject cam = block();
  QJsonArray ops = opsOf(cam);
  if (row < 0 || row >= ops.size()) return;
  ops.removeAt(row);
  cam.insert(QStringLiteral("ops"), ops);
  store(cam, QStringLiteral("CAM-Operation löschen"));
  fillOperationList();
}

void CamPanelWidget::addOperation(int kind, bool outside) {
  int bodyId = bodyChoice->currentData().toInt();
  QJsonArray faces;
  std::vector<TopoDS_Face> taken;
  std::optional<double> cylinder;
  const auto& bodies = context_.controller->document().finalState.bodies;
  const QList<Pick> picks = context_.scene->selection();
  for (const Pick& pick : picks) {
    if (pick.kind != Pick::Face || pick.shape.IsNull() || pick.shape.ShapeType() != TopAbs_FACE) continue;
    const auto body = bodies.find(pick.id);
    const QString refusal =
        io::exactFacesRefusal(body != bodies.end() ? body->second.shape : pick.shape,
                              context_.controller->document().bodyName(pick.id), QStringLiteral("CAM"));
    if (!refusal.isEmpty()) {
      context_.toast(refusal, true);
      return;
    }
    const TopoDS_Face face = TopoDS::Face(pick.shape);
    faces.append(model::Document::faceRef(pick.id, face));
    taken.push_back(face);
    bodyId = pick.id;
    if (!cylinder) {
      const BRepAdaptor_Surface surface(face, true);
      if (surface.GetType() == GeomAbs_Cylinder) cylinder = 2 * surface.Cylinder().Radius();
    }
  }
  if (kind != cam::Operation::FaceMill && faces.isEmpty()) {
    context_.toast(kind == cam::Operation::Drill
                       ? QStringLiteral("Zuerst die Bohrungen (Zylinderflächen) im 3D-Fenster wählen")
                   : kind == cam::Operation::Pocket
                       ? QStringLiteral("Zuerst den Boden der Tasche im 3D-Fenster wählen")
                       : QStringLiteral("Zuerst eine ebene Fläche wählen, deren Umriss abgefahren wird"),
                   true);
    return;
  }
  QJsonObject cam = block();
  QJsonArray ops = opsOf(cam);
  cam::Tool tool;
  if (kind == cam::Operation::Drill) {
    tool.type = 1;
    tool.feed = 150;
    tool.plunge = 150;
    tool.rpm = 2000;
    tool.d = cylinder.value_or(6);
  } else if (kind == cam::Operation::FaceMill) {
    tool.d = 40;
    tool.feed = 1500;
    tool.stepdown = 1;
    tool.stepover = 0.7;
  }
  // A new tool gets a number no other tool has (the count of operations
  // would hand out the number of a deleted one's neighbour); an equal tool
  // already in use keeps its number, so that no change happens between them.
  int largest = 0;
  std::optional<int> reused;
  for (const QJsonValue& value : ops) {
    const cam::Tool other = readTool(value.toObject().value(QLatin1String("tool")).toObject());
    largest = std::max(largest, other.no);
    if (sameTool(other, tool)) reused = other.no;
  }
  tool.no = reused.value_or(largest + 1);
  ops.append(QJsonObject{{"kind", kind},
                         {"outside", outside},
                         {"tool", writeTool(tool)},
                         {"faces", faces},
                         {"allowance", 0},
                         {"depth", 0},
                         {"peck", 0}});
  cam.insert(QStringLiteral("ops"), ops);
  if (!cam.contains(QLatin1String("body"))) cam.insert(QStringLiteral("body"), bodyId);
  store(cam, QStringLiteral("CAM-Operation ") + cam::operationName(kind));
  setBodyChoice(bodyId);
  fillOperationList();
  operationList->setCurrentRow(operationList->count() - 1);
  // Picks that drill nothing (an edge of the hole, a planar face) would
  // otherwise leave holes out unseen.
  if (kind == cam::Operation::Drill)
    if (const QString shortfall = cam::drillShortfall(int(picks.size()), taken); !shortfall.isEmpty())
      context_.toast(shortfall, true);
}

}  // namespace tvk::app
