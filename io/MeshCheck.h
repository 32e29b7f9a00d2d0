// Checking the meshes that a shape read from outside carries: the binary and
// text B-rep readers take the node numbers of triangles and edge polygons as
// they come, and whatever walks them later (export, display) would read out
// of bounds.
#pragma once

class TopoDS_Shape;

namespace tvk::io {

// Whether every triangle of every face and every polygon of an edge on a
// face's triangulation names only nodes that triangulation has.
bool meshNodesValid(const TopoDS_Shape& shape);

// Curve parameters beyond this bound no sound shape has: lines and
// B-splines run their length in millimetres, circles their angle.
constexpr double kMaxEdgeParameter = 1e7;

// Whether every edge's ranges on its curve and on its faces' curves are
// numbers within kMaxEdgeParameter, or the kernel's infinity. A range the B-rep text stores as it
// comes (0 to 1e40 on a circle) sends the mesher into a loop without end.
bool edgeRangesBounded(const TopoDS_Shape& shape);

}  // namespace tvk::io
