// Degrees, as users type and files store angles, and radians, as the
// kernel and the standard library take them.
#pragma once

#include <numbers>

namespace tvk {

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Multiplies first, so that a value too large for any angle overflows to
// infinity and is refused as not finite rather than turned into some angle.
constexpr double toRadians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

constexpr double toDegrees(double radians) {
  return radians / kRadiansPerDegree;
}

}  // namespace tvk
