// ISO 286 fits between a hole and a shaft class, and one-dimensional
// dimension chains with their worst-case and statistical closing dimension.
// Pure arithmetic on the drawing engine's tolerance tables.
#pragma once

#include <QString>

#include <vector>

namespace tvk::model {

enum FitKind : int { Clearance = 0, Transition = 1, Interference = 2 };

// Deviations and clearances in mm; a negative clearance is an interference.
struct FitResult {
  bool valid = false;  // both classes have table values at the nominal size
  double holeUpper = 0;
  double holeLower = 0;
  double shaftUpper = 0;
  double shaftLower = 0;
  double maxClearance = 0;  // holeUpper − shaftLower
  double minClearance = 0;  // holeLower − shaftUpper
  FitKind kind = Clearance;
};

// Not valid when either class has no values at the nominal size (mm).
FitResult computeFit(double nominal, const QString& holeClass, const QString& shaftClass);

// "Spielpassung", "Übergangspassung", "Übermaßpassung"; empty for other kinds.
QString fitKindName(const FitResult& fit);

struct ChainMember {
  QString name;
  double nominal = 0;  // mm
  double upper = 0;    // deviations in mm
  double lower = 0;
  int direction = 1;  // +1 enlarges the closing dimension, −1 shrinks it
};

// The closing dimension and its deviations, all in mm.
struct ChainResult {
  double nominal = 0;
  double worstUpper = 0;
  double worstLower = 0;
  double rssUpper = 0;
  double rssLower = 0;
};

// Worst case adds the deviations; the statistical limits treat each zone as
// symmetric about its middle and add the half-widths quadratically.
ChainResult toleranceChain(const std::vector<ChainMember>& members);

}  // namespace tvk::model
