#include "model/calculators/SpringRate.h"

#include <algorithm>
#include <numbers>

namespace tvk::model {

SpringResult springRate(const SpringInput& in) {
  SpringResult r;
  const double d = in.wireDiameter;
  const double dm = in.coilDiameter;
  const double n = in.activeCoils;
  if (!(d > 0) || !(d < dm) || !(n > 0)) return r;
  const double w = dm / d;
  r.springIndex = w;
  r.rate = in.shearModulus * 1000 * d * d * d * d / (8 * dm * dm * dm * n);
  r.force = r.rate * in.travel;
  r.stressFactor = (w + 0.5) / (w - 0.75);
  r.shearStress = r.stressFactor * 8 * r.force * dm / (std::numbers::pi * d * d * d);
  // The corrected stress against half of Rm is stricter than the standard's
  // static check with the uncorrected stress: it errs on the safe side.
  r.allowedStress = 0.5 * in.tensileStrength;
  // Solid length of a spring with closed and ground ends: two inactive end
  // coils, Lc = (n + 2)·d (EN 13906-1, Lc ≤ nt·d).
  r.solidLength = (n + 2) * d;
  r.maxTravel = std::max(in.freeLength - r.solidLength, 0.0);
  r.maxForce = r.rate * r.maxTravel;
  r.ok = r.shearStress <= r.allowedStress && in.travel <= r.maxTravel + 1e-9;
  return r;
}

}  // namespace tvk::model
