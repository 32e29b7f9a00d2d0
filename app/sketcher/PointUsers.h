// Which curves of a sketch are built on a given point.
#pragma once

#include "sketch/Sketch.h"

#include <vector>

namespace tvk::app {

// The ids of the lines, circles, arcs, ellipses and splines that use the point,
// in sketch order.
inline std::vector<int> curvesUsingPoint(const sketch::Sketch& sketch, int pointId) {
  std::vector<int> users;
  for (const sketch::Entity& e : sketch.entities) {
    if (e.kind == sketch::Point) continue;
    for (const int p : sketch::entityPointIds(e))
      if (p == pointId) {
        users.push_back(e.id);
        break;
      }
  }
  return users;
}

}  // namespace tvk::app
