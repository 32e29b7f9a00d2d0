#include "drawing/DimensionCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvk::drawing {

namespace {

// The projection's points are the kernel's own numbers for the same model,
// so a kept point lies far closer than this; a changed size moves it by a
// visible amount.
double toleranceFor(const ViewProjection& g) {
  const double size = std::max(g.max.x - g.min.x, g.max.y - g.min.y);
  return std::max(0.01, 1e-6 * size);
}

// The points a dimension may be set on: vertices, edge midpoints, the ends of
// every line, the centres of circles and arcs and the corners of the box.
std::vector<P2> definingPoints(const ViewProjection& g) {
  std::vector<P2> points = g.vertices;
  points.insert(points.end(), g.midpoints.begin(), g.midpoints.end());
  for (const ViewLine& line : g.lines) {
    if (line.arc) points.push_back(line.center);
    if (line.points.empty()) continue;
    points.push_back(line.points.front());
    points.push_back(line.points.back());
  }
  for (const ViewCircle& circle : g.circles) points.push_back(circle.center);
  points.push_back(g.min);
  points.push_back(g.max);
  points.push_back({g.min.x, g.max.y});
  points.push_back({g.max.x, g.min.y});
  return points;
}

bool nearPoint(const std::vector<P2>& points, P2 p, double tolerance) {
  return std::any_of(points.begin(), points.end(),
                     [&](P2 q) { return std::hypot(q.x - p.x, q.y - p.y) <= tolerance; });
}

double distanceToLine(P2 p, P2 a, P2 b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  return std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
}

// A distance from a point to an edge, or between two parallel edges, is set
// on the foot of the perpendicular from its other end: a point of the edge's
// line, often beyond its ends, that no vertex marks.
bool footOnStraightLine(const ViewProjection& g, P2 p, P2 from, double tolerance) {
  return std::any_of(g.lines.begin(), g.lines.end(), [&](const ViewLine& line) {
    if (line.arc || line.lineClass == LineHatch || line.points.size() < 2) return false;
    const P2 a = line.points.front(), b = line.points.back();
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= tolerance) return false;
    const bool straight = std::all_of(line.points.begin(), line.points.end(),
                                      [&](P2 q) { return distanceToLine(q, a, b) <= tolerance; });
    // Along the line the foot and the other end lie level.
    const double along = ((from.x - p.x) * (b.x - a.x) + (from.y - p.y) * (b.y - a.y)) / length;
    return straight && distanceToLine(p, a, b) <= tolerance && std::abs(along) <= tolerance;
  });
}

// Along one axis a dimension may also start at a circle's extreme.
bool nearCoordinate(const ViewProjection& g, const std::vector<P2>& points, double value, bool alongX,
                    double tolerance) {
  const auto near = [&](double v) { return std::abs(v - value) <= tolerance; };
  if (std::any_of(points.begin(), points.end(), [&](P2 q) { return near(alongX ? q.x : q.y); })) return true;
  const auto extreme = [&](P2 centre, double radius) {
    const double c = alongX ? centre.x : centre.y;
    return near(c - radius) || near(c + radius);
  };
  for (const ViewCircle& circle : g.circles)
    if (extreme(circle.center, circle.radius)) return true;
  for (const ViewLine& line : g.lines)
    if (line.arc && extreme(line.center, line.radius)) return true;
  return false;
}

bool circleThere(const ViewProjection& g, P2 centre, double radius, bool pitch, double tolerance) {
  const auto matches = [&](P2 c, double r) {
    const double distance = std::hypot(c.x - centre.x, c.y - centre.y);
    // A pitch circle runs through the centres of its holes.
    if (pitch) return std::abs(distance - radius) <= tolerance;
    return distance <= tolerance && std::abs(r - radius) <= tolerance;
  };
  for (const ViewCircle& circle : g.circles)
    if (matches(circle.center, circle.radius)) return true;
  for (const ViewLine& line : g.lines)
    if (line.arc && matches(line.center, line.radius)) return true;
  return false;
}

}  // namespace

bool dimensionOutdated(const Dim& dim, const ViewProjection& g) {
  if (g.lines.empty() || !(g.max.x >= g.min.x) || !(g.max.y >= g.min.y)) return false;
  const double tolerance = toleranceFor(g);
  const std::vector<P2> points = definingPoints(g);
  switch (dim.kind) {
    case DimHorizontal:
      return !nearCoordinate(g, points, dim.a.x, true, tolerance) ||
             !nearCoordinate(g, points, dim.b.x, true, tolerance);
    case DimVertical:
      return !nearCoordinate(g, points, dim.a.y, false, tolerance) ||
             !nearCoordinate(g, points, dim.b.y, false, tolerance);
    case DimAligned: {
      const auto kept = [&](P2 p, P2 from) {
        return nearPoint(points, p, tolerance) || footOnStraightLine(g, p, from, tolerance);
      };
      return !kept(dim.a, dim.b) || !kept(dim.b, dim.a);
    }
    case DimDiameter:
    case DimRadius:
      return !circleThere(g, dim.a, dim.b.x, dim.pitch, tolerance);
    case DimAngle:
      return !nearPoint(points, dim.a, tolerance) || !nearPoint(points, dim.b, tolerance) ||
             !nearPoint(points, dim.c, tolerance) || !nearPoint(points, dim.d, tolerance);
    default:
      return false;
  }
}

}  // namespace tvk::drawing
