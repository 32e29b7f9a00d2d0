#include "drawing/DimensionText.h"

#include <algorithm>
#include <cmath>

#include "drawing/Iso286.h"
#include "drawing/NumberFormat.h"
#include "sketch/Angles.h"

namespace tvk::drawing {

namespace {

double cross(P2 p, P2 q) {
  return p.x * q.y - p.y * q.x;
}
P2 minus(P2 p, P2 q) {
  return {p.x - q.x, p.y - q.y};
}

}  // namespace

double Dim::measured() const {
  switch (kind) {
    case DimHorizontal:
      return std::fabs(b.x - a.x);
    case DimVertical:
      return std::fabs(b.y - a.y);
    case DimAligned:
      return std::hypot(b.x - a.x, b.y - a.y);
    case DimDiameter:
      return 2 * b.x;
    case DimRadius:
      return b.x;
    case DimAngle: {
      P2 l1, l2;
      if (!angleLegs(nullptr, &l1, &l2)) return 0;
      return toDegrees(std::acos(std::clamp(l1.x * l2.x + l1.y * l2.y, -1.0, 1.0)));
    }
    default:
      return 0;
  }
}

bool Dim::angleLegs(P2* vertex, P2* leg1, P2* leg2) const {
  const P2 u = minus(b, a), v = minus(d, c);
  const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
  // Also refuses lines whose length is no finite number.
  if (!(lu >= 1e-12) || !(lv >= 1e-12)) return false;
  const double k = cross(u, v);
  if (!(1e-12 * lu * lv <= std::fabs(k))) return false;
  const double t = cross(minus(c, a), v) / k;
  const P2 p{a.x + t * u.x, a.y + t * u.y};
  const P2 uh{u.x / lu, u.y / lu}, vh{v.x / lv, v.y / lv};
  const P2 w = minus(at, p);
  const double uv = cross(uh, vh);
  const double beta = cross(uh, w) / uv, alpha = cross(w, vh) / uv;
  if (vertex) *vertex = p;
  if (leg1) *leg1 = alpha < 0 ? P2{-uh.x, -uh.y} : uh;
  if (leg2) *leg2 = beta < 0 ? P2{-vh.x, -vh.y} : vh;
  return true;
}

DimText dimensionText(const Dim& dim, const Style& style) {
  const int n = dim.decimals >= 0 ? dim.decimals : style.decimals;
  const double v = dim.measured();
  QString prefix = dim.prefix;
  if (prefix.isEmpty())
    prefix = dim.kind == DimRadius     ? QStringLiteral("R")
             : dim.kind == DimDiameter ? QStringLiteral("⌀")
                                       : QString();
  else if (prefix == QLatin1String("-"))
    prefix.clear();
  QString value = dim.text;
  if (value.isEmpty()) {
    value = formatNumber(v, n);
    if (dim.kind == DimAngle) value += QStringLiteral("°");
  }

  DimText t;
  t.main = prefix + value + dim.suffix;
  t.reference = dim.reference;
  t.inspection = dim.inspection;
  switch (dim.tol) {
    case TolSymmetric:
      t.main += QStringLiteral(" ±") + formatNumber(std::fabs(dim.upper), n);
      break;
    case TolDeviations:
      t.stacked = true;
      t.upper = formatDeviation(dim.upper, -1);
      t.lower = formatDeviation(dim.lower, -1);
      break;
    case TolFit: {
      t.main += QLatin1Char(' ') + dim.fit;
      double up = 0, low = 0;
      if (dim.fitDev && fitDeviations(dim.fit, v, &up, &low)) {
        t.stacked = true;
        t.upper = formatDeviation(up, 3);
        t.lower = formatDeviation(low, 3);
      }
      break;
    }
    case TolLimits: {
      // Limits keep three decimals, trailing zeros too, unless decimals are set.
      const int m = n >= 0 ? n : 3;
      t.stacked = t.limits = true;
      t.upper = prefix + formatNumber(v + dim.upper, m);
      t.lower = prefix + formatNumber(v + dim.lower, m);
      break;
    }
    default:
      break;
  }
  return t;
}

QString DimText::singleLine() const {
  QString line = limits ? upper + QLatin1Char('/') + lower : main;
  if (stacked && !limits) line += QLatin1Char(' ') + upper + QLatin1Char('/') + lower;
  if (reference) line = QLatin1Char('(') + line + QLatin1Char(')');
  return line;
}

}  // namespace tvk::drawing
