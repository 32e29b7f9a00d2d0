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
        context_->showToast(QStringLiteral("Für Ellipsen und Splines Bedingungen an ihren Punkten setzen"),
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
    context_->showToast(QStringLiteral("„%1“ würde die Skizze überbestimmen")
                            .arg(QString::fromUtf8(sketch::constraintName(kind))),
                        true);
    return false;
  }
  s->addConstraint(kind, a, b, c, value);
  return true;
}

namespace {

// What the picks make of the constraint kind; added to the sketch through
// the editor when they suffice.
class ConstraintPicks {
 public:
  ConstraintPicks(SketchEditor& editor, const sketch::Sketch& sketch, const std::vector<int>& picks)
      : editor_(editor), s_(sketch), kinds_{sketch}, n_(picks.size()) {
    p0_ = n_ > 0 ? picks[0] : -1;
    p1_ = n_ > 1 ? picks[1] : -1;
    p2_ = n_ > 2 ? picks[2] : -1;
  }

  Outcome outcome(int kind) {
    switch (kind) {
      case sketch::Horizontal:
      case sketch::Vertical:
        if (n_ == 0) return Outcome::Wait;
        if (kinds_.line(p0_)) return apply(kind, p0_);
        if (kinds_.point(p0_)) return kinds_.point(p1_) ? apply(kind, p0_, p1_) : Outcome::Wait;
        return Outcome::Refuse;
      case sketch::Symmetric:
        return n_ < 3 ? Outcome::Wait : symmetric();
      case sketch::Fixed:
        return n_ == 0 ? Outcome::Wait : fixed();
      case sketch::Coincident:
      case sketch::PointOnCurve:
      case sketch::Parallel:
      case sketch::Perpendicular:
      case sketch::Collinear:
      case sketch::Tangent:
      case sketch::Equal:
      case sketch::Midpoint:
      case sketch::Concentric:
        return n_ < 2 ? Outcome::Wait : pair(kind);
      default:  // dimensions come from the Dimension tool
        return Outcome::Refuse;
    }
  }

 private:
  Outcome apply(int kind, int a, int b = -1, int c = -1) {
    return editor_.addConstraintChecked(kind, a, b, c, 0) ? Outcome::Done : Outcome::Refuse;
  }

  // The point and the curve of a pair picked in either order; false when the pair is no such mix.
  bool pointAndCurve(bool (PickKinds::*curveTest)(int) const, int& point, int& curve) const {
    if (kinds_.point(p0_) && (kinds_.*curveTest)(p1_)) {
      point = p0_, curve = p1_;
      return true;
    }
    if ((kinds_.*curveTest)(p0_) && kinds_.point(p1_)) {
      point = p1_, curve = p0_;
      return true;
    }
    return false;
  }

  // The kinds between the first two picks.
  Outcome pair(int kind) {
    int point = -1, curve = -1;
    switch (kind) {
      case sketch::Coincident:
        if (kinds_.point(p0_) && kinds_.point(p1_)) return apply(sketch::Coincident, p0_, p1_);
        if (pointAndCurve(&PickKinds::curve, point, curve)) return apply(sketch::PointOnCurve, point, curve);
        return Outcome::Refuse;
      case sketch::PointOnCurve:
        if (pointAndCurve(&PickKinds::curve, point, curve)) return apply(sketch::PointOnCurve, point, curve);
        return Outcome::Refuse;
      case sketch::Parallel:
      case sketch::Perpendicular:
      case sketch::Collinear:
        return kinds_.line(p0_) && kinds_.line(p1_) ? apply(kind, p0_, p1_) : Outcome::Refuse;
      case sketch::Tangent:
        if (kinds_.curve(p0_) && kinds_.curve(p1_) && (kinds_.round(p0_) || kinds_.round(p1_)))
          return apply(sketch::Tangent, p0_, p1_);
        return Outcome::Refuse;
      case sketch::Equal:
        if ((kinds_.line(p0_) && kinds_.line(p1_)) || (kinds_.round(p0_) && kinds_.round(p1_)))
          return apply(sketch::Equal, p0_, p1_);
        return Outcome::Refuse;
      case sketch::Midpoint:
        if (pointAndCurve(&PickKinds::line, point, curve)) return apply(sketch::Midpoint, point, curve);
        return Outcome::Refuse;
      case sketch::Concentric:
        return kinds_.round(p0_) && kinds_.round(p1_) ? apply(sketch::Concentric, p0_, p1_) : Outcome::Refuse;
      default:
        return Outcome::Refuse;
    }
  }

  Outcome symmetric() {
    if (kinds_.line(p0_) && kinds_.line(p1_) && kinds_.line(p2_)) {
      // Start points and end points of the first two lines mirror each other about the third.
      const bool starts =
          editor_.addConstraintChecked(sketch::Symmetric, s_.startPoint(p0_), s_.startPoint(p1_), p2_, 0);
      const bool ends =
          editor_.addConstraintChecked(sketch::Symmetric, s_.endPoint(p0_), s_.endPoint(p1_), p2_, 0);
      return starts || ends ? Outcome::Done : Outcome::Refuse;
    }
    if (kinds_.point(p0_) && kinds_.point(p1_) && kinds_.line(p2_))
      return apply(sketch::Symmetric, p0_, p1_, p2_);
    return Outcome::Refuse;
  }

  Outcome fixed() {
    bool added = false;
    for (const int id : s_.pointIds(p0_))
      added = editor_.addConstraintChecked(sketch::Fixed, id, -1, -1, 0) || added;
    return added ? Outcome::Done : Outcome::Refuse;
  }

  SketchEditor& editor_;
  const sketch::Sketch& s_;
  PickKinds kinds_;
  std::size_t n_;
  int p0_ = -1, p1_ = -1, p2_ = -1;
};

}  // namespace

void SketchEditor::applyConstraint(const HitResult& hit) {
  sketch::Sketch* s = sketch();
  if (!s) return;
  if ((hit.kind == HitPoint || hit.kind == HitCurve) &&
      std::find(picks().begin(), picks().end(), hit.id) == picks().end())
    picks().push_back(hit.id);
  const PickKinds kinds{*s};
  if (constraintKind() != sketch::Fixed &&
      std::any_of(picks().begin(), picks().end(), [&](int id) { return kinds.freeform(id); })) {
    context_->showToast(QStringLiteral("Für Ellipsen und Splines Bedingungen an ihren Punkten setzen"), true);
    picks().clear();
    repaint();
    return;
  }

  pushUndo();
  const Outcome outcome = ConstraintPicks(*this, *s, picks()).outcome(constraintKind());
  if (outcome == Outcome::Done) {
    picks().clear();
    refresh();
    return;
  }
  if (!undoStack_.empty()) undoStack_.pop_back();
  if (outcome == Outcome::Refuse) picks().clear();
  repaint();
}

void SketchEditor::applyConstraintToSelection() {
  if (tool_ != Constraint || selectedEntities_.empty()) return;
  picks().assign(selectedEntities_.begin(), selectedEntities_.end());
  if (const sketch::Sketch* s = sketch()) {
    const PickKinds kinds{*s};
    std::stable_partition(picks().begin(), picks().end(), [&](int id) { return kinds.point(id); });
  }
  applyConstraint(HitResult{});
}

void SketchEditor::placeDimension(QPoint widgetPoint) {
  sketch::Sketch* s = sketch();
  Vec2 q;
  if (!s || picks().empty() || !planePoint(widgetPoint, q)) return;
  const PickKinds kinds{*s};
  int kind = -1, a = picks()[0], b = -1;
  if (picks().size() >= 2) {
    b = picks()[1];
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
      context_->showToast(QStringLiteral("Diese Kombination lässt sich nicht bemaßen"), true);
      picks().clear();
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
  picks().clear();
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
    context_->showToast(QStringLiteral("Referenzmaß angelegt – die Skizze wäre sonst überbestimmt"), false);
  refresh();
  if (!over) openValueEditor(id);
}

}  // namespace tvk::app
