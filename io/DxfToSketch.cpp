#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "io/DxfDrawing.h"
#include "sketch/Angles.h"
#include "sketch/PointCache.h"
#include "sketch/Sketch.h"

namespace tvk::io {

using sketch::Vec2;

namespace {

// Merging scales with the drawing: coordinates of 100 000 mm merge within 0.01 mm.
double mergeTolerance(const DxfDrawing& d) {
  double m = 1;
  for (const DxfLine& l : d.lines) {
    for (double v : {l.x1, l.y1, l.x2, l.y2}) {
      if (std::isfinite(v)) m = std::max(m, std::abs(v));
    }
  }
  return std::max(1e-7 * m, 1e-6);
}

// Values a file holds can overflow on their way here (unit scale, bulges,
// weights, a minor axis, a far centre plus its radius); geometry with such a
// value is left out like degenerate geometry, so the sketch only holds numbers.
bool finite(std::initializer_list<Vec2> points, std::initializer_list<double> values = {}) {
  for (const Vec2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

Vec2 onCircle(double cx, double cy, double r, double deg) {
  const double a = toRadians(deg);
  return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

}  // namespace

int DxfDrawing::addToSketch(sketch::Sketch& sketch, double dx, double dy) const {
  const double tolerance = mergeTolerance(*this);
  sketch::PointCache cache(sketch, tolerance);
  const Vec2 shift{dx, dy};
  int added = 0;
  for (const DxfLine& l : lines) {
    const Vec2 start = Vec2{l.x1, l.y1} + shift;
    const Vec2 end = Vec2{l.x2, l.y2} + shift;
    // A line of no length would leave a lone point behind in the sketch.
    if (!finite({start, end}) || (end - start).length() <= tolerance) continue;
    const std::int32_t a = cache.findOrAdd(start);
    const std::int32_t b = cache.findOrAdd(end);
    if (a == b) continue;
    sketch.addLine(a, b, l.construction);
    ++added;
  }
  for (const DxfCircle& c : circles) {
    const Vec2 centre = Vec2{c.cx, c.cy} + shift;
    if (!(c.r > 1e-9) || !finite({centre}, {c.r})) continue;
    sketch.addCircle(cache.findOrAdd(centre), c.r, c.construction);
    ++added;
  }
  for (const DxfArc& a : arcs) {
    if (!(a.r > 1e-9)) continue;
    const Vec2 centre = Vec2{a.cx, a.cy} + shift;
    const Vec2 start = onCircle(centre.x, centre.y, a.r, a.startDeg);
    const Vec2 end = onCircle(centre.x, centre.y, a.r, a.endDeg);
    if (!finite({centre, start, end}, {a.r})) continue;
    if ((start - end).length() <= 1e-9) {
      sketch.addCircle(cache.findOrAdd(centre), a.r, a.construction);
    } else {
      const std::int32_t c = cache.findOrAdd(centre);
      const std::int32_t s = cache.findOrAdd(start);
      const std::int32_t e = cache.findOrAdd(end);
      sketch.addArc(c, s, e, a.construction);
    }
    ++added;
  }
  for (const DxfEllipse& e : ellipses) {
    const Vec2 major{e.majorX, e.majorY};
    if (!(major.length() > 1e-9)) continue;
    const Vec2 centre = Vec2{e.cx, e.cy} + shift;
    const double minor = major.length() * e.ratio;
    if (!finite({centre, centre + major}, {minor})) continue;
    const std::int32_t c = cache.findOrAdd(centre);
    const std::int32_t m = sketch.addPoint(centre + major, true);
    sketch.addEllipse(c, m, minor, e.construction);
    ++added;
  }
  for (const DxfPolyline& p : polylines) {
    if (p.points.size() < 2) continue;
    if (!std::all_of(p.points.begin(), p.points.end(), [&](Vec2 q) { return finite({q + shift}); })) continue;
    std::vector<std::int32_t> ids;
    ids.reserve(p.points.size());
    ids.push_back(cache.findOrAdd(p.points.front() + shift));
    for (size_t i = 1; i + 1 < p.points.size(); ++i)
      ids.push_back(sketch.addPoint(p.points[i] + shift, true));
    ids.push_back(cache.findOrAdd(p.points.back() + shift));
    bool closed = p.closed;
    // An open curve whose ends meet closes, without a doubled point.
    if (!closed && ids.front() == ids.back()) {
      ids.pop_back();
      closed = true;
    }
    if (ids.size() < 2) continue;
    sketch.addSpline(ids, closed, p.construction);
    ++added;
  }
  for (const Vec2& p : points) {
    if (!finite({p + shift})) continue;
    sketch.addPoint(p + shift, false);
    ++added;
  }
  return added;
}

}  // namespace tvk::io
