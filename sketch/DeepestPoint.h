// The point of a closed area farthest from its boundary (its pole of
// inaccessibility). A region named by this point keeps it inside through
// edits that move any one of its edges by less than that distance, which
// a point by one edge would not survive.
#pragma once

#include <optional>
#include <vector>

#include "sketch/Vec2.h"

namespace tvk::sketch {

// One straight piece of a boundary given as a polyline. `bounds` pieces
// decide inside by the even-odd rule; the others (curves inside the area)
// only keep the point away.
struct BoundaryPiece {
  Vec2 a, b;
  bool bounds = true;
};

struct DeepPoint {
  Vec2 point;
  double depth = 0;  // distance to the nearest piece
};

// The deepest inside point found by a cell search of the pieces' box, to
// a thousandth of its size; its work stays bounded however many pieces
// there are (fewer cells for more pieces). Nothing when no inside point
// lies deeper than `margin`.
std::optional<DeepPoint> deepestPoint(const std::vector<BoundaryPiece>& pieces, double margin);

}  // namespace tvk::sketch
