// The planar sketch: points, lines, circles, arcs, ellipses and splines whose
// free coordinates and radii live in one parameter vector, and the constraints
// among them. Entities and constraints refer to each other by id only, so the
// lists can be copied, stored and restored freely.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sketch/Vec2.h"

namespace tvk::sketch {

enum EntityKind : std::int32_t { Point = 0, Line = 1, Circle = 2, Arc = 3, Ellipse = 4, Spline = 5 };

enum ConstraintType : std::int32_t {
  Coincident = 0,
  PointOnCurve = 1,
  Horizontal = 2,
  Vertical = 3,
  Parallel = 4,
  Perpendicular = 5,
  Collinear = 6,
  Tangent = 7,
  Equal = 8,
  Midpoint = 9,
  Symmetric = 10,
  Concentric = 11,
  Fixed = 12,
  Distance = 13,
  HorizontalDistance = 14,
  VerticalDistance = 15,
  Radius = 16,
  Diameter = 17,
  Angle = 18,
};

struct Entity {
  std::int32_t id = 0;
  std::int32_t kind = Point;
  bool construction = false;
  std::int32_t point0 = -1;
  std::int32_t point1 = -1;
  std::int32_t point2 = -1;
  std::int32_t param0 = -1;
  std::int32_t param1 = -1;
  bool owned = false;  // made together with a curve; removed with it when no other curve needs it
  std::vector<std::int32_t> splinePoints;
  bool closed = false;
};

struct Constraint {
  std::int32_t id = 0;
  std::int32_t type = Coincident;
  std::int32_t a = -1;
  std::int32_t b = -1;
  std::int32_t c = -1;
  double value = 0;
  std::string name;        // dimension name such as "d3" (UTF-8)
  std::string expression;  // formula that drives the value on recompute (UTF-8)
  bool driven = false;     // reference dimension: measured, never enforced
  Vec2 labelOffset;
};

struct BezierSegment {
  Vec2 start;
  Vec2 control1;
  Vec2 control2;
  Vec2 end;
};

class Sketch {
 public:
  std::function<std::string()> dimensionNameGenerator;
  std::vector<double> params;
  std::vector<Entity> entities;
  std::vector<Constraint> constraints;
  std::int32_t nextId = 0;  // the last id handed out
  // Left by the solver when solving again would change nothing: the sketch
  // then, in the bytes the solve reads, with what that solve reported. A
  // solve that finds the sketch equal in all of them returns at once; any
  // other content never matches, so no edit has to remember to drop it.
  struct SolvedMark {
    std::string state;
    double maxResidual = 0;
    std::int32_t dof = 0;
  } solved;

  // Creation; each returns the id of the item it names last (the curve, not its points).
  std::int32_t addParam(double value);
  std::int32_t addPoint(Vec2 position, bool owned = false);
  std::int32_t addLine(Vec2 start, Vec2 end, bool construction = false);
  std::int32_t addLine(std::int32_t startId, std::int32_t endId, bool construction = false);
  std::int32_t addCircle(Vec2 centre, double radius, bool construction = false);
  std::int32_t addCircle(std::int32_t centreId, double radius, bool construction = false);
  std::int32_t addArc(Vec2 centre, Vec2 start, Vec2 end, bool construction = false);
  std::int32_t addArc(std::int32_t centreId, std::int32_t startId, std::int32_t endId,
                      bool construction = false);
  std::int32_t addEllipse(Vec2 centre, Vec2 majorEnd, double minorRadius, bool construction = false);
  std::int32_t addEllipse(std::int32_t centreId, std::int32_t majorEndId, double minorRadius,
                          bool construction = false);
  std::int32_t addSpline(const std::vector<Vec2>& points, bool closed, bool construction = false);
  std::int32_t addSpline(const std::vector<std::int32_t>& pointIds, bool closed, bool construction = false);
  std::int32_t addConstraint(std::int32_t type, std::int32_t a, std::int32_t b = -1, std::int32_t c = -1,
                             double value = 0);
  // A constraint whose value is the present measure of the geometry.
  std::int32_t addMeasuredConstraint(std::int32_t type, std::int32_t a, std::int32_t b = -1,
                                     std::int32_t c = -1);

  // Removal. Parameters are never taken out of the vector.
  void removeEntity(std::int32_t id);
  void eraseEntity(std::int32_t id);
  void removeConstraint(std::int32_t id);
  void clear();

  // Lookup; a missing id gives a neutral answer.
  const Entity* findEntity(std::int32_t id) const;
  Entity* findEntity(std::int32_t id);
  const Constraint* findConstraint(std::int32_t id) const;
  Constraint* findConstraint(std::int32_t id);
  Vec2 pointPos(std::int32_t id) const;
  void setPointPos(std::int32_t id, Vec2 position);
  std::int32_t startPoint(std::int32_t id) const;
  std::int32_t endPoint(std::int32_t id) const;
  std::vector<std::int32_t> pointIds(std::int32_t id) const;
  std::vector<std::int32_t> paramIndices(std::int32_t id) const;
  bool isDetermined(std::int32_t id, const std::vector<bool>& determined) const;

  // Geometric queries on the present parameters; a missing point counts as the origin.
  Vec2 anchorPoint(std::int32_t id) const;
  double radius(std::int32_t id) const;
  bool ellipseAxes(std::int32_t id, double& major, double& minor, double& rotation) const;
  std::vector<BezierSegment> splineSegments(std::int32_t id) const;
  std::vector<Vec2> tessellate(std::int32_t id, double tolerance) const;

  // Moves a point and re-solves; on false the sketch is exactly as before.
  bool dragPoint(std::int32_t id, Vec2 position);

 private:
  std::int32_t takeId();
  std::int32_t append(Entity e);  // under the next id
};

// A point's own id; for a curve its defining points (first, second, third, then
// the through-points of a spline).
std::vector<std::int32_t> entityPointIds(const Entity& e);

// A point's own two parameter indices; for a curve those of its points, looked
// up with find (missing ones skipped), then a circle's or ellipse's own parameter.
template <class Find>
std::vector<std::int32_t> entityParamIndices(const Entity& e, Find&& find) {
  if (e.kind == Point) return {e.param0, e.param1};
  std::vector<std::int32_t> out;
  for (std::int32_t p : entityPointIds(e)) {
    if (const Entity* pe = find(p)) {
      out.push_back(pe->param0);
      out.push_back(pe->param1);
    }
  }
  if (e.kind == Circle || e.kind == Ellipse) out.push_back(e.param0);
  return out;
}

bool isDimensional(std::int32_t type);
const char* constraintName(std::int32_t type);
std::string defaultDimensionName(const Sketch& sketch);

// Views on a trial parameter vector laid out like Sketch::params. Indices
// outside the vector, and ids that name no point, read as the origin.
// Inline: the solver's difference quotients read them in every residual.
inline double paramAt(std::span<const double> params, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < params.size() ? params[index] : 0.0;
}
inline Vec2 pointAt(std::span<const double> params, const Entity* point) {
  if (!point || point->kind != Point) return {};
  return {paramAt(params, point->param0), paramAt(params, point->param1)};
}
std::pair<Vec2, Vec2> linePointsAt(const Sketch& sketch, std::span<const double> params, std::int32_t id);
Vec2 centreAt(const Sketch& sketch, std::span<const double> params, std::int32_t id);
double radiusAt(const Sketch& sketch, std::span<const double> params, std::int32_t id);
double signedDistance(Vec2 q, Vec2 a, Vec2 b);

// The same views on an entity at hand, its points looked up with find; the
// equations pass a lookup that does not scan the entity list.
template <class Find>
std::pair<Vec2, Vec2> linePointsAt(const Entity& e, std::span<const double> params, Find&& find) {
  return {pointAt(params, find(e.point0)), pointAt(params, find(e.point1))};
}
template <class Find>
Vec2 centreAt(const Entity& e, std::span<const double> params, Find&& find) {
  return pointAt(params, find(e.point0));
}
template <class Find>
double radiusAt(const Entity& e, std::span<const double> params, Find&& find) {
  if (e.kind == Circle) return paramAt(params, e.param0);
  const auto [first, second] = linePointsAt(e, params, find);
  return (second - first).length();
}

}  // namespace tvk::sketch
