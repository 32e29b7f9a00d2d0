// Degrees, as users type and files store angles, and radians, as the
// kernel and the standard library take them.
#pragma once

#include <numbers>

namespace tvk {

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180;

constexpr double toRadians(double degrees) {
  return degrees * kRadiansPerDegree;
}

constexpr double toDegrees(double radians) {
  return radians / kRadiansPerDegree;
}

}  // namespace tvk
