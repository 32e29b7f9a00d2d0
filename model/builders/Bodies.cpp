#include "model/builders/Bodies.h"

#include <TopoDS_Shape.hxx>

#include <climits>
#include <cmath>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"

namespace tvk::model {

namespace {

constexpr int kBodiesPerFeature = 100;

}  // namespace

int newBodyId(const BuildState& state, int featureId) {
  if (featureId >= 0 && featureId <= kMaxFeatureId) {
    const int first = featureId * kBodiesPerFeature;
    for (int id = first; id < first + kBodiesPerFeature; ++id)
      if (!state.bodies.count(id)) return id;
  }
  // Overflow ids are shared by all features, so names, colours and references
  // stored for another feature's bodies can never land on these.
  int id = kFirstOverflowBodyId;
  for (auto it = state.bodies.lower_bound(id); it != state.bodies.end() && it->first == id; ++it) {
    if (id == INT_MAX) throw FeatureError("Zu viele Körper im Modell");
    ++id;
  }
  return id;
}

int addBody(ExecContext& ctx, const TopoDS_Shape& shape, const QString& name) {
  BuildState& state = *ctx.state;
  Body body;
  body.owner = ctx.feature->id;
  body.id = newBodyId(state, body.owner);
  body.shape = shape;
  // Joined rather than formatted: parsing the pattern cost more than the rest of adding a body.
  body.name = name.isEmpty() ? QStringLiteral("Körper ") + QString::number(++state.bodyCounter) : name;
  const int id = body.id;
  state.bodies.emplace(id, std::move(body));
  return id;
}

void replaceBodyShape(ExecContext& ctx, int bodyId, const TopoDS_Shape& shape) {
  const auto body = ctx.state->bodies.find(bodyId);
  if (body == ctx.state->bodies.end()) throw FeatureError("Körper existiert nicht mehr");
  if (hasNoFaces(shape)) throw FeatureError("Das Ergebnis wäre leer");
  body->second.shape = shape;
}

}  // namespace tvk::model
