// Small shape operations, each a fixed use of one kernel algorithm, shared by
// the feature builders, the reference search, the command line and the 3D
// view. Callers outside the builders include this header, never
// model/builders/.
#pragma once

#include <optional>
#include <vector>

#include <TopAbs_Orientation.hxx>

#include "model/SharedMap.h"

class BOPAlgo_PaveFiller;
class Bnd_Box;
class TopoDS_Face;
class TopoDS_Shape;
class TopoDS_Solid;
class gp_Dir;
class gp_Pln;
class gp_Pnt;
class gp_Trsf;
class gp_Vec;

namespace tvk::model {

struct Body;

// Diagonal of a bounding box whose extents include the box's gap on both
// sides; nothing for a void box.
std::optional<double> boxDiagonal(const Bnd_Box& box);

// Bounding box of a shape, using its triangulation where it has one. A shape
// the kernel cannot bound leaves the box void.
void addToBox(const TopoDS_Shape& shape, Bnd_Box& box);

// Merges faces lying on one surface and edges on one curve, as left behind by
// Boolean operations; returns the input when the kernel fails, and at once
// when no neighbours could be merged.
TopoDS_Shape unifySameDomain(const TopoDS_Shape& shape);

// Whether the shape may hold faces or edges that merging would join: two
// faces across an edge on surfaces that may coincide (the same surface, two
// coincident planes or cylinders, two cones, spheres or tori, or any other
// kind of surface on either side), an edge of more than two faces, or two
// edges alone at a vertex that bound the same faces. False only where merging
// provably changes nothing.
bool hasSameDomainNeighbours(const TopoDS_Shape& shape);

// The normal of a planar face pointing out of the material: the surface's own
// normal X × Y (opposite to the main direction on a left-handed placement, as
// mirrored or imported geometry has), turned round on a reversed face.
gp_Dir outwardNormal(const gp_Pln& plane, TopAbs_Orientation faceOrientation);

// True for a null shape and for one without any face.
bool hasNoFaces(const TopoDS_Shape& shape);

// Volume in mm³, positive whatever the shape's orientation, checked as
// massProperties (model/MassProperties.h) checks it.
double shapeVolume(const TopoDS_Shape& shape);

// A moved, rotated or scaled copy; the input keeps its geometry.
TopoDS_Shape transformShape(const TopoDS_Shape& shape, const gp_Trsf& trsf);

// A copy moved by the vector.
TopoDS_Shape translateShape(const TopoDS_Shape& shape, const gp_Vec& by);

// One shape of all: null for none, the shape itself for one, else their union
// with coplanar faces merged. Throws FeatureError when the union fails.
TopoDS_Shape fuseBodies(const std::vector<TopoDS_Shape>& shapes);

// One Boolean run that fuses the first shape (the argument) with all others
// (the tools) and merges coplanar faces; throws FeatureError with `failure`
// when the kernel reports failure. With `intersected`, a filler already run
// on the same shapes in the same order, its intersections are used.
TopoDS_Shape fuseInOneRun(const std::vector<TopoDS_Shape>& shapes, bool parallel, const char* failure,
                          const BOPAlgo_PaveFiller* intersected = nullptr);

// A length that carries a prism starting at `from` through every body of the
// model in either direction; 1000 when there is no geometry.
double throughLength(const SharedMap<int, Body>& bodies, const gp_Pnt& from);

// The profile swept straight along the vector.
TopoDS_Shape makePrism(const TopoDS_Shape& profile, const gp_Vec& vector);

// The planar face inside the closed polygon through the points. The kernel's
// exception passes when the points span no plane.
TopoDS_Face polygonFace(const std::vector<gp_Pnt>& points);

// The solid bounded by the closed shells of the shape, turned so that its
// material lies inside: offset algorithms hand back bare shells, or solids
// that are inside out.
TopoDS_Solid solidInside(const TopoDS_Shape& shells);

}  // namespace tvk::model
