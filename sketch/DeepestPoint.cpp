#include "sketch/DeepestPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace tvk::sketch {

namespace {

// Distance evaluations times pieces that one search may spend.
constexpr double kWork = 4e6;
constexpr int kMinCells = 64;
constexpr int kMaxCells = 4096;

double pieceDistance(Vec2 p, const BoundaryPiece& s) {
  const Vec2 d = s.b - s.a;
  const double along = dot(d, d);
  const double t = along > 0 ? std::clamp(dot(p - s.a, d) / along, 0.0, 1.0) : 0.0;
  return (p - (s.a + d * t)).length();
}

// Distance to the nearest piece, negative outside.
double signedDepth(Vec2 p, const std::vector<BoundaryPiece>& pieces) {
  bool inside = false;
  double nearest = std::numeric_limits<double>::infinity();
  for (const BoundaryPiece& s : pieces) {
    // Half-open in y, as the region's fill test: a shared end point counts once.
    if (s.bounds && (s.a.y > p.y) != (s.b.y > p.y) &&
        s.a.x + (s.b.x - s.a.x) * (p.y - s.a.y) / (s.b.y - s.a.y) > p.x)
      inside = !inside;
    nearest = std::min(nearest, pieceDistance(p, s));
  }
  return inside ? nearest : -nearest;
}

struct Cell {
  Vec2 centre;
  double half = 0;
  double depth = 0;
  // No point of the cell lies deeper than this.
  double bound() const { return depth + half * std::sqrt(2.0); }
};

}  // namespace

std::optional<DeepPoint> deepestPoint(const std::vector<BoundaryPiece>& pieces, double margin) {
  if (pieces.empty()) return std::nullopt;
  Vec2 lo = pieces.front().a, hi = lo;
  for (const BoundaryPiece& s : pieces)
    for (const Vec2 p : {s.a, s.b}) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  const double width = hi.x - lo.x, height = hi.y - lo.y;
  if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;

  const int budget = int(std::clamp(kWork / double(pieces.size()), double(kMinCells), double(kMaxCells)));
  int evaluations = 0;
  const auto cell = [&](Vec2 centre, double half) {
    ++evaluations;
    return Cell{centre, half, signedDepth(centre, pieces)};
  };
  const auto lower = [](const Cell& c, const Cell& d) { return c.bound() < d.bound(); };
  std::priority_queue<Cell, std::vector<Cell>, decltype(lower)> open(lower);

  // Square cells over the box, coarser where it is long and thin, so that
  // the first cover takes at most a quarter of the budget.
  double size = std::min(width, height);
  while (std::ceil(width / size) * std::ceil(height / size) > budget / 4.0) size *= 2;
  for (double x = lo.x; x < hi.x; x += size)
    for (double y = lo.y; y < hi.y; y += size) open.push(cell({x + size / 2, y + size / 2}, size / 2));

  // The box's centre first: of equally deep points, the most central wins,
  // such as the centre of a rectangle.
  Cell best = cell({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2}, 0);
  const double precision = std::max(width, height) * 1e-3;
  while (!open.empty() && evaluations < budget) {
    const Cell c = open.top();
    open.pop();
    if (c.depth > best.depth) best = c;
    if (c.bound() - best.depth <= precision) break;  // no cell left can beat it by more
    const double h = c.half / 2;
    for (const Vec2 d : {Vec2{-h, -h}, Vec2{h, -h}, Vec2{-h, h}, Vec2{h, h}})
      open.push(cell(c.centre + d, h));
  }
  if (!(best.depth > margin)) return std::nullopt;
  return DeepPoint{best.centre, best.depth};
}

}  // namespace tvk::sketch
