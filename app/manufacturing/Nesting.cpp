#include "app/manufacturing/Nesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvk::app {

namespace {

using drawing::P2;

constexpr double kTol = 1e-9;
constexpr double kHalfTurn = 3.14159265358979323846;

double shoelace(const Polygon2& polygon) {
  double sum = 0;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const P2& a = polygon[i];
    const P2& b = polygon[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::abs(sum) / 2;
}

double cross(const P2& a, const P2& b, const P2& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Counter-clockwise, collinear points dropped (monotone chain).
Polygon2 convexHull(Polygon2 points) {
  std::sort(points.begin(), points.end(),
            [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  Polygon2 hull;
  const auto append = [&hull](const P2& p, std::size_t floor) {
    while (hull.size() >= floor + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
    hull.push_back(p);
  };
  for (const P2& p : points) append(p, 0);
  const std::size_t lower = hull.size() - 1;
  for (auto it = points.rbegin() + 1; it != points.rend(); ++it) append(*it, lower);
  if (hull.size() > 1) hull.pop_back();  // the start point again
  return hull;
}

P2 turned(const P2& p, double c, double s) {
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

struct Box {
  double x0 = std::numeric_limits<double>::max(), y0 = std::numeric_limits<double>::max();
  double x1 = std::numeric_limits<double>::lowest(), y1 = std::numeric_limits<double>::lowest();
  void add(const P2& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

Box turnedBox(const Polygon2& points, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Box box;
  for (const P2& p : points) box.add(turned(p, c, s));
  return box;
}

struct NestItem {
  int part = 0;
  int copy = 0;
  double angle = 0;  // θ: the minimum rectangle's turn, landscape
  double w = 0, h = 0;
  double area = 0;
};

struct FreeRect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double top() const { return y + height; }
};

struct NestSheet {
  double width = 0, height = 0;
  std::vector<FreeRect> free;
};

// The angle θ that turns the outline into its minimum-area rectangle, plus a
// quarter turn when that rectangle stands upright.
double landscapeAngle(const Polygon2& outline) {
  const Polygon2 hull = convexHull(outline);
  double bestArea = 1e300;
  double theta = 0;
  const std::size_t n = hull.size();
  for (std::size_t j = 0; j < n; ++j) {
    const P2& a = hull[j];
    const P2& b = hull[(j + 1) % n];
    const double candidate = -std::atan2(b.y - a.y, b.x - a.x);
    const Box box = turnedBox(hull, candidate);
    const double area = box.width() * box.height();
    if (area < bestArea - kTol) {
      bestArea = area;
      theta = candidate;
    }
  }
  const Box box = turnedBox(outline, theta);
  if (box.height() > box.width()) theta += kHalfTurn / 2;
  return theta;
}

// The free rectangle of lowest score for a footprint fw × fh; -1 when none holds it.
int bestFit(const std::vector<FreeRect>& free, double fw, double fh, double* score) {
  int best = -1;
  for (int i = 0; i < int(free.size()); ++i) {
    const FreeRect& r = free[std::size_t(i)];
    if (r.width + kTol < fw || r.height + kTol < fh) continue;
    const double s = std::min(r.width - fw, r.height - fh) * 1000000 + r.y * 1000 + r.x;
    if (best < 0 || s < *score) {
      best = i;
      *score = s;
    }
  }
  return best;
}

bool overlaps(const FreeRect& a, const FreeRect& b) {
  return !(a.x >= b.right() || b.x >= a.right() || a.y >= b.top() || b.y >= a.top());
}

bool contains(const FreeRect& outer, const FreeRect& inner) {
  return inner.x >= outer.x - kTol && inner.y >= outer.y - kTol && outer.right() + kTol >= inner.right() &&
         outer.top() + kTol >= inner.top();
}

// Cuts the footprint out of the free rectangles, then drops those contained
// in another one and the degenerate ones. Rectangles that were not split were
// pruned against each other before, so only pairs with a new piece are
// tested: the same survivors as testing every pair, at the cost of the
// pieces alone.
void place(NestSheet& sheet, const FreeRect& footprint) {
  std::vector<FreeRect> next;
  std::vector<char> fresh;
  next.reserve(sheet.free.size() + 4);
  for (const FreeRect& r : sheet.free) {
    if (!overlaps(footprint, r)) {
      next.push_back(r);
      fresh.push_back(0);
      continue;
    }
    const auto piece = [&](double x, double y, double w, double h) {
      next.push_back({x, y, w, h});
      fresh.push_back(1);
    };
    if (footprint.x > r.x) piece(r.x, r.y, footprint.x - r.x, r.height);
    if (r.right() > footprint.right()) piece(footprint.right(), r.y, r.right() - footprint.right(), r.height);
    if (footprint.y > r.y) piece(r.x, r.y, r.width, footprint.y - r.y);
    if (r.top() > footprint.top()) piece(r.x, footprint.top(), r.width, r.top() - footprint.top());
  }
  const std::size_t n = next.size();
  std::vector<char> removed(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const FreeRect& a = next[i];
    if (a.width <= kTol || a.height <= kTol) {
      removed[i] = 1;
      continue;
    }
    for (std::size_t j = 0; j < n && !removed[i]; ++j) {
      if (j == i || (!fresh[i] && !fresh[j])) continue;
      const FreeRect& b = next[j];
      if (!contains(b, a)) continue;
      if (j < i || b.width > a.width + kTol || b.height > a.height + kTol) removed[i] = 1;
    }
  }
  sheet.free.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (!removed[i]) sheet.free.push_back(next[i]);
}

}  // namespace

double polygonArea(const FlatPart& part) {
  if (part.outlines.empty()) return 0;
  double area = shoelace(part.outlines.front());
  for (std::size_t i = 1; i < part.outlines.size(); ++i) area -= shoelace(part.outlines[i]);
  return area;
}

NestResult nestParts(const std::vector<FlatPart>& parts, double width, double height, double gap,
                     bool allowTurn) {
  std::vector<NestItem> items;
  for (int index = 0; index < int(parts.size()); ++index) {
    const FlatPart& part = parts[std::size_t(index)];
    if (part.outlines.empty() || part.outlines.front().size() < 3 || part.count <= 0) continue;
    const double theta = landscapeAngle(part.outlines.front());
    const Box box = turnedBox(part.outlines.front(), theta);
    const double area = polygonArea(part);
    for (int c = 0; c < part.count; ++c) items.push_back({index, c, theta, box.width(), box.height(), area});
  }
  std::sort(items.begin(), items.end(),
            [](const NestItem& a, const NestItem& b) { return a.w * a.h > b.w * b.h; });

  NestResult result;
  std::vector<NestSheet> sheets;
  const double sheetW = width + gap, sheetH = height + gap;
  double placedArea = 0;
  for (const NestItem& item : items) {
    const double fw = item.w + gap, fh = item.h + gap;
    const bool fitsUpright = fw <= sheetW + kTol && fh <= sheetH + kTol;
    const bool fitsTurned = allowTurn && fh <= sheetW + kTol && fw <= sheetH + kTol;
    if (!fitsUpright && !fitsTurned) {
      ++result.tooLarge;
      continue;
    }
    int sheetIndex = -1;
    FreeRect target;
    bool turn = false;
    for (int g = 0; g < int(sheets.size()) && sheetIndex < 0; ++g) {
      const std::vector<FreeRect>& free = sheets[std::size_t(g)].free;
      double uprightScore = 0, turnedScore = 0;
      const int upright = bestFit(free, fw, fh, &uprightScore);
      const int across = allowTurn ? bestFit(free, fh, fw, &turnedScore) : -1;
      if (upright < 0 && across < 0) continue;
      sheetIndex = g;
      turn = across >= 0 && (upright < 0 || turnedScore < uprightScore);
      target = free[std::size_t(turn ? across : upright)];
    }
    if (sheetIndex < 0) {
      sheets.push_back({sheetW, sheetH, {{0, 0, sheetW, sheetH}}});
      sheetIndex = int(sheets.size()) - 1;
      target = sheets.back().free.front();
      turn = !(target.width + kTol >= fw && target.height + kTol >= fh);
    }
    const FreeRect footprint{target.x, target.y, turn ? fh : fw, turn ? fw : fh};
    place(sheets[std::size_t(sheetIndex)], footprint);

    NestPlacement placement;
    placement.part = item.part;
    placement.copy = item.copy;
    placement.sheet = sheetIndex;
    placement.angle = item.angle + (turn ? kHalfTurn / 2 : 0);
    const FlatPart& part = parts[std::size_t(item.part)];
    const Box box = turnedBox(part.outlines.front(), placement.angle);
    placement.dx = target.x - box.x0;
    placement.dy = target.y - box.y0;
    const double c = std::cos(placement.angle), s = std::sin(placement.angle);
    placement.outlines.reserve(part.outlines.size());
    for (const Polygon2& outline : part.outlines) {
      Polygon2 moved;
      moved.reserve(outline.size());
      for (const P2& p : outline) {
        const P2 q = turned(p, c, s);
        moved.push_back({q.x + placement.dx, q.y + placement.dy});
      }
      placement.outlines.push_back(std::move(moved));
    }
    placedArea += item.area;
    result.placements.push_back(std::move(placement));
  }
  result.sheets = int(sheets.size());
  result.utilisation = sheets.empty() ? 0 : placedArea / (double(sheets.size()) * width * height);
  return result;
}

}  // namespace tvk::app
