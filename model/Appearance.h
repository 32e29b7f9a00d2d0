// Material, colour and density of one body.
#pragma once

#include <QString>

#include "io/DefaultBodyColor.h"

namespace tvk::model {

inline constexpr double kSteelDensity = 7.85;  // g/cm³

// A new record is the appearance every body has until it is given another.
struct Appearance {
  QString material = QStringLiteral("Stahl");
  double r = io::kDefaultBodyRed;
  double g = io::kDefaultBodyGreen;
  double b = io::kDefaultBodyBlue;
  double density = kSteelDensity;  // g/cm³
};

}  // namespace tvk::model
