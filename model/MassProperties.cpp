#include "model/MassProperties.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Domain.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepGProp_Sinert.hxx>
#include <BRepGProp_Vinert.hxx>
#include <BRepGProp_VinertGK.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <utility>

namespace tvk::model {
namespace {

// How a face is integrated, from its geometry. The kernel's fixed-order
// Gauss integration (one order over the whole face) is exact on analytic
// surfaces bounded by lines and conics, and nowhere else: it lost 13 % of a
// spring whose swept face has 64 knot spans. Its adaptive integration splits
// at knots only when asked to, and then only at the knots of a B-spline
// surface and of the boundary curves: on a face extruded from or revolved
// about a B-spline curve it runs across the curve's knots, and its error
// estimate comes out at 1e-16 while a gear flank is off by 7e-4. Such faces
// go to Gauss–Kronrod, whose estimate is taken on each subinterval it splits.
enum class Integration { Fixed, KnotSpans, Kronrod };

bool conicBounded(const TopoDS_Face& face) {
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
    if (BRep_Tool::Degenerated(edge)) continue;
    switch (BRepAdaptor_Curve(edge).GetType()) {
      case GeomAbs_Line:
      case GeomAbs_Circle:
      case GeomAbs_Ellipse:
      case GeomAbs_Hyperbola:
      case GeomAbs_Parabola:
        break;
      default:
        return false;
    }
  }
  return true;
}

Integration integrationFor(const TopoDS_Face& face) {
  switch (BRepAdaptor_Surface(face, Standard_False).GetType()) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Sphere:
    case GeomAbs_Torus:
      return conicBounded(face) ? Integration::Fixed : Integration::KnotSpans;
    case GeomAbs_BSplineSurface:
    case GeomAbs_BezierSurface:
      return Integration::KnotSpans;
    default:
      return Integration::Kronrod;
  }
}

// Relative tolerances. Every figure is meant to be right to 1e-4; the
// volume's integrations are asked for more, since a body's volume is a
// difference of its faces' contributions. The area of a face is a sum of
// positive parts: its tolerance is what the figures shown need.
constexpr double kSpanVolumeEps = 1e-6;
constexpr double kKronrodVolumeEps = 1e-4;
constexpr double kAreaEps = 1e-5;

// The faces' contributions to a volume depend on the point they are taken
// from; all of them are taken from one point of the body.
gp_Pnt referencePoint(const TopoDS_Shape& shape) {
  const TopExp_Explorer vertices(shape, TopAbs_VERTEX);
  return vertices.More() ? BRep_Tool::Pnt(TopoDS::Vertex(vertices.Current())) : gp_Pnt();
}

// Faces with a surface, as the kernel's own integrations take them: each
// with how it is integrated, its surface (split at knot spans where that is
// the way) and its domain, null where the surface's own bounds are the face's.
template <typename Visit>
void forEachMeasuredFace(const TopoDS_Shape& shape, Visit visit) {
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    if (face.Orientation() != TopAbs_FORWARD && face.Orientation() != TopAbs_REVERSED) continue;
    TopLoc_Location location;
    if (BRep_Tool::Surface(face, location).IsNull()) continue;
    const Integration integration = integrationFor(face);
    BRepGProp_Face surface(face, integration == Integration::KnotSpans);
    BRepGProp_Domain domain;
    const bool natural = !TopoDS_Iterator(face).More();
    if (!natural) domain.Init(face);
    visit(integration, surface, natural ? nullptr : &domain);
  }
}

// The kernel's volume and area integrations of one face, fixed-order or
// adaptive to the tolerance.
template <typename Inertia>
void integrate(Inertia& part, Integration integration, BRepGProp_Face& surface, BRepGProp_Domain* domain,
               double eps) {
  if (integration == Integration::Fixed) {
    if (domain)
      part.Perform(surface, *domain);
    else
      part.Perform(surface);
  } else if (domain) {
    part.Perform(surface, *domain, eps);
  } else {
    part.Perform(surface, eps);
  }
}

GProp_GProps volumeProperties(const TopoDS_Shape& shape) {
  const gp_Pnt origin = referencePoint(shape);
  GProp_GProps props(origin);
  forEachMeasuredFace(shape, [&](Integration integration, BRepGProp_Face& surface, BRepGProp_Domain* domain) {
    if (integration == Integration::Kronrod) {
      BRepGProp_VinertGK part;
      part.SetLocation(origin);
      if (domain)
        part.Perform(surface, *domain, kKronrodVolumeEps, Standard_True, Standard_True);
      else
        part.Perform(surface, kKronrodVolumeEps, Standard_True, Standard_True);
      props.Add(part);
      return;
    }
    BRepGProp_Vinert part;
    part.SetLocation(origin);
    integrate(part, integration, surface, domain, kSpanVolumeEps);
    props.Add(part);
  });
  return props;
}

double surfaceArea(const TopoDS_Shape& shape) {
  const gp_Pnt origin = referencePoint(shape);
  double area = 0;
  forEachMeasuredFace(shape, [&](Integration integration, BRepGProp_Face& surface, BRepGProp_Domain* domain) {
    BRepGProp_Sinert part;
    part.SetLocation(origin);
    integrate(part, integration, surface, domain, kAreaEps);
    area += part.Mass();
  });
  return area;
}

// A body read from a mesh file has faces of triangles without a surface;
// the kernel's plain integration sums their triangles, which is exact for
// them.
bool hasFaceWithoutSurface(const TopoDS_Shape& shape) {
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    TopLoc_Location location;
    if (BRep_Tool::Surface(TopoDS::Face(it.Current()), location).IsNull()) return true;
  }
  return false;
}

}  // namespace

MassProperties massProperties(const TopoDS_Shape& shape, bool withArea) {
  MassProperties result;
  if (shape.IsNull()) return result;
  const bool meshFaces = hasFaceWithoutSurface(shape);
  GProp_GProps volume;
  if (meshFaces)
    BRepGProp::VolumeProperties(shape, volume, Standard_False, Standard_False, Standard_False);
  else
    volume = volumeProperties(shape);
  result.volume = std::abs(volume.Mass());
  result.inverted = volume.Mass() < 0;
  if (result.volume > 0) {
    result.centre = volume.CentreOfMass();
    // A reversed solid integrates to a negative mass and inertia alike.
    result.inertia = volume.MatrixOfInertia();
    if (result.inverted) result.inertia.Multiply(-1.0);
  }
  if (withArea) {
    if (meshFaces) {
      GProp_GProps surface;
      BRepGProp::SurfaceProperties(shape, surface, Standard_False, Standard_False);
      result.area = surface.Mass();
    } else {
      result.area = surfaceArea(shape);
    }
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
