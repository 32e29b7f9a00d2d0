// What a dimension says: its value with prefix, suffix and tolerance, as the
// sheet draws it and as one line for outputs that cannot stack text.
#pragma once

#include <QString>

#include "drawing/Sheet.h"

namespace tvk::drawing {

struct DimText {
  QString main;
  QString upper;  // deviation or limit
  QString lower;
  bool stacked = false;  // upper over lower after the main text
  bool limits = false;   // upper over lower in place of the main text
  bool reference = false;
  bool inspection = false;

  QString singleLine() const;
};

DimText dimensionText(const Dim& dim, const Style& style);

}  // namespace tvk::drawing
