// The helix that thread turns and coil springs are swept along.
#pragma once

class TopoDS_Wire;
class gp_Ax3;

namespace tvk::model {

// A wire of one helical edge on the cylinder of `radius` about the main
// direction of `axes`: it starts at origin + radius × X direction, rises by
// `pitch` per turn and ends `length` above its start. Right-handed about the
// main direction unless `leftHand`. Meant for pitch > 0 and radius > 0.
TopoDS_Wire helixEdge(const gp_Ax3& axes, double radius, double pitch, double length, bool leftHand);

}  // namespace tvk::model
