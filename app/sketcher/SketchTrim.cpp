// Trimming a line, circle or arc between the intersections nearest the click.
#include "app/sketcher/SketchTrim.h"

#include "app/shell/WindowContext.h"
#include "app/sketcher/PointUsers.h"
#include "app/sketcher/SketchEditor.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tvk::app {

namespace {

using sketch::Vec2;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Curves drawn as polylines for intersecting: ellipses and splines.
constexpr double kChordTolerance = 0.002;
// Compared with the raw cross product of two direction vectors, so the bound scales with both
// lengths and is not an angle.
constexpr double kParallel = 1e-14;
// A length in the sketch plane, for centre distances and half chords; squared where it is held
// against a squared line length.
constexpr double kCoincident = 1e-12;
// Intersections this close to a curve's own ends do not cut it.
constexpr double kEndMargin = 1e-6;
// Radians between neighbouring sorted cuts that count as one.
constexpr double kSameAngle = 1e-9;

// Maps any finite angle into [0, 2π): -π/2 becomes 3π/2. fmod keeps the sign of its argument,
// hence the shift, and a tiny negative angle can round up to exactly 2π, which the last line turns
// into 0.
double reduceAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a >= kTwoPi ? 0 : a;
}

// The result lies in [-π, π]; callers subtract a start angle and pass the difference through
// reduceAngle before comparing positions.
double angleAround(Vec2 centre, Vec2 p) {
  return std::atan2(p.y - centre.y, p.x - centre.x);
}

bool isRound(int kind) {
  return kind == sketch::Circle || kind == sketch::Arc;
}

// Tests every segment pair by solving p + r·t = q + s·u. The parameter ranges are half open, so a
// crossing on an inner vertex counts once, for the segment that starts there. Parallel and
// overlapping segments give nothing.
std::vector<Vec2> polylineCrossings(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    const Vec2 p = a[i];
    const Vec2 r = a[i + 1] - p;
    for (size_t j = 0; j + 1 < b.size(); ++j) {
      const Vec2 q = b[j];
      const Vec2 s = b[j + 1] - q;
      const double denominator = sketch::cross(r, s);
      if (std::abs(denominator) < kParallel) continue;
      const double t = sketch::cross(q - p, s) / denominator;
      const double u = sketch::cross(q - p, r) / denominator;
      if (t >= 0 && t < 1 && u >= 0 && u < 1) out.push_back(p + r * t);
    }
  }
  return out;
}

// The crossings of the infinite lines, circles and arcs' full circles; the
// caller keeps those that lie on both curves.
std::vector<Vec2> analyticCrossings(const sketch::Sketch& s, const sketch::Entity& c,
                                    const sketch::Entity& k) {
  const auto lineOf = [&s](const sketch::Entity& e) {
    return std::pair{s.pointPos(e.point0), s.pointPos(e.point1)};
  };
  if (c.kind == sketch::Line && k.kind == sketch::Line) {
    const auto [p, p2] = lineOf(c);
    const auto [q, q2] = lineOf(k);
    const Vec2 r = p2 - p;
    const Vec2 d = q2 - q;
    const double denominator = sketch::cross(r, d);
    if (std::abs(denominator) < kParallel) return {};
    return {p + r * (sketch::cross(q - p, d) / denominator)};
  }
  if (c.kind == sketch::Line || k.kind == sketch::Line) {
    const sketch::Entity& line = c.kind == sketch::Line ? c : k;
    const sketch::Entity& round = c.kind == sketch::Line ? k : c;
    const auto [p, p2] = lineOf(line);
    const Vec2 d = p2 - p;
    const Vec2 f = p - s.anchorPoint(round.id);
    const double r = s.radius(round.id);
    const double a = sketch::dot(d, d);
    if (a < kCoincident * kCoincident) return {};
    const double b = 2 * sketch::dot(f, d);
    // Putting the line p + d·t into the circle's equation gives a quadratic in t. A line from
    // (0,0) to (10,0) and a circle of radius 3 about (5,0) give a = 100, b = -100 and a
    // discriminant of 3600, so t is 0.2 and 0.8 and the points lie at x = 2 and x = 8.
    const double discriminant = b * b - 4 * a * (sketch::dot(f, f) - r * r);
    if (discriminant < 0) return {};
    const double root = std::sqrt(discriminant);
    return {p + d * ((-b - root) / (2 * a)), p + d * ((-b + root) / (2 * a))};
  }
  const Vec2 c1 = s.anchorPoint(c.id);
  const Vec2 c2 = s.anchorPoint(k.id);
  const double r1 = s.radius(c.id);
  const double r2 = s.radius(k.id);
  const double d = (c2 - c1).length();
  // Concentric circles, circles too far apart and one circle inside the other have no crossing to
  // offer.
  if (d < kCoincident || d > r1 + r2 || d < std::abs(r1 - r2)) return {};
  // The distance from c1 along the line of centres to the common chord; h is half that chord. Two
  // radii of 5 with centres 6 apart give a = 3 and h = 4. Rounding can push the radicand just
  // below 0 where circles touch, hence the max.
  const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
  const Vec2 u = (c2 - c1) / d;
  const Vec2 normal{-u.y, u.x};
  std::vector<Vec2> out{c1 + u * a + normal * h};
  if (h > kCoincident) out.push_back(c1 + u * a - normal * h);
  return out;
}

// Every other curve of the sketch can cut this one, construction geometry included; only points
// are passed over. The result has no particular order and may hold duplicates.
std::vector<Vec2> intersections(const SketchEditor& editor, const sketch::Sketch& s, int curveId) {
  const sketch::Entity* c = s.findEntity(curveId);
  std::vector<Vec2> out;
  if (!c) return out;
  std::vector<Vec2> curvePolyline;
  for (const sketch::Entity& k : s.entities) {
    if (k.kind == sketch::Point || k.id == curveId) continue;
    if (c->kind == sketch::Ellipse || c->kind == sketch::Spline || k.kind == sketch::Ellipse ||
        k.kind == sketch::Spline) {
      // Tessellated on first need and then reused for the remaining curves.
      if (curvePolyline.empty()) curvePolyline = s.tessellate(curveId, kChordTolerance);
      const std::vector<Vec2> found = polylineCrossings(curvePolyline, s.tessellate(k.id, kChordTolerance));
      out.insert(out.end(), found.begin(), found.end());
      continue;
    }
    // These crossings belong to the unbounded shapes, so each must also lie within the drawn
    // extent of both curves.
    for (const Vec2 p : analyticCrossings(s, *c, k))
      if (editor.pointWithinExtent(curveId, p) && editor.pointWithinExtent(k.id, p)) out.push_back(p);
  }
  return out;
}

// The nearest cuts on either side of the click, from sorted positions along the curve.
struct Cuts {
  std::optional<double> before;
  std::optional<double> after;
};

// The positions need no order. Those at or beyond low and high are ignored, and one exactly at the
// click counts for neither side. Positions 0.2, 0.4 and 0.9 with a click at 0.5 give 0.4 and 0.9;
// a side without a cut stays empty.
Cuts nearestCuts(const std::vector<double>& positions, double click, double low, double high) {
  Cuts cuts;
  for (const double t : positions) {
    if (t <= low || t >= high) continue;
    if (t < click && (!cuts.before || t > *cuts.before)) cuts.before = t;
    if (t > click && (!cuts.after || t < *cuts.after)) cuts.after = t;
  }
  return cuts;
}

// Takes the point out when no curve is built on it any more.
void dropIfUnused(sketch::Sketch& s, int pointId) {
  // Callers must first move the trimmed curve to its new end, or that curve still counts as a user
  // of the point.
  if (curvesUsingPoint(s, pointId).empty()) s.removeEntity(pointId);
}

// A length dimension of the line alone keeps the old length and would pull a
// shortened line back on the next solve.
void dropLengthDimensions(sketch::Sketch& s, int lineId) {
  std::erase_if(s.constraints, [lineId](const sketch::Constraint& k) {
    return (k.type == sketch::Distance || k.type == sketch::HorizontalDistance ||
            k.type == sketch::VerticalDistance) &&
           k.a == lineId && k.b < 0;
  });
}

// Works in fractions of the line's length, 0 at point0 and 1 at point1, so kEndMargin is relative
// here.
void trimLine(sketch::Sketch& s, int lineId, const std::vector<Vec2>& crossings, Vec2 click) {
  // A copy, because the entity's ends are overwritten below while the old ones are still needed.
  const sketch::Entity line = *s.findEntity(lineId);
  const Vec2 start = s.pointPos(line.point0);
  const Vec2 d = s.pointPos(line.point1) - start;
  // Keeps the division defined for a line whose ends coincide; every position is then 0, no cut
  // counts and the line is removed.
  const double squared = std::max(sketch::dot(d, d), 1e-18);
  const auto along = [&](Vec2 p) { return sketch::dot(p - start, d) / squared; };
  std::vector<double> positions;
  for (const Vec2 p : crossings) positions.push_back(along(p));
  const Cuts cuts = nearestCuts(positions, along(click), kEndMargin, 1 - kEndMargin);

  if (!cuts.before && !cuts.after) {
    s.removeEntity(lineId);
    return;
  }
  dropLengthDimensions(s, lineId);
  // The middle goes: with cuts at 0.3 and 0.7 and a click at 0.5, the old line keeps 0 to 0.3 and
  // a new one takes 0.7 to 1. Both old end points stay in use.
  if (cuts.before && cuts.after) {
    const int cutEnd = s.addPoint(start + d * *cuts.before, true);
    const int restStart = s.addPoint(start + d * *cuts.after, true);
    s.findEntity(lineId)->point1 = cutEnd;
    const int rest = s.addLine(restStart, line.point1, line.construction);
    // Collected first, since adding constraints inside the loop would change the list being
    // walked.
    std::vector<int> directions;
    for (const sketch::Constraint& k : s.constraints)
      if ((k.type == sketch::Horizontal || k.type == sketch::Vertical) && k.a == lineId && k.b < 0)
        directions.push_back(k.type);
    for (const int type : directions) s.addConstraint(type, rest);
    // Keeps the two pieces on one common line when the sketch is solved.
    s.addConstraint(sketch::Collinear, lineId, rest);
    return;
  }
  if (cuts.after) {
    // The right side of the assignment is evaluated first, so the entity is looked up only after
    // the new point has been added.
    s.findEntity(lineId)->point0 = s.addPoint(start + d * *cuts.after, true);
    dropIfUnused(s, line.point0);
  } else {
    s.findEntity(lineId)->point1 = s.addPoint(start + d * *cuts.before, true);
    dropIfUnused(s, line.point1);
  }
}

// A trimmed circle continues as an arc: whatever referred to the circle now
// refers to the arc, and a diameter becomes the equivalent radius.
void circleBecomesArc(sketch::Sketch& s, int circleId, int arcId) {
  for (sketch::Constraint& k : s.constraints) {
    for (int* slot : {&k.a, &k.b, &k.c})
      if (*slot == circleId) *slot = arcId;
    // The reference was already renamed above, so the test is against the arc.
    if (k.type == sketch::Diameter && k.a == arcId) {
      k.type = sketch::Radius;
      k.value /= 2;
      // The brackets keep the halving on the whole expression: 10+4 becomes (10+4)/2, which is 7,
      // not 12.
      if (!k.expression.empty()) k.expression = "(" + k.expression + ")/2";
    }
  }
  s.eraseEntity(circleId);
}

// Positions are angles counter-clockwise from the curve's start, in radians. As with a line, an
// arc can lose an end or its middle, while a circle always needs two cuts.
void trimRound(sketch::Sketch& s, int curveId, const std::vector<Vec2>& crossings, Vec2 click) {
  const sketch::Entity curve = *s.findEntity(curveId);
  const bool circle = curve.kind == sketch::Circle;
  const Vec2 centre = s.anchorPoint(curveId);
  const double r = s.radius(curveId);
  const double a0 = circle ? 0 : angleAround(centre, s.pointPos(curve.point1));
  // Reducing the difference handles arcs that pass angle 0: from 350° to 20° the sweep is 30°.
  const double sweep = circle ? kTwoPi : reduceAngle(angleAround(centre, s.pointPos(curve.point2)) - a0);
  const auto relative = [&](Vec2 p) { return reduceAngle(angleAround(centre, p) - a0); };
  // Each call adds a point to the sketch, so it is used only for cuts that become ends.
  const auto pointAt = [&](double angle) {
    return s.addPoint(centre + Vec2{std::cos(a0 + angle), std::sin(a0 + angle)} * r, true);
  };
  std::vector<double> angles;
  for (const Vec2 p : crossings) {
    const double angle = relative(p);
    if (angle >= kEndMargin && angle <= sweep - kEndMargin) angles.push_back(angle);
  }
  // A line touching the circle gives its root twice; one touching point cannot cut a circle open.
  std::sort(angles.begin(), angles.end());
  angles.erase(
      std::unique(angles.begin(), angles.end(), [](double a, double b) { return b - a < kSameAngle; }),
      angles.end());
  // The limits lie outside every reduced angle, because the margins at the ends were already
  // applied above.
  Cuts cuts = nearestCuts(angles, relative(click), -1, kTwoPi + 1);

  if (circle) {
    if (angles.size() < 2) {
      s.removeEntity(curveId);
      return;
    }
    // The removed piece may wrap through angle 0.
    if (!cuts.before) cuts.before = *std::max_element(angles.begin(), angles.end());
    if (!cuts.after) cuts.after = *std::min_element(angles.begin(), angles.end());
    // The remaining arc starts where the removed piece ends. With cuts at 90° and 270° and a click
    // at 10°, the piece through 0° goes and the arc runs from 90° to 270°.
    const int from = pointAt(*cuts.after);
    const int to = pointAt(*cuts.before);
    circleBecomesArc(s, curveId, s.addArc(curve.point0, from, to, curve.construction));
    return;
  }
  if (cuts.before && cuts.after) {
    const int cutEnd = pointAt(*cuts.before);
    const int restStart = pointAt(*cuts.after);
    // The old arc keeps its start and the new one takes over its end, both about the same centre
    // point; the Equal constraint ties their sizes together.
    s.findEntity(curveId)->point2 = cutEnd;
    const int rest = s.addArc(curve.point0, restStart, curve.point2, curve.construction);
    s.addConstraint(sketch::Equal, curveId, rest);
  } else if (cuts.after) {
    s.findEntity(curveId)->point1 = pointAt(*cuts.after);
    dropIfUnused(s, curve.point1);
  } else if (cuts.before) {
    s.findEntity(curveId)->point2 = pointAt(*cuts.before);
    dropIfUnused(s, curve.point2);
  } else {
    s.removeEntity(curveId);
  }
}

}  // namespace

// Finds the crossings first, then hands them with the click to the trimming for the curve's kind,
// which edits the sketch in place.
void trimCurve(SketchEditor& editor, int curveId, sketch::Vec2 click) {
  sketch::Sketch* s = editor.sketch();
  const sketch::Entity* curve = s ? s->findEntity(curveId) : nullptr;
  if (!curve || curve->kind == sketch::Point) return;
  if (curve->kind == sketch::Ellipse || curve->kind == sketch::Spline) {
    editor.context()->showToast(
        QStringLiteral(
            "Ellipsen und Splines lassen sich nicht stutzen – Element löschen oder Punkte verschieben"),
        true);
    return;
  }
  const int kind = curve->kind;
  const std::vector<Vec2> crossings = intersections(editor, *s, curveId);
  // Comes after the refusals, so a refused curve leaves no undo step, and before the first change
  // to the sketch.
  editor.pushUndo();
  if (kind == sketch::Line)
    trimLine(*s, curveId, crossings, click);
  else if (isRound(kind))
    trimRound(*s, curveId, crossings, click);
  // Trimming can remove the curve or a freed end point, whose ids must not linger in the
  // selection.
  std::erase_if(editor.selectedEntities(), [s](int id) { return !s->findEntity(id); });
  editor.refresh();
}

void SketchEditor::trimAt(QPoint widgetPoint) {
  const HitResult hit = hitTest(widgetPoint, false);
  if (hit.kind != HitCurve) return;
  sketch::Vec2 click;
  if (!planePoint(widgetPoint, click)) return;
  trimCurve(*this, hit.id, click);
}

}  // namespace tvk::app
