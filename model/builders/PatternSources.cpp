#include "model/builders/PatternSources.h"

#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <QJsonArray>
#include <QJsonValue>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/CombineBodies.h"

namespace tvk::model {

namespace {

int featureIdOf(const QJsonValue& item) {
  return item.isObject() ? item.toObject().value(QLatin1String("id")).toInt() : item.toInt();
}

std::vector<int> existingTargets(const BuildState& state, const std::vector<int>& ids) {
  std::vector<int> out;
  for (int id : ids)
    if (state.bodies.count(id)) out.push_back(id);
  return out;
}

// The marks of the repeated feature, moved along with every instance and owned
// by the pattern, so that drawings call out each repeated hole.
void repeatMarks(BuildState& state, int sourceFeature, int patternFeature,
                 const std::vector<gp_Trsf>& transforms) {
  std::vector<HoleMark> copies;
  for (const HoleMark& mark : state.threads) {
    if (mark.featureId != sourceFeature) continue;
    for (const gp_Trsf& t : transforms) {
      HoleMark copy = mark;
      copy.point.Transform(t);
      copy.direction.Transform(t);
      copy.featureId = patternFeature;
      copies.push_back(std::move(copy));
    }
  }
  state.threads.insert(state.threads.end(), copies.begin(), copies.end());
}

void repeatFeature(ExecContext& ctx, int sourceFeature, const std::vector<gp_Trsf>& transforms) {
  BuildState& state = *ctx.state;
  const auto record = state.tools.find(sourceFeature);
  if (record == state.tools.end())
    throw FeatureError("Feature liefert keinen Werkzeugkörper (nur Extrusion, Rotation, Bohrung …)");
  // Copied out: the combination below replaces this feature's own record,
  // which is the one found here when a pattern repeats itself.
  const ToolRecord source = record->second;

  TopoDS_Compound instances;
  BRep_Builder builder;
  builder.MakeCompound(instances);
  for (const gp_Trsf& t : transforms) builder.Add(instances, transformShape(source.shape, t));

  const std::vector<int> targets = existingTargets(state, source.targets);
  repeatMarks(state, sourceFeature, ctx.feature->id, transforms);

  // Instances of a feature that made a body of its own join the bodies they
  // reach instead of becoming bodies of their own.
  const bool makesBody = source.op.isEmpty() || source.op == QLatin1String("new");
  const QString op = makesBody ? QStringLiteral("join") : source.op;
  if (op != QLatin1String("join")) {
    // Rigid copies of a tool that was checked when it was recorded; checking
    // every copy again would cost about a fifth of the cut itself.
    combineWithBodies(ctx, instances, op, targets, true, ToolCheck::Trusted);
    return;
  }
  std::vector<TopoDS_Shape> solids;
  for (TopExp_Explorer it(instances, TopAbs_SOLID); it.More(); it.Next()) solids.push_back(it.Current());
  combineWithBodies(ctx, fuseBodies(solids), op, targets);
}

void repeatFeatures(ExecContext& ctx, const std::vector<gp_Trsf>& transforms) {
  const QJsonArray features = ctx.array(QStringLiteral("features"));
  if (features.isEmpty()) throw FeatureError("Features zum Vervielfältigen auswählen");
  for (const QJsonValue& item : features) repeatFeature(ctx, featureIdOf(item), transforms);
}

void repeatBodies(ExecContext& ctx, const std::vector<gp_Trsf>& transforms) {
  const bool join = ctx.flag(QStringLiteral("join"));
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("bodies"));
  // An empty choice would otherwise leave the feature looking built while it
  // repeats nothing.
  if (ids.empty()) throw FeatureError("Körper zum Vervielfältigen auswählen");
  for (int id : ids) {
    const TopoDS_Shape shape = ctx.state->bodies.at(id).shape;
    std::vector<TopoDS_Shape> copies;
    if (join) copies.push_back(shape);
    for (const gp_Trsf& t : transforms) copies.push_back(transformShape(shape, t));
    if (join) {
      replaceBodyShape(ctx, id, fuseBodies(copies));
    } else {
      for (const TopoDS_Shape& copy : copies) addBody(ctx, copy);
    }
  }
}

}  // namespace

void patternSources(ExecContext& ctx, const std::vector<gp_Trsf>& transforms) {
  if (ctx.text(QStringLiteral("source")) == QLatin1String("bodies"))
    repeatBodies(ctx, transforms);
  else
    repeatFeatures(ctx, transforms);
}

}  // namespace tvk::model
