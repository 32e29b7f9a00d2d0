// Paths drawn in a sketch on the XZ plane (u along X, v along Z) that start at
// the origin heading +Z, so a profile on XY at the origin stands normal to
// them. Sketch arcs always run counter-clockwise, so a path turning right
// holds its arcs against the direction of travel; drawing a path mirrored
// (u → −u) swaps the two.
#pragma once

#include <cmath>
#include <vector>

#include "sketch/Sketch.h"

namespace tvk::test {

struct MirrorPen {
  tvk::sketch::Sketch& sketch;
  double side;  // +1 as listed, −1 mirrored

  tvk::sketch::Vec2 at(tvk::sketch::Vec2 p) const { return {side * p.x, p.y}; }
  void line(tvk::sketch::Vec2 a, tvk::sketch::Vec2 b) const { sketch.addLine(at(a), at(b)); }
  // The arc from `from` counter-clockwise to `to` as listed; mirrored it runs
  // the other way, so the ends swap to keep it counter-clockwise.
  void arc(tvk::sketch::Vec2 centre, tvk::sketch::Vec2 from, tvk::sketch::Vec2 to) const {
    if (side > 0)
      sketch.addArc(at(centre), at(from), at(to));
    else
      sketch.addArc(at(centre), at(to), at(from));
  }
};

struct PathCase {
  const char* name;
  void (*draw)(const MirrorPen&);
  double length;               // 0: measured from the drawn curve
  bool closed;
  bool halfwayKnown;           // halfway and end below hold
  tvk::sketch::Vec2 halfway;   // the point halfway along the path, as listed
  tvk::sketch::Vec2 end;       // where an open path ends, as listed
  // A path travels the way its first curve is drawn. Mirrored, the first
  // arc of the S bend (kept counter-clockwise) runs towards the origin.
  bool mirroredRunsBack = false;
};

inline const std::vector<PathCase>& pathCases() {
  static const double r = std::sqrt(0.5) * 20;
  static const std::vector<PathCase> cases = {
      {"line-arc-line, the arc along the travel",
       [](const MirrorPen& p) {
         p.line({0, 0}, {0, 40});
         p.arc({-20, 40}, {0, 40}, {-20, 60});
         p.line({-20, 60}, {-60, 60});
       },
       80 + 10 * M_PI, false, true, {-20 + r, 40 + r}, {-60, 60}},
      {"line-arc-line, the arc against the travel",
       [](const MirrorPen& p) {
         p.line({0, 0}, {0, 40});
         p.arc({20, 40}, {20, 60}, {0, 40});
         p.line({20, 60}, {60, 60});
       },
       80 + 10 * M_PI, false, true, {20 - r, 40 + r}, {60, 60}},
      {"picked out of order, lines drawn backwards",
       [](const MirrorPen& p) {
         p.line({0, 0}, {0, 40});
         p.line({60, 60}, {20, 60});
         p.arc({20, 40}, {20, 60}, {0, 40});
       },
       80 + 10 * M_PI, false, true, {20 - r, 40 + r}, {60, 60}},
      {"arcs only, an S bend",
       [](const MirrorPen& p) {
         p.arc({-20, 0}, {0, 0}, {-20, 20});
         p.arc({-20, 40}, {-40, 40}, {-20, 20});
       },
       20 * M_PI, false, true, {-20, 20}, {-40, 40}, true},
      {"a closed loop",
       [](const MirrorPen& p) {
         p.line({0, 0}, {0, 40});
         p.arc({20, 40}, {40, 40}, {0, 40});
         p.line({40, 40}, {40, 0});
         p.arc({20, 0}, {0, 0}, {40, 0});
       },
       80 + 40 * M_PI, true, true, {40, 40}, {0, 0}},
      {"a spline leaving the origin upwards",
       // The sketch spline's end tangent is 3/2 (p1 − p0) − 1/4 (p2 − p0): straight up here.
       [](const MirrorPen& p) { p.sketch.addSpline({p.at({0, 0}), p.at({5, 30}), p.at({30, 60})}, false); },
       0, false, false, {}, {30, 60}},
  };
  return cases;
}

}  // namespace tvk::test
