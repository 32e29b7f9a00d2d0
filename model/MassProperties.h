// Volume, surface area, centre of mass and inertia of a body, as every figure
// a user reads is measured. Each face is integrated the way its geometry
// needs: the kernel's fixed-order integration where it is exact (analytic
// surfaces bounded by lines and conics), its adaptive one split at the knot
// spans of B-spline surfaces and curves, and Gauss–Kronrod on faces swept
// from a curve, whose knots neither of the others sees.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Mat.hxx>
#include <gp_Pnt.hxx>

namespace tvk::model {

struct MassProperties {
  double volume = 0;      // mm³, positive whatever the shape's orientation
  double area = 0;        // mm², only when asked for
  gp_Pnt centre;          // centre of the volume, mm
  gp_Mat inertia;         // of the volume (unit density) about axes through the centre, mm⁵
  bool inverted = false;  // the faces enclose the volume inside out (a reversed solid)
};

// Measures the shape; with `withArea` false the area is left at 0. Faces of
// open shells count as the kernel counts them (signed flux through them).
// Deterministic: the same shape gives the same figures, with or without a
// mesh on it. Reads the shape only (safe on several threads for different
// shapes).
MassProperties massProperties(const TopoDS_Shape& shape, bool withArea = true);

// The volume enclosed by the shape's triangulation (divergence theorem over
// its triangles, orientation of each face respected); 0 when a face has no
// triangulation.
double meshEnclosedVolume(const TopoDS_Shape& shape);

}  // namespace tvk::model
