// Clipping of view lines by a region known only through a point predicate:
// dense resampling, boundary crossings found by bisection.
#include <cmath>

#include "drawing/Projection.h"

namespace tvk::drawing {

namespace {

P2 lerp(P2 a, P2 b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// t and o must lie on opposite sides of the region's edge. Each halving replaces the end on the
// midpoint's side, so the pair keeps straddling the edge; after 30 rounds the gap is 2^-30 of the
// first.
P2 boundary(P2 t, P2 o, const std::function<bool(P2)>& inside) {
  const bool side = inside(t);
  for (int i = 0; i < 30; ++i) {
    const P2 w = lerp(t, o, 0.5);
    (inside(w) == side ? t : o) = w;
  }
  return lerp(t, o, 0.5);
}

void resample(const std::vector<P2>& points, std::vector<P2>& samples) {
  samples.clear();
  double length = 0;
  for (std::size_t j = 1; j < points.size(); ++j)
    length += std::hypot(points[j].x - points[j - 1].x, points[j].y - points[j - 1].y);
  // A 100 mm line is sampled every 0.25 mm. The step is also the finest detail of the region that
  // the clipping can see.
  const double step = std::max(1e-6, length / 400);
  for (std::size_t j = 1; j < points.size(); ++j) {
    const P2 a = points[j - 1], b = points[j];
    // The cast saturates: a segment can hold at most about 400 steps.
    const double ratio = std::hypot(b.x - a.x, b.y - a.y) / step;
    long n = ratio < 1e9 ? static_cast<long>(ratio) : 1000000000L;
    // A short or zero-length segment still adds its start point, so the line's own vertices stay
    // among the samples.
    if (n < 2) n = 1;
    for (long k = 0; k < n; ++k) samples.push_back(lerp(a, b, static_cast<double>(k) / static_cast<double>(n)));
  }
  samples.push_back(points.back());
}

// Straight pieces leave with their two end points again.
void straighten(ViewLine& line) {
  if (line.arc || line.points.size() <= 2) return;
  const P2 a = line.points.front(), b = line.points.back();
  const double e = std::hypot(b.x - a.x, b.y - a.y);
  // A closed line has no chord to measure against, and the division below needs one.
  if (e < 1e-9) return;
  const double tolerance = std::max(1e-6, 1e-6 * e);
  // The cross product over the chord length is the point's distance from the chord; a single point
  // too far off keeps the line as it is.
  for (const P2& p : line.points)
    if (std::abs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / e > tolerance) return;
  line.points = {a, b};
}

}  // namespace

std::vector<ViewLine> clipPolylines(const std::vector<ViewLine>& lines, const std::function<bool(P2)>& inside,
                                    bool keepInside) {
  if (!inside) throw std::bad_function_call();
  std::vector<ViewLine> out;
  std::vector<P2> samples;
  std::vector<char> kept;
  for (const ViewLine& line : lines) {
    if (line.points.size() < 2) continue;
    resample(line.points, samples);
    kept.resize(samples.size());
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      kept[i] = inside(samples[i]) == keepInside;
      keptCount += kept[i] ? 1 : 0;
    }
    // The original goes out instead of its samples, so an uncut arc keeps its circle data.
    if (keptCount == samples.size()) {
      out.push_back(line);
      continue;
    }
    if (keptCount == 0) continue;
    ViewLine piece = line;
    // The angles describe the whole arc and no longer fit a piece of it.
    piece.arc = false;
    piece.points.clear();
    const auto emit = [&] {
      if (piece.points.size() >= 2) out.push_back(piece);
      piece.points.clear();
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (i > 0 && kept[i] != kept[i - 1]) {
        const P2 crossing = boundary(samples[i - 1], samples[i], inside);
        if (kept[i - 1]) {
          piece.points.push_back(crossing);
          emit();
        } else {
          piece.points = {crossing};
        }
      }
      if (kept[i]) piece.points.push_back(samples[i]);
    }
    // Closes a run that reaches the line's end; after a dropped run the piece is empty and nothing
    // is added.
    emit();
  }
  for (ViewLine& line : out) straighten(line);
  return out;
}

}  // namespace tvk::drawing
