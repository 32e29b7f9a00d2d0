// Wall thickness and draft share one sampling scheme: mesh the body, make the
// node normals point out of the material, refine every mesh triangle down to
// a length that follows the body's size, and ask the analysis for the value
// of each refined triangle at its centre (projected onto curved surfaces).
#include "model/analysis/SurfaceFields.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Poly_Connect.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfRange.hxx>
#include <Standard_Version.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Lin.hxx>
#include <gp_Vec.hxx>

#if OCC_VERSION_HEX >= 0x070700
#include <BRepLib_ToolTriangulatedShape.hxx>
#else
#include <GeomLib.hxx>
#include <Precision.hxx>
#endif

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "model/LongWork.h"
#include "model/analysis/FieldSampling.h"
#include "sketch/Angles.h"

namespace tvk::model {
namespace {

thread_local std::vector<gp_Lin>* rayRecord = nullptr;

// What both evaluators cast their rays with: one intersector for the whole
// shape, and the reach of a ray, the shape's diagonal.
struct RayCaster {
  double reach = 0;
  IntCurvesFace_ShapeIntersector rays;
};

// Node normals from the surface itself, as the kernel's presentation computes
// them; where the surface has no normal (a cone's apex), the mean of the
// facet normals around the node.
void computeNodeNormals(const TopoDS_Face& face, const Handle(Poly_Triangulation) & tris) {
  Poly_Connect connect;
#if OCC_VERSION_HEX >= 0x070700
  BRepLib_ToolTriangulatedShape::ComputeNormals(face, tris, connect);
#else
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(TopoDS::Face(face.Located(TopLoc_Location())));
  if (!tris->HasUVNodes() || surface.IsNull()) {
    tris->ComputeNormals();
    return;
  }
  const double tol = Precision::Confusion();
  tris->AddNormals();
  for (int i = 1; i <= tris->NbNodes(); ++i) {
    gp_Dir normal;
    if (GeomLib::NormEstim(surface, tris->UVNode(i), tol, normal) > 1) {
      if (connect.Triangulation() != tris) connect.Load(tris);
      gp_XYZ sum(0, 0, 0);
      for (connect.Initialize(i); connect.More(); connect.Next()) {
        int n[3];
        tris->Triangle(connect.Value()).Get(n[0], n[1], n[2]);
        const gp_XYZ v1 = tris->Node(n[1]).XYZ() - tris->Node(n[0]).XYZ();
        const gp_XYZ v2 = tris->Node(n[2]).XYZ() - tris->Node(n[1]).XYZ();
        const gp_XYZ facet = v1 ^ v2;
        const double length = facet.Modulus();
        if (length >= tol) sum += facet / length;
      }
      normal = sum.Modulus() > tol ? gp_Dir(sum) : gp::DZ();
    }
    tris->SetNormal(i, normal);
  }
#endif
}

// Refines the triangles of one face and samples them into the field.
template <class Evaluate>
struct FaceSampler {
  MeshField& field;
  RayCaster& caster;
  Evaluate& evaluate;
  double refineLength;
  GeomAPI_ProjectPointOnSurf* projector;  // null on planar faces
  Handle(Geom_Surface) surface;

  void refine(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, const gp_Vec& na, const gp_Vec& nb,
              const gp_Vec& nc, int depth) {
    const double longest = std::max({a.Distance(b), b.Distance(c), c.Distance(a)});
    if (depth <= 7 && longest > refineLength) {
      const gp_Pnt mab = mid(a, b), mbc = mid(b, c), mca = mid(c, a);
      const gp_Vec nab = (na + nb) * 0.5, nbc = (nb + nc) * 0.5, nca = (nc + na) * 0.5;
      refine(a, mab, mca, na, nab, nca, depth + 1);
      refine(mab, b, mbc, nab, nb, nbc, depth + 1);
      refine(mca, mbc, c, nca, nbc, nc, depth + 1);
      refine(mab, mbc, mca, nab, nbc, nca, depth + 1);
      return;
    }
    sample(a, b, c, na + nb + nc);
  }

  void sample(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, gp_Vec normal) {
    if (normal.Magnitude() < 1e-12) return;
    gp_Pnt p((a.XYZ() + b.XYZ() + c.XYZ()) / 3.0);
    if (projector) {
      projector->Perform(p);
      if (projector->IsDone() && projector->NbPoints() > 0) {
        p = projector->NearestPoint();
        double u = 0, v = 0;
        projector->LowerDistanceParameters(u, v);
        gp_Pnt onSurface;
        gp_Vec du, dv;
        surface->D1(u, v, onSurface, du, dv);
        gp_Vec exact = du.Crossed(dv);
        if (exact.Magnitude() > 1e-12) {
          if (exact.Dot(normal) < 0) exact.Reverse();
          normal = exact;
        }
      }
    }
    const double value = evaluate(caster, p, gp_Dir(normal));
    field.addTriangle(a, b, c, value);
  }

  static gp_Pnt mid(const gp_Pnt& p, const gp_Pnt& q) { return gp_Pnt((p.XYZ() + q.XYZ()) * 0.5); }
};

// The node indices of triangle t, checked: a triangulation read from a file
// may name nodes it does not have.
void triangleNodes(const Handle(Poly_Triangulation) & tris, int t, int& i, int& j, int& k) {
  tris->Triangle(t).Get(i, j, k);
  const int n = tris->NbNodes();
  if (i < 1 || j < 1 || k < 1 || i > n || j > n || k > n)
    throw Standard_OutOfRange("Dreieck verweist auf einen fehlenden Knoten");
}

// Whether the node normals of a face point into the material: a probe just
// behind the face's largest triangle, against its normal, lies outside.
bool normalsPointInward(BRepClass3d_SolidClassifier& classifier, const std::vector<gp_Pnt>& nodes,
                        const std::vector<gp_Vec>& normals, const Handle(Poly_Triangulation) & tris) {
  int largest = 0;
  double size = -1;
  for (int t = 1; t <= tris->NbTriangles(); ++t) {
    int i, j, k;
    triangleNodes(tris, t, i, j, k);
    const double s = gp_Vec(nodes[i], nodes[j]).Crossed(gp_Vec(nodes[i], nodes[k])).Magnitude();
    if (s > size) size = s, largest = t;
  }
  if (largest == 0) return false;
  int i, j, k;
  tris->Triangle(largest).Get(i, j, k);
  const gp_Vec sum = normals[i] + normals[j] + normals[k];
  if (sum.Magnitude() < 1e-12) return false;
  const gp_Pnt centre((nodes[i].XYZ() + nodes[j].XYZ() + nodes[k].XYZ()) / 3.0);
  const double behind = 0.001 * std::sqrt(std::max(1e-12, size)) + 1e-5;
  const gp_Pnt probe = centre.Translated(-gp_Vec(gp_Dir(sum)) * behind);
  classifier.Perform(probe, 1e-7);
  return classifier.State() == TopAbs_OUT;
}

// Samples the surface of `shape` into `field`; false when the long-work
// answer stopped it (the field is then emptied).
template <class Evaluate>
bool forEachSurfaceNode(const TopoDS_Shape& shape, double deflection, MeshField& field,
                        const WorkShare& share, Evaluate&& evaluate) {
  if (shape.IsNull() || !std::isfinite(deflection) || deflection <= 0) return true;
  int faceCount = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) ++faceCount;
  if (faceCount == 0) return true;

  RayCaster caster;
  caster.reach = gappedDiagonal(shape);
  caster.rays.Load(shape, 1e-6);

  deflection = boundedDeflection(deflection, caster.reach);
  { BRepMesh_IncrementalMesh(shape, deflection, false, 0.3, true); }
  const double refineLength = std::max(gappedDiagonal(shape) / 60.0, 0.001);

  BRepClass3d_SolidClassifier classifier;
  classifier.Load(withOutwardSolids(shape));

  int faceIndex = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next(), ++faceIndex) {
    if (!longWorkGoesOn(share.what, share.from + (share.to - share.from) * faceIndex / faceCount)) {
      field = MeshField();
      return false;
    }
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) tris = BRep_Tool::Triangulation(face, location);
    if (tris.IsNull() || tris->NbTriangles() == 0) continue;
    if (!tris->HasNormals()) computeNodeNormals(face, tris);
    const gp_Trsf trsf = location.Transformation();

    // Nodes and normals in world coordinates, 1-based like the triangulation.
    std::vector<gp_Pnt> nodes(tris->NbNodes() + 1);
    std::vector<gp_Vec> normals(tris->NbNodes() + 1);
    for (int i = 1; i <= tris->NbNodes(); ++i) {
      nodes[i] = tris->Node(i).Transformed(trsf);
      normals[i] = gp_Vec(tris->Normal(i).Transformed(trsf));
    }
    if (normalsPointInward(classifier, nodes, normals, tris))
      for (gp_Vec& n : normals) n.Reverse();

    std::optional<GeomAPI_ProjectPointOnSurf> projector;
    Handle(Geom_Surface) surface;
    if (BRepAdaptor_Surface(face, true).GetType() != GeomAbs_Plane) {
      surface = BRep_Tool::Surface(face);
      double u0, u1, v0, v1;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      projector.emplace();
      projector->Init(surface, u0, u1, v0, v1, Extrema_ExtAlgo_Grad);
    }
    FaceSampler<Evaluate> sampler{field,  caster, evaluate, refineLength, projector ? &*projector : nullptr,
                                  surface};
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int t = 1; t <= tris->NbTriangles(); ++t) {
      int i, j, k;
      triangleNodes(tris, t, i, j, k);
      if (reversed) std::swap(j, k);
      sampler.refine(nodes[i], nodes[j], nodes[k], normals[i], normals[j], normals[k], 0);
    }
  }
  return true;
}

double wallValue(RayCaster& caster, const gp_Pnt& p, const gp_Dir& n) {
  const gp_Lin ray(p, n.Reversed());
  if (rayRecord) rayRecord->push_back(ray);
  double value = caster.reach;
  try {
    caster.rays.Perform(ray, 1e-4 * caster.reach + 1e-5, caster.reach);
    for (int i = 1; i <= caster.rays.NbPnt(); ++i) value = std::min(value, caster.rays.WParameter(i));
  } catch (const Standard_Failure&) {
    // The hits read so far stand.
  }
  return value;
}

}  // namespace

double gappedDiagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, true);
  return box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
}

TopoDS_Shape withOutwardSolids(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return shape;
  if (shape.ShapeType() == TopAbs_SOLID) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props, false, false, false);
    return props.Mass() < 0 ? shape.Reversed() : shape;
  }
  if (shape.ShapeType() != TopAbs_COMPOUND && shape.ShapeType() != TopAbs_COMPSOLID) return shape;
  TopoDS_Compound turned;
  BRep_Builder builder;
  builder.MakeCompound(turned);
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) builder.Add(turned, withOutwardSolids(it.Value()));
  return turned;
}

MeshField wallThicknessShare(const TopoDS_Shape& shape, double deflection, const WorkShare& share,
                             bool* stopped) {
  MeshField field;
  const bool done = forEachSurfaceNode(shape, deflection, field, share, wallValue);
  if (stopped) *stopped = !done;
  return field;
}

MeshField wallThickness(const TopoDS_Shape& shape, double deflection) {
  return wallThicknessShare(shape, deflection, {QStringLiteral("Wandstärke wird berechnet …"), 0, 100},
                            nullptr);
}

MeshField draftAnalysis(const TopoDS_Shape& shape, const gp_Dir& pull, double deflection) {
  MeshField field;
  const WorkShare share{QStringLiteral("Formschräge wird berechnet …"), 0, 100};
  forEachSurfaceNode(shape, deflection, field, share,
                     [&pull](RayCaster& caster, const gp_Pnt& p, const gp_Dir& n) {
                       const double c = std::clamp(n.Dot(pull), -1.0, 1.0);
                       if (std::abs(c) < 1e-6) return 0.0;
                       const double angle = toDegrees(std::asin(std::abs(c)));
                       const double r = caster.reach;
                       const gp_Lin ray(p.Translated(gp_Vec(n) * (1e-4 * r)), c > 0 ? pull : pull.Reversed());
                       IntCurvesFace_ShapeIntersector& rays = caster.rays;
                       try {
                         rays.Perform(ray, 1e-4 * r, r);
                         if (rays.NbPnt() > 0) return -angle;
                       } catch (const Standard_Failure&) {
                         // No hit was read: the face counts as free.
                       }
                       return angle;
                     });
  return field;
}

RayRecord::RayRecord(std::vector<gp_Lin>* rays) : previous_(std::exchange(rayRecord, rays)) {}

RayRecord::~RayRecord() {
  rayRecord = previous_;
}

}  // namespace tvk::model
