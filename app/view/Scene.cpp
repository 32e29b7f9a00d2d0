#include "app/view/Scene.h"

#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Viewer.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace tvk::app {

namespace {

constexpr double kFeaturePreviewTransparency = 0.45;
constexpr double kFeaturePreviewWidth = 3.5;
constexpr double kBooleanPreviewTransparency = 0.6;

}  // namespace

// The scene's own layers: each draws with one of the scene's build steps.
class Scene::OwnLayer final : public SceneLayer {
 public:
  OwnLayer(QString name, int marks, void (Scene::*step)())
      : name_(std::move(name)), marks_(marks), step_(step) {}
  QString name() const override { return name_; }
  int marks() const override { return marks_; }
  void draw(Scene& scene) override { (scene.*step_)(); }
  bool pickable(const SceneOwner& owner, int filter) const override {
    return kindPickable(owner.kind, filter);
  }
  Pick pickBack(const SceneOwner& owner, const Handle(SelectMgr_EntityOwner) & picked) const override {
    Pick pick = ownerPick(owner);
    return owner.kind == Pick::Body ? bodyPick(pick, picked) : pick;
  }
  bool partOfModel() const override { return true; }

 private:
  QString name_;
  int marks_;
  void (Scene::*step_)();
};

Scene::Scene(Viewer* viewer, DocumentSource source, QObject* parent)
    : QObject(parent), viewer(viewer), source(std::move(source)) {
  using M = SceneLayer::Mark;
  const auto own = [this](const char* name, int marks, void (Scene::*step)()) {
    layers_.push_back(std::make_unique<LayerSlot>(
        LayerSlot{std::make_shared<OwnLayer>(QString::fromLatin1(name), marks, step), {}, false}));
  };
  own("bodies", M::Document | M::Visibility | M::Colours, &Scene::drawBodies);
  // The origin's size follows the model.
  own("origin", M::Document | M::Origin, &Scene::buildOrigin);
  own("datums", M::Document | M::Visibility, &Scene::buildDatums);
  // Hidden and used sketches are drawn only while their items can be picked.
  own("sketches", M::Document | M::Visibility | M::Filter | M::Sketch, &Scene::buildSketches);
  own("threads", M::Document, &Scene::buildThreads);
  own("explode", M::Document | M::Visibility | M::Explode, &Scene::applyExplode);
}

Scene::~Scene() = default;

bool Scene::isHidden(int id) const {
  const auto& hidden = document().hidden;
  const auto it = hidden.find(id);
  return it != hidden.end() && it->second;
}

void Scene::addUnpickable(const Handle(AIS_InteractiveObject) & object, int mode) {
  viewer->context->Display(object, mode, -1, false);
  viewer->context->Deactivate(object);
  extras.push_back(object);
  (drawing_ ? drawing_->objects : featurePreview_).push_back(object);
}

void Scene::displayPickable(const Handle(AIS_InteractiveObject) & object, int mode) {
  // No selection mode yet: the filter decides them at the end of the rebuild.
  // Shown without one, the object is unknown to the selection manager, and a
  // mode activated later would not make it pickable; loading registers it.
  viewer->context->Display(object, mode, -1, false);
  viewer->context->Load(object, -1);
}

void Scene::addOwned(const Handle(AIS_InteractiveObject) & object, int mode, const Owner& owner) {
  displayPickable(object, mode);
  extras.push_back(object);
  (drawing_ ? drawing_->objects : featurePreview_).push_back(object);
  Owner recorded = owner;
  recorded.layer = drawing_ ? drawing_->layer.get() : nullptr;
  owners[object.get()] = recorded;
}

void Scene::rebuild() {
  pending_ = 0;
  refresh(SceneLayer::All);
}

void Scene::markDirty(int marks) {
  if (marks == 0) return;
  pending_ |= marks;
  // The edited feature's preview shows references of the document as it was.
  if (marks & SceneLayer::Document) {
    removeFeaturePreview();
    removeBooleanPreview();
  }
  scheduleFlush();
}

void Scene::markDirty(const SceneLayer* layer) {
  for (const auto& slot : layers_)
    if (slot->layer.get() == layer) slot->dirty = true;
  scheduleFlush();
}

bool Scene::dirty() const {
  return pending_ != 0 ||
         std::any_of(layers_.begin(), layers_.end(), [](const auto& slot) { return slot->dirty; });
}

void Scene::scheduleFlush() {
  if (std::exchange(flushQueued_, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        flushQueued_ = false;
        flush();
      },
      Qt::QueuedConnection);
}

void Scene::flush() {
  if (!dirty()) return;
  refresh(std::exchange(pending_, 0));
}

void Scene::addLayer(std::shared_ptr<SceneLayer> layer) {
  if (!layer) return;
  layers_.push_back(std::make_unique<LayerSlot>(LayerSlot{std::move(layer), {}, true}));
  scheduleFlush();
}

void Scene::removeLayer(const SceneLayer* layer) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if ((*it)->layer.get() != layer) continue;
    // Taken out of the list first: its layer may be gone by the time a draw runs.
    std::unique_ptr<LayerSlot> slot = std::move(*it);
    layers_.erase(it);
    clearSlot(*slot);
    viewer->requestRedraw();
    return;
  }
}

void Scene::clearSlot(LayerSlot& slot) {
  if (slot.objects.empty()) return;
  std::set<const AIS_InteractiveObject*> gone;
  for (const Handle(AIS_InteractiveObject) & object : slot.objects) {
    viewer->context->Remove(object, false);
    owners.erase(object.get());
    gone.insert(object.get());
  }
  std::erase_if(
      extras, [&gone](const Handle(AIS_InteractiveObject) & object) { return gone.contains(object.get()); });
  slot.objects.clear();
}

void Scene::removeFeaturePreview() {
  if (featurePreview_.empty()) return;
  std::set<const AIS_InteractiveObject*> gone;
  for (const Handle(AIS_InteractiveObject) & object : featurePreview_) {
    viewer->context->Remove(object, false);
    owners.erase(object.get());
    gone.insert(object.get());
  }
  std::erase_if(
      extras, [&gone](const Handle(AIS_InteractiveObject) & object) { return gone.contains(object.get()); });
  featurePreview_.clear();
}

void Scene::refresh(int marks) {
  const QScopedValueRollback<int> running(refreshing_, marks);
  if (marks & SceneLayer::Document) {
    removeFeaturePreview();
    removeBooleanPreview();
  }
  if (!modelHidden && std::exchange(modelErased_, false)) {
    // Erasing dropped their selection modes in the selector but not in the
    // context's record of them: cleared, the filter sets them anew.
    for (const auto& [id, object] : bodyObjects) {
      viewer->context->Display(object, object->DisplayMode(), -1, false);
      viewer->context->Deactivate(object);
    }
  }
  // By index: a layer's draw may not add or remove layers, but it must not
  // crash the scene when it tries.
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    LayerSlot& slot = *layers_[i];
    if (!slot.dirty && !(slot.layer->marks() & marks)) continue;
    clearSlot(slot);
    slot.dirty = false;
    drawing_ = &slot;
    slot.layer->draw(*this);
    drawing_ = nullptr;
  }
  if (modelHidden) eraseModel();
  activateSelectionModes();
  viewer->requestRedraw();
  Q_EMIT rebuilt(marks);
}

void Scene::drawBodies() {
  const int marks = refreshing_;
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  const model::BuildState& state = document().finalState;
  const auto same = [](const model::Body& body, const TopoDS_Shape& shown) {
    return body.shape.TShape() == shown.TShape() && body.shape.Location().IsEqual(shown.Location());
  };
  for (auto it = bodyObjects.begin(); it != bodyObjects.end();) {
    const auto body = state.bodies.find(it->first);
    // A body whose geometry is the same keeps its triangulation and selection.
    if (body != state.bodies.end() && same(body->second, it->second->Shape())) {
      if (!isHidden(it->first)) {
        ++it;
        continue;
      }
      context->Erase(it->second, false);
      parkedBodies_[it->first] = it->second;
    } else {
      context->Remove(it->second, false);
    }
    owners.erase(it->second.get());
    it = bodyObjects.erase(it);
  }
  for (auto it = parkedBodies_.begin(); it != parkedBodies_.end();) {
    const auto body = state.bodies.find(it->first);
    if (body != state.bodies.end() && same(body->second, it->second->Shape())) {
      ++it;
      continue;
    }
    context->Remove(it->second, false);
    staleParked_.erase(it->first);
    it = parkedBodies_.erase(it);
  }

  // An edit that changes colours or the display mode marks them: a change
  // of geometry alone leaves the kept bodies' presentations as they are.
  const bool restyle = marks & SceneLayer::Colours;
  // Hidden ones are restyled when shown.
  if (restyle)
    for (const auto& [id, object] : parkedBodies_) staleParked_.insert(id);
  for (const auto& [id, body] : state.bodies) {
    if (isHidden(id) || body.shape.IsNull()) continue;
    const auto kept = bodyObjects.find(id);
    if (kept == bodyObjects.end()) {
      if (!showParked(id, body)) addBody(id, body);
      continue;
    }
    if (!restyle) continue;
    styleBody(kept->second, id);
    context->SetDisplayMode(kept->second, bodyDisplayMode(), false);
    kept->second->UnsetTransparency();
    context->Redisplay(kept->second, false, false);
  }
}

bool Scene::showParked(int id, const model::Body& body) {
  const auto parked = parkedBodies_.find(id);
  if (parked == parkedBodies_.end()) return false;
  const Handle(AIS_Shape) object = parked->second;
  parkedBodies_.erase(parked);
  if (body.shape.TShape() != object->Shape().TShape()) {
    viewer->context->Remove(object, false);
    return false;
  }
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  // The look may have changed while it was hidden; only the edge lines need
  // the presentation computed again, from the mesh it keeps.
  const bool edges = object->Attributes()->FaceBoundaryDraw();
  if (staleParked_.erase(id)) {
    styleBody(object, id);
    object->UnsetTransparency();
  }
  const bool sameMode = object->DisplayMode() == bodyDisplayMode();
  object->SetDisplayMode(bodyDisplayMode());
  context->Display(object, bodyDisplayMode(), -1, false);
  if (edges != edgesShown() && sameMode) context->Redisplay(object, false, false);
  // Erasing dropped its selection modes in the selector but not in the
  // context's record of them: cleared, the filter sets them anew.
  context->Deactivate(object);
  bodyObjects[id] = object;
  owners[object.get()] = {Pick::Body, id, 0, 0, 0, layers_.front()->layer.get()};
  return true;
}

void Scene::eraseModel() {
  modelErased_ = true;
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  for (const auto& [id, object] : bodyObjects) context->Erase(object, false);
  for (const auto& slot : layers_)
    if (slot->layer->partOfModel())
      for (const Handle(AIS_InteractiveObject) & object : slot->objects) context->Erase(object, false);
  for (const Handle(AIS_InteractiveObject) & object : featurePreview_) context->Erase(object, false);
}

void Scene::setDisplayMode(int mode) {
  displayMode = mode;
  markDirty(SceneLayer::Colours);
}

void Scene::setOriginVisible(bool visible) {
  if (visible == originVisible) return;
  originVisible = visible;
  markDirty(SceneLayer::Origin);
}

void Scene::setEditedSketch(int featureId) {
  if (featureId == editedSketch) return;
  editedSketch = featureId;
  markDirty(SceneLayer::Sketch);
}

void Scene::setModelHidden(bool hidden) {
  if (hidden == modelHidden) return;
  modelHidden = hidden;
  // Shown again, everything erased is drawn anew.
  markDirty(hidden ? int(SceneLayer::Visibility) : int(SceneLayer::All));
}

void Scene::setExplodeFactor(double factor) {
  explodeFactor = factor;
  markDirty(SceneLayer::Explode);
}

void Scene::applyExplode() {
  const model::BuildState& state = document().finalState;
  std::map<int, Bnd_Box> componentBoxes;
  Bnd_Box overall;
  for (auto it = state.bodies.lower_bound(model::kComponentBodyBase); it != state.bodies.end(); ++it) {
    if (it->second.shape.IsNull()) continue;
    const int component = model::componentOfBody(it->first);
    BRepBndLib::Add(it->second.shape, componentBoxes[component], true);
    BRepBndLib::Add(it->second.shape, overall, true);
  }
  if (overall.IsVoid()) return;
  const gp_XYZ centre = (overall.CornerMin().XYZ() + overall.CornerMax().XYZ()) / 2;

  for (auto it = bodyObjects.lower_bound(model::kComponentBodyBase); it != bodyObjects.end(); ++it) {
    gp_Trsf move;
    const auto box = componentBoxes.find(model::componentOfBody(it->first));
    if (box != componentBoxes.end() && !box->second.IsVoid() && explodeFactor > 0) {
      const gp_XYZ own = (box->second.CornerMin().XYZ() + box->second.CornerMax().XYZ()) / 2;
      move.SetTranslation(gp_Vec(explodeFactor * (own - centre)));
    }
    viewer->context->SetLocation(it->second, TopLoc_Location(move));
  }
}

void Scene::showFeaturePreview(const QList<Pick>& picks) {
  TopoDS_Builder builder;
  TopoDS_Compound faces, others;
  builder.MakeCompound(faces);
  builder.MakeCompound(others);
  bool anyFace = false, anyOther = false;
  for (const Pick& pick : picks) {
    if (pick.shape.IsNull()) continue;
    const bool face = pick.shape.ShapeType() == TopAbs_FACE;
    builder.Add(face ? faces : others, pick.shape);
    (face ? anyFace : anyOther) = true;
  }
  const Quantity_Color color = toOcctColor(Theme::instance().accent3);
  if (anyFace) addUnpickable(makeShapeObject(faces, color, kFeaturePreviewTransparency, true), AIS_Shaded);
  if (anyOther)
    addUnpickable(makeEdgeObject(others, color, kFeaturePreviewWidth, Aspect_TOL_SOLID), AIS_WireFrame);
  viewer->requestRedraw();
}

void Scene::removeBooleanPreview() {
  if (booleanPreview.IsNull()) return;
  viewer->context->Remove(booleanPreview, false);
  booleanPreview.Nullify();
}

void Scene::showBooleanPreview(const TopoDS_Shape& shape, const QString& mode) {
  clearBooleanPreview();
  if (shape.IsNull()) return;
  const Theme& theme = Theme::instance();
  const QColor& color = mode == QLatin1String("cut")         ? theme.danger
                        : mode == QLatin1String("intersect") ? theme.warning
                                                             : theme.accent;
  booleanPreview = makeShapeObject(shape, toOcctColor(color), kBooleanPreviewTransparency, true);
  viewer->context->Display(booleanPreview, AIS_Shaded, -1, false);
  viewer->context->Deactivate(booleanPreview);
  viewer->requestRedraw();
}

void Scene::clearBooleanPreview() {
  if (booleanPreview.IsNull()) return;
  removeBooleanPreview();
  viewer->requestRedraw();
}

Handle(AIS_InteractiveObject) Scene::bodyObject(int bodyId) const {
  const auto it = bodyObjects.find(bodyId);
  return it == bodyObjects.end() ? Handle(AIS_InteractiveObject)()
                                 : Handle(AIS_InteractiveObject)(it->second);
}

}  // namespace tvk::app
