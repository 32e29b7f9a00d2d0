// Nesting copies of flat parts onto stock sheets of one size: each copy as
// the minimum-area rectangle around its outer outline, long side along x,
// placed largest first by a free-rectangle packer that keeps a gap between
// parts (none along the sheet's border). A pure computation on values.
#pragma once

#include <vector>

#include "app/manufacturing/FlatPart.h"

namespace tvk::app {

struct NestPlacement {
  int part = 0;      // index into the nested flat parts
  int copy = 0;      // from 0
  int sheet = 0;     // from 0
  double angle = 0;  // radians, applied before the translation
  double dx = 0, dy = 0;
  std::vector<Polygon2> outlines;  // the part's outlines in sheet coordinates
};

struct NestResult {
  std::vector<NestPlacement> placements;  // in placing order
  int sheets = 0;
  int tooLarge = 0;        // copies that fit on an empty sheet in no allowed orientation
  double utilisation = 0;  // placed net area / (sheets × W × H); 0 without sheets
};

// Outer area minus the holes' areas (absolute shoelace areas); 0 without outlines.
double polygonArea(const FlatPart& part);

// Sheets of width × height mm with the origin at their lower left corner.
NestResult nestParts(const std::vector<FlatPart>& parts, double width, double height, double gap,
                     bool allowTurn);

}  // namespace tvk::app
