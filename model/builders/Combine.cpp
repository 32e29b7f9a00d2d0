// Combining one target body with tool bodies by a Boolean operation; the tools
// leave the model unless they are to be kept.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

// Every other tool listed once: the target is never its own tool, and a tool
// listed twice would only give the Boolean coincident copies to sort out.
std::vector<int> toolIds(std::vector<int> listed, int target) {
  std::vector<int> tools;
  for (int id : listed)
    if (id != target && std::find(tools.begin(), tools.end(), id) == tools.end()) tools.push_back(id);
  return tools;
}

TopoDS_Shape combined(const TopoDS_Shape& target, const TopoDS_Shape& tool, const QString& op) {
  // A failed operation leaves no faces, which replacing the body refuses.
  if (op == QLatin1String("cut")) return BRepAlgoAPI_Cut(target, tool).Shape();
  if (op == QLatin1String("intersect")) return BRepAlgoAPI_Common(target, tool).Shape();
  return BRepAlgoAPI_Fuse(target, tool).Shape();
}

}  // namespace

void execCombine(ExecContext& ctx) {
  const std::vector<int> targets = bodyIdList(ctx, QStringLiteral("target"));
  if (targets.empty()) throw FeatureError("Zielkörper auswählen");
  const int target = targets.front();
  const std::vector<int> tools = toolIds(bodyIdList(ctx, QStringLiteral("tools")), target);
  if (tools.empty()) throw FeatureError("Werkzeugkörper auswählen");

  BuildState& state = *ctx.state;
  TopoDS_Compound tool;
  BRep_Builder builder;
  builder.MakeCompound(tool);
  for (int id : tools) builder.Add(tool, state.bodies.at(id).shape);

  const TopoDS_Shape result = combined(state.bodies.at(target).shape, tool, ctx.text(QStringLiteral("op")));
  replaceBodyShape(ctx, target, unifySameDomain(result));
  if (!ctx.flag(QStringLiteral("keepTools")))
    for (int id : tools) state.bodies.erase(id);
}

}  // namespace tvk::model
