/*
 * Connects the sketch editor with its tools: the editor keeps one object per tool number, and its
 * accessors reach into the active tool for clicks and picks, or into a fixed tool for settings.
 * makeTools has to run first, because the lookups expect the filled map. A press is snapped here,
 * passes through the editor's toolClick and comes back to the click method of the active tool,
 * while tools that work on what lies under the cursor override press. The hints follow from the
 * number of clicks or picks held so far.
 */
#include "app/sketcher/SketchTools.h"

#include "app/shell/ActiveTools.h"
#include "app/shell/ClickToolStack.h"
#include "model/expr/Expression.h"

namespace tvk::app {

namespace {

// The names the tools have on the editor's stack.
const std::pair<SketchEditor::Tool, const char*> kToolNames[] = {
    {SketchEditor::Line, "sketch-line"},
    {SketchEditor::Rect, "sketch-rectangle"},
    {SketchEditor::RectCenter, "sketch-centre-rectangle"},
    {SketchEditor::Circle, "sketch-circle"},
    {SketchEditor::Circle3, "sketch-circle-3-points"},
    {SketchEditor::Arc3, "sketch-arc-3-points"},
    {SketchEditor::ArcCenter, "sketch-centre-arc"},
    {SketchEditor::Point, "sketch-point"},
    {SketchEditor::Polygon, "sketch-polygon"},
    {SketchEditor::Slot, "sketch-slot"},
    {SketchEditor::Trim, "sketch-trim"},
    {SketchEditor::Fillet, "sketch-fillet"},
    {SketchEditor::Dimension, "sketch-dimension"},
    {SketchEditor::Constraint, "sketch-constraint"},
    {SketchEditor::Project, "sketch-project"},
    {SketchEditor::Ellipse, "sketch-ellipse"},
    {SketchEditor::Spline, "sketch-spline"},
    {SketchEditor::MirrorAxis, "sketch-mirror-axis"},
    {SketchEditor::TextPlace, "sketch-text"},
    {SketchEditor::ImageCalibrate, "sketch-image-calibrate"},
    {SketchEditor::ImageMove, "sketch-image-move"},
};

// Kept with the tools for a tool number no tool has.
constexpr SketchEditor::Tool kIdle = SketchEditor::Tool(-1);

}  // namespace

// --- The editor's side ---

void SketchEditor::makeTools() {
  // The key is read from the tool in the statement that gives it away; that works because
  // std::move is only a cast and the pointer changes hands in the assignment, after the key is
  // evaluated.
  const auto add = [this](std::unique_ptr<SketchTool> tool) { tools_[tool->id()] = std::move(tool); };
  add(std::make_unique<SketchSelectTool>(*this));
  add(std::make_unique<SketchLineTool>(*this));
  // One class serves these eight shapes, told apart by id(); each has its own object and so its
  // own click lists.
  for (Tool shape : {Rect, RectCenter, Circle, Circle3, Arc3, ArcCenter, Slot, Ellipse})
    add(std::make_unique<SketchShapeTool>(*this, shape));
  add(std::make_unique<SketchPolygonTool>(*this));
  add(std::make_unique<SketchPointTool>(*this));
  add(std::make_unique<SketchSplineTool>(*this));
  add(std::make_unique<SketchTrimTool>(*this));
  add(std::make_unique<SketchFilletTool>(*this));
  add(std::make_unique<SketchDimensionTool>(*this));
  add(std::make_unique<SketchConstraintTool>(*this));
  add(std::make_unique<SketchProjectTool>(*this));
  add(std::make_unique<SketchMirrorTool>(*this));
  add(std::make_unique<SketchTextTool>(*this));
  add(std::make_unique<SketchImageTool>(*this, ImageCalibrate));
  add(std::make_unique<SketchImageTool>(*this, ImageMove));
  tools_[kIdle] = std::make_unique<SketchIdleTool>(*this, kIdle);
  toolStack_ = std::make_unique<ActiveTools>();
}

void SketchEditor::enterTool(Tool entered) {
  // Every tool is reset, not just the one being left, so that no half-finished click sequence is
  // waiting when a tool is chosen again.
  for (auto& [id, tool] : tools_) tool->reset();
  tool_ = entered;
  // The callback takes the editor back to Select, which has no entry in kToolNames.
  enterClickTool(*toolStack_, kToolNames, entered, this, [this] { setTool(Select); });
}

bool SketchEditor::toolEntered(Tool id) const {
  return clickToolEntered(*toolStack_, kToolNames, id);
}

bool SketchEditor::leaveTool() {
  return toolStack_->closeTop();
}

SketchTool& SketchEditor::activeTool() const {
  const auto it = tools_.find(tool_);
  // An unknown tool number gets the idle tool, so callers always have an object to work on. If
  // makeTools has not run, at() throws.
  return it == tools_.end() ? *tools_.at(kIdle) : *it->second;
}

std::vector<sketch::Vec2>& SketchEditor::clickPoints() {
  // The list belongs to the tool active at the time of the call. A reference kept across a tool
  // change still points to the former tool's list.
  return activeTool().clickPoints;
}

const std::vector<sketch::Vec2>& SketchEditor::clickPoints() const {
  return activeTool().clickPoints;
}

std::vector<SnapResult>& SketchEditor::clickSnaps() {
  return activeTool().clickSnaps;
}

const std::vector<SnapResult>& SketchEditor::clickSnaps() const {
  return activeTool().clickSnaps;
}

std::vector<int>& SketchEditor::picks() {
  return activeTool().picks;
}

const std::vector<int>& SketchEditor::picks() const {
  return activeTool().picks;
}

int& SketchEditor::lastPolylinePoint() {
  // This reads the line tool whichever tool is active, so forgetRemovedReferences can check the
  // chain on any click; -1 means that no chain is open.
  return toolOf<SketchLineTool>(Line).lastPolylinePoint;
}

int& SketchEditor::lastPolylineLine() {
  return toolOf<SketchLineTool>(Line).lastPolylineLine;
}

int& SketchEditor::polygonCorners() {
  // The reference lets callers set the count that complete and the preview read.
  return toolOf<SketchPolygonTool>(Polygon).corners;
}

int SketchEditor::polygonCorners() const {
  return toolOf<SketchPolygonTool>(Polygon).corners;
}

double& SketchEditor::filletRadius() {
  return toolOf<SketchFilletTool>(Fillet).radius;
}

double SketchEditor::filletRadius() const {
  return toolOf<SketchFilletTool>(Fillet).radius;
}

sketch::ConstraintType& SketchEditor::constraintKind() {
  return toolOf<SketchConstraintTool>(Constraint).kind;
}

sketch::ConstraintType SketchEditor::constraintKind() const {
  return toolOf<SketchConstraintTool>(Constraint).kind;
}

QString& SketchEditor::text() {
  // insertText writes the text before it chooses the tool, so a reset on entering must leave it
  // alone; placeText does nothing when it is empty.
  return toolOf<SketchTextTool>(TextPlace).text;
}

const QString& SketchEditor::text() const {
  return toolOf<SketchTextTool>(TextPlace).text;
}

QString& SketchEditor::textFont() {
  return toolOf<SketchTextTool>(TextPlace).font;
}

double& SketchEditor::textHeight() {
  return toolOf<SketchTextTool>(TextPlace).height;
}

bool& SketchEditor::textBold() {
  return toolOf<SketchTextTool>(TextPlace).bold;
}

std::vector<int>& SketchEditor::mirrorList() {
  return toolOf<SketchMirrorTool>(MirrorAxis).mirrorList;
}

// --- What all tools share ---

void SketchTool::press(QPoint pixel, sketch::Vec2, bool) {
  const std::optional<sketch::Vec2> previous =
      clickPoints.empty() ? std::nullopt : std::optional<sketch::Vec2>(clickPoints.back());
  const SnapResult snapped = editor_.snap(pixel, previous, true);
  // The click goes through the editor rather than straight to click(), because toolClick first
  // drops snaps to points and curves that have since been removed.
  editor_.toolClick(snapped.position, snapped);
}

void SketchTool::reset() {
  clickPoints.clear();
  clickSnaps.clear();
  picks.clear();
}

void SketchTool::endStep() {
  abandonStep();
}

void SketchTool::abandonStep() {
  editor_.resetToolState();
  editor_.repaint();
  // Emitted after the reset, so that a hint asked for now counts from the first click again.
  Q_EMIT editor_.toolChanged();
}

QString SketchTool::byStep(const char* none, const char* one, const char* more) const {
  const size_t clicks = clickPoints.size();
  // Two or more clicks all give the last text, so a spline with five clicks still shows it. The
  // texts arrive as UTF-8 because they contain umlauts.
  return QString::fromUtf8(clicks == 0 ? none : clicks == 1 ? one : more);
}

// --- Each tool's hint and presses ---

QString SketchSelectTool::hint() const {
  return QStringLiteral("Klicken zum Auswählen · Ziehen verschiebt · Doppelklick auf Maß bearbeitet");
}

QString SketchLineTool::hint() const {
  return byStep("Startpunkt klicken", "Nächsten Punkt klicken · Doppelklick/Esc beendet",
                "Nächsten Punkt klicken · Doppelklick/Esc beendet");
}

void SketchLineTool::reset() {
  SketchTool::reset();
  // Without this the first segment of the next chain would start at the end of the old one, since
  // click prefers this point to the recorded click.
  lastPolylinePoint = -1;
  lastPolylineLine = -1;
}

QString SketchShapeTool::hint() const {
  switch (id()) {
    case SketchEditor::Rect:
      return byStep("Erste Ecke klicken", "Gegenüberliegende Ecke klicken", "Gegenüberliegende Ecke klicken");
    case SketchEditor::RectCenter:
      return byStep("Mittelpunkt klicken", "Ecke klicken", "Ecke klicken");
    case SketchEditor::Circle:
      return byStep("Mittelpunkt klicken", "Radius klicken", "Radius klicken");
    case SketchEditor::Circle3:
      return QStringLiteral("Punkt %1 von 3 auf dem Kreis klicken").arg(clickPoints.size() + 1);
    case SketchEditor::Arc3:
      // The end is asked for before the point on the arc, the order in which completeThroughThree
      // and arc3 read the clicks.
      return byStep("Startpunkt klicken", "Endpunkt klicken", "Punkt auf dem Bogen klicken");
    case SketchEditor::ArcCenter:
      return byStep("Mittelpunkt klicken", "Startpunkt klicken", "Endpunkt klicken");
    case SketchEditor::Slot:
      return byStep("Erster Mittelpunkt", "Zweiter Mittelpunkt", "Breite klicken");
    case SketchEditor::Ellipse:
      return byStep("Mittelpunkt klicken", "Ende der ersten Halbachse klicken",
                    "Breite (zweite Halbachse) klicken");
    default:
      return {};
  }
}

QString SketchPolygonTool::hint() const {
  return clickPoints.empty() ? QStringLiteral("Mittelpunkt klicken (%1 Ecken)").arg(corners)
                             : QStringLiteral("Ecke klicken");
}

QString SketchPointTool::hint() const {
  return QStringLiteral("Punkt klicken");
}

QString SketchSplineTool::hint() const {
  return byStep("Ersten Punkt klicken",
                "Weitere Punkte klicken · Enter/Doppelklick beendet · Klick auf den ersten Punkt schließt",
                "Weitere Punkte klicken · Enter/Doppelklick beendet · Klick auf den ersten Punkt schließt");
}

void SketchSplineTool::endStep() {
  // A curve needs two points; a single click is dropped. commitSpline clears the tool state
  // itself, after copying the clicks, so nothing has to be abandoned here.
  if (clickPoints.size() >= 2)
    editor_.commitSpline();
  else
    abandonStep();
}

QString SketchTrimTool::hint() const {
  return QStringLiteral("Kurvenstück anklicken, das entfernt werden soll");
}

void SketchTrimTool::press(QPoint pixel, sketch::Vec2, bool) {
  // The pixel is passed on unsnapped and no click is recorded: each press is a complete trim
  // attempt.
  editor_.trimAt(pixel);
}

QString SketchFilletTool::hint() const {
  return QStringLiteral("Ecke zweier Linien anklicken (Radius %1 mm)")
      .arg(QString::fromStdString(formatValue(radius, 4)));
}

void SketchFilletTool::press(QPoint pixel, sketch::Vec2, bool) {
  editor_.filletCornerAt(pixel);
}

QString SketchDimensionTool::hint() const {
  return picks.empty() ? QStringLiteral("Element(e) zum Bemaßen wählen")
                       : QStringLiteral("Maß platzieren (oder weiteres Element wählen)");
}

QString SketchConstraintTool::hint() const {
  return QStringLiteral("%1: Elemente wählen").arg(QString::fromUtf8(sketch::constraintName(kind)));
}

void SketchConstraintTool::press(QPoint pixel, sketch::Vec2, bool) {
  editor_.applyConstraint(editor_.hitTest(pixel, true));
}

QString SketchProjectTool::hint() const {
  return QStringLiteral("Kanten oder Flächen des Modells wählen, um sie in die Skizze zu übernehmen");
}

QString SketchMirrorTool::hint() const {
  return QStringLiteral("Spiegelachse anklicken (Linie)");
}

QString SketchTextTool::hint() const {
  return QStringLiteral("Lage des Texts „%1“ klicken (linke untere Ecke)").arg(text);
}

void SketchTextTool::click(sketch::Vec2 at, const SnapResult&) {
  // One click is enough, so none is recorded. The snap is ignored apart from its position, which
  // leaves the text without a constraint to what was hit. placeText changes to Select only when
  // curves were made; otherwise the tool stays for another try.
  editor_.placeText(at);
}

QString SketchImageTool::hint() const {
  if (id() == SketchEditor::ImageCalibrate)
    return byStep("Bild kalibrieren: ersten Punkt einer bekannten Strecke klicken",
                  "Zweiten Punkt klicken, dann wahre Länge eingeben",
                  "Zweiten Punkt klicken, dann wahre Länge eingeben");
  return byStep("Bild verschieben: Bezugspunkt im Bild klicken", "Zielpunkt klicken", "Zielpunkt klicken");
}

void SketchImageTool::click(sketch::Vec2 at, const SnapResult&) {
  // Both image tools end up here, and only the snapped position is handed on.
  editor_.imageToolClick(at);
}

}  // namespace tvk::app
