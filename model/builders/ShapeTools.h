// Small shape operations that many feature builders share, each a fixed use of
// one kernel algorithm.
#pragma once

#include <QString>
#include <map>
#include <vector>

class TopoDS_Face;
class TopoDS_Shape;
class TopoDS_Solid;
class gp_Pnt;
class gp_Trsf;
class gp_Vec;

namespace tvk::model {

struct Body;

// A moved, rotated or scaled copy; the input keeps its geometry.
TopoDS_Shape transformShape(const TopoDS_Shape& shape, const gp_Trsf& trsf);

// A copy moved by the vector.
TopoDS_Shape translateShape(const TopoDS_Shape& shape, const gp_Vec& by);

// One shape of all: null for none, the shape itself for one, else their union
// with coplanar faces merged. Throws FeatureError when the union fails.
TopoDS_Shape fuseBodies(const std::vector<TopoDS_Shape>& shapes);

// One Boolean run that fuses the first shape (the argument) with all others
// (the tools) and merges coplanar faces; throws FeatureError with `failure`
// when the kernel reports failure.
TopoDS_Shape fuseInOneRun(const std::vector<TopoDS_Shape>& shapes, bool parallel, const char* failure);

// A length that carries a prism starting at `from` through every body of the
// model in either direction; 1000 when there is no geometry.
double throughLength(const std::map<int, Body>& bodies, const gp_Pnt& from);

// The profile swept straight along the vector.
TopoDS_Shape makePrism(const TopoDS_Shape& profile, const gp_Vec& vector);

// A number for body names and labels: at most `decimals` decimals, no trailing
// zeros, a decimal comma.
QString formatValueComma(double value, int decimals);

// The planar face inside the closed polygon through the points. The kernel's
// exception passes when the points span no plane.
TopoDS_Face polygonFace(const std::vector<gp_Pnt>& points);

// The solid bounded by the closed shells of the shape, turned so that its
// material lies inside: offset algorithms hand back bare shells, or solids
// that are inside out.
TopoDS_Solid solidInside(const TopoDS_Shape& shells);

}  // namespace tvk::model
