#include "model/calculators/GearGeometry.h"
#include "sketch/Angles.h"

#include <algorithm>
#include <cmath>

namespace tvk::model {

namespace {

using tvk::sketch::Vec2;

double involute(double angle) {
  return std::tan(angle) - angle;
}

Vec2 polar(double radius, double angle) {
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace

GearDimensions gearGeometry(const GearParams& p) {
  const double alpha = toRadians(p.pressureAngle);
  const double m = p.module;
  GearDimensions g;
  g.pitchRadius = m * p.teeth / 2;
  g.baseRadius = g.pitchRadius * std::cos(alpha);
  g.tipRadius = g.pitchRadius + m * (p.addendum + p.shift);
  g.rootRadius = g.pitchRadius - m * (p.dedendum - p.shift);
  g.pitch = M_PI * m;
  g.toothThickness = m * (M_PI / 2 + 2 * p.shift * std::tan(alpha));
  const double sine = std::sin(alpha);
  const double minTeeth = 2 * p.addendum / (sine * sine);
  g.minShift = p.addendum * (minTeeth - p.teeth) / minTeeth;
  g.undercut = g.minShift - 1e-9 > p.shift;
  return g;
}

double gearToothAngleAt(const GearParams& p, double radius) {
  const double alpha = toRadians(p.pressureAngle);
  const double base = std::cos(alpha) * p.teeth * p.module / 2;
  const double cosine = std::clamp(base / std::max(base, radius), -1.0, 1.0);
  const double thickness = p.module * (M_PI / 2 + 2 * p.shift * std::tan(alpha));
  return thickness / (p.module * p.teeth) + involute(alpha) - involute(std::acos(cosine));
}

std::vector<GearSegment> gearToothProfile(const GearParams& p, int count) {
  if (p.teeth < 3 || !(p.module > 0) || count < 1) return {};
  const GearDimensions g = gearGeometry(p);
  const double rf = g.rootRadius, ra = g.tipRadius, rb = g.baseRadius;
  if (!(rf > 0)) return {};
  const double tipHalf = gearToothAngleAt(p, ra);
  if (!(tipHalf > 0)) return {};
  const double rs = std::max(rf, rb);
  const double startHalf = gearToothAngleAt(p, rs);
  const bool radial = rf < rb - 1e-9;

  // Flank radii crowd towards the tip, where the involute bends most.
  std::vector<double> radii(count + 1);
  std::vector<double> halves(count + 1);
  for (int j = 0; j <= count; ++j) {
    const double u = 1.0 - static_cast<double>(j) / count;
    radii[j] = rs + (1 - u * u) * (ra - rs);
    halves[j] = gearToothAngleAt(p, radii[j]);
  }

  const double step = 2 * M_PI / p.teeth;
  std::vector<GearSegment> out;
  out.reserve(static_cast<size_t>(p.teeth) * (radial ? 6 : 4));
  for (int i = 0; i < p.teeth; ++i) {
    const double theta = i * step;
    if (radial)
      out.push_back({GearSegment::Line, {polar(rf, theta - startHalf), polar(rs, theta - startHalf)}});
    GearSegment rising{GearSegment::Flank, {}};
    for (int j = 0; j <= count; ++j) rising.points.push_back(polar(radii[j], theta - halves[j]));
    out.push_back(std::move(rising));
    out.push_back(
        {GearSegment::Arc, {polar(ra, theta - tipHalf), polar(ra, theta), polar(ra, theta + tipHalf)}});
    GearSegment falling{GearSegment::Flank, {}};
    for (int j = count; j >= 0; --j) falling.points.push_back(polar(radii[j], theta + halves[j]));
    out.push_back(std::move(falling));
    if (radial)
      out.push_back({GearSegment::Line, {polar(rs, theta + startHalf), polar(rf, theta + startHalf)}});
    out.push_back(
        {GearSegment::Arc,
         {polar(rf, theta + startHalf), polar(rf, theta + step / 2), polar(rf, theta + step - startHalf)}});
  }
  return out;
}

double gearCentreDistance(double module, int teeth1, int teeth2) {
  return module * (teeth1 + teeth2) / 2;
}

}  // namespace tvk::model
