// The tools of the sketch editor, one class each (shapes alike share one with
// their kind). A tool holds what it has taken so far — clicks, their snaps,
// picks — and its own settings, names its next click, handles the press and
// draws what follows the cursor. The editor enters the one chosen on its tool
// stack (ActiveTools.h); Escape drops a pending step, then leaves the tool,
// and another tool replaces it with its clicks dropped.
#pragma once

#include "app/sketcher/SketchEditor.h"

#include <QPoint>
#include <QString>

#include <vector>

class QPainter;

namespace tvk::app {

class SketchTool {
 public:
  using Tool = SketchEditor::Tool;
  SketchTool(SketchEditor& editor, Tool id) : editor_(editor), id_(id) {}
  virtual ~SketchTool() = default;
  SketchTool(const SketchTool&) = delete;
  SketchTool& operator=(const SketchTool&) = delete;

  Tool id() const { return id_; }
  // The hint line for the next click.
  virtual QString hint() const = 0;
  // A left press at the widget pixel over the plane point `at`. The drawing
  // tools click at the snapped point.
  virtual void press(QPoint pixel, sketch::Vec2 at, bool modifier);
  // A click of a drawing tool at a snapped plane point.
  virtual void click(sketch::Vec2, const SnapResult&) {}
  // Presses snap, and the cursor shows the snap.
  virtual bool snaps() const { return true; }
  // Something taken that Escape drops before it leaves the tool.
  bool hasPending() const { return !clickPoints.empty() || !picks.empty(); }
  // Escape, Enter or a double click ends the step: its clicks are dropped.
  virtual void endStep();
  // Drops everything taken so far; the settings stay.
  virtual void reset();
  // The shape from the clicks to the cursor g; the painter's pen is set.
  virtual void paintPreview(QPainter*, sketch::Vec2) {}

  std::vector<sketch::Vec2> clickPoints;
  std::vector<SnapResult> clickSnaps;
  std::vector<int> picks;

 protected:
  // The step went back to its start: the hint follows.
  void abandonStep();
  // Texts for no click, one click and more clicks.
  QString byStep(const char* none, const char* one, const char* more) const;

  SketchEditor& editor_;

 private:
  Tool id_;
};

// Picks, drags points, curves and dimension labels, and spans a rubber band;
// picks holds the dimension whose label is dragged.
class SketchSelectTool : public SketchTool {
 public:
  explicit SketchSelectTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Select) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;
  bool snaps() const override { return false; }
};

// A chain of lines, each starting where the one before ended.
class SketchLineTool : public SketchTool {
 public:
  explicit SketchLineTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Line) {}
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
  void reset() override;
  void paintPreview(QPainter* painter, sketch::Vec2 g) override;

  // The end of the chain so far and its last line; -1 before the first.
  int lastPolylinePoint = -1;
  int lastPolylineLine = -1;
};

// The shapes made by a fixed number of clicks: rectangle from a corner or
// its centre, circle by centre or three points, arc by three points or its
// centre, slot, ellipse and polygon.
class SketchShapeTool : public SketchTool {
 public:
  using SketchTool::SketchTool;
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
  void paintPreview(QPainter* painter, sketch::Vec2 g) override;

 private:
  // Makes the shape with its last click at q; false when the clicks are
  // degenerate and nothing was made.
  bool complete(sketch::Sketch& s, sketch::Vec2 q, const SnapResult& snap);
  bool completeThroughThree(sketch::Sketch& s, sketch::Vec2 q, const SnapResult& snap);
  bool completeAroundCentre(sketch::Sketch& s, sketch::Vec2 q);
};

// A regular polygon about its centre, its first corner clicked.
class SketchPolygonTool : public SketchShapeTool {
 public:
  explicit SketchPolygonTool(SketchEditor& editor) : SketchShapeTool(editor, SketchEditor::Polygon) {}
  QString hint() const override;

  int corners = 6;
};

// A free point.
class SketchPointTool : public SketchTool {
 public:
  explicit SketchPointTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Point) {}
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
};

// A spline through the clicked points; a click on the first one closes it,
// and the step's end makes it of the points so far.
class SketchSplineTool : public SketchTool {
 public:
  explicit SketchSplineTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Spline) {}
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
  void endStep() override;
  void paintPreview(QPainter* painter, sketch::Vec2 g) override;
};

// Removes the piece of a curve clicked between its cuts.
class SketchTrimTool : public SketchTool {
 public:
  explicit SketchTrimTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Trim) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;
  bool snaps() const override { return false; }
};

// Rounds the corner of two lines with its radius.
class SketchFilletTool : public SketchTool {
 public:
  explicit SketchFilletTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Fillet) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;
  bool snaps() const override { return false; }

  double radius = 3;  // mm
};

// One or two elements picked, then the dimension's place.
class SketchDimensionTool : public SketchTool {
 public:
  explicit SketchDimensionTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Dimension) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;
  bool snaps() const override { return false; }
};

// Its kind of constraint on the elements picked, applied once enough are.
class SketchConstraintTool : public SketchTool {
 public:
  explicit SketchConstraintTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Constraint) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;
  bool snaps() const override { return false; }

  sketch::ConstraintType kind = sketch::Coincident;
};

// Takes model edges and faces over into the sketch; its presses pick in the 3D view.
class SketchProjectTool : public SketchTool {
 public:
  explicit SketchProjectTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::Project) {}
  QString hint() const override;
};

// The line about which the elements chosen before are mirrored.
class SketchMirrorTool : public SketchTool {
 public:
  explicit SketchMirrorTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::MirrorAxis) {}
  QString hint() const override;
  void press(QPoint pixel, sketch::Vec2 at, bool modifier) override;

  std::vector<int> mirrorList;  // the elements to mirror
};

// Places the text chosen in the dialog with the lower left corner clicked.
class SketchTextTool : public SketchTool {
 public:
  explicit SketchTextTool(SketchEditor& editor) : SketchTool(editor, SketchEditor::TextPlace) {}
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
  void paintPreview(QPainter* painter, sketch::Vec2 g) override;

  QString text;
  QString font = QStringLiteral("DejaVu Sans");
  double height = 10;  // mm, of the capital letters
  bool bold = false;
};

// Calibrating or moving the reference image by two clicks.
class SketchImageTool : public SketchTool {
 public:
  using SketchTool::SketchTool;
  QString hint() const override;
  void click(sketch::Vec2 at, const SnapResult& snap) override;
  void paintPreview(QPainter* painter, sketch::Vec2 g) override;
};

// A tool number that names no tool (a command line's, say): it takes nothing
// and names no next click.
class SketchIdleTool : public SketchTool {
 public:
  using SketchTool::SketchTool;
  QString hint() const override { return {}; }
};

}  // namespace tvk::app
