// How the feature panel fills its selection parameters: which parameter is
// picked, what the 3D view offers, which picks each kind takes and the
// references they become.
#include "app/panel/CommandPanel.h"
#include "app/view/Scene.h"

#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/GeomSignature.h"
#include "model/Origin.h"
#include "model/ReferenceJson.h"
#include "sketch/ProfileRegions.h"

#include <TopoDS.hxx>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QStyle>

#include <algorithm>

namespace tvk::app {

namespace {

using model::ParamKind;

struct KindRow {
  int filter;
  const char* noun;
  std::initializer_list<Pick::Kind> accepted;  // empty: every pick kind
};

// Indexed by kind − 7.
const KindRow& kindRow(ParamKind kind) {
  static const KindRow rows[] = {
      {Scene::PickFaces | Scene::PickRegions, "Profile", {Pick::Face, Pick::Region}},
      {Scene::PickFaces, "Flächen", {Pick::Face}},
      {Scene::PickFaces | Scene::PickEdges, "Kanten", {Pick::Face, Pick::Edge}},
      {Scene::PickBodies, "Körper", {Pick::Face, Pick::Edge, Pick::Vertex, Pick::Body}},
      {Scene::PickFaces | Scene::PickPlanes, "Elemente", {Pick::Face, Pick::OriginPlane, Pick::DatumPlane}},
      {Scene::PickFaces | Scene::PickEdges | Scene::PickAxes,
       "Elemente",
       {Pick::Face, Pick::Edge, Pick::OriginAxis, Pick::DatumAxis, Pick::SketchCurve}},
      {Scene::PickEdges | Scene::PickCurves, "Elemente", {}},
      {0, "Features", {}},
      {Scene::PickCurves | Scene::PickPoints, "Elemente", {Pick::SketchCurve, Pick::SketchPoint}},
      {Scene::PickCurves | Scene::PickPoints, "Elemente", {Pick::SketchCurve, Pick::SketchPoint}},
  };
  return rows[int(kind) - int(ParamKind::Profile)];
}

bool isSingle(ParamKind kind) {
  return kind == ParamKind::Plane || kind == ParamKind::Axis || kind == ParamKind::PointSketch ||
         kind == ParamKind::LineSketch;
}

bool isEmptyValue(const QJsonValue& v) {
  return v.isUndefined() || v.isNull() || (v.isArray() && v.toArray().isEmpty()) ||
         (v.isObject() && v.toObject().isEmpty());
}

bool accepts(ParamKind kind, int pickKind) {
  const KindRow& row = kindRow(kind);
  if (row.accepted.size() == 0) return pickKind != Pick::None;
  return std::find(row.accepted.begin(), row.accepted.end(), pickKind) != row.accepted.end();
}

}  // namespace

int CommandPanel::selectionMask(int kind) {
  if (kind < int(ParamKind::Profile) || kind > int(ParamKind::LineSketch)) return 0;
  return kindRow(ParamKind(kind)).filter;
}

QString CommandPanel::nextEmptySelection(const QString& after) const {
  const model::Feature* feature = currentFeature();
  const model::FeatureType* type = feature ? model::findFeatureType(feature->type) : nullptr;
  if (!type) return {};
  bool past = after.isEmpty();
  for (const model::ParamDef& d : type->params) {
    if (!past) {
      past = d.key == after;
      continue;
    }
    if (model::isSelectionKind(d.kind) && !d.optional && model::conditionHolds(d, feature->params) &&
        isEmptyValue(feature->params.value(d.key)))
      return d.key;
  }
  return {};
}

void CommandPanel::setPickKey(const QString& key) {
  pickKey = key;
  model::Feature* feature = currentFeature();
  if (!feature) return;
  const model::ParamDef* d = key.isEmpty() ? nullptr : definition(key);
  const int filter = d ? selectionMask(int(d->kind)) : 0;
  model::Document& document = host.document();
  const int position = filter == 0 ? rollbackIncluding() : featureIndex();
  busy = true;
  if (host.setSelectionFilter) host.setSelectionFilter(filter == 0 ? Scene::kDefaultFilter : filter);
  // A recompute redraws the scene through the window; without one the scene
  // still shows the filter's pickable shapes.
  if (position != document.rollback && host.rebuild) {
    document.rollback = position;
    host.rebuild();
  } else {
    document.rollback = position;
    if (host.sceneRebuild) host.sceneRebuild();
  }
  highlightReferences();
  busy = false;
  for (auto& [buttonKey, button] : selectButtons) {
    button->setChecked(buttonKey == pickKey);
    if (const model::ParamDef* bd = definition(buttonKey)) button->setText(selectionCaption(*bd));
    fitCaption(button);
  }
  updateHint();
}

QJsonValue CommandPanel::referenceForPick(const model::ParamDef& d, const Pick& pick) const {
  switch (pick.kind) {
    case Pick::Face:
      return model::Document::faceRef(pick.id, TopoDS::Face(pick.shape));
    case Pick::Edge:
      return model::Document::edgeRef(pick.id, TopoDS::Edge(pick.shape));
    case Pick::Vertex:
      return model::vertexRef(pick.id, pick.shape);
    case Pick::Body:
      if (d.kind == ParamKind::Bodies) return pick.id;
      return model::bodyRef(pick.id);
    case Pick::OriginPlane:
    case Pick::OriginAxis:
    case Pick::DatumPlane:
    case Pick::DatumAxis:
      return model::datumRef(pick.id);
    case Pick::Region:
      return model::regionRef(pick.id, pick.u, pick.v);
    case Pick::SketchCurve:
      if (d.kind == ParamKind::Axis) return model::sketchLineRef(pick.id, pick.entity);
      return model::sketchRef(pick.id);
    case Pick::SketchPoint:
      return model::sketchRef(pick.id);
    default:
      return QJsonValue();
  }
}

void CommandPanel::acceptSelection() {
  if (busy || featureId == 0 || pickKey.isEmpty()) return;
  model::Feature* feature = currentFeature();
  const model::ParamDef* d = feature ? definition(pickKey) : nullptr;
  if (!d || !host.selection) return;
  const QList<Pick> picks = host.selection();
  if (picks.isEmpty()) return;
  // Features are filled from the timeline with plain ids; a 3D pick would put
  // a reference object among them that the builders cannot read.
  const bool takesPicks = d->kind != ParamKind::Features;
  QJsonArray collected;
  for (Pick pick : picks) {
    if (!takesPicks) break;
    if (d->kind == ParamKind::Bodies && pick.kind >= 1 && pick.kind <= 3) pick.kind = 4;
    if (!accepts(d->kind, pick.kind)) continue;
    const QJsonValue ref = referenceForPick(*d, pick);
    if (!ref.isNull()) collected.append(ref);
  }
  if (host.clearSelection) host.clearSelection();
  if (collected.isEmpty()) return;
  const QString key = pickKey;
  if (!isSingle(d->kind)) {
    const QJsonValue stored = feature->params.value(key);
    QJsonArray array = stored.isArray() ? stored.toArray() : QJsonArray();
    for (const QJsonValue& ref : collected) {
      qsizetype found = -1;
      for (qsizetype i = 0; i < array.size(); ++i)
        if (array.at(i) == ref) found = i;
      if (found >= 0)
        array.removeAt(found);
      else
        array.append(ref);
    }
    setParam(key, array);
    refreshButton(key);
    return;
  }
  setParam(key, collected.last());
  setPickKeyLater(nextEmptySelection(key));
  refreshButton(key);
}

void CommandPanel::refreshButton(const QString& key) {
  const auto it = selectButtons.find(key);
  const model::ParamDef* d = definition(key);
  if (it == selectButtons.end() || !d) return;
  it->second->setText(selectionCaption(*d));
  it->second->setProperty("filled", !isEmptyValue(currentFeature()->params.value(key)));
  it->second->style()->unpolish(it->second);
  it->second->style()->polish(it->second);
  fitCaption(it->second);
}

void CommandPanel::setPickKeyLater(const QString& key) {
  QTimer::singleShot(0, this, [this, key] {
    if (featureId == 0) return;
    if (host.clearSelection) host.clearSelection();
    setPickKey(key);
    buildFields();
  });
}

void CommandPanel::toggleFeature(int id) {
  const model::ParamDef* d = pickKey.isEmpty() ? nullptr : definition(pickKey);
  if (!d || d->kind != ParamKind::Features || id == featureId) return;
  const QJsonValue stored = currentFeature()->params.value(pickKey);
  QJsonArray array = stored.isArray() ? stored.toArray() : QJsonArray();
  const auto found = std::find(array.begin(), array.end(), QJsonValue(id));
  if (found != array.end())
    array.erase(found);
  else
    array.append(id);
  setParam(pickKey, array);
  refreshButton(pickKey);
}

QString CommandPanel::pickingCaption() {
  return QStringLiteral("Im Modell wählen …");
}

QString CommandPanel::selectionCaption(const model::ParamDef& d) const {
  const model::Feature* feature = currentFeature();
  if (!feature) return {};
  const model::Document& document = host.document();
  const QJsonValue v = feature->params.value(d.key);
  if (v.isObject() && !v.toObject().isEmpty()) return document.describeRef(v.toObject());
  const QJsonArray array = v.toArray();
  if (array.isEmpty() && d.key == pickKey && d.kind == ParamKind::Features)
    return QStringLiteral("In der Zeitachse wählen …");
  if (array.isEmpty()) return d.key == pickKey ? pickingCaption() : QStringLiteral("Auswählen");
  if (array.size() > 1)
    return QStringLiteral("%1 %2").arg(array.size()).arg(QString::fromUtf8(kindRow(d.kind).noun));
  const QJsonValue only = array.first();
  if (d.kind == ParamKind::Bodies) return document.bodyName(only.toInt());
  if (d.kind == ParamKind::Features) {
    const model::Feature* target = document.findFeature(only.toInt());
    return target ? target->name : QStringLiteral("1 Feature");
  }
  return document.describeRef(only.toObject());
}

void CommandPanel::highlightReferences() {
  model::Feature* feature = currentFeature();
  const model::ParamDef* d = pickKey.isEmpty() ? nullptr : definition(pickKey);
  if (!d || !host.showFeaturePreview) return;
  model::Document& document = host.document();
  // Read through a const view: the build state's maps copy themselves on a non-const lookup.
  const model::BuildState& built = document.finalState;
  const QJsonValue stored = feature->params.value(pickKey);
  const QJsonArray refs = stored.isArray() ? stored.toArray() : QJsonArray{stored};
  QList<TopoDS_Shape> shapes;
  for (const QJsonValue& value : refs) {
    const QJsonObject ref = value.toObject();
    const QString kind = ref.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("face") || kind == QLatin1String("edge")) {
      const auto body = built.bodies.find(ref.value(QLatin1String("body")).toInt());
      if (body == built.bodies.end()) continue;
      const TopoDS_Shape found = model::findBySignature(
          body->second.shape, model::signatureFromJson(ref.value(QLatin1String("sig")).toObject()));
      if (!found.IsNull()) shapes.append(found);
    } else if (kind == QLatin1String("region")) {
      const int sketchId = ref.value(QLatin1String("sketch")).toInt();
      model::Feature* sketch = document.findFeature(sketchId);
      const auto entry = built.sketches.find(sketchId);
      if (!sketch || entry == built.sketches.end()) continue;
      const QJsonArray pt = ref.value(QLatin1String("pt")).toArray();
      const sketch::Vec2 point{pt.at(0).toDouble(), pt.at(1).toDouble()};
      for (const sketch::ProfileRegion& region : document.sketchRegions(*sketch, entry->second.plane))
        if (sketch::faceContains(region.face, entry->second.plane, point)) shapes.append(region.face);
    }
  }
  host.showFeaturePreview(shapes);
}

}  // namespace tvk::app
