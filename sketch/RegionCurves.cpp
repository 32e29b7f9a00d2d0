/*
 * Finds which sketch curves the boundary of a face runs along, and returns their ids in ascending
 * order. Each sketch curve is rebuilt as an edge on the plane, then the midpoint of each face edge
 * is measured against those edges. A failure is logged and gives an empty list, the same result as
 * when nothing matches.
 */
#include "sketch/RegionCurves.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <algorithm>

#include "sketch/KernelGuard.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::sketch {

namespace {

// The regions are split with this fuzzy value: their pieces lie on their
// curves within it.
constexpr double kOnCurve = 1e-5;

struct Curve {
  int id = 0;
  TopoDS_Shape edge;
  Bnd_Box box;
};

std::vector<int> curvesOf(const Sketch& sketch, const gp_Ax3& plane, const TopoDS_Shape& face) {
  std::vector<Curve> curves;
  for (const Entity& e : sketch.entities) {
    if (e.kind == Point || e.construction) continue;
    Curve c{e.id, entityEdge(sketch, e.id, plane), {}};
    if (c.edge.IsNull()) continue;
    BRepBndLib::Add(c.edge, c.box);
    // Without this margin the box test below could reject a midpoint that lies just off its curve
    // but within the tolerance.
    c.box.Enlarge(kOnCurve);
    curves.push_back(std::move(c));
  }
  std::vector<int> ids;
  for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
    const BRepAdaptor_Curve piece(TopoDS::Edge(e.Current()));
    // The ends won't do: neighbouring curves meet there, so they would match too.
    const gp_Pnt middle = piece.Value((piece.FirstParameter() + piece.LastParameter()) / 2);
    const TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(middle).Shape();
    for (const Curve& c : curves) {
      if (c.box.IsOut(middle)) continue;
      BRepExtrema_DistShapeShape distance(vertex, c.edge);
      if (distance.IsDone() && distance.Value() <= kOnCurve) ids.push_back(c.id);
    }
  }
  // A curve split into several pieces is found once per piece, and unique drops only adjacent
  // repeats: 7, 3, 7 becomes 3, 7.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

std::vector<int> boundingCurves(const Sketch& sketch, const gp_Ax3& plane, const TopoDS_Shape& face) {
  try {
    return guarded([&] { return curvesOf(sketch, plane, face); });
  } catch (...) {
    logFailure("Randkurven eines Profilbereichs");  // the region is then not followed through edits
    return {};
  }
}

}  // namespace tvk::sketch
