#include "model/builders/CombineBodies.h"
#include "io/KernelGuard.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeFix_Shape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/SkinCheck.h"

namespace tvk::model {

namespace {

// Bodies whose boxes come this close to the tool's box are candidates, and
// shapes this close to each other touch.
constexpr double kReach = 1e-6;

// How many points of each solid a contact test classifies before it measures
// the distance between the shapes.
constexpr int kProbePoints = 24;

// How many tool shapes each thread remembers as checked.
constexpr std::size_t kRememberedTools = 64;

std::atomic<std::uint64_t> toolChecks{0};

std::atomic<bool> meshLooselyBoxedTools{true};
std::atomic<std::uint64_t> meshedJoins{0};

// The kernel's shape check of a tool, once per shape: a tool that comes back
// (one a builder keeps, a body combined again) is answered from the last
// check. A shape is the same when its own topology, placement and orientation
// are; holding the topology keeps it from being freed and its address reused.
bool passesCheck(const TopoDS_Shape& tool) {
  struct Checked {
    Handle(TopoDS_TShape) topology;
    TopLoc_Location location;
    TopAbs_Orientation orientation;
    bool valid;
  };
  thread_local std::deque<Checked> recent;
  for (const Checked& c : recent)
    if (c.topology == tool.TShape() && c.location.IsEqual(tool.Location()) &&
        c.orientation == tool.Orientation())
      return c.valid;
  ++toolChecks;
  const bool valid = BRepCheck_Analyzer(tool, Standard_True, Standard_False).IsValid();
  recent.push_back({tool.TShape(), tool.Location(), tool.Orientation(), valid});
  if (recent.size() > kRememberedTools) recent.pop_front();
  return valid;
}

TopoDS_Shape repaired(const TopoDS_Shape& tool, ToolCheck check) {
  if (check == ToolCheck::Trusted || (check == ToolCheck::Skin && evidentlyValidSkin(tool))) return tool;
  if (passesCheck(tool)) return tool;
  ShapeFix_Shape fix(tool);
  fix.Perform();
  return fix.Shape();
}

// Points of each solid of the shape that a contact test tries: its first
// vertex, then points spread along its edges, at most kProbePoints in all.
std::vector<gp_Pnt> probePoints(const TopoDS_Shape& solid) {
  std::vector<gp_Pnt> points;
  TopExp_Explorer vertex(solid, TopAbs_VERTEX);
  if (vertex.More()) points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())));
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(solid, TopAbs_EDGE, edges);
  const int perEdge = edges.IsEmpty() ? 0 : std::max(1, kProbePoints / edges.Extent());
  for (int i = 1; i <= edges.Extent() && int(points.size()) < kProbePoints; ++i) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
    if (BRep_Tool::Degenerated(edge)) continue;
    const BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter(), last = curve.LastParameter();
    for (int k = 1; k <= perEdge && int(points.size()) < kProbePoints; ++k)
      points.push_back(curve.Value(first + (last - first) * k / (perEdge + 1)));
  }
  return points;
}

// Whether a point of a solid of `probe` lies inside a solid of `container`.
// Only points in the solid's box are classified, and a solid is prepared for
// classifying only when one is.
bool holdsPointOf(const TopoDS_Shape& container, const TopoDS_Shape& probe) {
  std::vector<gp_Pnt> points;
  for (TopExp_Explorer part(probe, TopAbs_SOLID); part.More(); part.Next()) {
    const std::vector<gp_Pnt> more = probePoints(part.Current());
    points.insert(points.end(), more.begin(), more.end());
  }
  for (TopExp_Explorer solid(container, TopAbs_SOLID); solid.More(); solid.Next()) {
    Bnd_Box box;
    addToBox(solid.Current(), box);
    std::optional<BRepClass3d_SolidClassifier> classifier;
    for (const gp_Pnt& p : points) {
      if (box.IsOut(p)) continue;
      if (!classifier) classifier.emplace(solid.Current());
      classifier->Perform(p, kReach);
      if (classifier->State() == TopAbs_IN) return true;
    }
  }
  return false;
}

// Evaluation work of a curve: poles times the terms of each pole's basis
// function, and a small constant for an analytic curve.
double curveWork(const Adaptor3d_Curve& curve) {
  switch (curve.GetType()) {
    case GeomAbs_BSplineCurve:
    case GeomAbs_BezierCurve:
      return double(curve.NbPoles()) * (curve.Degree() + 1);
    case GeomAbs_OffsetCurve:
    case GeomAbs_OtherCurve:
      return 100;
    default:
      return 2;
  }
}

// A rough measure of what classifying points inside the shape costs the
// kernel: it samples every face it casts a ray at, and a freeform face costs
// by its poles and degrees. A coil spring's single swept face (degree 11 along
// eight turns) outweighs a gear's forty extruded flanks by far.
double classifyingWork(const TopoDS_Shape& shape) {
  double work = 0;
  for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) {
    const BRepAdaptor_Surface surface(TopoDS::Face(face.Current()), Standard_False);
    switch (surface.GetType()) {
      case GeomAbs_Plane:
        work += 1;
        break;
      case GeomAbs_Cylinder:
      case GeomAbs_Cone:
      case GeomAbs_Sphere:
      case GeomAbs_Torus:
        work += 2;
        break;
      case GeomAbs_BSplineSurface:
      case GeomAbs_BezierSurface:
        work += double(surface.NbUPoles()) * (surface.UDegree() + 1) * surface.NbVPoles() *
                (surface.VDegree() + 1);
        break;
      case GeomAbs_SurfaceOfExtrusion:
      case GeomAbs_SurfaceOfRevolution:
        work += 2 * curveWork(*surface.BasisCurve());
        break;
      default:
        work += 100;
        break;
    }
  }
  return work;
}

// Whether the shapes really meet, one inside the other included. A point of
// one inside the other settles it at once: the distance between all their
// faces, which it otherwise takes, costs the kernel many seconds for two
// bodies of many freeform faces (a spring joined through a gear). Points are
// tried in the solid that is cheaper to classify in first: the answer is the
// same either way, but classifying a box's points in a coil spring costs the
// kernel about a second where the spring's points in the box cost
// milliseconds. When the kernel cannot tell, the box test alone decides.
bool touches(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  try {
    return io::guarded([&] {
      const bool aFirst = classifyingWork(a) <= classifyingWork(b);
      const TopoDS_Shape& cheap = aFirst ? a : b;
      const TopoDS_Shape& dear = aFirst ? b : a;
      if (holdsPointOf(cheap, dear) || holdsPointOf(dear, cheap)) return true;
      // No tried point lies inside: the distance between the boundaries
      // tells whether they meet or one holds the other.
      BRepExtrema_DistShapeShape distance(a, b);
      return !distance.IsDone() || distance.InnerSolution() || distance.Value() <= kReach;
    });
  } catch (const Standard_Failure&) {
    return true;
  }
}

// Bodies near the tool, in ascending id order. Boxes alone would let a join
// swallow a body that merely lies in the tool's box, and an intersection fail
// on it, so for those the contact is confirmed; a cut of an untouched body
// changes nothing and needs no check.
std::vector<int> automaticTargets(const BuildState& state, const TopoDS_Shape& tool, bool confirmContact) {
  Bnd_Box toolBox;
  addToBox(tool, toolBox);
  std::vector<int> found;
  for (const auto& [id, body] : state.bodies) {
    if (body.shape.IsNull()) continue;
    Bnd_Box box;
    addToBox(body.shape, box);
    box.Enlarge(kReach);
    if (box.IsOut(toolBox)) continue;
    if (confirmContact && !touches(tool, body.shape)) continue;
    found.push_back(id);
  }
  return found;
}

// Each existing body once, in the order given: a repeated id would make a join
// erase the very body it keeps.
std::vector<int> existingOnce(const BuildState& state, const std::vector<int>& ids) {
  std::vector<int> out;
  for (int id : ids)
    if (state.bodies.count(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

// The union pairs faces and edges by their boxes. A freeform face's box
// comes from its control points, which for a coil spring's one face around
// eight turns reach far beyond the face (the default spring's box is half as
// wide again as the coil), so every edge of a gear or text inside that box is
// intersected with the whole face. A face that carries a mesh is boxed by its
// mesh nodes, widened by the mesh's deflection, instead. Past this many body
// edges in a loose box, meshing the face costs less than the intersections
// it spares.
constexpr int kLooseBoxEdges = 40;

bool isFreeform(const TopoDS_Face& face) {
  const GeomAbs_SurfaceType type = BRepAdaptor_Surface(face, Standard_False).GetType();
  return type == GeomAbs_BSplineSurface || type == GeomAbs_BezierSurface;
}

// A tool's freeform face, by its place in the tool, whose box holds many
// edges of the bodies, and the deflection to mesh it with.
struct LooseFace {
  int index;
  double deflection;
};

std::vector<LooseFace> looselyBoxedFaces(const TopoDS_Shape& tool, const std::vector<TopoDS_Shape>& bodies) {
  std::vector<LooseFace> loose;
  std::vector<Bnd_Box> edgeBoxes;
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(tool, TopAbs_FACE, faces);
  for (int index = 0; index < faces.Extent(); ++index) {
    const TopoDS_Face& f = TopoDS::Face(faces(index + 1));
    if (!isFreeform(f)) continue;
    if (edgeBoxes.empty()) {
      TopTools_IndexedMapOfShape edges;
      for (const TopoDS_Shape& body : bodies) TopExp::MapShapes(body, TopAbs_EDGE, edges);
      for (int i = 1; i <= edges.Extent(); ++i) {
        Bnd_Box box;
        BRepBndLib::Add(edges(i), box, Standard_False);
        edgeBoxes.push_back(box);
      }
    }
    Bnd_Box faceBox;
    BRepBndLib::Add(f, faceBox, Standard_False);
    const auto inside = std::count_if(edgeBoxes.begin(), edgeBoxes.end(),
                                      [&](const Bnd_Box& box) { return !box.IsOut(faceBox); });
    if (inside >= kLooseBoxEdges) loose.push_back({index, 0.01 * boxDiagonal(faceBox).value_or(1.0)});
  }
  return loose;
}

// The union of the bodies and the tool. Where the tool's freeform faces are
// loosely boxed, a private copy of the tool is fused with those faces meshed,
// and the meshes are dropped again once the union is made: they would box
// the faces differently in later joins. The bodies' faces are not touched:
// they belong to earlier build states.
TopoDS_Shape joined(const std::vector<TopoDS_Shape>& bodies, const TopoDS_Shape& tool, bool meshLooseFaces) {
  std::vector<TopoDS_Shape> shapes{bodies.front(), tool};
  shapes.insert(shapes.end(), bodies.begin() + 1, bodies.end());
  const std::vector<LooseFace> loose =
      meshLooseFaces ? looselyBoxedFaces(tool, bodies) : std::vector<LooseFace>{};
  if (loose.empty()) return fuseInOneRun(shapes, true, "Verbinden fehlgeschlagen");
  ++meshedJoins;
  const TopoDS_Shape copy = BRepBuilderAPI_Copy(tool, Standard_False, Standard_False).Shape();
  try {
    // The copy lists its faces in the tool's order.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(copy, TopAbs_FACE, faces);
    for (const LooseFace& face : loose) {
      const TopoDS_Face& f = TopoDS::Face(faces(face.index + 1));
      BRepMesh_IncrementalMesh(f, face.deflection, Standard_False, 0.5, Standard_False);
      // The mesher checks its deflection at sample points only; the box the
      // union takes from the mesh is widened by twice that, so that no part
      // of the face between the samples can lie outside it.
      TopLoc_Location location;
      if (const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(f, location); !mesh.IsNull())
        mesh->Deflection(2 * mesh->Deflection());
    }
  } catch (const Standard_Failure&) {
    // Without the mesh the union is the plain one, only slower.
    BRepTools::Clean(copy);
  }
  shapes[1] = copy;
  const TopoDS_Shape result = fuseInOneRun(shapes, true, "Verbinden fehlgeschlagen");
  // The result shares the copy's untouched faces and edges, and only those.
  BRepTools::Clean(copy);
  return result;
}

int join(BuildState& state, const TopoDS_Shape& tool, const std::vector<int>& targets) {
  Body& first = state.bodies.at(targets.front());
  std::vector<TopoDS_Shape> bodies{first.shape};
  for (std::size_t i = 1; i < targets.size(); ++i) bodies.push_back(state.bodies.at(targets[i]).shape);
  first.shape = joined(bodies, tool, meshLooselyBoxedTools.load());
  for (std::size_t i = 1; i < targets.size(); ++i) state.bodies.erase(targets[i]);
  return targets.front();
}

std::vector<int> cutOrIntersect(BuildState& state, const TopoDS_Shape& tool, bool cut,
                                const std::vector<int>& targets, bool mergeFaces) {
  std::vector<int> kept;
  for (int id : targets) {
    Body& body = state.bodies.at(id);
    TopoDS_Shape result;
    if (cut) {
      BRepAlgoAPI_Cut op(body.shape, tool);
      if (!op.IsDone()) throw FeatureError("Ausschneiden fehlgeschlagen");
      result = op.Shape();
    } else {
      BRepAlgoAPI_Common op(body.shape, tool);
      if (!op.IsDone()) throw FeatureError("Schneiden fehlgeschlagen");
      result = op.Shape();
    }
    if (hasNoFaces(result)) {
      if (!cut) throw FeatureError("Kein gemeinsamer Bereich – das Ergebnis wäre leer");
      state.bodies.erase(id);  // the tool took the whole body
      continue;
    }
    body.shape = mergeFaces ? unifySameDomain(result) : result;
    kept.push_back(id);
  }
  return kept;
}

}  // namespace

std::uint64_t toolShapeChecks() {
  return toolChecks.load();
}

void setMeshLooselyBoxedTools(bool on) {
  meshLooselyBoxedTools = on;
}

std::uint64_t meshedToolJoins() {
  return meshedJoins.load();
}

std::vector<int> combineWithBodies(ExecContext& ctx, const TopoDS_Shape& toolShape, const BoolOp& op,
                                   std::vector<int> targets, bool mergeFaces, ToolCheck check) {
  const bool makeNew = op.isEmpty() || op == QLatin1String("new");
  const bool cut = op == QLatin1String("cut");
  if (!makeNew && !cut && op != QLatin1String("join") && op != QLatin1String("intersect"))
    throw FeatureError(QStringLiteral("Unbekannte Operation „%1“").arg(op).toStdString());
  if (hasNoFaces(toolShape)) throw FeatureError("Das Feature erzeugt keine Geometrie");

  const TopoDS_Shape tool = repaired(toolShape, check);
  BuildState& state = *ctx.state;
  ToolRecord& record = state.tools[ctx.feature->id];
  record = ToolRecord{tool, op, targets};
  if (makeNew) return {addBody(ctx, tool)};

  targets = existingOnce(state, targets);
  if (targets.empty()) {
    targets = automaticTargets(state, tool, !cut);
    record.targets = targets;
  }
  if (op == QLatin1String("join")) {
    if (targets.empty()) return {addBody(ctx, tool)};
    return {join(state, tool, targets)};
  }
  if (targets.empty()) {
    ctx.feature->warning = QStringLiteral("Kein Körper im Wirkbereich");
    return {};
  }
  return cutOrIntersect(state, tool, cut, targets, mergeFaces);
}

}  // namespace tvk::model
