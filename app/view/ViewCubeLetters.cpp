#include "app/view/ViewCubeLetters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvk::app {

bool behindViewCube(const gp_Pnt& point, double halfSize, const gp_Dir& towardViewer) {
  // Slab test of the ray point + t · towardViewer, t > 0, against the box.
  double enter = 0;
  double leave = std::numeric_limits<double>::infinity();
  const double origin[3] = {point.X(), point.Y(), point.Z()};
  const double direction[3] = {towardViewer.X(), towardViewer.Y(), towardViewer.Z()};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(direction[i]) < 1e-12) {
      if (std::abs(origin[i]) > halfSize) return false;
      continue;
    }
    double near = (-halfSize - origin[i]) / direction[i];
    double far = (halfSize - origin[i]) / direction[i];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    leave = std::min(leave, far);
    if (enter > leave) return false;
  }
  return leave > 0;
}

}  // namespace tvk::app
