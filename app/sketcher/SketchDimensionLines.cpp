// Extension lines, dimension lines and angle arcs of a dimension on screen.
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchScreen.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tvk::app {

namespace {

using sketch::Vec2;

constexpr double kTiny = 1e-12;
constexpr int kArcSteps = 32;

// The entity with an id through an index of the entity list, built again
// only when the list changed: every paint lays out the lines of every
// dimension, and scanning the list for each lookup would make that quadratic.
// A stale position is caught by the id check and falls back to the scan.
const sketch::Entity* findEntity(const sketch::Sketch& s, int id) {
  struct Index {
    const sketch::Entity* data = nullptr;
    size_t size = 0;
    int nextId = -1;
    std::vector<int> position;
  };
  static thread_local Index index;
  if (id < 0) return nullptr;
  if (index.data != s.entities.data() || index.size != s.entities.size() || index.nextId != s.nextId) {
    index = Index{s.entities.data(), s.entities.size(), s.nextId,
                  std::vector<int>(size_t(std::max(0, s.nextId)) + 1, -1)};
    for (size_t i = 0; i < s.entities.size(); ++i) {
      const int entityId = s.entities[i].id;
      if (entityId >= 0 && size_t(entityId) < index.position.size())
        index.position[size_t(entityId)] = int(i);
    }
  }
  if (size_t(id) < index.position.size()) {
    const int at = index.position[size_t(id)];
    if (at >= 0 && size_t(at) < s.entities.size() && s.entities[size_t(at)].id == id)
      return &s.entities[size_t(at)];
  }
  return s.findEntity(id);
}

Vec2 footOnLine(Vec2 q, Vec2 start, Vec2 end) {
  const Vec2 d = end - start;
  const double squared = dot(d, d);
  return squared > 0 ? start + d * (dot(q - start, d) / squared) : start;
}

int kindOf(const sketch::Sketch& s, int id) {
  const sketch::Entity* e = findEntity(s, id);
  return e ? e->kind : -1;
}

Vec2 pointPos(const sketch::Sketch& s, int id) {
  return sketch::pointAt(s.params, findEntity(s, id));
}

std::pair<Vec2, Vec2> ends(const sketch::Sketch& s, int id) {
  const sketch::Entity* e = findEntity(s, id);
  return e ? std::pair{pointPos(s, e->point0), pointPos(s, e->point1)} : std::pair{Vec2{}, Vec2{}};
}

// The two points a distance dimension measures between: points, a line's
// ends, a point and its foot on a line.
void measuredPoints(const SketchEditor& editor, const sketch::Sketch& s, const sketch::Constraint& dimension,
                    Vec2* t, Vec2* v) {
  const int kindA = kindOf(s, dimension.a), kindB = kindOf(s, dimension.b);
  if (kindA == sketch::Point && kindB == sketch::Point) {
    *t = pointPos(s, dimension.a);
    *v = pointPos(s, dimension.b);
  } else if (kindA == sketch::Line && dimension.b < 0) {
    std::tie(*t, *v) = ends(s, dimension.a);
  } else if (kindA == sketch::Line && kindB == sketch::Line) {
    const auto [start, end] = ends(s, dimension.a);
    *t = ends(s, dimension.b).first;
    *v = footOnLine(*t, start, end);
  } else if (kindA == sketch::Point && kindB == sketch::Line) {
    const auto [start, end] = ends(s, dimension.b);
    *t = pointPos(s, dimension.a);
    *v = footOnLine(*t, start, end);
  } else if (kindA == sketch::Line && kindB == sketch::Point) {
    const auto [start, end] = ends(s, dimension.a);
    *t = pointPos(s, dimension.b);
    *v = footOnLine(*t, start, end);
  } else {
    *t = editor.entityAnchor(dimension.a);
    *v = editor.entityAnchor(dimension.b);
  }
}

}  // namespace

void SketchEditor::dimensionLines(const sketch::Constraint& dimension, sketch::Vec2 label,
                                  std::vector<QLineF>* segments, std::vector<QPolygonF>* paths) const {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  const auto lineEnds = [s](int id) { return ends(*s, id); };
  // The camera is read once for all the points of this dimension.
  const ScreenProjector projector = ScreenProjector::of(*viewer_, plane_);
  const auto addSegment = [&](Vec2 from, Vec2 to) {
    if (segments) segments->emplace_back(projector.map(from), projector.map(to));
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
      arc << projector.map(vertex + Vec2{std::cos(a), std::sin(a)} * r);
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

  Vec2 t, v;
  measuredPoints(*this, *s, dimension, &t, &v);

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
