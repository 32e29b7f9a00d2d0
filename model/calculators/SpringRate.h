// Cylindrical helical compression spring of round wire after EN 13906-1:
// rate, force, corrected shear stress against a fixed share of Rm, solid
// length and the travel left up to it.
#pragma once

namespace tvk::model {

// Lengths in mm, G in GPa, Rm in MPa.
struct SpringInput {
  double wireDiameter = 0;     // d
  double coilDiameter = 0;     // mean coil diameter D
  double activeCoils = 0;      // n, may be fractional
  double freeLength = 0;       // L0
  double travel = 0;           // s
  double shearModulus = 0;     // G
  double tensileStrength = 0;  // Rm
};

struct SpringResult {
  double rate = 0;           // c, N/mm
  double force = 0;          // F at the travel, N
  double springIndex = 0;    // w = D / d
  double stressFactor = 1;   // k
  double shearStress = 0;    // τk at F, MPa
  double allowedStress = 0;  // MPa
  double solidLength = 0;    // Lc, mm
  double maxTravel = 0;      // up to the solid length, mm
  double maxForce = 0;       // at maxTravel, N
  bool ok = false;           // stress and travel within the limits
};

// The default result (not ok) for d ≤ 0, d ≥ D or n ≤ 0.
SpringResult springRate(const SpringInput& input);

}  // namespace tvk::model
