// Small sketches that tests of sketch geometry and of profiles build on.
#pragma once

#include <array>
#include <cstdint>

#include "sketch/Sketch.h"

namespace tvk::test {

// Four lines from lo to hi, counter-clockwise, sharing their corner points.
inline std::array<std::int32_t, 4> addRectangle(tvk::sketch::Sketch& s, tvk::sketch::Vec2 lo,
                                                tvk::sketch::Vec2 hi) {
  const std::int32_t a = s.addPoint(lo, true);
  const std::int32_t b = s.addPoint({hi.x, lo.y}, true);
  const std::int32_t c = s.addPoint(hi, true);
  const std::int32_t d = s.addPoint({lo.x, hi.y}, true);
  return {s.addLine(a, b), s.addLine(b, c), s.addLine(c, d), s.addLine(d, a)};
}

// A rectangle held in place by its first corner and kept upright by Horizontal and
// Vertical; only its width and height are left free.
inline std::array<std::int32_t, 4> addAnchoredRectangle(tvk::sketch::Sketch& s, tvk::sketch::Vec2 lo,
                                                        tvk::sketch::Vec2 hi) {
  const auto lines = addRectangle(s, lo, hi);
  s.addConstraint(tvk::sketch::Fixed, s.startPoint(lines[0]));
  s.addConstraint(tvk::sketch::Horizontal, lines[0]);
  s.addConstraint(tvk::sketch::Horizontal, lines[2]);
  s.addConstraint(tvk::sketch::Vertical, lines[1]);
  s.addConstraint(tvk::sketch::Vertical, lines[3]);
  return lines;
}

}  // namespace tvk::test
