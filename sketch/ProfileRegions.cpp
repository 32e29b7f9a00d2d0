#include "sketch/ProfileRegions.h"
#include "sketch/KernelGuard.h"

#include <BOPAlgo_Builder.hxx>
#include <BOPAlgo_BuilderFace.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>

#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::sketch {

namespace {

constexpr double kMinArea = 1e-9;
constexpr double kRayChord = 0.005;  // polyline tolerance of curves the ray is tested against

bool segmentCrosses(Vec2 a, Vec2 b, Vec2 p) {
  // Half-open in v: a shared end point on the ray counts for one segment only.
  if ((a.y > p.y) == (b.y > p.y)) return false;
  return a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y) > p.x;
}

// Splits the curves at all their crossings and overlaps; null on failure.
TopoDS_Shape splitEdges(const std::vector<TopoDS_Shape>& edges) {
  if (edges.size() == 1) return edges.front();
  BOPAlgo_Builder builder;
  for (const TopoDS_Shape& e : edges) builder.AddArgument(e);
  builder.SetFuzzyValue(1e-6);
  builder.SetRunParallel(Standard_True);
  builder.Perform();
  if (builder.HasErrors()) return {};
  return builder.Shape();
}

// A square face on the plane reaching well beyond the curves, so that every
// enclosed area becomes a face of its own and the rest touches the frame.
TopoDS_Face frameFace(const TopoDS_Shape& split, const gp_Ax3& plane) {
  Bnd_Box box;
  BRepBndLib::Add(split, box, Standard_True);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const Vec2 c = worldToPlane(plane, gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2));
  const double s = std::max({x1 - x0, y1 - y0, z1 - z0});
  const double h = s < 1 ? 4 : 4 * s;
  return BRepBuilderAPI_MakeFace(new Geom_Plane(plane), c.x - h, c.x + h, c.y - h, c.y + h, 1e-7).Face();
}

// Meshes all regions in one call, spread over the kernel's threads, with the
// Delabella triangulator: the default one slows down steeply on faces with
// hundreds of holes. A face it leaves without triangles gets the default one.
void meshFaces(const std::vector<TopoDS_Shape>& faces) {
  IMeshTools_Parameters params;
  params.Deflection = 0.05;
  params.Angle = 0.3;
  params.Relative = Standard_False;
  params.InParallel = Standard_True;
  params.MeshAlgo = IMeshTools_MeshAlgoType_Delabella;
  BRepMesh_IncrementalMesh(compoundOf(faces), params);
  for (const TopoDS_Shape& f : faces) {
    TopLoc_Location loc;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(TopoDS::Face(f), loc);
    if (mesh.IsNull() || mesh->NbTriangles() == 0)
      BRepMesh_IncrementalMesh(f, 0.05, Standard_False, 0.3, Standard_False);
  }
}

// Centroid of the largest mesh triangle: well inside even for thin or
// ring-shaped faces, where the centre of mass may lie outside.
gp_Pnt interiorPoint(const TopoDS_Face& face, const gp_Pnt& centreOfMass) {
  TopLoc_Location loc;
  const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, loc);
  if (mesh.IsNull() || mesh->NbTriangles() == 0) return centreOfMass;
  const gp_Trsf trsf = loc.Transformation();
  double best = -1;
  gp_Pnt result = centreOfMass;
  for (int i = 1; i <= mesh->NbTriangles(); ++i) {
    int n1, n2, n3;
    mesh->Triangle(i).Get(n1, n2, n3);
    const gp_Pnt a = mesh->Node(n1).Transformed(trsf);
    const gp_Pnt b = mesh->Node(n2).Transformed(trsf);
    const gp_Pnt c = mesh->Node(n3).Transformed(trsf);
    const double size = gp_Vec(a, b).Crossed(gp_Vec(a, c)).Magnitude();
    if (size > best) {
      best = size;
      result = gp_Pnt((a.XYZ() + b.XYZ() + c.XYZ()) / 3);
    }
  }
  return result;
}

std::vector<ProfileRegion> computeRegions(const Sketch& sketch, const gp_Ax3& plane) {
  std::vector<TopoDS_Shape> edges;
  for (const Entity& e : sketch.entities) {
    if (e.kind == Point || e.construction) continue;
    TopoDS_Shape edge = entityEdge(sketch, e.id, plane);
    if (!edge.IsNull()) edges.push_back(edge);
  }
  if (edges.empty()) return {};

  const TopoDS_Shape split = splitEdges(edges);
  if (split.IsNull()) return {};

  TopoDS_Face frame = frameFace(split, plane);
  frame.Orientation(TopAbs_FORWARD);
  TopTools_ListOfShape bounds;
  TopTools_MapOfShape frameEdges;
  for (TopExp_Explorer it(frame, TopAbs_EDGE); it.More(); it.Next()) {
    bounds.Append(it.Current());
    frameEdges.Add(it.Current());
  }
  // An edge shared by the images of two overlapping curves is listed once.
  TopTools_IndexedMapOfShape splitEdgeMap;
  TopExp::MapShapes(split, TopAbs_EDGE, splitEdgeMap);
  for (int i = 1; i <= splitEdgeMap.Extent(); ++i) {
    const TopoDS_Shape& e = splitEdgeMap(i);
    bounds.Append(e.Oriented(TopAbs_FORWARD));
    bounds.Append(e.Oriented(TopAbs_REVERSED));
  }
  BOPAlgo_BuilderFace faces;
  faces.SetFace(frame);
  faces.SetShapes(bounds);
  faces.Perform();
  if (faces.HasErrors()) return {};

  std::vector<TopoDS_Shape> kept;
  std::vector<std::pair<double, gp_Pnt>> measures;  // area and centre of mass
  // Only edges between two different faces can separate material from a hole.
  // A dangling curve, or the part of a curve that sticks out of an outline,
  // has the same face on both sides (the builder keeps it as an internal
  // edge): it bounds nothing, so it must not decide the fill. Every other
  // edge lies between an enclosed face and a neighbour, and counts once
  // however many curves were drawn over it.
  TopTools_IndexedMapOfShape boundary;
  for (TopTools_ListOfShape::Iterator it(faces.Areas()); it.More(); it.Next()) {
    const TopoDS_Face face = TopoDS::Face(it.Value());
    bool outside = false;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More() && !outside; e.Next())
      outside = frameEdges.Contains(e.Current());
    if (outside) continue;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopAbs_Orientation side = e.Current().Orientation();
      if (side == TopAbs_FORWARD || side == TopAbs_REVERSED) boundary.Add(e.Current());
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
    const double area = std::abs(props.Mass());
    if (!(area >= kMinArea)) continue;
    kept.push_back(face);
    measures.emplace_back(area, props.CentreOfMass());
  }
  meshFaces(kept);

  const RayCrossings rays(std::vector<TopoDS_Shape>(boundary.cbegin(), boundary.cend()), plane);
  std::vector<ProfileRegion> regions;
  regions.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Vec2 point = worldToPlane(plane, interiorPoint(TopoDS::Face(kept[i]), measures[i].second));
    regions.push_back({kept[i], point, measures[i].first, rays.count(point) % 2 == 1});
  }
  return regions;
}

}  // namespace

TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const TopoDS_Shape& s : shapes)
    if (!s.IsNull()) builder.Add(compound, s);
  return compound;
}

TopoDS_Shape fuseRegions(const std::vector<TopoDS_Shape>& faces) {
  if (faces.empty()) return {};
  if (faces.size() == 1) return faces.front();
  try {
    return guarded([&]() -> TopoDS_Shape {
      TopTools_ListOfShape arguments, tools;
      arguments.Append(faces.front());
      for (std::size_t i = 1; i < faces.size(); ++i) tools.Append(faces[i]);
      BRepAlgoAPI_Fuse fuse;
      fuse.SetArguments(arguments);
      fuse.SetTools(tools);
      fuse.Build();
      if (!fuse.IsDone()) return compoundOf(faces);
      ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
      unify.Build();
      return unify.Shape();
    });
  } catch (...) {
    // The faces are still a valid profile, only not merged.
    logFailure("Profilbereiche vereinigen");
    return compoundOf(faces);
  }
}

RayCrossings::RayCrossings(const std::vector<TopoDS_Shape>& edges, const gp_Ax3& plane) {
  for (const TopoDS_Shape& shape : edges) {
    // Forward, so that the first vertex sits at the first curve parameter.
    const TopoDS_Edge edge = TopoDS::Edge(shape.Oriented(TopAbs_FORWARD));
    const BRepAdaptor_Curve curve(edge);
    const GCPnts_QuasiUniformDeflection sampler(curve, kRayChord);
    if (!sampler.IsDone() || sampler.NbPoints() < 2) continue;
    std::vector<Vec2> poly;
    poly.reserve(sampler.NbPoints());
    for (int i = 1; i <= sampler.NbPoints(); ++i) poly.push_back(worldToPlane(plane, sampler.Value(i)));
    // Edges that meet share the very same end point, so that a ray through
    // it is counted by the half-open rule exactly once.
    poly.front() = worldToPlane(plane, BRep_Tool::Pnt(TopExp::FirstVertex(edge)));
    poly.back() = worldToPlane(plane, BRep_Tool::Pnt(TopExp::LastVertex(edge)));
    for (std::size_t i = 1; i < poly.size(); ++i) segments_.emplace_back(poly[i - 1], poly[i]);
  }
}

int RayCrossings::count(Vec2 p) const {
  int n = 0;
  for (const auto& [a, b] : segments_)
    if (segmentCrosses(a, b, p)) ++n;
  return n;
}

std::vector<ProfileRegion> profileRegions(const Sketch& sketch, const gp_Ax3& plane) {
  try {
    return guarded([&] { return computeRegions(sketch, plane); });
  } catch (...) {
    logFailure("Profilbereiche");  // the sketch then has no profile to offer
    return {};
  }
}

bool faceContains(const TopoDS_Shape& face, const gp_Ax3& plane, Vec2 p) {
  if (face.IsNull() || face.ShapeType() != TopAbs_FACE) return false;
  try {
    return guarded([&] {
      BRepClass_FaceClassifier classifier(TopoDS::Face(face), planeToWorld(plane, p), 1e-6, Standard_False,
                                          0.1);
      return classifier.State() == TopAbs_IN;
    });
  } catch (...) {
    logFailure("Punkt in Fläche");
    return false;
  }
}

}  // namespace tvk::sketch
