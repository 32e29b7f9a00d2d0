// Rounding the corner where two lines meet with a tangent arc.
#include "app/sketcher/SketchCornerFillet.h"

#include "app/shell/WindowContext.h"
#include "app/sketcher/PointUsers.h"
#include "app/sketcher/SketchEditor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

using sketch::Vec2;

// Lines closer than this to parallel or antiparallel have no usable corner.
constexpr double kParallelAngle = 0.001;
// Shorter lines are refused before their direction is divided by their length.
constexpr double kZeroLength = 1e-12;

int otherEnd(const sketch::Entity& line, int pointId) {
  return line.point0 == pointId ? line.point1 : line.point0;
}

// oldPoint must be one of the line's ends: whatever is not point0 is taken to be point1.
void setEnd(sketch::Entity& line, int oldPoint, int newPoint) {
  if (line.point0 == oldPoint)
    line.point0 = newPoint;
  else
    line.point1 = newPoint;
}

}  // namespace

// Every check runs before pushUndo, so a refusal leaves both the sketch and the history untouched.
void filletCorner(SketchEditor& editor, int pointId) {
  sketch::Sketch* s = editor.sketch();
  if (!s) return;
  const auto warn = [&editor](const QString& text) { editor.context()->showToast(text, true); };
  // Any other curve on the corner would be left holding an erased point.
  const std::vector<int> users = curvesUsingPoint(*s, pointId);
  // The inequality demands exactly one end on the corner, which rules out a line that starts and
  // ends there.
  const bool twoLines = users.size() == 2 && std::all_of(users.begin(), users.end(), [&](int id) {
                          const sketch::Entity* e = s->findEntity(id);
                          return e->kind == sketch::Line && (e->point0 == pointId) != (e->point1 == pointId);
                        });
  if (!twoLines) {
    warn(QStringLiteral("Die Ecke muss genau zwei Linien verbinden"));
    return;
  }
  const int first = users[0];
  const int second = users[1];
  const Vec2 k = s->pointPos(pointId);
  const Vec2 toFirst = s->pointPos(otherEnd(*s->findEntity(first), pointId)) - k;
  const Vec2 toSecond = s->pointPos(otherEnd(*s->findEntity(second), pointId)) - k;
  const double firstLength = toFirst.length();
  const double secondLength = toSecond.length();
  // A line of no length leaves no room for any radius.
  if (firstLength < kZeroLength || secondLength < kZeroLength) {
    warn(QStringLiteral("Radius zu groß für diese Ecke"));
    return;
  }
  const Vec2 g = toFirst / firstLength;
  const Vec2 l = toSecond / secondLength;
  // Rounding can push the dot product just past 1, where acos would return NaN.
  const double alpha = std::acos(std::clamp(sketch::dot(g, l), -1.0, 1.0));
  if (alpha < kParallelAngle || alpha > std::numbers::pi - kParallelAngle) {
    warn(QStringLiteral("Die Linien sind parallel"));
    return;
  }
  const double r = editor.filletRadius();
  // Distance from the corner to each tangent point. At a right angle a radius of 5 gives 5 / tan
  // 45° = 5; at 60° it gives about 8.66. Both lines must be longer than that.
  const double u = r / std::tan(alpha / 2);
  if (u >= firstLength || u >= secondLength) {
    warn(QStringLiteral("Radius zu groß für diese Ecke"));
    return;
  }

  editor.pushUndo();
  const Vec2 t1 = k + g * u;
  const Vec2 t2 = k + l * u;
  const Vec2 bisector = g + l;
  // The centre lies r / sin(alpha / 2) along the bisector, about 7.07 for radius 5 at a right
  // angle. The sum g + l cannot vanish here, since opposite directions were refused above.
  const Vec2 z = k + bisector * (r / std::sin(alpha / 2) / bisector.length());
  const int t1Id = s->addPoint(t1, true);
  const int t2Id = s->addPoint(t2, true);
  const int zId = s->addPoint(z, true);
  // The lines are looked up again because adding points grows the entity list, and they have to
  // leave the corner point before it is erased.
  setEnd(*s->findEntity(first), pointId, t1Id);
  setEnd(*s->findEntity(second), pointId, t2Id);
  // Counter-clockwise the short way between the tangent points.
  const int arc = sketch::cross(t1 - z, t2 - z) > 0 ? s->addArc(zId, t1Id, t2Id) : s->addArc(zId, t2Id, t1Id);
  // Constraints naming the corner go with it, otherwise they would refer to an erased point.
  std::erase_if(s->constraints, [pointId](const sketch::Constraint& c) {
    return c.a == pointId || c.b == pointId || c.c == pointId;
  });
  s->eraseEntity(pointId);
  editor.selectedEntities().erase(pointId);
  // Together with the radius below, these keep the rounding in place when the sketch is solved
  // again.
  s->addConstraint(sketch::Tangent, first, arc);
  s->addConstraint(sketch::Tangent, second, arc);
  s->addConstraint(sketch::Radius, arc, -1, -1, r);
  editor.refresh();
}

void SketchEditor::filletCornerAt(QPoint widgetPoint) {
  const HitResult hit = hitTest(widgetPoint, true);
  if (hit.kind != HitPoint) {
    context_->showToast(QStringLiteral("Eckpunkt zweier Linien anklicken"), false);
    return;
  }
  filletCorner(*this, hit.id);
}

}  // namespace tvk::app
