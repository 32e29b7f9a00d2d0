// The inspection plan of a sheet: one row for every dimension that is not a
// reference dimension and every GD&T frame, with limits and a proposed
// measuring instrument.
#pragma once

#include <QString>

#include <vector>

#include "drawing/Sheet.h"

namespace tvk::drawing {

struct InspectionRow {
  int number = 0;  // consecutive from 1 over the sheet
  int dimId = 0;   // 0 in a GD&T row
  int noteId = 0;  // nonzero marks a GD&T row
  QString characteristic;
  QString specification;  // as the drawing shows it, on one line
  double nominal = 0;     // mm or degrees; 0 in a GD&T row
  // Limits are nominal + deviation. A GD&T row holds the frame's tolerance
  // as the upper deviation. A general row with both deviations 0 has no
  // values: the general tolerance names none for it.
  double upperDeviation = 0;
  double lowerDeviation = 0;
  bool general = false;  // the limits come from the title block's ISO 2768 class
  bool angle = false;
  QString equipment;
};

std::vector<InspectionRow> inspectionPlan(const Sheet& sheet);

}  // namespace tvk::drawing
