// Faces from FACE nodes: each edge is built once, from its own halfedge's
// point of view, and enters every wire that uses it with that halfedge's
// orientation. Vertices that miss their curve are accepted only within a
// tolerance that keeps the body true to the file.
#include "io/XtTopology.h"

#include "io/XtGeometry.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Precision.hxx>
#include <ShapeFix_Edge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <unordered_set>

namespace tvk::io {

namespace {

constexpr std::size_t kMaxRing = 1000000;
// Farther than this (stream units, metres) from its curve a vertex is not
// taken in by a raised tolerance: 0.1 mm in the finished body.
constexpr double kMaxVertexGap = 1e-4;

TopoDS_Edge buildEdge(XtBuildContext& ctx, const XtNode* edge) {
  const XtStream& stream = *ctx.stream;
  const XtNode* own = stream.follow(edge, "halfedge");
  const XtNode* other = stream.follow(own, "other");
  const XtNode* curveNode = stream.follow(edge, "curve");
  const bool ownCurve = curveNode != nullptr;
  if (!curveNode) {
    curveNode = stream.follow(own, "curve");
    if (!curveNode) curveNode = stream.follow(other, "curve");
    if (curveNode) ctx.addNote(QStringLiteral("Tolerante Kanten aus Flächenkurven aufgebaut"));
  }
  if (!curveNode) throw XtError("Kante ohne Kurve");
  bool forward = true;
  bool approximated = false;
  Handle(Geom_Curve) curve = xtCurve(ctx, curveNode, forward, approximated);

  const XtNode* endNode = stream.follow(own, "vertex");
  const XtNode* startNode = stream.follow(other, "vertex");
  if (!endNode || !startNode) {
    if (!forward) curve = curve->Reversed();
    return BRepBuilderAPI_MakeEdge(curve).Edge();
  }
  const TopoDS_Vertex vb = xtPoint(ctx, endNode);
  const TopoDS_Vertex va = xtPoint(ctx, startNode);
  const gp_Pnt a = BRep_Tool::Pnt(va);
  const gp_Pnt b = BRep_Tool::Pnt(vb);
  if (ownCurve && !approximated) {
    if (!forward) curve = curve->Reversed();
  } else {
    const gp_Pnt s = curve->Value(curve->FirstParameter());
    const gp_Pnt e = curve->Value(curve->LastParameter());
    if (e.Distance(a) + s.Distance(b) < s.Distance(a) + e.Distance(b)) curve = curve->Reversed();
  }

  BRepBuilderAPI_MakeEdge plain(curve, va, vb);
  if (plain.IsDone()) return plain.Edge();

  GeomAPI_ProjectPointOnCurve onA(a, curve);
  GeomAPI_ProjectPointOnCurve onB(b, curve);
  if (onA.NbPoints() > 0 && onB.NbPoints() > 0) {
    const double gapA = onA.LowerDistance();
    const double gapB = onB.LowerDistance();
    if (gapA > kMaxVertexGap || gapB > kMaxVertexGap) throw XtError("Kante: Ecken nicht auf der Kurve");
    const double tA = onA.LowerDistanceParameter();
    double tB = onB.LowerDistanceParameter();
    if (curve->IsPeriodic() && tA >= tB) tB += curve->Period();
    BRep_Builder builder;
    TopoDS_Edge result;
    builder.MakeEdge(result);
    builder.UpdateEdge(result, curve, TopLoc_Location(), 1e-7);
    builder.Add(result, va.Oriented(TopAbs_FORWARD));
    builder.Add(result, vb.Oriented(TopAbs_REVERSED));
    builder.Range(result, std::min(tA, tB), std::max(tA, tB), false);
    builder.UpdateVertex(va, std::max(1.5 * gapA, 1e-7));
    builder.UpdateVertex(vb, std::max(1.5 * gapB, 1e-7));
    ctx.addNote(QStringLiteral("Einzelne Kanten mit erhöhter Toleranz"));
    return result;
  }

  std::vector<gp_Pnt> points{a};
  const double first = curve->FirstParameter();
  const double last = curve->LastParameter();
  if (std::abs(first) < 1e100 && std::abs(last) < 1e100) {
    for (int i = 1; i <= 15; ++i) points.push_back(curve->Value(first + i * (last - first) / 16));
  }
  points.push_back(b);
  BRepBuilderAPI_MakeEdge refit(interpolateCurve(points), va, vb);
  if (!refit.IsDone()) throw XtError("Kante: Ecken nicht auf der Kurve");
  ctx.addNote(QStringLiteral("Einzelne Kanten neu angepasst"));
  return refit.Edge();
}

TopoDS_Edge edgeOf(XtBuildContext& ctx, const XtNode* edge) {
  if (const auto it = ctx.edgeCache.find(edge->index); it != ctx.edgeCache.end()) return it->second;
  const TopoDS_Edge built = buildEdge(ctx, edge);
  ctx.edgeCache.emplace(edge->index, built);
  return built;
}

bool closedBothWays(const Handle(Geom_Surface) & surface) {
  return surface->IsUClosed() && surface->IsVClosed();
}

}  // namespace

TopoDS_Face buildXtTopology(XtBuildContext& ctx, const XtNode* faceNode, bool front) {
  const XtStream& stream = *ctx.stream;
  const XtNode* surfaceNode = stream.follow(faceNode, "surface");
  if (!surfaceNode) throw XtError("Fläche ohne Geometrie");
  const Handle(Geom_Surface) surface = xtSurface(ctx, surfaceNode);
  const bool sameSense = xtChar(faceNode, "sense") == xtChar(surfaceNode, "sense");
  BRep_Builder builder;
  TopoDS_Face face;
  builder.MakeFace(face, surface, 1e-7);

  int wires = 0;
  for (const XtNode* loop : xtChain(ctx, stream.follow(faceNode, "loop"), "next")) {
    const XtNode* first = stream.follow(loop, "halfedge");
    if (!first) continue;
    std::vector<const XtNode*> ring;
    std::unordered_set<int> seen;
    for (const XtNode* h = first; h && ring.size() < kMaxRing; h = stream.follow(h, "forward")) {
      if (!seen.insert(h->index).second) break;
      ring.push_back(h);
    }
    if (!stream.follow(first, "edge")) continue;
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    for (const XtNode* h : ring) {
      const XtNode* edge = stream.follow(h, "edge");
      if (!edge) continue;
      const TopAbs_Orientation orientation = xtChar(h, "sense") == '+' ? TopAbs_FORWARD : TopAbs_REVERSED;
      builder.Add(wire, edgeOf(ctx, edge).Oriented(orientation));
    }
    builder.Add(face, wire);
    ++wires;
  }
  // An unbounded face is a whole body only on a surface closed both ways.
  if (wires == 0 && !closedBothWays(surface)) throw XtError("Unbegrenzte Fläche ohne Rand");
  if (sameSense == front) face.Reverse();

  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
    double first = 0;
    double last = 0;
    if (BRep_Tool::CurveOnSurface(edge, face, first, last).IsNull()) {
      Handle(ShapeFix_Edge) fix = new ShapeFix_Edge;
      fix->FixAddPCurve(edge, face, false, 1e-7);
    }
  }
  return face;
}

}  // namespace tvk::io
