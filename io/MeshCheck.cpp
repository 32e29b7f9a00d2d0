/*
 * Walks the edges and faces of a shape and stops at the first value out of bounds; the shape is
 * only read. One check judges the parameter ranges stored with edges, the other the node numbers
 * of face triangles and then of edge polygons. The two share no state and can run in either order.
 */
#include "io/MeshCheck.h"

#include <BRep_GCurve.hxx>
#include <BRep_ListIteratorOfListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>

namespace tvk::io {
namespace {

// Nodes count from 1: with 8 nodes, 1 and 8 pass, 0 and 9 fail.
bool inRange(Standard_Integer node, const Handle(Poly_Triangulation) & mesh) {
  return node >= 1 && node <= mesh->NbNodes();
}

// The kernel takes a value from half its infinity on as infinite and meshes
// an edge that runs to it as open; in between, it takes it at its word.
bool bounded(double value) {
  // 1e40 fails both tests; 2e100, the kernel's infinity, passes the second.
  return std::abs(value) <= kMaxEdgeParameter || Precision::IsInfinite(value);  // false for NaN
}

}  // namespace

bool edgeRangesBounded(const TopoDS_Shape& shape) {
  for (TopExp_Explorer edges(shape, TopAbs_EDGE); edges.More(); edges.Next()) {
    const auto edge = Handle(BRep_TEdge)::DownCast(edges.Current().TShape());
    if (edge.IsNull()) continue;
    for (BRep_ListIteratorOfListOfCurveRepresentation it(edge->Curves()); it.More(); it.Next()) {
      // The list also holds representations without a range, such as polygons; their cast gives
      // null and they are passed over.
      const auto curve = Handle(BRep_GCurve)::DownCast(it.Value());
      if (!curve.IsNull() && (!bounded(curve->First()) || !bounded(curve->Last()))) return false;
    }
  }
  return true;
}

bool meshNodesValid(const TopoDS_Shape& shape) {
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (mesh.IsNull()) continue;
    for (Standard_Integer t = 1; t <= mesh->NbTriangles(); ++t) {
      Standard_Integer a, b, c;
      mesh->Triangle(t).Get(a, b, c);
      if (!inRange(a, mesh) || !inRange(b, mesh) || !inRange(c, mesh)) return false;
    }
  }
  for (TopExp_Explorer edges(shape, TopAbs_EDGE); edges.More(); edges.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
    // An edge can have a polygon on the triangulation of each face it borders. The index runs
    // until the kernel returns none, and each polygon is held against the mesh returned with it,
    // since its numbers mean nothing in another.
    for (Standard_Integer index = 1;; ++index) {
      Handle(Poly_PolygonOnTriangulation) polygon;
      Handle(Poly_Triangulation) mesh;
      TopLoc_Location location;
      BRep_Tool::PolygonOnTriangulation(edge, polygon, mesh, location, index);
      if (polygon.IsNull() || mesh.IsNull()) break;
      for (Standard_Integer i = 1; i <= polygon->NbNodes(); ++i) {
        if (!inRange(polygon->Node(i), mesh)) return false;
      }
    }
  }
  return true;
}

}  // namespace tvk::io
