// Completing a drawing tool: the entities of a finished click sequence with
// the constraints that keep them as drawn.
#include "app/sketcher/SketchTools.h"

#include "app/shell/WindowContext.h"

#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

using sketch::Vec2;

// Shorter than this a size counts as none (millimetres).
constexpr double kTiny = 1e-9;
// Three clicks whose determinant stays below this lie on one line.
constexpr double kCollinear = 1e-12;
// A spline click this close to its first point (|dx| + |dy| in pixels) closes it.
constexpr double kSplineClosePixels = 9;

// The clicks each tool needs before it creates anything.
int clicksToComplete(SketchEditor::Tool tool) {
  switch (tool) {
    case SketchEditor::Rect:
    case SketchEditor::RectCenter:
    case SketchEditor::Circle:
    case SketchEditor::Polygon:
      return 2;
    case SketchEditor::Circle3:
    case SketchEditor::Arc3:
    case SketchEditor::ArcCenter:
    case SketchEditor::Slot:
    case SketchEditor::Ellipse:
      return 3;
    default:
      return 0;
  }
}

// Twice the signed area of the triangle: zero for collinear points.
double determinant(Vec2 a, Vec2 b, Vec2 c) {
  return 2 * (c.x * (a.y - b.y) + a.x * (b.y - c.y) + b.x * (c.y - a.y));
}

Vec2 circumcentre(Vec2 a, Vec2 b, Vec2 c, double det) {
  const double a2 = dot(a, a), b2 = dot(b, b), c2 = dot(c, c);
  return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / det,
          (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / det};
}

// The angle from `from` to `to` around the centre, counter-clockwise in [0, 2π).
double sweepFrom(Vec2 centre, Vec2 from, Vec2 to) {
  constexpr double turn = 2 * std::numbers::pi;
  double a = std::atan2(to.y - centre.y, to.x - centre.x) - std::atan2(from.y - centre.y, from.x - centre.x);
  a = std::fmod(a, turn);
  return a < 0 ? a + turn : a;
}

// Undo, redo or Delete between two clicks may have taken away what earlier
// clicks of the sequence landed on; a click then counts as a plain position,
// so that no entity is built on a point or curve that is gone.
void forgetRemovedReferences(SketchEditor& editor, const sketch::Sketch& s) {
  const auto isPoint = [&s](int id) {
    const sketch::Entity* e = s.findEntity(id);
    return e && e->kind == sketch::Point;
  };
  for (SnapResult& snap : editor.clickSnaps()) {
    const sketch::Entity* curve = snap.curveId >= 0 ? s.findEntity(snap.curveId) : nullptr;
    const bool curveGone = snap.curveId >= 0 && (!curve || curve->kind == sketch::Point);
    if ((snap.pointId >= 0 && !isPoint(snap.pointId)) || curveGone) snap = {SnapNone, snap.position, -1, -1};
  }
  if (editor.lastPolylinePoint() >= 0 && !isPoint(editor.lastPolylinePoint())) {
    editor.lastPolylinePoint() = -1;
    editor.lastPolylineLine() = -1;
  }
}

void recordClick(SketchEditor& editor, SketchTool& tool, Vec2 position, const SnapResult& snap) {
  tool.clickPoints.push_back(position);
  tool.clickSnaps.push_back(snap);
  editor.repaint();
  // The hint names the next click.
  Q_EMIT editor.toolChanged();
}

class Builder {
 public:
  Builder(SketchEditor& editor, const SketchTool& tool, sketch::Sketch& sketch)
      : e(editor), clickPoints(tool.clickPoints), clickSnaps(tool.clickSnaps), s(sketch) {}

  // The point a click snapped to, new when it hit none, with the constraint
  // the snap implies.
  int snapped(const SnapResult& snap) {
    const int id = e.pointForSnap(snap);
    e.constrainToSnap(id, snap);
    return id;
  }
  // The point a click snapped to, new ones moved to the click position.
  int placed(const SnapResult& snap, Vec2 position) {
    const int id = e.pointForSnap(snap);
    if (snap.pointId < 0) s.setPointPos(id, position);
    return id;
  }
  int point(Vec2 position) { return s.addPoint(position, true); }

  void rect(const SnapResult& firstSnap, Vec2 t, const SnapResult& cornerSnap, Vec2 p, bool fromCentre) {
    const int p1 = fromCentre ? point(t) : placed(firstSnap, t);
    const int p2 = point({p.x, t.y});
    const int p3 = placed(cornerSnap, p);
    const int p4 = point({t.x, p.y});
    const int l1 = s.addLine(p1, p2), l2 = s.addLine(p2, p3), l3 = s.addLine(p3, p4), l4 = s.addLine(p4, p1);
    s.addConstraint(sketch::Horizontal, l1);
    s.addConstraint(sketch::Horizontal, l3);
    s.addConstraint(sketch::Vertical, l2);
    s.addConstraint(sketch::Vertical, l4);
    if (!fromCentre) e.constrainToSnap(p1, firstSnap);
    e.constrainToSnap(p3, cornerSnap);
    if (!fromCentre) return;
    const int d1 = s.addLine(p1, p3, true);
    s.addLine(p2, p4, true);
    const int c = placed(firstSnap, clickPoints[0]);
    e.constrainToSnap(c, firstSnap);
    s.addConstraint(sketch::Midpoint, c, d1);
  }

  void circle(Vec2 rim, const SnapResult& rimSnap) {
    const double r = (rim - clickPoints[0]).length();
    const int circle = s.addCircle(snapped(clickSnaps[0]), r);
    if (rimSnap.pointId >= 0) s.addConstraint(sketch::PointOnCurve, rimSnap.pointId, circle);
  }

  void circle3(const std::vector<SnapResult>& snaps, Vec2 centre, double r) {
    const int circle = s.addCircle(centre, r);
    for (const SnapResult& snap : snaps)
      if (snap.pointId >= 0) s.addConstraint(sketch::PointOnCurve, snap.pointId, circle);
  }

  void arc3(Vec2 onArc, Vec2 centre) {
    const int start = snapped(clickSnaps[0]);
    const int end = snapped(clickSnaps[1]);
    const int c = point(centre);
    // The arc runs counter-clockwise, so it passes the third click one way only.
    if (sweepFrom(centre, clickPoints[0], clickPoints[1]) > sweepFrom(centre, clickPoints[0], onArc))
      s.addArc(c, start, end);
    else
      s.addArc(c, end, start);
  }

  void arcCentre(Vec2 third, double r) {
    const Vec2 c0 = clickPoints[0];
    const int c = snapped(clickSnaps[0]);
    const int start = placed(clickSnaps[1], clickPoints[1]);
    const Vec2 toThird = third - c0;
    const Vec2 endPos = c0 + toThird * (r / std::max(kCollinear, toThird.length()));
    const int end = point(endPos);
    // The shorter way round: never more than half a turn.
    if (cross(clickPoints[1] - c0, endPos - c0) >= 0)
      s.addArc(c, start, end);
    else
      s.addArc(c, end, start);
  }

  void polygon(Vec2 corner, int corners) {
    const Vec2 c0 = clickPoints[0];
    const double r = (corner - c0).length();
    const double a0 = std::atan2(corner.y - c0.y, corner.x - c0.x);
    const int circle = s.addCircle(snapped(clickSnaps[0]), r, true);
    std::vector<int> vertices;
    for (int i = 0; i < corners; ++i) {
      const double a = a0 + 2 * std::numbers::pi * i / corners;
      vertices.push_back(point(c0 + Vec2{std::cos(a), std::sin(a)} * r));
      s.addConstraint(sketch::PointOnCurve, vertices.back(), circle);
    }
    std::vector<int> sides;
    for (int i = 0; i < corners; ++i) sides.push_back(s.addLine(vertices[i], vertices[(i + 1) % corners]));
    for (int k = 1; k < corners; ++k) s.addConstraint(sketch::Equal, sides[0], sides[k]);
  }

  void slot(Vec2 c1, Vec2 c2, Vec2 u, double h) {
    const int a = snapped(clickSnaps[0]);
    const int b = snapped(clickSnaps[1]);
    const Vec2 n = Vec2{-u.y, u.x} * h;
    const int a1 = point(c1 + n), b1 = point(c2 + n), b2 = point(c2 - n), a2 = point(c1 - n);
    const int s1 = s.addLine(a1, b1);
    const int s2 = s.addLine(b2, a2);
    const int e2 = s.addArc(b, b2, b1);
    const int e1 = s.addArc(a, a1, a2);
    s.addLine(a, b, true);
    s.addConstraint(sketch::Tangent, s1, e2);
    s.addConstraint(sketch::Tangent, s2, e2);
    s.addConstraint(sketch::Tangent, s1, e1);
    s.addConstraint(sketch::Tangent, s2, e1);
    s.addConstraint(sketch::Equal, e1, e2);
  }

  void ellipse(double minor) {
    const int c = snapped(clickSnaps[0]);
    const int axisEnd = placed(clickSnaps[1], clickPoints[1]);
    s.addEllipse(c, axisEnd, minor);
  }

 private:
  SketchEditor& e;
  const std::vector<Vec2>& clickPoints;
  const std::vector<SnapResult>& clickSnaps;
  sketch::Sketch& s;
};

}  // namespace

void SketchLineTool::click(Vec2 position, const SnapResult& snap) {
  sketch::Sketch* s = editor_.sketch();
  if (!s) return;
  if (clickPoints.empty()) {
    recordClick(editor_, *this, position, snap);
    return;
  }
  if ((position - clickPoints.back()).length() < kTiny) return;
  editor_.pushUndo();
  Builder build(editor_, *this, *s);
  const int start = lastPolylinePoint >= 0 ? lastPolylinePoint : build.snapped(clickSnaps.back());
  if (snap.pointId >= 0 && snap.pointId == start) return;
  const int end = build.snapped(snap);
  editor_.addSegment(start, end, snap);
  lastPolylinePoint = end;
  clickPoints.push_back(position);
  clickSnaps.push_back(snap);
  editor_.refresh();
  // Reaching an existing point closes the chain; the next click starts anew.
  if (snap.pointId >= 0) editor_.endStep();
}

void SketchPointTool::click(Vec2 position, const SnapResult& snap) {
  sketch::Sketch* s = editor_.sketch();
  if (!s) return;
  editor_.pushUndo();
  if (snap.pointId < 0) editor_.constrainToSnap(s->addPoint(position, false), snap);
  editor_.refresh();
}

void SketchSplineTool::click(Vec2 position, const SnapResult& snap) {
  if (!clickPoints.empty() && (position - clickPoints.back()).length() < kTiny) return;
  if (clickPoints.size() >= 3) {
    const QPointF gap = editor_.toScreen(position) - editor_.toScreen(clickPoints.front());
    if (std::abs(gap.x()) + std::abs(gap.y()) < kSplineClosePixels) {
      const Vec2 first = clickPoints.front();
      const SnapResult firstSnap = clickSnaps.front();
      clickPoints.push_back(first);
      clickSnaps.push_back(firstSnap);
      editor_.commitSpline();
      return;
    }
  }
  recordClick(editor_, *this, position, snap);
}

void SketchShapeTool::click(Vec2 position, const SnapResult& snap) {
  sketch::Sketch* s = editor_.sketch();
  if (!s) return;
  if (int(clickPoints.size()) + 1 < clicksToComplete(id())) {
    recordClick(editor_, *this, position, snap);
    return;
  }
  if (!complete(*s, position, snap)) return;
  editor_.resetToolState();
  editor_.refresh();
}

// A circle or an arc through the two clicks and q; refused (with the clicks
// dropped) when the three lie on a line.
bool SketchShapeTool::completeThroughThree(sketch::Sketch& s, Vec2 q, const SnapResult& snap) {
  const std::vector<Vec2>& c = clickPoints;
  const double det = determinant(c[0], c[1], q);
  if (std::abs(det) < kCollinear) {
    abandonStep();
    if (id() == SketchEditor::Circle3)
      editor_.context()->showToast(QStringLiteral("Die drei Punkte liegen auf einer Geraden"), true);
    return false;
  }
  const Vec2 centre = circumcentre(c[0], c[1], q, det);
  editor_.pushUndo();
  Builder build(editor_, *this, s);
  if (id() == SketchEditor::Circle3) {
    const std::vector<SnapResult> snaps{clickSnaps[0], clickSnaps[1], snap};
    build.circle3(snaps, centre, (c[0] - centre).length());
  } else {
    build.arc3(q, centre);
  }
  return true;
}

// The shapes laid out from their first two clicks: centre arc, slot and
// ellipse; refused (with the clicks dropped) when the two coincide.
bool SketchShapeTool::completeAroundCentre(sketch::Sketch& s, Vec2 q) {
  const std::vector<Vec2>& c = clickPoints;
  const double d = (c[1] - c[0]).length();
  if (d < kTiny) {
    abandonStep();
    return false;
  }
  Builder build(editor_, *this, s);
  const Vec2 u = (c[1] - c[0]) / d;
  double h = std::abs(cross(q - c[0], u));
  editor_.pushUndo();
  if (id() == SketchEditor::ArcCenter) {
    build.arcCentre(q, d);
  } else if (id() == SketchEditor::Slot) {
    build.slot(c[0], c[1], u, h < kTiny ? d / 4 : h);
  } else {
    build.ellipse(h < kTiny ? d / 2 : h);
  }
  return true;
}

bool SketchShapeTool::complete(sketch::Sketch& s, Vec2 q, const SnapResult& snap) {
  const std::vector<Vec2>& c = clickPoints;
  Builder build(editor_, *this, s);
  switch (id()) {
    case SketchEditor::Rect:
    case SketchEditor::RectCenter: {
      const bool fromCentre = id() == SketchEditor::RectCenter;
      const Vec2 t = fromCentre ? c[0] * 2 - q : c[0];
      if (std::abs(q.x - t.x) < kTiny || std::abs(q.y - t.y) < kTiny) return false;
      editor_.pushUndo();
      build.rect(clickSnaps[0], t, snap, q, fromCentre);
      return true;
    }
    case SketchEditor::Circle:
    case SketchEditor::Polygon:
      if ((q - c[0]).length() < kTiny) return false;
      editor_.pushUndo();
      if (id() == SketchEditor::Circle)
        build.circle(q, snap);
      else
        build.polygon(q, editor_.polygonCorners());
      return true;
    case SketchEditor::Circle3:
    case SketchEditor::Arc3:
      return completeThroughThree(s, q, snap);
    case SketchEditor::ArcCenter:
    case SketchEditor::Slot:
    case SketchEditor::Ellipse:
      return completeAroundCentre(s, q);
    default:
      return false;
  }
}

void SketchEditor::toolClick(sketch::Vec2 position, const SnapResult& snap) {
  sketch::Sketch* s = sketch();
  if (!s) return;
  forgetRemovedReferences(*this, *s);
  activeTool().click(position, snap);
}

void SketchEditor::commitSpline() {
  if (const sketch::Sketch* s = sketch()) forgetRemovedReferences(*this, *s);
  SketchSplineTool& spline = toolOf<SketchSplineTool>(Spline);
  std::vector<Vec2> clicks = spline.clickPoints;
  std::vector<SnapResult> snaps = spline.clickSnaps;
  resetToolState();
  bool closed = false;
  if (clicks.size() >= 4 && (clicks.front() - clicks.back()).length() < kTiny) {
    clicks.pop_back();
    snaps.pop_back();
    closed = true;
  }
  sketch::Sketch* s = sketch();
  if (clicks.size() < 2 || !s) {
    repaint();
    Q_EMIT toolChanged();
    return;
  }
  pushUndo();
  Builder build(*this, spline, *s);
  std::vector<std::int32_t> ids;
  for (size_t k = 0; k < clicks.size(); ++k) ids.push_back(build.snapped(snaps[k]));
  s->addSpline(ids, closed, false);
  refresh();
}

}  // namespace tvk::app
