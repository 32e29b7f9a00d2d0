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
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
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
#include <optional>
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

// A curve as k + l·t + q·t² + a·cos t + b·sin t over its own parameter t.
// Lines, circles and straight one-span B-splines have this form, and so do
// such parameter curves carried onto a plane, onto a cylinder along or round
// its axis, or along a parameter line of a bilinear patch: the sides and caps
// that sweeps and lofts of sketched profiles make.
struct Terms {
  gp_XYZ k, l, q, a, b;
};

struct Terms2d {
  gp_XY k, l, a, b;
};

gp_XYZ coords(const gp_Pnt& p) {
  return p.XYZ();
}
gp_XYZ coords(const gp_Dir& d) {
  return d.XYZ();
}
gp_XY coords(const gp_Pnt2d& p) {
  return p.XY();
}
gp_XY coords(const gp_Dir2d& d) {
  return d.XY();
}

// The terms of a line, a circle or a straight one-span B-spline, in space or
// in a surface's parameters alike.
template <class Line, class Circle, class Spline, class Curve, class Out>
bool termsOfCurve(const opencascade::handle<Curve>& c, Out& out) {
  out = Out{};
  if (const opencascade::handle<Line> line = opencascade::handle<Line>::DownCast(c)) {
    out.k = coords(line->Position().Location());
    out.l = coords(line->Position().Direction());
    return true;
  }
  if (const opencascade::handle<Circle> circle = opencascade::handle<Circle>::DownCast(c)) {
    out.k = coords(circle->Location());
    out.a = coords(circle->XAxis().Direction()) * circle->Radius();
    out.b = coords(circle->YAxis().Direction()) * circle->Radius();
    return true;
  }
  const opencascade::handle<Spline> spline = opencascade::handle<Spline>::DownCast(c);
  if (spline.IsNull() || spline->Degree() != 1 || spline->NbPoles() != 2 || spline->NbKnots() != 2 ||
      spline->IsRational() || spline->IsPeriodic())
    return false;
  const double span = spline->Knot(2) - spline->Knot(1);
  if (!(span > 0)) return false;
  out.l = (coords(spline->Pole(2)) - coords(spline->Pole(1))) / span;
  out.k = coords(spline->Pole(1)) - out.l * spline->Knot(1);
  return true;
}

bool termsOf(const Handle(Geom_Curve) & curve, Terms& out) {
  return termsOfCurve<Geom_Line, Geom_Circle, Geom_BSplineCurve>(basis(curve), out);
}

bool termsOf(const Handle(Geom2d_Curve) & curve, Terms2d& out) {
  return termsOfCurve<Geom2d_Line, Geom2d_Circle, Geom2d_BSplineCurve>(basis2d(curve), out);
}

// The parameter curve p carried onto the surface.
bool termsOn(const Handle(Geom_Surface) & surface, const Terms2d& p, Terms& out) {
  Handle(Geom_Surface) s = surface;
  while (const Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s))
    s = t->BasisSurface();
  out = Terms{};
  const bool straight = p.a.SquareModulus() == 0 && p.b.SquareModulus() == 0;
  if (const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(s)) {
    const gp_Ax3& pos = plane->Position();
    const gp_XYZ x = pos.XDirection().XYZ(), y = pos.YDirection().XYZ();
    const auto onPlane = [&](const gp_XY& v) { return x * v.X() + y * v.Y(); };
    out.k = pos.Location().XYZ() + onPlane(p.k);
    out.l = onPlane(p.l);
    out.a = onPlane(p.a);
    out.b = onPlane(p.b);
    return true;
  }
  if (const Handle(Geom_CylindricalSurface) cylinder = Handle(Geom_CylindricalSurface)::DownCast(s)) {
    if (!straight) return false;
    const gp_Ax3& pos = cylinder->Position();
    const gp_XYZ x = pos.XDirection().XYZ(), y = pos.YDirection().XYZ(), z = pos.Direction().XYZ();
    const double r = cylinder->Radius(), u = p.k.X(), v = p.k.Y();
    const gp_XYZ radial = (x * std::cos(u) + y * std::sin(u)) * r;
    if (p.l.X() == 0) {  // along the axis
      out.k = pos.Location().XYZ() + radial + z * v;
      out.l = z * p.l.Y();
      return true;
    }
    if (p.l.Y() == 0 && std::abs(p.l.X()) == 1) {  // round it, at the angle's own pace
      out.k = pos.Location().XYZ() + z * v;
      out.a = radial;
      out.b = (y * std::cos(u) - x * std::sin(u)) * (r * p.l.X());
      return true;
    }
    return false;
  }
  const Handle(Geom_BSplineSurface) patch = Handle(Geom_BSplineSurface)::DownCast(s);
  if (!straight || patch.IsNull() || patch->UDegree() != 1 || patch->VDegree() != 1 ||
      patch->NbUPoles() != 2 || patch->NbVPoles() != 2 || patch->NbUKnots() != 2 || patch->NbVKnots() != 2 ||
      patch->IsURational() || patch->IsVRational() || patch->IsUPeriodic() || patch->IsVPeriodic())
    return false;
  const double du = patch->UKnot(2) - patch->UKnot(1), dv = patch->VKnot(2) - patch->VKnot(1);
  if (!(du > 0 && dv > 0)) return false;
  // Bilinear in (s, r) running 0..1 over the patch: P11 + s·E + r·F + s·r·G.
  const gp_XYZ p11 = patch->Pole(1, 1).XYZ(), p21 = patch->Pole(2, 1).XYZ(), p12 = patch->Pole(1, 2).XYZ(),
               p22 = patch->Pole(2, 2).XYZ();
  const gp_XYZ e = p21 - p11, f = p12 - p11, g = p22 - p21 - p12 + p11;
  const double s0 = (p.k.X() - patch->UKnot(1)) / du, s1 = p.l.X() / du;
  const double r0 = (p.k.Y() - patch->VKnot(1)) / dv, r1 = p.l.Y() / dv;
  out.k = p11 + e * s0 + f * r0 + g * (s0 * r0);
  out.l = e * s1 + f * r1 + g * (s0 * r1 + s1 * r0);
  out.q = g * (s1 * r1);
  return true;
}

// An upper bound of the distance between the edge's curve and its curve on
// the surface at equal parameters over [first, last], or nothing where the
// curves are not of the forms above. The straight part's length is largest
// at an end, the quadratic part at the end farther from zero, and the round
// part is at most the root of its two squared amplitudes.
std::optional<double> gapBound(const Handle(Geom_Curve) & edgeCurve, const Handle(Geom2d_Curve) & onSurface,
                               const Handle(Geom_Surface) & surface, double first, double last) {
  Terms c, p;
  Terms2d uv;
  if (!termsOf(edgeCurve, c) || !termsOf(onSurface, uv) || !termsOn(surface, uv, p)) return std::nullopt;
  const gp_XYZ k = c.k - p.k, l = c.l - p.l, q = c.q - p.q, a = c.a - p.a, b = c.b - p.b;
  const double straight = std::max((k + l * first).Modulus(), (k + l * last).Modulus());
  const double bend = q.Modulus() * std::max(first * first, last * last);
  return straight + bend + std::sqrt(a.SquareModulus() + b.SquareModulus());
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

  Handle(Adaptor3d_Curve) reference;  // made only for a pair of curves the bound cannot judge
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
    const Handle(Geom_Surface)& surface = cr->Surface();
    std::vector<Handle(Geom2d_Curve)> onSurface{cr->PCurve()};
    if (cr->IsCurveOnClosedSurface()) onSurface.push_back(cr->PCurve2());
    for (const Handle(Geom2d_Curve) & pc : onSurface) {
      if (pc.IsNull()) return false;
      if (!rangeFits(basis2d(pc), f, l)) return false;
      // Where the bound keeps within the share, the kernel's sampled distance,
      // which cannot exceed it, does too; otherwise the kernel's own test.
      const std::optional<double> bound = gapBound(c3d, pc, surface, first, last);
      if (!bound || !(*bound <= kShare * tol)) {
        if (reference.IsNull()) reference = new GeomAdaptor_Curve(c3d, first, last);
        BRepLib_ValidateEdge validate(
            reference,
            new Adaptor3d_CurveOnSurface(new Geom2dAdaptor_Curve(pc, f, l), new GeomAdaptor_Surface(surface)),
            Standard_True);
        validate.SetExitIfToleranceExceeded(tol);
        validate.Process();
        if (!validate.IsDone() || !validate.CheckTolerance(tol)) return false;
      }
      const gp_Pnt2d start = pc->Value(f), end = pc->Value(l);
      if (surface->Value(start.X(), start.Y()).Distance(p1) > vertexGap1 ||
          surface->Value(end.X(), end.Y()).Distance(p2) > vertexGap2)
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
