#include "model/calculators/Tolerances.h"

#include <cmath>

#include "drawing/Iso286.h"

namespace tvk::model {

FitResult computeFit(double nominal, const QString& holeClass, const QString& shaftClass) {
  FitResult r;
  if (!drawing::fitDeviations(holeClass, nominal, &r.holeUpper, &r.holeLower)) return r;
  if (!drawing::fitDeviations(shaftClass, nominal, &r.shaftUpper, &r.shaftLower)) return r;
  r.valid = true;
  r.maxClearance = r.holeUpper - r.shaftLower;
  r.minClearance = r.holeLower - r.shaftUpper;
  // The tolerance keeps rounding noise of the tables' sums from turning an
  // exact zero clearance (H/h) into an interference.
  if (r.minClearance >= -1e-12)
    r.kind = Clearance;
  else if (r.maxClearance <= 1e-12)
    r.kind = Interference;
  else
    r.kind = Transition;
  return r;
}

QString fitKindName(const FitResult& fit) {
  switch (fit.kind) {
    case Clearance:
      return QStringLiteral("Spielpassung");
    case Transition:
      return QStringLiteral("Übergangspassung");
    case Interference:
      return QStringLiteral("Übermaßpassung");
  }
  return {};
}

ChainResult toleranceChain(const std::vector<ChainMember>& members) {
  ChainResult r;
  double mean = 0;
  double squares = 0;
  for (const ChainMember& m : members) {
    r.nominal += m.direction * m.nominal;
    if (m.direction >= 1) {
      r.worstLower += m.lower;
      r.worstUpper += m.upper;
    } else {
      r.worstLower -= m.upper;
      r.worstUpper -= m.lower;
    }
    mean += m.direction * (m.upper + m.lower) / 2;
    const double half = (m.upper - m.lower) / 2;
    squares += half * half;
  }
  const double rss = std::sqrt(squares);
  r.rssUpper = mean + rss;
  r.rssLower = mean - rss;
  return r;
}

}  // namespace tvk::model
