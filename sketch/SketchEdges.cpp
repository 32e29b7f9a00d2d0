#include "sketch/SketchEdges.h"
#include "sketch/KernelGuard.h"

#include <BOPAlgo_Tools.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <utility>

#include "sketch/Sketch.h"

namespace tvk::sketch {

namespace {

constexpr double kMinLength = 1e-7;

// Values beyond the kernel's infinity, or no numbers at all, come only from
// damaged files or runaway edits; on them the kernel's algorithms can run for
// hours instead of failing, so such a curve gives no edge.
bool usable(double v) {
  return std::abs(v) <= Precision::Infinite();
}
bool usable(const gp_Pnt& p) {
  return usable(p.X()) && usable(p.Y()) && usable(p.Z());
}

TopoDS_Shape lineEdge(const Sketch& s, const Entity& e, const gp_Ax3& plane) {
  const gp_Pnt a = planeToWorld(plane, s.pointPos(e.point0));
  const gp_Pnt b = planeToWorld(plane, s.pointPos(e.point1));
  if (!usable(a) || !usable(b) || a.Distance(b) < kMinLength) return {};
  return BRepBuilderAPI_MakeEdge(a, b).Edge();
}

gp_Circ circleOf(const gp_Ax3& plane, Vec2 centre, double r) {
  return gp_Circ(gp_Ax2(planeToWorld(plane, centre), sketchAxis(plane), plane.XDirection()), r);
}

TopoDS_Shape circleEdge(const Sketch& s, const Entity& e, const gp_Ax3& plane) {
  const double r = s.radius(e.id);
  const gp_Pnt centre = planeToWorld(plane, s.anchorPoint(e.id));
  if (!(r >= kMinLength) || !usable(r) || !usable(centre)) return {};
  return BRepBuilderAPI_MakeEdge(circleOf(plane, s.anchorPoint(e.id), r)).Edge();
}

TopoDS_Shape arcEdge(const Sketch& s, const Entity& e, const gp_Ax3& plane) {
  const gp_Pnt c = planeToWorld(plane, s.pointPos(e.point0));
  const gp_Pnt a = planeToWorld(plane, s.pointPos(e.point1));
  const gp_Pnt b = planeToWorld(plane, s.pointPos(e.point2));
  const double r = c.Distance(a);
  if (!usable(c) || !usable(a) || !usable(b)) return {};
  if (!(r >= kMinLength) || a.Distance(b) < kMinLength) return {};
  GC_MakeArcOfCircle arc(circleOf(plane, s.pointPos(e.point0), r), a, b, Standard_True);
  if (!arc.IsDone()) return {};
  return BRepBuilderAPI_MakeEdge(arc.Value()).Edge();
}

TopoDS_Shape ellipseEdge(const Sketch& s, const Entity& e, const gp_Ax3& plane) {
  double major = 0, minor = 0, theta = 0;
  if (!s.ellipseAxes(e.id, major, minor, theta)) return {};
  const gp_Pnt centre = planeToWorld(plane, s.anchorPoint(e.id));
  if (!usable(major) || !usable(minor) || !usable(centre)) return {};
  const gp_Dir axis = sketchAxis(plane);
  gp_Dir d(gp_Vec(plane.XDirection()) * std::cos(theta) + gp_Vec(plane.YDirection()) * std::sin(theta));
  if (minor > major) {
    // The kernel wants the larger radius first; a quarter turn keeps the curve.
    std::swap(major, minor);
    d = axis.Crossed(d);
  }
  // At the ends of its major axis the curve bends with radius minor²/major; one
  // sharper than the kernel's tolerance is a slit, on which its intersections stall.
  if (minor * minor / major < kMinLength) return {};
  const gp_Elips ellipse(gp_Ax2(centre, axis, d), major, minor);
  return BRepBuilderAPI_MakeEdge(ellipse).Edge();
}

// A through-point whose two neighbours coincide is a cusp at which the curve
// runs back over its own way (a closed spline of two points, or one drawn to a
// point and back). The kernel's Boolean operations cannot split an edge along
// itself, and fusing regions bounded by one exhausted the memory.
bool turnsBack(const std::vector<BezierSegment>& segments, bool closed) {
  const std::size_t k = segments.size();
  for (std::size_t i = closed ? 0 : 1; i < k; ++i)
    if ((segments[(i + k - 1) % k].start - segments[i].end).length() < kMinLength) return true;
  return false;
}

TopoDS_Shape splineEdge(const Sketch& s, const Entity& e, const gp_Ax3& plane) {
  const std::vector<BezierSegment> segments = s.splineSegments(e.id);
  if (segments.empty() || turnsBack(segments, e.closed)) return {};
  const int k = static_cast<int>(segments.size());
  TColgp_Array1OfPnt poles(1, 3 * k + 1);
  poles.SetValue(1, planeToWorld(plane, segments.front().start));
  for (int i = 0; i < k; ++i) {
    poles.SetValue(3 * i + 2, planeToWorld(plane, segments[i].control1));
    poles.SetValue(3 * i + 3, planeToWorld(plane, segments[i].control2));
    poles.SetValue(3 * i + 4, planeToWorld(plane, segments[i].end));
  }
  TColStd_Array1OfReal knots(1, k + 1);
  TColStd_Array1OfInteger mults(1, k + 1);
  for (int i = 0; i <= k; ++i) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, i == 0 || i == k ? 4 : 3);
  }
  for (int i = poles.Lower(); i <= poles.Upper(); ++i)
    if (!usable(poles.Value(i))) return {};
  Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3, Standard_False);
  return BRepBuilderAPI_MakeEdge(curve).Edge();
}

// The kernel joins edges into wires as they lie, so a curve drawn from the
// other end (or an arc, which always runs counter-clockwise) keeps its own
// direction, and offsets along such a chain fail or go astray. Rebuilding the
// wire edge by edge turns every edge to run on from the one before.
TopoDS_Wire headToTail(const TopoDS_Wire& wire) {
  TopTools_ListOfShape edges;
  for (TopExp_Explorer it(wire, TopAbs_EDGE); it.More(); it.Next()) edges.Append(it.Current());
  BRepBuilderAPI_MakeWire chain;
  chain.Add(edges);
  return chain.IsDone() ? chain.Wire() : wire;
}

}  // namespace

gp_Pnt planeToWorld(const gp_Ax3& plane, Vec2 p) {
  return plane.Location().Translated(gp_Vec(plane.XDirection()) * p.x + gp_Vec(plane.YDirection()) * p.y);
}

Vec2 worldToPlane(const gp_Ax3& plane, const gp_Pnt& p) {
  const gp_Vec d(plane.Location(), p);
  return {d.Dot(gp_Vec(plane.XDirection())), d.Dot(gp_Vec(plane.YDirection()))};
}

gp_Dir sketchAxis(const gp_Ax3& plane) {
  return plane.XDirection().Crossed(plane.YDirection());
}

TopoDS_Shape entityEdge(const Sketch& sketch, std::int32_t id, const gp_Ax3& plane) {
  const Entity* e = sketch.findEntity(id);
  if (!e) return {};
  try {
    return guarded([&]() -> TopoDS_Shape {
      switch (e->kind) {
        case Line:
          return lineEdge(sketch, *e, plane);
        case Circle:
          return circleEdge(sketch, *e, plane);
        case Arc:
          return arcEdge(sketch, *e, plane);
        case Ellipse:
          return ellipseEdge(sketch, *e, plane);
        case Spline:
          return splineEdge(sketch, *e, plane);
        default:
          return {};
      }
    });
  } catch (...) {
    logFailure("Skizzenkante");  // the element then has no edge
    return {};
  }
}

TopoDS_Compound sketchEdges(const Sketch& sketch, const gp_Ax3& plane, bool withConstruction) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const Entity& e : sketch.entities) {
    if (e.kind == Point || (e.construction && !withConstruction)) continue;
    const TopoDS_Shape edge = entityEdge(sketch, e.id, plane);
    if (!edge.IsNull()) builder.Add(compound, edge);
  }
  return compound;
}

int edgesToWires(const TopoDS_Shape& edges, std::vector<TopoDS_Wire>& wires) {
  wires.clear();
  try {
    return guarded([&] {
      TopoDS_Shape result;
      const int status = BOPAlgo_Tools::EdgesToWires(edges, result, Standard_False, 1e-6);
      if (status != 0) return status;
      for (TopExp_Explorer it(result, TopAbs_WIRE); it.More(); it.Next())
        wires.push_back(headToTail(TopoDS::Wire(it.Current())));
      return 0;
    });
  } catch (...) {
    logFailure("Kanten zu Drähten");
    wires.clear();
    return -1;
  }
}

std::vector<TopoDS_Wire> sketchWires(const Sketch& sketch, const gp_Ax3& plane) {
  std::vector<TopoDS_Wire> wires;
  edgesToWires(sketchEdges(sketch, plane, false), wires);
  return wires;
}

}  // namespace tvk::sketch
