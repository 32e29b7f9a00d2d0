#include "app/manufacturing/FlatPart.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

#include "app/shell/DocumentController.h"
#include "io/KernelGuard.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

constexpr double kMergeDistance = 1e-7;

double distance(const drawing::P2& a, const drawing::P2& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

Polygon2 wireToPolygon(const gp_Pln& plane, const TopoDS_Wire& wire) {
  const gp_Pnt o = plane.Location();
  const gp_Vec x(plane.XAxis().Direction());
  const gp_Vec y(plane.YAxis().Direction());
  Polygon2 polygon;
  for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) {
    const BRepAdaptor_Curve curve(it.Current());
    std::vector<gp_Pnt> points;
    if (curve.GetType() == GeomAbs_Line) {
      points = {curve.Value(curve.FirstParameter()), curve.Value(curve.LastParameter())};
    } else {
      const GCPnts_TangentialDeflection sampling(curve, 0.05, 0.05, 2, 1e-9, 1e-7);
      for (int i = 1; i <= sampling.NbPoints(); ++i) points.push_back(sampling.Value(i));
    }
    if (it.Orientation() == TopAbs_REVERSED) std::reverse(points.begin(), points.end());
    for (const gp_Pnt& p : points) {
      const gp_Vec d(o, p);
      const drawing::P2 q{d.Dot(x), d.Dot(y)};
      if (!polygon.empty() && distance(polygon.back(), q) <= kMergeDistance) continue;
      polygon.push_back(q);
    }
  }
  if (polygon.size() >= 2 && distance(polygon.back(), polygon.front()) < kMergeDistance) polygon.pop_back();
  return polygon;
}

namespace {

// Of the largest planar face (of equal ones the first): the outer wire, then
// the others; none without a planar face.
std::vector<Polygon2> largestPlanarFaceOutlines(const TopoDS_Shape& shape) {
  TopoDS_Face chosen;
  double bestArea = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    if (BRepAdaptor_Surface(face, Standard_True).GetType() != GeomAbs_Plane) continue;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    if (props.Mass() > bestArea + 1e-9) {
      bestArea = props.Mass();
      chosen = face;
    }
  }
  std::vector<Polygon2> outlines;
  if (chosen.IsNull()) return outlines;
  const gp_Pln plane = BRepAdaptor_Surface(chosen, Standard_True).Plane();
  const TopoDS_Wire outer = BRepTools::OuterWire(chosen);
  outlines.push_back(wireToPolygon(plane, outer));
  for (TopExp_Explorer it(chosen, TopAbs_WIRE); it.More(); it.Next()) {
    const TopoDS_Wire& wire = TopoDS::Wire(it.Current());
    if (!wire.IsSame(outer)) outlines.push_back(wireToPolygon(plane, wire));
  }
  return outlines;
}

}  // namespace

FlatPart flatPartOutline(const DocumentController& controller, int bodyId) {
  FlatPart part;
  const model::Document& doc = controller.document();
  const auto found = doc.finalState.bodies.find(bodyId);
  if (found == doc.finalState.bodies.end()) return part;
  part.name = doc.bodyName(bodyId);
  // A body the kernel cannot walk or sample (a broken import) stays out of
  // the nesting like one without a planar face.
  try {
    part.outlines = io::guarded([&] { return largestPlanarFaceOutlines(found->second.shape); });
  } catch (const Standard_Failure&) {
    part.outlines.clear();
  }
  return part;
}

}  // namespace tvk::app
