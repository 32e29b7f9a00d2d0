#include "app/view/ColorRamp.h"

#include <cmath>

namespace tvk::app {

QColor colorRamp(double t) {
  static constexpr double stops[5][3] = {
      {0.13, 0.25, 0.85},  // blue
      {0.0, 0.75, 0.95},   // cyan
      {0.15, 0.85, 0.35},  // green
      {0.98, 0.85, 0.15},  // yellow
      {0.9, 0.15, 0.12},   // red
  };
  const double s = std::isnan(t) || t < 0 ? 0.0 : t > 1 ? 4.0 : 4.0 * t;
  const int i = s >= 3 ? 3 : static_cast<int>(s);
  const double f = s - i;
  float channel[3];
  for (int c = 0; c < 3; ++c)
    channel[c] = static_cast<float>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
  return QColor::fromRgbF(channel[0], channel[1], channel[2], 1.0f);
}

}  // namespace tvk::app
