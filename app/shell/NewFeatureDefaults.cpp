/*
 * Fills in the starting parameters of a new feature from the document and the current picks.
 * newFeatureParams takes the caller's parameters by value, adds to them in a fixed order and
 * returns them: first the operation, then the picks, then what the last sketch offers. The type's
 * parameter definitions decide where picks go, while sketch defaults go by type name. Only
 * sketches before the rollback position are considered.
 */
#include "app/shell/NewFeatureDefaults.h"

#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/ReferenceJson.h"

#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <QJsonArray>

#include <set>

namespace tvk::app {

namespace {

// Features built now: up to the rollback position, or all of them.
int builtCount(const model::Document& document) {
  // With five features, a rollback of 3 gives 3, so indices 0 to 2 are built; a rollback of -1 or
  // 7 gives 5.
  const int n = int(document.features.size());
  return document.rollback >= 0 && document.rollback < n ? document.rollback : n;
}

int lastSketchIndex(const model::Document& document, int count) {
  for (int i = count - 1; i >= 0; --i)
    if (document.features[std::size_t(i)]->type == QLatin1String("sketch")) return i;
  return -1;
}

// Returns references to the filled regions of the last built sketch, or an empty array when there
// is no such sketch, it has no entry in the final state, or a later built feature refers to it.
// Features beyond the rollback position are not asked: with a sketch, an extrude using it and a
// rollback of 1, the profile is still offered.
QJsonArray unusedProfile(const model::Document& document) {
  const int count = builtCount(document);
  const int s = lastSketchIndex(document, count);
  if (s < 0) return {};
  model::Feature& sketch = *document.features[std::size_t(s)];
  const model::BuildState& built = document.finalState;
  const auto entry = built.sketches.find(sketch.id);
  if (entry == built.sketches.end()) return {};
  for (int i = s + 1; i < count; ++i)
    if (refersToSketch(document.features[std::size_t(i)]->params, sketch.id)) return {};
  QJsonArray regions;
  for (const sketch::ProfileRegion& region : document.sketchRegions(sketch, entry->second.plane))
    if (region.filled) regions.append(model::regionRef(sketch.id, region.point.x, region.point.y));
  return regions;
}

// The body list of a type that works on whole bodies alone (move, scale,
// split …); where faces, edges or a second body list take picks too, or the
// list may stay empty, a selection says nothing certain about it.
const model::ParamDef* soleBodyList(const model::FeatureType& type) {
  const model::ParamDef* found = nullptr;
  for (const model::ParamDef& d : type.params) {
    if (d.kind == model::ParamKind::Faces || d.kind == model::ParamKind::Edges) return nullptr;
    if (d.kind != model::ParamKind::Bodies) continue;
    // A second body list makes the choice ambiguous, so the search gives up instead of keeping the
    // first.
    if (found || d.optional || !d.condition.isEmpty()) return nullptr;
    found = &d;
  }
  return found;
}

}  // namespace

bool refersToSketch(const QJsonValue& value, int sketchId) {
  if (value.isArray()) {
    for (const QJsonValue& v : value.toArray())
      if (refersToSketch(v, sketchId)) return true;
    return false;
  }
  if (!value.isObject()) return false;
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Goes by key alone: for sketch 7, {"a": [{"id": 7}]} matches, whatever that object describes,
    // while {"x": 7} or a bare 7 in an array does not.
    if ((it.key() == QLatin1String("sketch") || it.key() == QLatin1String("id")) && it.value().isDouble() &&
        it.value().toDouble() == sketchId)
      return true;
    if (refersToSketch(it.value(), sketchId)) return true;
  }
  return false;
}

QJsonObject newFeatureParams(const model::Document& document, const QString& type, QJsonObject params,
                             const QList<Pick>& selection) {
  // Null for an unknown type, which then skips the operation and the picks.
  const model::FeatureType* definition = model::findFeatureType(type);
  if (definition) {
    for (const model::ParamDef& d : definition->params)
      if (d.key == QLatin1String("op") && !document.finalState.bodies.empty() &&
          !params.contains(QLatin1String("op")) && type != QLatin1String("combine"))
        params.insert(QStringLiteral("op"), QStringLiteral("join"));
  }
  if (definition && !selection.isEmpty()) {
    QJsonArray faces;
    QJsonArray edges;
    // A face, edge or vertex stands for its body, each body once.
    std::set<int> bodies;
    for (const Pick& pick : selection) {
      // Relies on the order of the Pick kinds: all from Face to Body must belong to a body. The
      // set also sorts, so picks on bodies 4, 2 and 4 give [2, 4].
      if (pick.kind >= Pick::Face && pick.kind <= Pick::Body) bodies.insert(pick.id);
      if (pick.kind == Pick::Face) faces.append(model::Document::faceRef(pick.id, TopoDS::Face(pick.shape)));
      if (pick.kind == Pick::Edge) edges.append(model::Document::edgeRef(pick.id, TopoDS::Edge(pick.shape)));
    }
    // Picked faces and edges replace a value the caller passed under that key, whereas the body
    // list below is set only if its key is absent.
    for (const model::ParamDef& d : definition->params) {
      if (d.kind == model::ParamKind::Faces && !faces.isEmpty()) params.insert(d.key, faces);
      if (d.kind == model::ParamKind::Edges && !edges.isEmpty()) params.insert(d.key, edges);
    }
    const model::ParamDef* bodyList = soleBodyList(*definition);
    if (bodyList && !bodies.empty() && !params.contains(bodyList->key)) {
      QJsonArray ids;
      for (const int id : bodies) ids.append(id);
      params.insert(bodyList->key, ids);
    }
  }
  if ((type == QLatin1String("extrude") || type == QLatin1String("revolve")) &&
      !params.contains(QLatin1String("profile"))) {
    // An empty result is not inserted, so the key stays absent.
    const QJsonArray profile = unusedProfile(document);
    if (!profile.isEmpty()) params.insert(QStringLiteral("profile"), profile);
  }
  if (type == QLatin1String("hole") && !params.contains(QLatin1String("points"))) {
    // Unlike the profile, the points come from the last built sketch even if another feature
    // already uses it.
    const int s = lastSketchIndex(document, builtCount(document));
    if (s >= 0)
      params.insert(QStringLiteral("points"), model::sketchRef(document.features[std::size_t(s)]->id));
  }
  return params;
}

}  // namespace tvk::app
