// Completing a drawing tool: the entities of a finished click sequence with
// the constraints that keep them as drawn.
#include "app/sketcher/SketchEditor.h"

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
  for (SnapResult& snap : editor.clickSnaps) {
    const sketch::Entity* curve = snap.curveId >= 0 ? s.findEntity(snap.curveId) : nullptr;
    const bool curveGone = snap.curveId >= 0 && (!curve || curve->kind == sketch::Point);
    if ((snap.pointId >= 0 && !isPoint(snap.pointId)) || curveGone) snap = {SnapNone, snap.position, -1, -1};
  }
  if (editor.lastPolylinePoint >= 0 && !isPoint(editor.lastPolylinePoint)) {
    editor.lastPolylinePoint = -1;
    editor.lastPolylineLine = -1;
  }
}

void recordClick(SketchEditor& editor, Vec2 position, const SnapResult& snap) {
  editor.clickPoints.push_back(position);
  editor.clickSnaps.push_back(snap);
  editor.repaint();
  // The hint names the next click.
  Q_EMIT editor.toolChanged();
}

void discardClicks(SketchEditor& editor) {
  editor.resetToolState();
  editor.repaint();
  Q_EMIT editor.toolChanged();
}

class Builder {
 public:
  Builder(SketchEditor& editor, sketch::Sketch& sketch) : e(editor), s(sketch) {}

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
    const int c = placed(firstSnap, e.clickPoints[0]);
    e.constrainToSnap(c, firstSnap);
    s.addConstraint(sketch::Midpoint, c, d1);
  }

  void circle(Vec2 rim, const SnapResult& rimSnap) {
    const double r = (rim - e.clickPoints[0]).length();
    const int circle = s.addCircle(snapped(e.clickSnaps[0]), r);
    if (rimSnap.pointId >= 0) s.addConstraint(sketch::PointOnCurve, rimSnap.pointId, circle);
  }

  void circle3(const std::vector<SnapResult>& snaps, Vec2 centre, double r) {
    const int circle = s.addCircle(centre, r);
    for (const SnapResult& snap : snaps)
      if (snap.pointId >= 0) s.addConstraint(sketch::PointOnCurve, snap.pointId, circle);
  }

  void arc3(Vec2 onArc, Vec2 centre) {
    const int start = snapped(e.clickSnaps[0]);
    const int end = snapped(e.clickSnaps[1]);
    const int c = point(centre);
    // The arc runs counter-clockwise, so it passes the third click one way only.
    if (sweepFrom(centre, e.clickPoints[0], e.clickPoints[1]) > sweepFrom(centre, e.clickPoints[0], onArc))
      s.addArc(c, start, end);
    else
      s.addArc(c, end, start);
  }

  void arcCentre(Vec2 third, double r) {
    const Vec2 c0 = e.clickPoints[0];
    const int c = snapped(e.clickSnaps[0]);
    const int start = placed(e.clickSnaps[1], e.clickPoints[1]);
    const Vec2 toThird = third - c0;
    const Vec2 endPos = c0 + toThird * (r / std::max(kCollinear, toThird.length()));
    const int end = point(endPos);
    // The shorter way round: never more than half a turn.
    if (cross(e.clickPoints[1] - c0, endPos - c0) >= 0)
      s.addArc(c, start, end);
    else
      s.addArc(c, end, start);
  }

  void polygon(Vec2 corner, int corners) {
    const Vec2 c0 = e.clickPoints[0];
    const double r = (corner - c0).length();
    const double a0 = std::atan2(corner.y - c0.y, corner.x - c0.x);
    const int circle = s.addCircle(snapped(e.clickSnaps[0]), r, true);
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
    const int a = snapped(e.clickSnaps[0]);
    const int b = snapped(e.clickSnaps[1]);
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
    const int c = snapped(e.clickSnaps[0]);
    const int axisEnd = placed(e.clickSnaps[1], e.clickPoints[1]);
    s.addEllipse(c, axisEnd, minor);
  }

 private:
  SketchEditor& e;
  sketch::Sketch& s;
};

void lineClick(SketchEditor& editor, sketch::Sketch& s, Vec2 position, const SnapResult& snap) {
  if (editor.clickPoints.empty()) {
    recordClick(editor, position, snap);
    return;
  }
  if ((position - editor.clickPoints.back()).length() < kTiny) return;
  editor.pushUndo();
  Builder build(editor, s);
  const int start =
      editor.lastPolylinePoint >= 0 ? editor.lastPolylinePoint : build.snapped(editor.clickSnaps.back());
  if (snap.pointId >= 0 && snap.pointId == start) return;
  const int end = build.snapped(snap);
  editor.addSegment(start, end, snap);
  editor.lastPolylinePoint = end;
  editor.clickPoints.push_back(position);
  editor.clickSnaps.push_back(snap);
  editor.refresh();
  // Reaching an existing point closes the chain; the next click starts anew.
  if (snap.pointId >= 0) editor.endStep();
}

void pointClick(SketchEditor& editor, sketch::Sketch& s, Vec2 position, const SnapResult& snap) {
  editor.pushUndo();
  if (snap.pointId < 0) editor.constrainToSnap(s.addPoint(position, false), snap);
  editor.refresh();
}

void splineClick(SketchEditor& editor, Vec2 position, const SnapResult& snap) {
  std::vector<Vec2>& clicks = editor.clickPoints;
  if (!clicks.empty() && (position - clicks.back()).length() < kTiny) return;
  if (clicks.size() >= 3) {
    const QPointF gap = editor.toScreen(position) - editor.toScreen(clicks.front());
    if (std::abs(gap.x()) + std::abs(gap.y()) < kSplineClosePixels) {
      const Vec2 first = clicks.front();
      const SnapResult firstSnap = editor.clickSnaps.front();
      clicks.push_back(first);
      editor.clickSnaps.push_back(firstSnap);
      editor.commitSpline();
      return;
    }
  }
  recordClick(editor, position, snap);
}

// Runs the completing click of a fixed-length tool; false when the input is
// degenerate and nothing was created.
// A circle or an arc through the two clicks and q; refused (with the clicks
// dropped) when the three lie on a line.
bool completeThroughThree(SketchEditor& editor, Builder& build, Vec2 q, const SnapResult& snap) {
  const std::vector<Vec2>& c = editor.clickPoints;
  const double det = determinant(c[0], c[1], q);
  if (std::abs(det) < kCollinear) {
    discardClicks(editor);
    if (editor.tool == SketchEditor::Circle3)
      editor.context->showToast(QStringLiteral("Die drei Punkte liegen auf einer Geraden"), true);
    return false;
  }
  const Vec2 centre = circumcentre(c[0], c[1], q, det);
  editor.pushUndo();
  if (editor.tool == SketchEditor::Circle3) {
    const std::vector<SnapResult> snaps{editor.clickSnaps[0], editor.clickSnaps[1], snap};
    build.circle3(snaps, centre, (c[0] - centre).length());
  } else {
    build.arc3(q, centre);
  }
  return true;
}

bool completeShape(SketchEditor& editor, sketch::Sketch& s, Vec2 q, const SnapResult& snap) {
  const std::vector<Vec2>& c = editor.clickPoints;
  Builder build(editor, s);
  switch (editor.tool) {
    case SketchEditor::Rect:
    case SketchEditor::RectCenter: {
      const bool fromCentre = editor.tool == SketchEditor::RectCenter;
      const Vec2 t = fromCentre ? c[0] * 2 - q : c[0];
      if (std::abs(q.x - t.x) < kTiny || std::abs(q.y - t.y) < kTiny) return false;
      editor.pushUndo();
      build.rect(editor.clickSnaps[0], t, snap, q, fromCentre);
      return true;
    }
    case SketchEditor::Circle:
      if ((q - c[0]).length() < kTiny) return false;
      editor.pushUndo();
      build.circle(q, snap);
      return true;
    case SketchEditor::Polygon:
      if ((q - c[0]).length() < kTiny) return false;
      editor.pushUndo();
      build.polygon(q, editor.polygonCorners);
      return true;
    case SketchEditor::Circle3:
    case SketchEditor::Arc3:
      return completeThroughThree(editor, build, q, snap);
    case SketchEditor::ArcCenter: {
      const double r = (c[1] - c[0]).length();
      if (r < kTiny) {
        discardClicks(editor);
        return false;
      }
      editor.pushUndo();
      build.arcCentre(q, r);
      return true;
    }
    case SketchEditor::Slot: {
      const double d = (c[1] - c[0]).length();
      if (d < kTiny) {
        discardClicks(editor);
        return false;
      }
      const Vec2 u = (c[1] - c[0]) / d;
      double h = std::abs(cross(q - c[0], u));
      if (h < kTiny) h = d / 4;
      editor.pushUndo();
      build.slot(c[0], c[1], u, h);
      return true;
    }
    case SketchEditor::Ellipse: {
      const double d = (c[1] - c[0]).length();
      if (d < kTiny) {
        discardClicks(editor);
        return false;
      }
      double h = std::abs(cross(q - c[0], (c[1] - c[0]) / d));
      if (h < kTiny) h = d / 2;
      editor.pushUndo();
      build.ellipse(h);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void SketchEditor::toolClick(sketch::Vec2 position, const SnapResult& snap) {
  sketch::Sketch* s = sketch();
  if (!s) return;
  forgetRemovedReferences(*this, *s);
  switch (tool) {
    case Line:
      lineClick(*this, *s, position, snap);
      return;
    case Point:
      pointClick(*this, *s, position, snap);
      return;
    case Spline:
      splineClick(*this, position, snap);
      return;
    case TextPlace:
      placeText(position);
      return;
    case ImageCalibrate:
    case ImageMove:
      imageToolClick(position);
      return;
    default:
      break;
  }
  const int needed = clicksToComplete(tool);
  if (needed == 0) return;
  if (int(clickPoints.size()) + 1 < needed) {
    recordClick(*this, position, snap);
    return;
  }
  if (!completeShape(*this, *s, position, snap)) return;
  resetToolState();
  refresh();
}

void SketchEditor::commitSpline() {
  if (const sketch::Sketch* s = sketch()) forgetRemovedReferences(*this, *s);
  std::vector<Vec2> clicks = clickPoints;
  std::vector<SnapResult> snaps = clickSnaps;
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
  Builder build(*this, *s);
  std::vector<std::int32_t> ids;
  for (size_t k = 0; k < clicks.size(); ++k) ids.push_back(build.snapped(snaps[k]));
  s->addSpline(ids, closed, false);
  refresh();
}

}  // namespace tvk::app
