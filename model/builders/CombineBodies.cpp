#include "model/builders/CombineBodies.h"
#include "io/KernelGuard.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ShapeFix_Shape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

#include <algorithm>
#include <atomic>
#include <deque>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

// Bodies whose boxes come this close to the tool's box are candidates, and
// shapes this close to each other touch.
constexpr double kReach = 1e-6;

// How many tool shapes each thread remembers as checked.
constexpr std::size_t kRememberedTools = 64;

std::atomic<std::uint64_t> toolChecks{0};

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

TopoDS_Shape repaired(const TopoDS_Shape& tool) {
  if (passesCheck(tool)) return tool;
  ShapeFix_Shape fix(tool);
  fix.Perform();
  return fix.Shape();
}

// Whether a solid of `container` holds a solid of `probe` whole. Only asked when
// the boundaries are apart, so one vertex of each probe solid tells.
bool holdsSolidOf(const TopoDS_Shape& container, const TopoDS_Shape& probe) {
  for (TopExp_Explorer solid(container, TopAbs_SOLID); solid.More(); solid.Next()) {
    BRepClass3d_SolidClassifier classifier(solid.Current());
    for (TopExp_Explorer part(probe, TopAbs_SOLID); part.More(); part.Next()) {
      TopExp_Explorer vertex(part.Current(), TopAbs_VERTEX);
      if (!vertex.More()) continue;
      classifier.Perform(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())), kReach);
      if (classifier.State() == TopAbs_IN) return true;
    }
  }
  return false;
}

// Whether the shapes really meet, one inside the other included. When the
// kernel cannot tell, the box test alone decides.
bool touches(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  try {
    return io::guarded([&] {
      BRepExtrema_DistShapeShape distance(a, b);
      if (!distance.IsDone() || distance.InnerSolution() || distance.Value() <= kReach) return true;
      return holdsSolidOf(a, b) || holdsSolidOf(b, a);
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

int join(BuildState& state, const TopoDS_Shape& tool, const std::vector<int>& targets) {
  Body& first = state.bodies.at(targets.front());
  std::vector<TopoDS_Shape> shapes{first.shape, tool};
  for (std::size_t i = 1; i < targets.size(); ++i) shapes.push_back(state.bodies.at(targets[i]).shape);
  first.shape = fuseInOneRun(shapes, true, "Verbinden fehlgeschlagen");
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

std::vector<int> combineWithBodies(ExecContext& ctx, const TopoDS_Shape& toolShape, const BoolOp& op,
                                   std::vector<int> targets, bool mergeFaces, ToolCheck check) {
  const bool makeNew = op.isEmpty() || op == QLatin1String("new");
  const bool cut = op == QLatin1String("cut");
  if (!makeNew && !cut && op != QLatin1String("join") && op != QLatin1String("intersect"))
    throw FeatureError(QStringLiteral("Unbekannte Operation „%1“").arg(op).toStdString());
  if (hasNoFaces(toolShape)) throw FeatureError("Das Feature erzeugt keine Geometrie");

  const TopoDS_Shape tool = check == ToolCheck::Repair ? repaired(toolShape) : toolShape;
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
