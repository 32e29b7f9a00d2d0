// Plane vector arithmetic on sheet and view points for the dimension tool
// and the dimension geometry.
#pragma once

#include <algorithm>
#include <cmath>

#include "drawing/Sheet.h"

namespace tvk::app::sheetvec {

using drawing::P2;

inline P2 add(P2 p, P2 q) {
  return {p.x + q.x, p.y + q.y};
}
inline P2 sub(P2 p, P2 q) {
  return {p.x - q.x, p.y - q.y};
}
inline P2 mul(double k, P2 p) {
  return {k * p.x, k * p.y};
}
inline double dot(P2 p, P2 q) {
  return p.x * q.x + p.y * q.y;
}
inline double cross(P2 p, P2 q) {
  return p.x * q.y - p.y * q.x;
}
inline double norm(P2 p) {
  return std::hypot(p.x, p.y);
}

// Distance from p to the segment from a to b; a degenerate segment counts as a.
inline double segmentDistance(P2 p, P2 a, P2 b) {
  const P2 d = sub(b, a);
  const double l2 = dot(d, d);
  if (l2 < 1e-18) return norm(sub(p, a));
  const double s = std::clamp(dot(sub(p, a), d) / l2, 0.0, 1.0);
  return norm(sub(p, add(a, mul(s, d))));
}

}  // namespace tvk::app::sheetvec
