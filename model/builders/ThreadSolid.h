// The modelled turns of a metric thread, cut into holes and shafts.
#pragma once

class TopoDS_Shape;
class gp_Ax3;

namespace tvk::model {

// A ridge of 60° triangular section wound along the helix of `baseRadius`
// about the main direction of `axes`, from its origin up by `length`. The
// triangle's base lies on `baseRadius`, its apex on `tipRadius` (either may be
// the larger); the base is narrowed to 98 % of the pitch so that neighbouring
// turns never touch. Throws FeatureError when the sweep fails.
TopoDS_Shape threadSolid(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand);

}  // namespace tvk::model
