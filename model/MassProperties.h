// Volume, surface area, centre of mass and inertia of a body, as every figure
// a user reads is measured. The kernel's fixed-order integration
// (BRepGProp::VolumeProperties without a tolerance) silently loses a large
// part of a long sweep: a spring of 40 turns measured 13 % low. Here an
// adaptive integration with an error bound is checked against a second,
// independent one (Gauss–Kronrod); where they disagree both are refined, and
// the body's own triangulation decides what they still disagree on.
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

// Two measures within this fraction of each other agree. The figures are
// meant to be right to half a percent; the check is tighter than that.
constexpr double kMassAgreement = 1e-3;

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
