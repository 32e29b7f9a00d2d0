#include "model/builders/SkinCheck.h"

#include <Adaptor3d_CurveOnSurface.hxx>
#include <BRepLib_ValidateEdge.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvk::model {

namespace {

// Gaps measured here may use this share of the tolerance the kernel's check
// allows, so that a rounding difference between the two cannot turn a shape
// this test passes into one that check refuses.
constexpr double kShare = 0.5;

// Planar boundaries closer than this to touching themselves, and parameter
// rectangles narrower than it, are left to the full check.
constexpr double kClearance = 1e-6;

// Opposite sides of a parameter rectangle closer on the solid than this many
// tolerances are left to the full check.
constexpr double kApart = 1000;

bool oneChild(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, TopoDS_Shape& child) {
  TopoDS_Iterator it(shape, Standard_False, Standard_False);
  if (!it.More() || it.Value().ShapeType() != type) return false;
  child = it.Value();
  it.Next();
  const TopAbs_Orientation o = child.Orientation();
  return !it.More() && (o == TopAbs_FORWARD || o == TopAbs_REVERSED);
}

// The plane of a face, when its surface is one (not a trimmed one).
Handle(Geom_Plane) planeOf(const TopoDS_Face& face) {
  return Handle(Geom_Plane)::DownCast(Handle(BRep_TFace)::DownCast(face.TShape())->Surface());
}

// The curve a trimmed curve trims, the curve itself otherwise.
Handle(Geom_Curve) basis(const Handle(Geom_Curve) & curve) {
  Handle(Geom_Curve) c = curve;
  while (const Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  return c;
}

Handle(Geom2d_Curve) basis2d(const Handle(Geom2d_Curve) & curve) {
  Handle(Geom2d_Curve) c = curve;
  while (const Handle(Geom2d_TrimmedCurve) t = Handle(Geom2d_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  return c;
}

// The parameter range of a curve representation lies within its curve's own,
// as the kernel's check wants it.
template <class Curve>
bool rangeFits(const Curve& curve, double first, double last) {
  const double eps = Precision::PConfusion();
  if (!(last > first)) return false;
  if (curve->IsPeriodic()) return last - first <= curve->Period() + eps;
  return first >= curve->FirstParameter() - eps && last <= curve->LastParameter() + eps;
}

// How far the curve strays from the plane: exact for lines and circles, which
// is what sketch profiles and straight paths give; anything else is not judged.
bool staysInPlane(const Handle(Geom_Curve) & curve, double first, double last, const gp_Pln& plane,
                  double allowed) {
  const Handle(Geom_Curve) c = basis(curve);
  if (Handle(Geom_Line)::DownCast(c))
    return plane.Distance(curve->Value(first)) <= allowed && plane.Distance(curve->Value(last)) <= allowed;
  if (const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(c)) {
    const gp_Circ circ = circle->Circ();
    const double tilt = gp_Vec(circ.Axis().Direction()).Crossed(gp_Vec(plane.Axis().Direction())).Magnitude();
    return plane.Distance(circ.Location()) + circ.Radius() * tilt <= allowed;
  }
  return false;
}

struct EdgeUse {
  int forward = 0, reversed = 0;
  std::vector<TopoDS_Face> faces;
};

// The 3D curve of an edge and its checks of its own (the kernel's "minimum"
// edge check), then every curve on a face checked against it as that check
// does: same range, within the edge's tolerance at the same control points.
// Vertices must lie on every curve's ends well within their tolerance.
bool edgeHolds(const TopoDS_Edge& edge, const EdgeUse& use) {
  const Handle(BRep_TEdge) te = Handle(BRep_TEdge)::DownCast(edge.TShape());
  if (te->Degenerated() || !te->SameParameter() || !te->SameRange() || !edge.Location().IsIdentity())
    return false;
  Handle(BRep_GCurve) ref;
  for (const Handle(BRep_CurveRepresentation) & cr : te->Curves()) {
    if (cr->IsCurve3D()) {
      if (!ref.IsNull() || cr->Curve3D().IsNull() || !cr->Location().IsIdentity()) return false;
      ref = Handle(BRep_GCurve)::DownCast(cr);
    } else if (!cr->IsCurveOnSurface() && !cr->IsRegularity()) {
      return false;  // the kernel's check knows no other kind
    }
  }
  if (ref.IsNull()) return false;
  double first, last;
  ref->Range(first, last);
  const Handle(Geom_Curve)& c3d = ref->Curve3D();
  if (!rangeFits(basis(c3d), first, last)) return false;
  const double tol = BRep_Tool::Tolerance(edge);

  TopoDS_Vertex v1, v2;
  TopExp::Vertices(edge, v1, v2);
  if (v1.IsNull() || v2.IsNull()) return false;
  for (const TopoDS_Vertex& v : {v1, v2})
    if (!Handle(BRep_TVertex)::DownCast(v.TShape())->Points().IsEmpty() || !v.Location().IsIdentity())
      return false;
  const gp_Pnt p1 = BRep_Tool::Pnt(v1), p2 = BRep_Tool::Pnt(v2);
  const double vertexGap1 = kShare * BRep_Tool::Tolerance(v1), vertexGap2 = kShare * BRep_Tool::Tolerance(v2);
  const gp_Pnt c1 = c3d->Value(first), c2 = c3d->Value(last);
  if (p1.Distance(c1) > vertexGap1 || p2.Distance(c2) > vertexGap2) return false;

  const Handle(Adaptor3d_Curve) reference = new GeomAdaptor_Curve(c3d, first, last);
  std::vector<bool> curveOn(use.faces.size(), false);
  for (const Handle(BRep_CurveRepresentation) & cr : te->Curves()) {
    if (!cr->IsCurveOnSurface()) continue;
    std::size_t k = 0;
    while (k < use.faces.size() && !cr->IsCurveOnSurface(BRep_Tool::Surface(use.faces[k]), TopLoc_Location()))
      ++k;
    if (k == use.faces.size()) return false;  // a curve on a surface of no face here
    curveOn[k] = true;
    double f, l;
    Handle(BRep_GCurve)::DownCast(cr)->Range(f, l);
    if (std::abs(f - first) > Precision::PConfusion() || std::abs(l - last) > Precision::PConfusion())
      return false;
    const Handle(GeomAdaptor_Surface) surface = new GeomAdaptor_Surface(cr->Surface());
    std::vector<Handle(Geom2d_Curve)> onSurface{cr->PCurve()};
    if (cr->IsCurveOnClosedSurface()) onSurface.push_back(cr->PCurve2());
    for (const Handle(Geom2d_Curve) & pc : onSurface) {
      if (pc.IsNull()) return false;
      if (!rangeFits(basis2d(pc), f, l)) return false;
      BRepLib_ValidateEdge validate(
          reference, new Adaptor3d_CurveOnSurface(new Geom2dAdaptor_Curve(pc, f, l), surface), Standard_True);
      validate.SetExitIfToleranceExceeded(tol);
      validate.Process();
      if (!validate.IsDone() || !validate.CheckTolerance(tol)) return false;
      if (surface->Value(pc->Value(f).X(), pc->Value(f).Y()).Distance(p1) > vertexGap1 ||
          surface->Value(pc->Value(l).X(), pc->Value(l).Y()).Distance(p2) > vertexGap2)
        return false;
    }
  }
  // A planar face without a stored curve gets the edge's projection, which
  // is as far from the edge as the edge is from the plane.
  for (std::size_t k = 0; k < use.faces.size(); ++k) {
    if (curveOn[k]) continue;
    const Handle(Geom_Plane) plane = planeOf(use.faces[k]);
    if (plane.IsNull()) return false;
    const gp_Pln pln = plane->Pln();
    const double allowed =
        kShare * std::min({tol, vertexGap1, vertexGap2}) - std::max(p1.Distance(c1), p2.Distance(c2));
    if (allowed <= 0 || !staysInPlane(c3d, first, last, pln, allowed)) return false;
  }
  return true;
}

double cross(const gp_XY& a, const gp_XY& b) {
  return a.X() * b.Y() - a.Y() * b.X();
}

double segmentDistance(const gp_XY& p, const gp_XY& a, const gp_XY& b) {
  const gp_XY ab = b - a;
  const double len2 = ab.SquareModulus();
  const double t = len2 > 0 ? std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0) : 0.0;
  return (p - (a + ab * t)).Modulus();
}

bool segmentsCross(const gp_XY& a, const gp_XY& b, const gp_XY& c, const gp_XY& d) {
  const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c),
               d4 = cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// A closed polygon that runs counter-clockwise and keeps clear of itself:
// sides apart from their neighbours' far ends and from all other sides.
bool simpleCounterClockwise(const std::vector<gp_XY>& p) {
  const std::size_t n = p.size();
  if (n < 3) return false;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) area += cross(p[i], p[(i + 1) % n]);
  if (!(area > 0)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const gp_XY &a = p[i], &b = p[(i + 1) % n];
    if ((b - a).Modulus() <= kClearance) return false;
    if (segmentDistance(p[(i + 2) % n], a, b) <= kClearance ||
        segmentDistance(p[(i + n - 1) % n], a, b) <= kClearance)
      return false;
    for (std::size_t j = i + 2; j < n; ++j) {
      if ((j + 1) % n == i) continue;
      const gp_XY &c = p[j], &d = p[(j + 1) % n];
      if (segmentsCross(a, b, c, d) || segmentDistance(a, c, d) <= kClearance ||
          segmentDistance(b, c, d) <= kClearance || segmentDistance(c, a, b) <= kClearance ||
          segmentDistance(d, a, b) <= kClearance)
        return false;
    }
  }
  return true;
}

// The edges of the face's wire in the order they run, each starting where the
// one before ends; empty where they form no single loop through distinct
// vertices.
std::vector<TopoDS_Edge> chainOf(const TopoDS_Face& forwardFace) {
  TopoDS_Shape wire;
  if (!oneChild(forwardFace, TopAbs_WIRE, wire)) return {};
  // The explorer composes the wire's orientation, not the face's: the face
  // here is forward, so these are the orientations on the surface.
  std::vector<TopoDS_Edge> loose;
  for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
    const TopAbs_Orientation o = e.Current().Orientation();
    if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) return {};
    loose.push_back(TopoDS::Edge(e.Current()));
  }
  std::vector<TopoDS_Edge> chain;
  if (loose.empty()) return chain;
  chain.push_back(loose.front());
  loose.erase(loose.begin());
  while (!loose.empty()) {
    const TopoDS_Vertex end = TopExp::LastVertex(chain.back(), Standard_True);
    auto next = loose.end();
    for (auto it = loose.begin(); it != loose.end(); ++it) {
      if (!TopExp::FirstVertex(*it, Standard_True).IsSame(end)) continue;
      if (next != loose.end()) return {};  // a vertex where the boundary branches
      next = it;
    }
    if (next == loose.end()) return {};
    chain.push_back(*next);
    loose.erase(next);
  }
  if (!TopExp::LastVertex(chain.back(), Standard_True)
           .IsSame(TopExp::FirstVertex(chain.front(), Standard_True)))
    return {};
  return chain;
}

// A planar face bounded by a simple counter-clockwise polygon of lines, or
// by one whole circle running counter-clockwise, in the plane's parameters.
bool planarBoundaryHolds(const TopoDS_Face& face, const gp_Pln& plane) {
  const std::vector<TopoDS_Edge> edges = chainOf(face);
  if (edges.empty()) return false;
  const gp_Dir normal = plane.Position().XDirection().Crossed(plane.Position().YDirection());
  if (edges.size() == 1) {
    double first, last;
    const Handle(Geom_Circle) circle =
        Handle(Geom_Circle)::DownCast(basis(BRep_Tool::Curve(edges[0], first, last)));
    if (circle.IsNull() || std::abs(last - first - 2 * M_PI) > Precision::PConfusion()) return false;
    const double turn = circle->Axis().Direction().Dot(normal);
    return edges[0].Orientation() == TopAbs_FORWARD ? turn > 0.5 : turn < -0.5;
  }
  std::vector<gp_XY> corners;
  for (const TopoDS_Edge& edge : edges) {
    double first, last;
    if (Handle(Geom_Line)::DownCast(basis(BRep_Tool::Curve(edge, first, last))).IsNull()) return false;
    double u, v;
    ElSLib::Parameters(plane, BRep_Tool::Pnt(TopExp::FirstVertex(edge, Standard_True)), u, v);
    corners.emplace_back(u, v);
  }
  return simpleCounterClockwise(corners);
}

// The parameter-space ends of a curve that runs straight along u or v:
// a line, or a B-spline whose poles lie in order on one such line.
bool straightAlongAxis(const Handle(Geom2d_Curve) & pc, double first, double last, gp_XY& from, gp_XY& to) {
  from = pc->Value(first).XY();
  to = pc->Value(last).XY();
  const gp_XY d = to - from;
  const bool alongU = std::abs(d.Y()) <= Precision::PConfusion() * std::abs(d.X());
  const bool alongV = std::abs(d.X()) <= Precision::PConfusion() * std::abs(d.Y());
  if (alongU == alongV) return false;
  const Handle(Geom2d_Curve) b = basis2d(pc);
  if (Handle(Geom2d_Line)::DownCast(b)) return true;
  const Handle(Geom2d_BSplineCurve) spline = Handle(Geom2d_BSplineCurve)::DownCast(b);
  if (spline.IsNull()) return false;
  const int axis = alongU ? 1 : 2, other = alongU ? 2 : 1;
  const double sign = d.Coord(axis) > 0 ? 1 : -1;
  for (int i = 1; i <= spline->NbPoles(); ++i) {
    if (std::abs(spline->Pole(i).Coord(other) - from.Coord(other)) > Precision::PConfusion()) return false;
    if (i > 1 && sign * (spline->Pole(i).Coord(axis) - spline->Pole(i - 1).Coord(axis)) < 0) return false;
  }
  return true;
}

// Corners of a parameter rectangle meet only where their parameters agree to
// rounding: the kernel's check measures such gaps against the vertex
// tolerance mapped into parameters, which may be very small.
bool meet(const gp_XY& a, const gp_XY& b) {
  return (a - b).Modulus() <= 1e-12 * (1 + a.Modulus());
}

// Any other face bounded by four parameter lines that form a rectangle run
// counter-clockwise: a sweep's or a loft's side.
bool parameterRectangleHolds(const TopoDS_Face& face) {
  TopoDS_Shape wire;
  if (!oneChild(face, TopAbs_WIRE, wire)) return false;
  struct Side {
    gp_XY from, to;
    TopoDS_Edge edge;
  };
  std::vector<Side> sides;
  double tol = 0;
  for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
    double first, last;
    const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, first, last);
    Side side{{}, {}, edge};
    if (pc.IsNull() || !straightAlongAxis(pc, first, last, side.from, side.to)) return false;
    if (edge.Orientation() == TopAbs_REVERSED) std::swap(side.from, side.to);
    sides.push_back(side);
    tol = std::max(tol, BRep_Tool::Tolerance(edge));
  }
  if (sides.size() != 4) return false;
  // The sides in the order they run in the parameter plane: each begins
  // where exactly one other ends.
  std::vector<gp_XY> corners{sides[0].from};
  gp_XY at = sides[0].to;
  std::vector<bool> used{true, false, false, false};
  for (int step = 1; step < 4; ++step) {
    int next = -1;
    for (int k = 0; k < 4; ++k) {
      if (used[k] || !meet(sides[k].from, at)) continue;
      if (next >= 0) return false;
      next = k;
    }
    if (next < 0) return false;
    used[next] = true;
    corners.push_back(sides[next].from);
    at = sides[next].to;
  }
  if (!meet(at, corners.front())) return false;
  double umin = corners[0].X(), umax = umin, vmin = corners[0].Y(), vmax = vmin;
  for (const gp_XY& c : corners) {
    umin = std::min(umin, c.X()), umax = std::max(umax, c.X());
    vmin = std::min(vmin, c.Y()), vmax = std::max(vmax, c.Y());
  }
  if (umax - umin <= kClearance || vmax - vmin <= kClearance) return false;
  // Opposite sides well apart on the solid too, not only in parameters,
  // unless they are the two sides of one seam.
  bool seamAlongV = false, seamAlongU = false;
  for (int i = 0; i < 4; ++i)
    for (int k = i + 1; k < 4; ++k)
      if (sides[i].edge.IsSame(sides[k].edge)) {
        const bool vertical =
            std::abs(sides[i].from.X() - sides[i].to.X()) < std::abs(sides[i].from.Y() - sides[i].to.Y());
        (vertical ? seamAlongV : seamAlongU) = true;
      }
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  const double um = (umin + umax) / 2, vm = (vmin + vmax) / 2;
  if ((!seamAlongV && surface->Value(umin, vm).Distance(surface->Value(umax, vm)) <= kApart * tol) ||
      (!seamAlongU && surface->Value(um, vmin).Distance(surface->Value(um, vmax)) <= kApart * tol))
    return false;
  double area = 0;
  for (std::size_t i = 0; i < 4; ++i) area += cross(corners[i], corners[(i + 1) % 4]);
  // Four axis-parallel sides enclosing their whole box, counter-clockwise.
  return std::abs(area / 2 - (umax - umin) * (vmax - vmin)) <= 1e-9 * (umax - umin) * (vmax - vmin);
}

}  // namespace

bool evidentlyValidSkin(const TopoDS_Shape& shape) {
  TopoDS_Shape shell;
  if (shape.IsNull() || shape.ShapeType() != TopAbs_SOLID || !oneChild(shape, TopAbs_SHELL, shell))
    return false;

  // Every edge bounds two faces, once each way round: a closed shell whose
  // faces agree on their orientation.
  TopTools_IndexedMapOfShape edges;
  std::vector<EdgeUse> uses;
  std::vector<TopoDS_Face> faces;
  for (TopoDS_Iterator f(shell, Standard_False, Standard_False); f.More(); f.Next()) {
    if (f.Value().ShapeType() != TopAbs_FACE || !f.Value().Location().IsIdentity()) return false;
    const TopoDS_Face face = TopoDS::Face(f.Value().Composed(shell.Orientation()));
    if (!Handle(BRep_TFace)::DownCast(face.TShape())->Location().IsIdentity()) return false;
    faces.push_back(face);
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const int index = edges.Add(e.Current());
      if (index > static_cast<int>(uses.size())) uses.resize(index);
      EdgeUse& use = uses[index - 1];
      if (e.Current().Orientation() == TopAbs_FORWARD)
        ++use.forward;
      else if (e.Current().Orientation() == TopAbs_REVERSED)
        ++use.reversed;
      else
        return false;
      if (use.faces.empty() || !use.faces.back().IsSame(face)) use.faces.push_back(face);
    }
  }
  if (faces.empty()) return false;
  for (const EdgeUse& use : uses)
    if (use.forward != 1 || use.reversed != 1) return false;
  // One connected shell: every face reached from the first across edges.
  TopTools_IndexedMapOfShape faceIndex;
  for (const TopoDS_Face& face : faces) faceIndex.Add(face);
  std::vector<bool> reached(faceIndex.Extent() + 1, false);
  std::vector<int> todo{1};
  reached[1] = true;
  int reachedCount = 1;
  while (!todo.empty()) {
    const TopoDS_Shape& face = faceIndex(todo.back());
    todo.pop_back();
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
      for (const TopoDS_Face& other : uses[edges.FindIndex(e.Current()) - 1].faces) {
        const int k = faceIndex.FindIndex(other);
        if (reached[k]) continue;
        reached[k] = true;
        ++reachedCount;
        todo.push_back(k);
      }
  }
  if (reachedCount != faceIndex.Extent()) return false;

  for (int i = 1; i <= edges.Extent(); ++i)
    if (!edgeHolds(TopoDS::Edge(edges(i)), uses[i - 1])) return false;
  for (const TopoDS_Face& face : faces) {
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    const Handle(Geom_Plane) plane = planeOf(face);
    if (!(plane.IsNull() ? parameterRectangleHolds(forward) : planarBoundaryHolds(forward, plane->Pln())))
      return false;
  }
  return true;
}

}  // namespace tvk::model
