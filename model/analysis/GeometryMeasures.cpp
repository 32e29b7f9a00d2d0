#include "model/analysis/GeometryMeasures.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Mat.hxx>

#include <algorithm>
#include <cmath>

#include "model/ShapeOps.h"
#include "model/analysis/FieldSampling.h"
#include "sketch/Angles.h"

namespace tvk::model {
namespace {

// xᵀ M y
double form(const gp_Mat& m, const gp_XYZ& x, const gp_XYZ& y) {
  return x.Dot(m * y);
}

}  // namespace

DistanceResult minimumDistance(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  DistanceResult result;
  if (a.IsNull() || b.IsNull()) return result;
  BRepExtrema_DistShapeShape extrema(a, b, Extrema_ExtFlag_MINMAX, Extrema_ExtAlgo_Grad);
  if (!extrema.IsDone() || extrema.NbSolution() < 1) return result;
  result.ok = true;
  result.distance = extrema.Value();
  result.pointA = extrema.PointOnShape1(1);
  result.pointB = extrema.PointOnShape2(1);
  return result;
}

CompareResult compareVersions(const TopoDS_Shape& current, const TopoDS_Shape& older) {
  CompareResult result;
  if (current.IsNull() || older.IsNull()) return result;
  // A reversed body would enter the Booleans as everything outside it.
  const TopoDS_Shape now = withOutwardSolids(current);
  const TopoDS_Shape before = withOutwardSolids(older);
  BRepAlgoAPI_Cut added(now, before);
  BRepAlgoAPI_Cut removed(before, now);
  BRepAlgoAPI_Common common(now, before);
  if (!added.IsDone() || !removed.IsDone() || !common.IsDone()) return result;
  result.added = added.Shape();
  result.removed = removed.Shape();
  result.common = common.Shape();
  result.addedVolume = shapeVolume(result.added);
  result.removedVolume = shapeVolume(result.removed);
  result.volumeNow = shapeVolume(current);
  result.volumeBefore = shapeVolume(older);
  result.ok = true;
  return result;
}

SectionResult sectionProperties(const TopoDS_Shape& shape, const gp_Pln& plane) {
  SectionResult result;
  if (shape.IsNull()) return result;
  const gp_XYZ origin = plane.Location().XYZ();
  const gp_XYZ xDir = plane.XAxis().Direction().XYZ();
  const gp_XYZ yDir = plane.YAxis().Direction().XYZ();
  if (!std::isfinite(origin.X()) || !std::isfinite(origin.Y()) || !std::isfinite(origin.Z())) return result;
  const double diagonal = gappedDiagonal(shape);
  if (diagonal <= 0) return result;  // no extent
  const double f = diagonal + 10.0;

  const TopoDS_Face cutter = BRepBuilderAPI_MakeFace(plane, -f, f, -f, f).Face();
  BRepAlgoAPI_Common common(shape, cutter);
  if (!common.IsDone()) return result;
  result.section = common.Shape();

  GProp_GProps props;
  BRepGProp::SurfaceProperties(result.section, props, false, false);
  result.area = props.Mass();
  if (result.area < 1e-12) return result;

  const gp_XYZ c = props.CentreOfMass().XYZ();
  result.centroid.SetCoord((c - origin).Dot(xDir), (c - origin).Dot(yDir));
  const gp_Mat m = props.MatrixOfInertia();
  result.ix = form(m, xDir, xDir);
  result.iy = form(m, yDir, yDir);
  result.ixy = -form(m, xDir, yDir);
  result.ip = result.ix + result.iy;
  const double r = std::hypot((result.ix - result.iy) / 2, result.ixy);
  result.i1 = (result.ix + result.iy) / 2 + r;
  result.i2 = (result.ix + result.iy) / 2 - r;
  result.principalAngle = toDegrees(0.5 * std::atan2(-2 * result.ixy, result.ix - result.iy));

  // The outer fibres come from the mesh nodes, the outline's among them.
  { BRepMesh_IncrementalMesh(result.section, std::max(f * 1e-4, 0.01), false, 0.2, true); }
  for (TopExp_Explorer e(result.section, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) tris = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
    if (tris.IsNull()) continue;
    const gp_Trsf trsf = location.Transformation();
    for (int i = 1; i <= tris->NbNodes(); ++i) {
      const gp_XYZ d = tris->Node(i).Transformed(trsf).XYZ() - c;
      result.ex = std::max(result.ex, std::abs(d.Dot(xDir)));
      result.ey = std::max(result.ey, std::abs(d.Dot(yDir)));
    }
  }
  if (result.ey > 1e-12) result.wx = result.ix / result.ey;
  if (result.ex > 1e-12) result.wy = result.iy / result.ex;
  result.ok = true;
  return result;
}

}  // namespace tvk::model
