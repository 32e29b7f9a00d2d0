#include "model/MassProperties.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvk::model {
namespace {

// Relative tolerances of the two integrations, first and refined. The
// adaptive Gauss integration costs about what the fixed one does (7 ms on a
// spring of 40 turns, a millisecond on a plate with a bore); Gauss–Kronrod
// at 1e-4 is cheaper still, at 1e-6 a quarter of a second on that spring.
constexpr double kAdaptiveEps = 1e-6;
constexpr double kKronrodEps = 1e-4;
constexpr double kAdaptiveEpsRefined = 1e-9;
constexpr double kKronrodEpsRefined = 1e-6;

bool agree(double a, double b) {
  return std::abs(a - b) <= kMassAgreement * std::max(std::abs(a), std::abs(b));
}

GProp_GProps adaptive(const TopoDS_Shape& shape, double eps) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props, eps, Standard_False, Standard_False);
  return props;
}

GProp_GProps kronrod(const TopoDS_Shape& shape, double eps) {
  GProp_GProps props;
  BRepGProp::VolumePropertiesGK(shape, props, eps, Standard_False);
  return props;
}

// The triangulation the decision is taken on is made here, on a copy, so
// that neither the shape nor another thread reading it is touched and the
// result does not depend on whether the window has meshed the body yet. A
// thousandth of the body's size: coarse, but the integrations it arbitrates
// between differ by far more than that mesh does from the body.
double arbiterMeshVolume(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, Standard_False);
  if (box.IsVoid()) return 0;
  const double deflection = std::max(1e-3 * std::sqrt(box.SquareExtent()), 1e-3);
  const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape, Standard_True, Standard_False).Shape();
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.Angle = 0.35;
  const BRepMesh_IncrementalMesh mesher(copy, parameters);
  return meshEnclosedVolume(copy);
}

// A body read from a mesh file has faces of triangles without a surface;
// the integrations with an error bound pass over those faces, the plain one
// sums their triangles, which is exact for them.
bool hasFaceWithoutSurface(const TopoDS_Shape& shape) {
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    TopLoc_Location location;
    if (BRep_Tool::Surface(TopoDS::Face(it.Current()), location).IsNull()) return true;
  }
  return false;
}

GProp_GProps checkedVolume(const TopoDS_Shape& shape, bool meshFaces) {
  if (meshFaces) {
    GProp_GProps plain;
    BRepGProp::VolumeProperties(shape, plain, Standard_False, Standard_False, Standard_False);
    return plain;
  }
  GProp_GProps first = adaptive(shape, kAdaptiveEps);
  if (agree(first.Mass(), kronrod(shape, kKronrodEps).Mass())) return first;
  GProp_GProps refined = adaptive(shape, kAdaptiveEpsRefined);
  GProp_GProps second = kronrod(shape, kKronrodEpsRefined);
  if (agree(refined.Mass(), second.Mass())) return refined;
  const double mesh = arbiterMeshVolume(shape);
  return std::abs(std::abs(second.Mass()) - std::abs(mesh)) <
                 std::abs(std::abs(refined.Mass()) - std::abs(mesh))
             ? second
             : refined;
}

}  // namespace

MassProperties massProperties(const TopoDS_Shape& shape, bool withArea) {
  MassProperties result;
  if (shape.IsNull()) return result;
  const bool meshFaces = hasFaceWithoutSurface(shape);
  const GProp_GProps volume = checkedVolume(shape, meshFaces);
  result.volume = std::abs(volume.Mass());
  result.inverted = volume.Mass() < 0;
  if (result.volume > 0) {
    result.centre = volume.CentreOfMass();
    // A reversed solid integrates to a negative mass and inertia alike.
    result.inertia = volume.MatrixOfInertia();
    if (result.inverted) result.inertia.Multiply(-1.0);
  }
  if (withArea) {
    GProp_GProps surface;
    if (meshFaces)
      BRepGProp::SurfaceProperties(shape, surface, Standard_False, Standard_False);
    else
      BRepGProp::SurfaceProperties(shape, surface, kAdaptiveEps, Standard_False);
    result.area = surface.Mass();
  }
  return result;
}

double meshEnclosedVolume(const TopoDS_Shape& shape) {
  double sixfold = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangles = BRep_Tool::Triangulation(face, location);
    if (triangles.IsNull()) return 0;
    const gp_Trsf placement = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= triangles->NbTriangles(); ++i) {
      int a, b, c;
      triangles->Triangle(i).Get(a, b, c);
      if (reversed) std::swap(b, c);
      const gp_XYZ p = triangles->Node(a).Transformed(placement).XYZ();
      const gp_XYZ q = triangles->Node(b).Transformed(placement).XYZ();
      const gp_XYZ r = triangles->Node(c).Transformed(placement).XYZ();
      sixfold += p.Dot(q.Crossed(r));
    }
  }
  return std::abs(sixfold) / 6;
}

}  // namespace tvk::model
