// The mass that cut lists show for frame members, pipes and welds: steel,
// whatever material the body is given later.
#pragma once

#include "model/Appearance.h"

namespace tvk::model {

// Grams of steel in a volume given in mm³.
inline double steelMass(double volumeMm3) {
  return volumeMm3 * kSteelDensity / 1000;
}

}  // namespace tvk::model
