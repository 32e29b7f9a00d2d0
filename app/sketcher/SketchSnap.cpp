// The cursor turned into a point of the sketch: existing points, the origin,
// line midpoints, alignment with the previous click and points on curves, in
// this order of precedence.
#include "app/sketcher/SketchScreen.h"

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

// Snap distances are in screen pixels, so their reach in the plane grows as the view zooms out.
// All are compared with a strict less-than.
constexpr double kPointSnapPixels = 10;
constexpr double kOriginSnapPixels = 10;
constexpr double kMidpointSnapPixels = 8;
constexpr double kAlignSnapPixels = 7;
// Chord tolerance for ellipses and splines, converted to model units at the present zoom before
// use.
constexpr double kCurveSnapChordPixels = 0.3;

double pixelDistance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The nearest point of a polyline in the plane; the cursor itself for fewer
// than two points.
sketch::Vec2 nearestOnPolyline(const std::vector<sketch::Vec2>& polyline, sketch::Vec2 q) {
  if (polyline.size() < 2) return q;
  sketch::Vec2 best = q;
  double bestDistance = 1e300;
  for (size_t i = 0; i + 1 < polyline.size(); ++i) {
    const sketch::Vec2 a = polyline[i];
    const sketch::Vec2 d = polyline[i + 1] - a;
    // The lower bound on the squared length keeps repeated points from dividing by zero; t is then
    // 0 and the foot is the segment's start.
    const double t = std::clamp(sketch::dot(q - a, d) / std::max(sketch::dot(d, d), 1e-18), 0.0, 1.0);
    const sketch::Vec2 foot = a + d * t;
    const double distance = (q - foot).length();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = foot;
    }
  }
  return best;
}

}  // namespace

// Returns at the first match, so the order of the blocks is the precedence. If the cursor does not
// meet the plane the default result comes back; if nothing matches, the plain plane position does.
SnapResult SketchEditor::snap(QPoint widgetPoint, std::optional<sketch::Vec2> previous, bool onCurves) const {
  SnapResult result;
  sketch::Vec2 q;
  if (!planePoint(widgetPoint, q)) return result;
  result.position = q;
  const SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return result;
  const sketch::Sketch& s = *sketch();
  const QPointF p(widgetPoint);

  const ScreenPoint* nearest = nullptr;
  // Starts at the snap limit, so one comparison checks both reach and nearness. At equal distance
  // the earlier point in sketch order wins.
  double nearestDistance = kPointSnapPixels;
  for (const ScreenPoint& point : screen->points) {
    const double d = pixelDistance(p, point.position);
    if (d < nearestDistance) {
      nearestDistance = d;
      nearest = &point;
    }
  }
  if (nearest) {
    // The position is read from the sketch's parameters, not mapped back from pixels, so the snap
    // lands exactly on the point.
    const sketch::Entity* e = s.findEntity(nearest->id);
    return {nearest->centre ? SnapCentre : SnapPoint, sketch::pointAt(s.params, e), nearest->id, -1};
  }

  if (pixelDistance(p, screen->projector.map({0, 0})) < kOriginSnapPixels)
    return {SnapOrigin, {0, 0}, -1, -1};

  // Takes the first midpoint within reach, not the nearest one.
  for (const ScreenMidpoint& mid : screen->midpoints)
    if (pixelDistance(p, mid.screen) < kMidpointSnapPixels) return {SnapMidpoint, mid.position, -1, mid.line};

  if (previous) {
    // Each candidate keeps one cursor coordinate and takes the other from the previous click:
    // previous (10, 5) and cursor (42, 5.3) give the horizontal candidate (42, 5).
    const sketch::Vec2 horizontal{q.x, previous->y};
    const sketch::Vec2 vertical{previous->x, q.y};
    // The second condition rejects a candidate that coincides with the previous click, which would
    // make a segment of no length. Horizontal wins when both alignments are within reach.
    if (pixelDistance(p, screen->projector.map(horizontal)) < kAlignSnapPixels &&
        std::abs(q.x - previous->x) > 1e-9)
      return {SnapHorizontal, horizontal, -1, -1};
    if (pixelDistance(p, screen->projector.map(vertical)) < kAlignSnapPixels &&
        std::abs(q.y - previous->y) > 1e-9)
      return {SnapVertical, vertical, -1, -1};
  }

  if (onCurves) {
    const HitResult hit = hitTest(widgetPoint, false);
    if (hit.kind == HitCurve) {
      if (const sketch::Entity* e = s.findEntity(hit.id)) {
        // Building the table walks all entities, so it waits until a curve has actually been hit.
        const EntityLookup lookup(s);
        sketch::Vec2 on = q;
        if (e->kind == sketch::Line) {
          const sketch::Vec2 a = lookup.pointPos(e->point0);
          const sketch::Vec2 d = lookup.pointPos(e->point1) - a;
          // The clamp keeps the snap between the line's end points, even when the cursor is
          // slightly past one of them.
          const double t = std::clamp(sketch::dot(q - a, d) / std::max(sketch::dot(d, d), 1e-12), 0.0, 1.0);
          on = a + d * t;
        } else if (e->kind == sketch::Circle || e->kind == sketch::Arc) {
          const sketch::Vec2 c = lookup.pointPos(e->point0);
          // Scales the direction from the centre to the radius: centre (0, 0), cursor (3, 4) and
          // radius 10 give (6, 8). At the centre itself there is no direction, and the cursor
          // position stays.
          const sketch::Vec2 d = q - c;
          // An arc is not limited to its sweep here: the whole circle snaps.
          if (d.length() > 1e-12) on = c + d * (lookup.radius(hit.id) / d.length());
        } else {
          on = nearestOnPolyline(tessellateCurve(lookup, *e, pixelsToModel(kCurveSnapChordPixels)), q);
        }
        return {SnapOnCurve, on, -1, hit.id};
      }
    }
  }
  return result;
}

// Reuses the snapped point if there is one, so that curves share it; otherwise this adds a point
// to the sketch. Gives -1 without a sketch.
int SketchEditor::pointForSnap(const SnapResult& s) {
  if (s.pointId >= 0) return s.pointId;
  sketch::Sketch* target = sketch();
  return target ? target->addPoint(s.position, true) : -1;
}

// Makes the snap lasting for a point newly created from it. A reused point needs no constraint, as
// sharing it already ties the curves together. Horizontal and vertical snaps concern a line and
// are left to addSegment.
void SketchEditor::constrainToSnap(int pointId, const SnapResult& s) {
  sketch::Sketch* target = sketch();
  if (!target || s.pointId >= 0) return;
  switch (s.kind) {
    case SnapMidpoint:
      target->addConstraint(sketch::Midpoint, pointId, s.curveId);
      break;
    case SnapOrigin:
      // The new point was created at (0, 0), so fixing it where it stands holds it to the origin.
      target->addConstraint(sketch::Fixed, pointId);
      break;
    case SnapOnCurve: {
      const sketch::Entity* curve = target->findEntity(s.curveId);
      // Ellipses and splines have no point-on-curve equation of their own.
      if (curve && curve->kind != sketch::Ellipse && curve->kind != sketch::Spline)
        target->addConstraint(sketch::PointOnCurve, pointId, s.curveId);
      break;
    }
    default:
      break;
  }
}

// The alignment was measured against the previous click, so startId must be the point of that
// click for the constraint to agree with the drawn line.
void SketchEditor::addSegment(int startId, int endId, std::optional<SnapResult> endSnap) {
  sketch::Sketch* target = sketch();
  if (!target) return;
  const int line = target->addLine(startId, endId, false);
  if (endSnap && endSnap->kind == SnapHorizontal) target->addConstraint(sketch::Horizontal, line);
  if (endSnap && endSnap->kind == SnapVertical) target->addConstraint(sketch::Vertical, line);
  // Assigns through the returned reference, recording this line as the latest of the polyline.
  lastPolylineLine() = line;
}

}  // namespace tvk::app
