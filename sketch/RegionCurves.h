// Which of a sketch's curves bound a region of it: what stays the same when
// an edit moves the curves, so that a region can be found again after it.
#pragma once

#include <TopoDS_Shape.hxx>
#include <vector>

class gp_Ax3;

namespace tvk::sketch {

class Sketch;

// The ids of the entities (not points, not construction) whose curves hold
// a piece of the region face's boundary, ascending, each once; the face is
// a region of this sketch on this plane. Empty when the kernel fails.
std::vector<int> boundingCurves(const Sketch& sketch, const gp_Ax3& plane, const TopoDS_Shape& face);

}  // namespace tvk::sketch
