// The Constraint and Dimension tools: picked elements become a constraint of
// the chosen kind or a dimension whose kind follows from the click.
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "sketch/Equations.h"
#include "sketch/Solver.h"

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

using sketch::Vec2;

// Relative cross product below which two lines count as parallel.
constexpr double kParallelLimit = 1e-6;
// Two points whose label lies within their box widened by this much still count as inside.
constexpr double kBoxSlack = 1e-9;
// A line with both extents above this is sloped.
constexpr double kSlopeLimit = 1e-6;

// The kinds of the picks as the tools see them.
struct PickKinds {
  const sketch::Sketch& s;
  int of(int id) const {
    const sketch::Entity* e = s.findEntity(id);
    return e ? e->kind : -1;
  }
  bool point(int id) const { return of(id) == sketch::Point; }
  bool line(int id) const { return of(id) == sketch::Line; }
  bool round(int id) const { return of(id) == sketch::Circle || of(id) == sketch::Arc; }
  bool curve(int id) const { return of(id) > sketch::Point; }
  bool freeform(int id) const { return of(id) == sketch::Ellipse || of(id) == sketch::Spline; }
};

enum class Outcome { Wait, Refuse, Done };

bool inside(double v, double lo, double hi, double slack) {
  return v >= lo - slack && v <= hi + slack;
}

// The dimension kind two points get from where the label is placed: beside
// their heights it measures vertically, above or below their x range
// horizontally, elsewhere the straight distance.
int kindByBox(Vec2 p, Vec2 q, Vec2 label, double slack) {
  const double xmin = std::min(p.x, q.x), xmax = std::max(p.x, q.x);
  const double ymin = std::min(p.y, q.y), ymax = std::max(p.y, q.y);
  const bool withinX = inside(label.x, xmin, xmax, 0), withinY = inside(label.y, ymin, ymax, 0);
  if (!withinX && inside(label.y, ymin, ymax, slack)) return sketch::VerticalDistance;
  if (inside(label.x, xmin, xmax, slack) && !withinY) return sketch::HorizontalDistance;
  return sketch::Distance;
}

}  // namespace

bool SketchEditor::addConstraintChecked(int kind, int a, int b, int c, double value) {
  sketch::Sketch* s = sketch();
  if (!s) return false;
  if (kind != sketch::Fixed) {
    const PickKinds kinds{*s};
    for (const int id : {a, b, c}) {
      if (id >= 0 && kinds.freeform(id)) {
        context->showToast(QStringLiteral("Für Ellipsen und Splines Bedingungen an ihren Punkten setzen"),
                           true);
        return false;
      }
    }
  }
  sketch::Constraint candidate;
  candidate.type = kind;
  candidate.a = a;
  candidate.b = b;
  candidate.c = c;
  candidate.value = value;
  if (sketch::wouldOverconstrain(*s, candidate)) {
    context->showToast(QStringLiteral("„%1“ würde die Skizze überbestimmen")
                           .arg(QString::fromUtf8(sketch::constraintName(kind))),
                       true);
    return false;
  }
  s->addConstraint(kind, a, b, c, value);
  return true;
}

void SketchEditor::applyConstraint(const HitResult& hit) {
  sketch::Sketch* s = sketch();
  if (!s) return;
  if ((hit.kind == HitPoint || hit.kind == HitCurve) &&
      std::find(picks.begin(), picks.end(), hit.id) == picks.end())
    picks.push_back(hit.id);
  const PickKinds kinds{*s};
  if (constraintKind != sketch::Fixed &&
      std::any_of(picks.begin(), picks.end(), [&](int id) { return kinds.freeform(id); })) {
    context->showToast(QStringLiteral("Für Ellipsen und Splines Bedingungen an ihren Punkten setzen"), true);
    picks.clear();
    repaint();
    return;
  }

  pushUndo();
  const size_t n = picks.size();
  const int p0 = n > 0 ? picks[0] : -1, p1 = n > 1 ? picks[1] : -1, p2 = n > 2 ? picks[2] : -1;
  const auto apply = [&](int kind, int a, int b = -1, int c = -1) {
    return addConstraintChecked(kind, a, b, c, 0) ? Outcome::Done : Outcome::Refuse;
  };
  // The point and the curve of a pair picked in either order; false when the pair is no such mix.
  const auto pointAndCurve = [&](bool (PickKinds::*curveTest)(int) const, int& point, int& curve) {
    if (kinds.point(p0) && (kinds.*curveTest)(p1)) {
      point = p0, curve = p1;
      return true;
    }
    if ((kinds.*curveTest)(p0) && kinds.point(p1)) {
      point = p1, curve = p0;
      return true;
    }
    return false;
  };

  Outcome outcome = Outcome::Refuse;
  int point = -1, curve = -1;
  switch (constraintKind) {
    case sketch::Coincident:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (kinds.point(p0) && kinds.point(p1))
        outcome = apply(sketch::Coincident, p0, p1);
      else if (pointAndCurve(&PickKinds::curve, point, curve))
        outcome = apply(sketch::PointOnCurve, point, curve);
      break;
    case sketch::PointOnCurve:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (pointAndCurve(&PickKinds::curve, point, curve))
        outcome = apply(sketch::PointOnCurve, point, curve);
      break;
    case sketch::Horizontal:
    case sketch::Vertical:
      if (n == 0)
        outcome = Outcome::Wait;
      else if (kinds.line(p0))
        outcome = apply(constraintKind, p0);
      else if (kinds.point(p0))
        outcome = kinds.point(p1) ? apply(constraintKind, p0, p1) : Outcome::Wait;
      break;
    case sketch::Parallel:
    case sketch::Perpendicular:
    case sketch::Collinear:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (kinds.line(p0) && kinds.line(p1))
        outcome = apply(constraintKind, p0, p1);
      break;
    case sketch::Tangent:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (kinds.curve(p0) && kinds.curve(p1) && (kinds.round(p0) || kinds.round(p1)))
        outcome = apply(sketch::Tangent, p0, p1);
      break;
    case sketch::Equal:
      if (n < 2)
        outcome = Outcome::Wait;
      else if ((kinds.line(p0) && kinds.line(p1)) || (kinds.round(p0) && kinds.round(p1)))
        outcome = apply(sketch::Equal, p0, p1);
      break;
    case sketch::Midpoint:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (pointAndCurve(&PickKinds::line, point, curve))
        outcome = apply(sketch::Midpoint, point, curve);
      break;
    case sketch::Symmetric:
      if (n < 3) {
        outcome = Outcome::Wait;
      } else if (kinds.line(p0) && kinds.line(p1) && kinds.line(p2)) {
        // Start points and end points of the first two lines mirror each other about the third.
        const bool starts =
            addConstraintChecked(sketch::Symmetric, s->startPoint(p0), s->startPoint(p1), p2, 0);
        const bool ends = addConstraintChecked(sketch::Symmetric, s->endPoint(p0), s->endPoint(p1), p2, 0);
        outcome = starts || ends ? Outcome::Done : Outcome::Refuse;
      } else if (kinds.point(p0) && kinds.point(p1) && kinds.line(p2)) {
        outcome = apply(sketch::Symmetric, p0, p1, p2);
      }
      break;
    case sketch::Concentric:
      if (n < 2)
        outcome = Outcome::Wait;
      else if (kinds.round(p0) && kinds.round(p1))
        outcome = apply(sketch::Concentric, p0, p1);
      break;
    case sketch::Fixed:
      if (n == 0) {
        outcome = Outcome::Wait;
      } else {
        bool added = false;
        for (const int id : s->pointIds(p0))
          added = addConstraintChecked(sketch::Fixed, id, -1, -1, 0) || added;
        outcome = added ? Outcome::Done : Outcome::Refuse;
      }
      break;
    default:  // dimensions come from the Dimension tool
      break;
  }

  if (outcome == Outcome::Done) {
    picks.clear();
    refresh();
    return;
  }
  if (!undoStack.empty()) undoStack.pop_back();
  if (outcome == Outcome::Refuse) picks.clear();
  repaint();
}

void SketchEditor::applyConstraintToSelection() {
  if (tool != Constraint || selectedEntities.empty()) return;
  picks.assign(selectedEntities.begin(), selectedEntities.end());
  if (const sketch::Sketch* s = sketch()) {
    const PickKinds kinds{*s};
    std::stable_partition(picks.begin(), picks.end(), [&](int id) { return kinds.point(id); });
  }
  applyConstraint(HitResult{});
}

void SketchEditor::placeDimension(QPoint widgetPoint) {
  sketch::Sketch* s = sketch();
  Vec2 q;
  if (!s || picks.empty() || !planePoint(widgetPoint, q)) return;
  const PickKinds kinds{*s};
  int kind = -1, a = picks[0], b = -1;
  if (picks.size() >= 2) {
    b = picks[1];
    if (kinds.line(a) && kinds.line(b)) {
      const Vec2 d1 = s->pointPos(s->endPoint(a)) - s->pointPos(s->startPoint(a));
      const Vec2 d2 = s->pointPos(s->endPoint(b)) - s->pointPos(s->startPoint(b));
      const double sine = std::abs(sketch::cross(d1, d2)) / (d1.length() * d2.length());
      kind = sine < kParallelLimit ? sketch::Distance : sketch::Angle;
    } else if (kinds.point(a) && kinds.point(b)) {
      kind = kindByBox(s->pointPos(a), s->pointPos(b), q, kBoxSlack);
    } else if (kinds.point(a) && kinds.line(b)) {
      kind = sketch::Distance;
    } else if (kinds.line(a) && kinds.point(b)) {
      kind = sketch::Distance;
      std::swap(a, b);
    } else if ((kinds.point(a) && kinds.round(b)) || (kinds.round(a) && (kinds.point(b) || kinds.round(b)))) {
      kind = sketch::Distance;
    } else {
      context->showToast(QStringLiteral("Diese Kombination lässt sich nicht bemaßen"), true);
      picks.clear();
      repaint();
      return;
    }
  } else {
    const int k = kinds.of(a);
    if (k == sketch::Circle) {
      kind = sketch::Diameter;
    } else if (k == sketch::Arc) {
      kind = sketch::Radius;
    } else if (k == sketch::Line) {
      const Vec2 start = s->pointPos(s->startPoint(a)), end = s->pointPos(s->endPoint(a));
      const bool sloped = std::abs(end.x - start.x) > kSlopeLimit && std::abs(end.y - start.y) > kSlopeLimit;
      kind = sloped ? kindByBox(start, end, q, 0) : sketch::Distance;
      if (kind != sketch::Distance) {
        b = s->endPoint(a);
        a = s->startPoint(a);
      }
    } else {
      return;  // a point, an ellipse or a spline alone has no dimension of its own
    }
  }
  createDimension(kind, a, b, q);
  picks.clear();
  repaint();
}

void SketchEditor::createDimension(int kind, int a, int b, sketch::Vec2 click) {
  sketch::Sketch* s = sketch();
  if (!s) return;
  pushUndo();
  sketch::Constraint candidate;
  candidate.type = kind;
  candidate.a = a;
  candidate.b = b;
  candidate.value = sketch::measureConstraint(*s, candidate);
  const bool over = sketch::wouldOverconstrain(*s, candidate);

  const int id = s->addConstraint(kind, a, b, -1, 0);
  sketch::Constraint& added = *s->findConstraint(id);
  const double measured = sketch::measureConstraint(*s, added);
  added.value =
      kind == sketch::HorizontalDistance || kind == sketch::VerticalDistance ? std::abs(measured) : measured;
  added.driven = over;
  added.labelOffset = click - dimensionAnchor(added);

  if (over)
    context->showToast(QStringLiteral("Referenzmaß angelegt – die Skizze wäre sonst überbestimmt"), false);
  refresh();
  if (!over) openValueEditor(id);
}

}  // namespace tvk::app
