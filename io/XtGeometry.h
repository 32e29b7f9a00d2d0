// Parasolid geometry nodes as kernel geometry: surfaces, curves and vertices,
// and the point-based approximations of the node kinds the kernel has no
// exact counterpart for. Lengths stay in metres as stored; every node that
// cannot be built throws (XtError with a German reason, or a kernel failure),
// and the face being built is then skipped by the caller.
#pragma once

#include "io/XtStream.h"

#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <vector>

namespace tvk::io {

// The node's surface, built once per import and shared by all its faces.
Handle(Geom_Surface) xtSurface(XtBuildContext& ctx, const XtNode* node);

// forward: the curve runs the way the model uses it. approximated: the curve
// was rebuilt through sample points, so its direction follows their order and
// the caller orients it by its end points instead.
Handle(Geom_Curve) xtCurve(XtBuildContext& ctx, const XtNode* node, bool& forward, bool& approximated);

// A B_CURVE node; dimension (when given) receives 3 for a space curve and 2
// for a parameter-space curve (which then lies in z = 0).
Handle(Geom_BSplineCurve) xtBCurve(XtBuildContext& ctx, const XtNode* node, int* dimension);

// The VERTEX node's point, one vertex per node and import.
TopoDS_Vertex xtPoint(XtBuildContext& ctx, const XtNode* vertex);

gp_Ax3 xtFrame(gp_Pnt location, gp_Vec axis, gp_Vec reference);
gp_Dir xtDirection(gp_Vec v, gp_Vec fallback);

// A curve through the points in their order: a segment for two points, else an
// interpolating B-spline (an approximating one when interpolation fails).
Handle(Geom_Curve) interpolateCurve(const std::vector<gp_Pnt>& points);

// The rolling-ball blend of a BLENDED_EDGE node, through circular sections.
Handle(Geom_Surface) xtBlendSurface(XtBuildContext& ctx, const XtNode* node);

// Puts the point of an end LIMIT (type T or L) before the first or after the
// last point, unless it is already there.
void addLimitPoint(std::vector<gp_Pnt>& points, const XtNode* limit, bool atFront);

// Branches of xtCurve for the approximated curve kinds.
Handle(Geom_Curve) xtIntersectionCurve(XtBuildContext& ctx, const XtNode* node);
Handle(Geom_Curve) xtSurfaceParameterCurve(XtBuildContext& ctx, const XtNode* node);

// Field readers shared by the builders: a missing field reads as zero, a
// missing character as the given default.
double xtReal(const XtNode* node, const char* name, int position = 0);
gp_Vec xtVector(const XtNode* node, const char* name);
std::int64_t xtInteger(const XtNode* node, const char* name);
char xtChar(const XtNode* node, const char* name, char fallback = '+');

// Marks a geometry node as under construction for the guard's lifetime:
// meeting it again before it is done, or nesting deeper than
// kXtMaxGeometryDepth, fails instead of recursing without end.
class XtBuildGuard {
 public:
  XtBuildGuard(XtBuildContext& ctx, const XtNode* node);
  ~XtBuildGuard();
  XtBuildGuard(const XtBuildGuard&) = delete;
  XtBuildGuard& operator=(const XtBuildGuard&) = delete;

 private:
  XtBuildContext& ctx_;
};

}  // namespace tvk::io
