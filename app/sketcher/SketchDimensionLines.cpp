// Extension lines, dimension lines and angle arcs of a dimension on screen.
#include "app/sketcher/SketchEditor.h"

#include <cmath>
#include <tuple>

namespace tvk::app {

namespace {

using sketch::Vec2;

constexpr double kTiny = 1e-12;
constexpr int kArcSteps = 32;

Vec2 footOnLine(Vec2 q, Vec2 start, Vec2 end) {
  const Vec2 d = end - start;
  const double squared = dot(d, d);
  return squared > 0 ? start + d * (dot(q - start, d) / squared) : start;
}

}  // namespace

void SketchEditor::dimensionLines(const sketch::Constraint& dimension, sketch::Vec2 label,
                                  std::vector<QLineF>* segments, std::vector<QPolygonF>* paths) const {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  const auto kindOf = [s](int id) {
    const sketch::Entity* e = s->findEntity(id);
    return e ? e->kind : -1;
  };
  const auto lineEnds = [s](int id) {
    return std::pair{s->pointPos(s->startPoint(id)), s->pointPos(s->endPoint(id))};
  };
  const auto addSegment = [&](Vec2 from, Vec2 to) {
    if (segments) segments->emplace_back(toScreen(from), toScreen(to));
  };

  if (dimension.type == sketch::Angle && dimension.a >= 0 && dimension.b >= 0) {
    const auto [s1, e1] = lineEnds(dimension.a);
    const auto [s2, e2] = lineEnds(dimension.b);
    const Vec2 d1 = e1 - s1, d2 = e2 - s2;
    const double sine = cross(d1, d2);
    const Vec2 vertex = std::abs(sine) <= kTiny ? s1 : s1 + d1 * (cross(s2 - s1, d2) / sine);
    const double r = (label - vertex).length();
    const double start = std::atan2(d1.y, d1.x), sweep = std::atan2(sine, dot(d1, d2));
    if (!paths) return;
    QPolygonF arc;
    arc.reserve(kArcSteps + 1);
    for (int i = 0; i <= kArcSteps; ++i) {
      const double a = start + i * sweep / kArcSteps;
      arc << toScreen(vertex + Vec2{std::cos(a), std::sin(a)} * r);
    }
    paths->push_back(arc);
    return;
  }

  if (dimension.type == sketch::Radius || dimension.type == sketch::Diameter) {
    const Vec2 centre = s->anchorPoint(dimension.a);
    const double reach = (label - centre).length();
    if (reach <= kTiny) return;
    const Vec2 u = (label - centre) / reach;
    addSegment(dimension.type == sketch::Radius ? centre : centre - u * s->radius(dimension.a), label);
    return;
  }

  // The two measured points.
  Vec2 t = entityAnchor(dimension.a), v = entityAnchor(dimension.b);
  const int kindA = kindOf(dimension.a), kindB = kindOf(dimension.b);
  if (kindA == sketch::Line && dimension.b < 0) {
    std::tie(t, v) = lineEnds(dimension.a);
  } else if (kindA == sketch::Line && kindB == sketch::Line) {
    const auto [start, end] = lineEnds(dimension.a);
    t = lineEnds(dimension.b).first;
    v = footOnLine(t, start, end);
  } else if (kindA == sketch::Point && kindB == sketch::Line) {
    const auto [start, end] = lineEnds(dimension.b);
    t = s->pointPos(dimension.a);
    v = footOnLine(t, start, end);
  } else if (kindA == sketch::Line && kindB == sketch::Point) {
    const auto [start, end] = lineEnds(dimension.a);
    t = s->pointPos(dimension.b);
    v = footOnLine(t, start, end);
  }

  Vec2 e1, e2;
  if (dimension.type == sketch::HorizontalDistance) {
    e1 = {t.x, label.y};
    e2 = {v.x, label.y};
  } else if (dimension.type == sketch::VerticalDistance) {
    e1 = {label.x, t.y};
    e2 = {label.x, v.y};
  } else {
    const double length = (v - t).length();
    const Vec2 u = length <= kTiny ? Vec2{1, 0} : (v - t) / length;
    const Vec2 n{-u.y, u.x};
    e1 = t + n * cross(u, label - t);
    e2 = v + n * cross(u, label - v);
  }
  addSegment(t, e1);
  addSegment(v, e2);
  addSegment(e1, e2);
}

}  // namespace tvk::app
