// The click tools of the drawing window, one class each: dimension, note,
// surface symbol, detail, breakout, GD&T frame, datum and balloon. A tool
// holds the clicks it has taken so far and decides what the next one does;
// the window enters the one chosen on its tool stack (ActiveTools.h), and
// Escape or another tool leaves it with its clicks dropped.
#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include "app/drawings/DrawingWindow.h"

class QPainter;
class QTransform;

namespace tvk::app {

// A sheet or view point as Qt's.
inline QPointF pointF(drawing::P2 p) {
  return {p.x, p.y};
}

class DrawingTool {
 public:
  DrawingTool(DrawingWindow& window, int id) : window_(window), id_(id) {}
  virtual ~DrawingTool() = default;
  DrawingTool(const DrawingTool&) = delete;
  DrawingTool& operator=(const DrawingTool&) = delete;

  // One of DrawingWindow::Tool.
  int id() const { return id_; }
  // The hint line's text while no click is pending.
  virtual QString prompt() const = 0;
  // A left click at the sheet point; tolerance in sheet mm.
  virtual void click(drawing::P2 at, double tolerance) = 0;
  // Drops everything the tool has taken (another tool, a sheet shown anew).
  virtual void reset() = 0;
  // Escape: drops the pending clicks; false when there were none, and the
  // tool is then left.
  virtual bool dropPending() = 0;
  // What follows the cursor (sheet mm) on screen; the painter maps sheet mm.
  virtual void paintPreview(QPainter&, const QTransform&, drawing::P2) {}

 protected:
  DrawingWindow& window_;

 private:
  int id_;
};

// Picks of edges, circles, arcs and points in one view, then the dimension's
// place; in the chain and baseline modes further points after the first.
class DimensionTool : public DrawingTool {
 public:
  static constexpr int kId = DrawingWindow::ToolDimension;
  explicit DimensionTool(DrawingWindow& window) : DrawingTool(window, kId) {}
  QString prompt() const override;
  void click(drawing::P2 at, double tolerance) override;
  void reset() override;
  bool dropPending() override;
  void paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) override;

  // The dimension the picks make when placed at the sheet point; none for
  // picks that make none or a view that is gone.
  std::optional<drawing::Dim> fromPicks(drawing::P2 sheetPoint);
  // Ends the chain or baseline run; the next point starts anew.
  void resetChain();

  // The view of the picks, 0 before the first.
  int dimPickView = 0;
  std::vector<DimPick> dimPicks;
  // The picks are complete: the next click places the dimension.
  bool dimPlacing = false;
  // The run of chain or baseline dimensions after the first one.
  bool chainActive = false;
  int chainView = 0;
  int chainKind = 0;       // horizontal or vertical
  drawing::P2 chainPoint;  // where the next dimension starts (view)
  double chainLine = 0;    // the dimension line's place across (sheet)
  double chainStep = 0;    // baseline spacing, signed away from the part

 private:
  void place(drawing::P2 at);
  // A chain or baseline dimension to the picked point; false when none is due.
  bool continueChain(const drawing::View& view, const DimPick& pick);
  void addPick(const drawing::View& view, const DimPick& pick);
};

// A text with a leader: its reference point, then the text's place.
class NoteTool : public DrawingTool {
 public:
  static constexpr int kId = DrawingWindow::ToolNote;
  explicit NoteTool(DrawingWindow& window) : DrawingTool(window, kId) {}
  QString prompt() const override;
  void click(drawing::P2 at, double tolerance) override;
  void reset() override { points.clear(); }
  bool dropPending() override { return false; }
  void paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) override;

  std::vector<drawing::P2> points;  // sheet
};

// A surface symbol after ISO 1302: the edge, then the side it stands on.
class SurfaceTool : public DrawingTool {
 public:
  static constexpr int kId = DrawingWindow::ToolSurface;
  explicit SurfaceTool(DrawingWindow& window) : DrawingTool(window, kId) {}
  QString prompt() const override;
  void click(drawing::P2 at, double tolerance) override;
  void reset() override { pick = DimPick{}; }
  bool dropPending() override { return false; }

  DimPick pick;  // the edge; none before the first click
  int view = 0;
  drawing::P2 pickPoint;  // the first click (view)

 private:
  void pickEdge(drawing::P2 at, double tolerance);
  void placeSymbol(drawing::P2 at);
};

// The tools that take two clicks in or beside a view: the first one's point
// and view are kept until the second.
class PlacementTool : public DrawingTool {
 public:
  using DrawingTool::DrawingTool;
  void reset() override { points.clear(); }
  bool dropPending() override;

  std::vector<drawing::P2> points;  // sheet; at most the first click
  int placeView = 0;
};

// A detail: the centre of the cut-out, then its radius.
class DetailTool : public PlacementTool {
 public:
  static constexpr int kId = DrawingWindow::ToolDetail;
  explicit DetailTool(DrawingWindow& window) : PlacementTool(window, kId) {}
  QString prompt() const override;
  void click(drawing::P2 at, double tolerance) override;
  void paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) override;

 private:
  // Where a detail of radius r (view mm) at view factor k goes: the least
  // covered square of the sheet at the smallest detail scale that leaves it
  // free; *scale the detail's factor.
  drawing::P2 freePlace(const drawing::Sheet& sheet, double k, double r, double* scale);
};

// A breakout: two corners of its rectangle; a click into an existing one
// removes it.
class BreakoutTool : public PlacementTool {
 public:
  static constexpr int kId = DrawingWindow::ToolBreakout;
  explicit BreakoutTool(DrawingWindow& window) : PlacementTool(window, kId) {}
  QString prompt() const override;
  void click(drawing::P2 at, double tolerance) override;
  void paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) override;
};

// A note with a leader from a point on the part: the point, then the note's
// place, then what the note says.
class MarkerTool : public PlacementTool {
 public:
  using PlacementTool::PlacementTool;
  void click(drawing::P2 at, double tolerance) override;
  void paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) override;

 protected:
  // The hint after the first click.
  virtual QString placePrompt() const = 0;
  // Fills in the note's kind and contents, asking the user; false when the
  // user cancelled.
  virtual bool fill(drawing::Note& note) = 0;
};

class GdtTool : public MarkerTool {
 public:
  static constexpr int kId = DrawingWindow::ToolGdt;
  explicit GdtTool(DrawingWindow& window) : MarkerTool(window, kId) {}
  QString prompt() const override;

 protected:
  QString placePrompt() const override;
  bool fill(drawing::Note& note) override;
};

class DatumTool : public MarkerTool {
 public:
  static constexpr int kId = DrawingWindow::ToolDatum;
  explicit DatumTool(DrawingWindow& window) : MarkerTool(window, kId) {}
  QString prompt() const override;

 protected:
  QString placePrompt() const override;
  bool fill(drawing::Note& note) override;
};

class BalloonTool : public MarkerTool {
 public:
  static constexpr int kId = DrawingWindow::ToolBalloon;
  explicit BalloonTool(DrawingWindow& window) : MarkerTool(window, kId) {}
  QString prompt() const override;

 protected:
  QString placePrompt() const override;
  bool fill(drawing::Note& note) override;
};

}  // namespace tvk::app
