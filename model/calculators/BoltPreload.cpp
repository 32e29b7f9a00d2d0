#include "model/calculators/BoltPreload.h"

#include <cmath>
#include <numbers>

namespace tvk::model {

namespace {

struct ClassStrength {
  double yield;
  double tensile;
};

// Minimum Rp0,2 and Rm of ISO 898-1; 8.8 is stronger from d > 16 mm on.
ClassStrength strengthOf(const QString& cls, double d) {
  if (cls == QLatin1String("5.6")) return {300, 500};
  if (cls == QLatin1String("10.9")) return {940, 1040};
  if (cls == QLatin1String("12.9")) return {1100, 1220};
  return d > 16 ? ClassStrength{660, 830} : ClassStrength{640, 800};
}

struct HeadRow {
  double d;
  double hex;
  double cylinder;
};

constexpr HeadRow kHeads[] = {{3, 4.57, 5.5},  {4, 5.88, 7},    {5, 6.88, 8.5},  {6, 8.88, 10},
                              {8, 11.63, 13},  {10, 14.63, 16}, {12, 16.63, 18}, {14, 19.37, 21},
                              {16, 22.49, 24}, {20, 28.19, 30}, {24, 33.61, 36}, {27, 38.0, 40},
                              {30, 42.75, 45}, {36, 51.11, 54}};

}  // namespace

BoltResult boltPreload(const BoltInput& in) {
  BoltResult r;
  const double d = in.diameter;
  const double p = in.pitch;
  if (!(d > 0) || !(p > 0)) return r;
  const ClassStrength s = strengthOf(in.strengthClass, d);
  r.yieldStrength = s.yield;
  r.tensileStrength = s.tensile;
  const double d2 = d - 0.649519 * p;
  const double d3 = d - 1.226869 * p;
  r.pitchDiameter = d2;
  r.minorDiameter = d3;
  const double ds = (d2 + d3) / 2;
  r.stressArea = 0.7853981633974483 * ds * ds;
  // Torsion in the thread as a share of the tension (reduced stress after
  // von Mises with the full torsion of tightening).
  const double t = 1.5 * (d2 / ds) * (p / (std::numbers::pi * d2) + 1.155 * in.frictionThread);
  r.preload = in.utilisation * s.yield * r.stressArea / std::sqrt(1 + 3 * t * t);
  // Pitch, thread friction and head friction on the mean bearing diameter.
  r.torque =
      r.preload *
      (0.16 * p + 0.58 * d2 * in.frictionThread + in.frictionHead * (in.headDiameter + in.holeDiameter) / 4) /
      1000;
  r.tensileStress = r.preload / r.stressArea;
  r.valid = true;
  return r;
}

double headBearingDiameter(double d, bool hexHead) {
  for (const HeadRow& row : kHeads)
    if (std::abs(d - row.d) < 1e-6) return hexHead ? row.hex : row.cylinder;
  return (hexHead ? 1.45 : 1.5) * d;
}

QStringList boltStrengthClasses() {
  return {QStringLiteral("5.6"), QStringLiteral("8.8"), QStringLiteral("10.9"), QStringLiteral("12.9")};
}

}  // namespace tvk::model
