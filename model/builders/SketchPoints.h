// The free points of a sketch, placed in world coordinates, for the features
// that stand on sketch points (holes and screw bosses).
#pragma once

#include <gp_Pnt.hxx>
#include <vector>

namespace tvk::model {

struct SketchEntry;

// Every point entity that belongs to no curve (construction points too), in
// entity order; ends and centres of curves belong to their curve.
std::vector<gp_Pnt> sketchFreePoints(const SketchEntry& entry);

}  // namespace tvk::model
