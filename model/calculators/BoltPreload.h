// Assembly preload and tightening torque of a metric bolt, simplified after
// VDI 2230 Blatt 1: no embedding losses and no operating load.
#pragma once

#include <QString>
#include <QStringList>

namespace tvk::model {

// Lengths in mm; the defaults are those of a bare record.
struct BoltInput {
  double diameter = 8;       // d
  double pitch = 1.25;       // P
  double headDiameter = 13;  // outer diameter of the head bearing face dW
  double holeDiameter = 9;   // clearance hole dh, inner diameter of the bearing face
  QString strengthClass = QStringLiteral("8.8");
  double frictionThread = 0.12;  // µG
  double frictionHead = 0.12;    // µK
  double utilisation = 0.9;      // ν, fraction of the yield strength
};

struct BoltResult {
  bool valid = false;
  double pitchDiameter = 0;    // d2, mm
  double minorDiameter = 0;    // d3, mm
  double stressArea = 0;       // AS, mm²
  double yieldStrength = 0;    // Rp0,2, MPa
  double tensileStrength = 0;  // Rm, MPa
  double preload = 0;          // FM,zul, N
  double torque = 0;           // MA, N·m
  double tensileStress = 0;    // preload / AS, MPa
};

// Not valid (all zero) when d or P is not above 0.
BoltResult boltPreload(const BoltInput& input);

// Bearing face diameter of a hex head (ISO 4017) or head diameter of a socket
// cap screw (ISO 4762); sizes outside the table scale with d.
double headBearingDiameter(double d, bool hexHead);

// "5.6", "8.8", "10.9", "12.9".
QStringList boltStrengthClasses();

}  // namespace tvk::model
