// The modelled turns of a metric thread, cut into holes and shafts.
#pragma once

class TopoDS_Shape;
class gp_Ax3;

namespace tvk::model {

// Modelled turns of one thread at most: cutting 150 turns takes the kernel half
// a minute already, while the cosmetic thread serves any length.
inline constexpr int kMaxThreadTurns = 200;

// How far the base of the turns stands off the wall they are cut into, on its
// open side, so that the cut leaves no skin on the wall.
inline constexpr double kThreadBaseOverlap = 0.05;

// A ridge of 60° triangular section wound along the helix of `baseRadius`
// about the main direction of `axes`, from its origin up by `length`. The
// triangle's base lies on `baseRadius`, its apex on `tipRadius` (either may be
// the larger); the base is narrowed to 98 % of the pitch so that neighbouring
// turns never touch. Throws FeatureError for more than kMaxThreadTurns turns
// and when the sweep fails.
TopoDS_Shape threadSolid(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand);

// The same turns as a compound of one solid per turn, the last one taking the
// rest of the length, to be cut into a body. Swept as one, a ridge of many
// turns is bounded by flank faces that wind the whole length, and the
// kernel's Boolean then decides at some lengths wrongly which of the body's
// split faces lie in the ridge: it kept all of them and cut nothing from a
// ⌀10 × 30 shaft, or took a whole ⌀10 × 20 one. Flanks of one turn each are
// decided right. The turns are copies of one sweep moved by whole pitches;
// the same checks and messages as threadSolid.
TopoDS_Shape threadTurns(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand);

}  // namespace tvk::model
