#include "io/DxfDrawing.h"
#include "sketch/Angles.h"

#include <cmath>

namespace tvk::io {

using sketch::Vec2;

bool DxfDrawing::isEmpty() const {
  return lines.empty() && circles.empty() && arcs.empty() && ellipses.empty() && polylines.empty() &&
         points.empty();
}

void DxfDrawing::addBulgePolyline(const std::vector<Vec2>& pts, const std::vector<double>& bulges,
                                  bool closed, bool construction) {
  const size_t n = pts.size();
  if (n < 2) return;
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Vec2 c = pts[i];
    const Vec2 d = pts[(i + 1) % n];
    const double bulge = i < bulges.size() ? bulges[i] : 0.0;
    const Vec2 chord = d - c;
    const double length = chord.length();
    if (std::abs(bulge) > 1e-9) {
      if (length < 1e-12) continue;
      const double angle = 4 * std::atan(std::abs(bulge));
      const double r = length / (2 * std::sin(angle / 2));
      // Centre on the chord's left for a positive bulge, on its right for a negative one.
      const Vec2 normal = Vec2{-chord.y, chord.x} / length * (bulge > 0 ? 1.0 : -1.0);
      const Vec2 centre = (c + d) * 0.5 + normal * (r * std::cos(angle / 2));
      double startDeg = toDegrees(std::atan2(c.y - centre.y, c.x - centre.x));
      double endDeg = toDegrees(std::atan2(d.y - centre.y, d.x - centre.x));
      // Arcs always run counter-clockwise.
      if (bulge < 0) std::swap(startDeg, endDeg);
      arcs.push_back({centre.x, centre.y, r, startDeg, endDeg, construction});
    } else if (length > 1e-12) {
      lines.push_back({c.x, c.y, d.x, d.y, construction});
    }
  }
}

}  // namespace tvk::io
