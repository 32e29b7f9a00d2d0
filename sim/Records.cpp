/*
 * Derives the summary figures of a result (peak stress, peak displacement, safety factor),
 * normalizes load directions and supplies the German display names. The figures are recomputed
 * from the per-node arrays on each call.
 */
#include "sim/Records.h"

#include <algorithm>
#include <cmath>

namespace tvk::sim {

Vec3 Load::unitDir() const {
  const double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // The negated test also sends a NaN length to −Z. A `dir` of (0, 3, 4) has length 5 and becomes
  // (0, 0.6, 0.8).
  if (!(len > 1e-12)) return {0, 0, -1};
  return {dir.x / len, dir.y / len, dir.z / len};
}

double Result::maxVonMises() const {
  // Without this, an empty array would make the line below dereference end().
  if (vonMises.empty()) return 0;
  return *std::max_element(vonMises.begin(), vonMises.end());
}

double Result::maxDisplacement() const {
  double best = 0;
  for (const Vec3& d : displacement) best = std::max(best, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  return best;
}

double Result::minSafety() const {
  const double top = maxVonMises();
  // A yield strength of 235 MPa over a peak of 94 MPa gives 2.5. 1e9 stands for "no stress", which
  // includes a result without stresses.
  return top > 1e-12 ? yieldStrength / top : 1e9;
}

QString studyTypeName(std::int32_t type) {
  switch (type) {
    case Study::Static: return QStringLiteral("Statik");
    case Study::Thermal: return QStringLiteral("Wärme");
    case Study::ThermalStress: return QStringLiteral("Thermomechanik");
    case Study::Modal: return QStringLiteral("Eigenfrequenzen");
    // An unknown type gives an empty string, not an error.
    default: return {};
  }
}

QString loadKindName(std::int32_t kind) {
  switch (kind) {
    case Load::Support: return QStringLiteral("Einspannung");
    case Load::Force: return QStringLiteral("Kraft");
    case Load::Pressure: return QStringLiteral("Druck");
    case Load::Gravity: return QStringLiteral("Eigengewicht");
    case Load::Temperature: return QStringLiteral("Temperatur");
    case Load::HeatFlux: return QStringLiteral("Wärmestrom");
    case Load::Convection: return QStringLiteral("Konvektion");
    case Load::HeatSource: return QStringLiteral("Wärmequelle");
    default: return {};
  }
}

}  // namespace tvk::sim
