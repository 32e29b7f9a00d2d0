// The editor that lives while one sketch feature is edited: it takes over the
// 3D view's input, paints the sketch on a transparent overlay, shows the
// plane's grid, keeps its own undo history of sketch snapshots and, after
// every edit, re-solves the sketch and has the document rebuilt so that the
// model follows live.
//
// The sketch is always reached through the document and the feature id, never
// cached: the document may replace the feature object on recompute.
#pragma once

#include "app/view/InputHandler.h"
#include "sketch/Sketch.h"
#include "sketch/Vec2.h"

#include <gp_Ax3.hxx>

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QLineF>
#include <QObject>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPainter;

namespace tvk::model {
struct Feature;
}

namespace tvk::app {

class WindowContext;
class SketchOverlay;
class Viewer;
struct SketchScreenCache;
struct ScreenProjector;
struct SketchRegionOutlines;
struct PaintItems;
struct SketchDragPicture;
struct GlyphSprites;
class SketchTool;
class ActiveTools;

// What the cursor snaps to.
enum SnapKind : int {
  SnapNone = 0,
  SnapPoint = 1,       // an existing point
  SnapMidpoint = 2,    // the midpoint of a line
  SnapCentre = 3,      // an existing point that is the centre of a circle, arc or ellipse
  SnapOnCurve = 4,     // the nearest point of a curve
  SnapHorizontal = 6,  // (cursor x, previous y)
  SnapVertical = 7,    // (previous x, cursor y)
  SnapOrigin = 8,      // the sketch origin
};

struct SnapResult {
  int kind = SnapNone;
  sketch::Vec2 position;
  int pointId = -1;  // the existing point snapped to
  int curveId = -1;  // the line of a midpoint snap, the curve of an on-curve snap
};

enum HitKind : int { HitNone = 0, HitPoint = 1, HitCurve = 2, HitLabel = 3, HitGlyph = 4 };

struct HitResult {
  int kind = HitNone;
  int id = -1;
  double distance = 1e9;  // pixels; 0 for labels and glyphs
};

// A constraint glyph's box in widget pixels.
struct GlyphBox {
  QRectF rect;
  int constraintId = -1;
};

// A dimension laid out on screen: its text, its label box and, when asked
// for, its extension and dimension lines (the dimension line last) and arcs.
struct DimLayout {
  QString text;
  QRectF rect;
  std::vector<QLineF> segments;
  std::vector<QPolygonF> paths;
};

class SketchEditor : public QObject, public InputHandler {
  Q_OBJECT

 public:
  enum Tool : int {
    Select = 0,
    Line = 1,
    Rect = 2,
    RectCenter = 3,
    Circle = 4,
    Circle3 = 5,
    Arc3 = 6,
    ArcCenter = 7,
    Point = 8,
    Polygon = 9,
    Slot = 10,
    Trim = 11,
    Fillet = 12,
    Dimension = 13,
    Constraint = 14,
    Project = 15,
    Ellipse = 16,
    Spline = 17,
    MirrorAxis = 18,
    TextPlace = 19,
    ImageCalibrate = 20,
    ImageMove = 21,
  };

  static constexpr int kUndoLimit = 300;

  // The feature must exist and be a sketch; the window becomes the parent.
  SketchEditor(WindowContext* context, int featureId);
  ~SketchEditor() override;

  // --- Core (SketchEditor.cpp) ---
  // Starts the tool at step 0; Constraint applies its kind to the selection at once.
  void setTool(Tool tool);
  // The same without reporting it, for an edit whose refresh follows at once
  // and reports the tool with the new state in one go.
  void switchTool(Tool tool);
  void startConstraintTool(sketch::ConstraintType kind);
  void undo();
  void redo();
  // A snapshot of the state before the edit that follows.
  void pushUndo();
  // The same with a state taken earlier, for an edit that may turn out to make no change.
  void pushUndoState(QJsonObject state);
  // The common ending of an edit: solve, rebuild the document, repaint, signal.
  void refresh();
  void solveAndAnalyse();
  void resetToolState();
  void endStep();
  // The edited sketch; null when the feature has gone.
  sketch::Sketch* sketch() const;
  model::Feature* sketchFeature() const;
  QString statusText() const;
  QString hintText() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The overlay repaints; nothing else.
  void repaint();
  // Grid step for a model length of p per pixel: between 12 and 80 pixels.
  static double gridStep(double pixelSize);

  // --- Input (SketchInput.cpp) ---
  bool mousePress(QMouseEvent* event) override;
  bool mouseMove(QMouseEvent* event) override;
  bool mouseRelease(QMouseEvent* event) override;
  bool mouseDoubleClick(QMouseEvent* event) override;
  bool keyPress(QKeyEvent* event) override;
  // The sketch's curves and the reference image, which the overlay draws.
  void addToFitBox(Bnd_Box& box) const override;
  void deleteSelection();
  void selectAll();
  void toggleConstruction();

  // --- Hit testing and snapping (SketchHitTest.cpp, SketchSnap.cpp) ---
  QPointF toScreen(sketch::Vec2 point) const;
  // The plane point under a widget point; false when the view ray misses the plane.
  bool planePoint(QPoint widgetPoint, sketch::Vec2& point) const;
  // Model length of n pixels near the cursor.
  double pixelsToModel(double n) const;
  std::vector<QPointF> screenPolyline(int entityId) const;
  HitResult hitTest(QPoint widgetPoint, bool withPoints) const;
  std::vector<GlyphBox> glyphRects() const;
  SnapResult snap(QPoint widgetPoint, std::optional<sketch::Vec2> previous, bool onCurves) const;
  int pointForSnap(const SnapResult& snap);
  void constrainToSnap(int pointId, const SnapResult& snap);
  void addSegment(int startId, int endId, std::optional<SnapResult> endSnap = std::nullopt);
  bool pointWithinExtent(int entityId, sketch::Vec2 q) const;
  // A line's midpoint, another curve's anchor point, a point's position; (0, 0) when missing.
  sketch::Vec2 entityAnchor(int entityId) const;

  // --- Tool completion (SketchToolFinish.cpp) ---
  void toolClick(sketch::Vec2 position, const SnapResult& snap);
  void commitSpline();

  // --- Constraints and dimensions (SketchConstraints.cpp, SketchDimensionLayout.cpp,
  // SketchValueEditor.cpp, SketchDimensionMenu.cpp) ---
  void applyConstraint(const HitResult& hit);
  // With the Constraint tool active: the selected entities, points first, become the picks and are
  // applied at once, as a click with no hit would.
  void applyConstraintToSelection();
  bool addConstraintChecked(int kind, int a, int b, int c, double value);
  void placeDimension(QPoint widgetPoint);
  void createDimension(int kind, int a, int b, sketch::Vec2 click);
  // The label rectangle in widget pixels; text, segments and paths are filled when given.
  QRectF dimensionLayout(const sketch::Constraint& dimension, QString* text = nullptr,
                         std::vector<QLineF>* segments = nullptr,
                         std::vector<QPolygonF>* paths = nullptr) const;
  DimLayout layoutDimension(const sketch::Constraint& dimension, bool withLines) const;
  // The label text in the current display mode.
  QString dimensionText(const sketch::Constraint& dimension) const;
  // Mean of the anchors of the dimension's entities: where its label offset starts.
  sketch::Vec2 dimensionAnchor(const sketch::Constraint& dimension) const;
  // Extension lines, dimension line and angle arcs for a label at `label` (plane).
  void dimensionLines(const sketch::Constraint& dimension, sketch::Vec2 label, std::vector<QLineF>* segments,
                      std::vector<QPolygonF>* paths) const;
  void openValueEditor(int dimensionId);
  void commitValueEditor();
  // Keeps the value editor on its label after every frame of the view.
  void followValueEditor();
  // The value editor's own events; true when consumed.
  bool valueEditorEvent(QEvent* event);
  static int dimDisplayMode();
  void setDimDisplayMode(int mode);
  // 0 when no label lies under the point.
  int dimensionAt(QPoint widgetPoint) const;
  void showDimensionMenu(QMenu* menu, int dimensionId);
  void toggleReference(int dimensionId);
  void swapRadiusDiameter(int dimensionId);
  void deleteDimension(int dimensionId);

  // --- Trim and corner fillet (SketchTrim.cpp, SketchCornerFillet.cpp) ---
  void trimAt(QPoint widgetPoint);
  void filletCornerAt(QPoint widgetPoint);

  // --- Painting (SketchPainter.cpp) ---
  void paint(QPainter* painter);
  void paintSketch(QPainter* painter);
  void paintDimensions(QPainter* painter);
  void paintGlyphs(QPainter* painter);
  // As the three above; with `only` (SketchPaintItems.h), of the curves, points, dimensions or
  // glyphs just the ones it names.
  void paintSketchItems(QPainter* painter, const PaintItems* only);
  // The filled profile regions, their outlines kept while they stay the same.
  void paintRegions(QPainter* painter, model::Feature& feature, const ScreenProjector& projector);
  void paintDimensionItems(QPainter* painter, const PaintItems* only);
  void paintGlyphItems(QPainter* painter, const PaintItems* only);
  void paintToolPreview(QPainter* painter);
  void drawPlaneLine(QPainter* painter, sketch::Vec2 a, sketch::Vec2 b) const;
  void drawPlaneArc(QPainter* painter, sketch::Vec2 centre, double radius, double startAngle,
                    double sweep) const;

  // --- Taking over model edges (SketchTakeOver.cpp) ---
  void takeOverEdges();

  // --- Copy, mirror, offset, pattern (SketchCopyOps.cpp) ---
  using PointMapping = std::function<sketch::Vec2(sketch::Vec2)>;
  std::map<int, int> copyEntities(const std::vector<int>& ids, const PointMapping& mapping, bool reverseArcs,
                                  std::map<int, int>* pointMap);
  void startMirror();
  void mirrorAbout(int axisLineId);
  void offsetSelection();
  void patternSelection();

  // --- Text (SketchText.cpp), DXF and reference image (SketchImport.cpp), demonstration (SketchDemo.cpp) ---
  void insertText();
  QPainterPath textOutline(sketch::Vec2 baselineStart) const;
  void placeText(sketch::Vec2 position);
  void importDxf(const QString& path);
  void insertImage(const QString& path, double widthMm);
  QJsonObject imageBlock() const;
  void setImageBlock(const QJsonObject& block);
  // The image commands and tools say so when there is no image to work on.
  bool hasImageOrSaysSo();
  void setImageOpacity();
  void removeImage();
  void imageToolClick(sketch::Vec2 position);
  void paintImage(QPainter* painter);
  void demoExtras(const QString& dxfPath, const QString& imagePath);

  // --- The drawing tools (SketchTools.h) ---
  Tool tool() const { return tool_; }
  // The tool in use; Select when none other is.
  SketchTool& activeTool() const;
  // The tool's own object, which keeps its settings while another is in use.
  template <class T>
  T& toolOf(Tool id) const {
    return static_cast<T&>(*tools_.at(id));
  }
  // True while the tool is entered on the editor's tool stack.
  bool toolEntered(Tool id) const;
  // What the tool in use has taken so far: its plane clicks and the snap of
  // each; the Dimension and Constraint picks, in Select the dimension whose
  // label is dragged.
  std::vector<sketch::Vec2>& clickPoints();
  const std::vector<sketch::Vec2>& clickPoints() const;
  std::vector<SnapResult>& clickSnaps();
  const std::vector<SnapResult>& clickSnaps() const;
  std::vector<int>& picks();
  const std::vector<int>& picks() const;
  // The settings of single tools, kept while another is in use.
  int& lastPolylinePoint();
  int& lastPolylineLine();
  int& polygonCorners();
  double& filletRadius();
  sketch::ConstraintType& constraintKind();
  QString& text();
  QString& textFont();
  double& textHeight();
  bool& textBold();
  std::vector<int>& mirrorList();
  sketch::ConstraintType constraintKind() const;
  double filletRadius() const;
  int polygonCorners() const;
  const QString& text() const;

  // --- State (nothing here is persistent) ---
  WindowContext* context() const { return context_; }
  Viewer* viewer() const { return viewer_; }
  int featureId() const { return featureId_; }
  const gp_Ax3& plane() const { return plane_; }
  SketchOverlay* overlay() const { return overlay_; }
  // The open editor of a dimension's value and its dimension.
  QPointer<QLineEdit>& valueEditor() { return valueEditor_; }
  int valueEditorDimension() const { return valueEditorDimension_; }
  // The cursor on the plane and in widget pixels, and what it snaps to and hovers.
  sketch::Vec2& cursor() { return cursor_; }
  QPoint& mouse() { return mouse_; }
  SnapResult& currentSnap() { return currentSnap_; }
  HitResult& hover() { return hover_; }
  const HitResult& hover() const { return hover_; }
  // A drag of a point, a curve or a label from the press, and the rubber band.
  bool& drag() { return drag_; }
  bool drag() const { return drag_; }
  int& dragPoint() { return dragPoint_; }
  int& dragCurve() { return dragCurve_; }
  sketch::Vec2& pressPosition() { return pressPosition_; }
  std::vector<double>& dragParams() { return dragParams_; }
  bool& rubberBand() { return rubberBand_; }
  bool rubberBand() const { return rubberBand_; }
  std::set<int>& selectedEntities() { return selectedEntities_; }
  const std::set<int>& selectedEntities() const { return selectedEntities_; }
  std::set<int>& selectedConstraints() { return selectedConstraints_; }
  const std::set<int>& selectedConstraints() const { return selectedConstraints_; }
  // The last solve: which parameters are determined, the free degrees and
  // the constraints it left unsatisfied.
  std::vector<bool>& determined() { return determined_; }
  const std::vector<bool>& determined() const { return determined_; }
  int& freeDegrees() { return freeDegrees_; }
  int freeDegrees() const { return freeDegrees_; }
  std::set<int>& unsatisfied() { return unsatisfied_; }
  const std::set<int>& unsatisfied() const { return unsatisfied_; }
  std::vector<QJsonObject>& undoStack() { return undoStack_; }
  const std::vector<QJsonObject>& undoStack() const { return undoStack_; }
  std::vector<QJsonObject>& redoStack() { return redoStack_; }
  const std::vector<QJsonObject>& redoStack() const { return redoStack_; }
  // The reference image decoded, and the data it was decoded from.
  QImage& imageCache() { return imageCache_; }
  const QImage& imageCache() const { return imageCache_; }
  QByteArray& imageKey() { return imageKey_; }
  const QByteArray& imageKey() const { return imageKey_; }
  std::shared_ptr<SketchScreenCache>& screenCache() const { return screenCache_; }
  std::shared_ptr<const SketchRegionOutlines>& paintedRegions() { return paintedRegions_; }
  const std::shared_ptr<const SketchRegionOutlines>& paintedRegions() const { return paintedRegions_; }
  std::shared_ptr<SketchDragPicture>& dragPicture() { return dragPicture_; }
  const std::shared_ptr<SketchDragPicture>& dragPicture() const { return dragPicture_; }

 Q_SIGNALS:
  void changed();
  void toolChanged();
  void finishRequested();

 private:
  // One object per tool (SketchTools.cpp).
  void makeTools();
  // Enters the tool on the stack; the one before leaves it.
  void enterTool(Tool tool);
  // Leaves the tool in use through the stack; false when none other than Select is.
  bool leaveTool();

  WindowContext* context_;
  Viewer* viewer_;
  int featureId_;
  gp_Ax3 plane_;
  SketchOverlay* overlay_ = nullptr;
  QPointer<QLineEdit> valueEditor_;
  // The line under it that says why a typed value is refused.
  QPointer<QLabel> valueReason_;
  int valueEditorDimension_ = -1;
  // Since the value editor opened: the rest of the click that opened it must
  // not place the cursor or pick a word out of the selected value.
  QElapsedTimer valueEditorAge_;
  sketch::Vec2 cursor_;
  QPoint mouse_;
  SnapResult currentSnap_;
  HitResult hover_;
  bool drag_ = false;
  int dragPoint_ = -1;
  int dragCurve_ = -1;
  sketch::Vec2 pressPosition_;
  std::vector<double> dragParams_;
  QPoint pressPixel_;
  bool rubberBand_ = false;
  std::set<int> selectedEntities_;
  std::set<int> selectedConstraints_;
  std::vector<bool> determined_;
  int freeDegrees_ = 0;
  std::set<int> unsatisfied_;
  std::vector<QJsonObject> undoStack_;
  std::vector<QJsonObject> redoStack_;
  // The reference image as last decoded, kept while its data stay the same.
  QImage imageCache_;
  QByteArray imageKey_;

  // Screen positions, polylines, glyph and label boxes of the last hit test or
  // snap, reused while sketch, camera and view size stay the same.
  mutable std::shared_ptr<SketchScreenCache> screenCache_;

  // The profile regions last painted outside a drag, with their outlines. A
  // drag keeps showing them: the document's region cache misses on every move,
  // and one region computation costs far more than a frame. The release
  // rebuilds and the fill follows.
  std::shared_ptr<const SketchRegionOutlines> paintedRegions_;

  // During a drag: the picture of what the drag leaves in place (SketchDragPicture.h).
  std::shared_ptr<SketchDragPicture> dragPicture_;

  // The pictures of glyph boxes with their icons, by look (SketchPainter.cpp).
  std::shared_ptr<GlyphSprites> glyphSprites_;

  Tool tool_ = Select;
  std::map<Tool, std::unique_ptr<SketchTool>> tools_;
  std::unique_ptr<ActiveTools> toolStack_;
};

}  // namespace tvk::app
