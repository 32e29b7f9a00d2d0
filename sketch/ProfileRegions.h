// The closed areas a sketch's curves enclose on its plane: found by splitting
// the curves at their crossings and building every face they bound, or
// directly when the curves form closed loops that keep apart. A region
// is named by a point inside it, so it survives edits that keep the point in.
#pragma once

#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <optional>
#include <utility>
#include <vector>

#include "sketch/Vec2.h"

class gp_Ax3;

namespace tvk::sketch {

class Sketch;

struct ProfileRegion {
  TopoDS_Shape face;    // planar, in world coordinates; holes as inner wires
  Vec2 point;           // inside the face, in plane coordinates
  double area = 0;      // mm², at least 1e-9
  bool filled = false;  // the even-odd rule fills it: material of a profile made from the whole sketch
  gp_Pnt centre;        // of area, in world coordinates: measured with the area, so nobody measures again
};

// How regions are found. Closed loops that neither cross nor touch one another
// need no splitting of the curves; the other two ways exist to compare them.
enum class RegionSearch {
  Any,                // disjoint loops directly, everything else by splitting
  DisjointLoopsOnly,  // empty unless the curves are such loops
  General,            // always by splitting the curves at their crossings
};

// Empty when the sketch encloses nothing or the kernel fails; never throws.
std::vector<ProfileRegion> profileRegions(const Sketch& sketch, const gp_Ax3& plane,
                                          RegionSearch search = RegionSearch::Any);

// All shapes in one compound, as they are; null shapes are left out.
TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes);

// Chosen regions of one sketch as few faces as possible: neighbours become one
// face without their common edge. The null shape for none, the face itself
// for one; when the kernel cannot fuse them, the compound of the faces as they
// are. Never throws.
TopoDS_Shape fuseRegions(const std::vector<TopoDS_Shape>& faces);

// Area and centre of area of a face on a plane whose edges are all lines and
// circular arcs in that plane, in closed form; the area is negative where the
// face's boundary runs clockwise on its plane. Nothing for any other face.
struct AreaAndCentre {
  double area = 0;
  gp_Pnt centre;
};
std::optional<AreaAndCentre> exactAreaAndCentre(const TopoDS_Shape& face);

// Strictly inside: a point on the boundary is not contained.
bool faceContains(const TopoDS_Shape& face, const gp_Ax3& plane, Vec2 p);

// Counts how often the ray from a plane point in +u crosses curves; an odd
// count means the point lies in material. The curves are prepared once, so
// that many points can be tested cheaply.
class RayCrossings {
 public:
  // Edges lying on the plane, each counted once as a fine polyline.
  RayCrossings(const std::vector<TopoDS_Shape>& edges, const gp_Ax3& plane);
  int count(Vec2 p) const;

 private:
  std::vector<std::pair<Vec2, Vec2>> segments_;
};

}  // namespace tvk::sketch
