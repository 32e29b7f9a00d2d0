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
#include <limits>
#include <utility>

namespace tvk::app {

namespace {

constexpr double kFeaturePreviewTransparency = 0.45;
constexpr double kFeaturePreviewWidth = 3.5;
constexpr double kBooleanPreviewTransparency = 0.6;

// Looks keys up in ascending order, each search going on from where the last
// one stopped: the bodies layer walks the sorted maps of bodies, hidden marks
// and presentations side by side instead of searching each from its root.
template <class Map>
class SortedWalk {
 public:
  explicit SortedWalk(Map& map) : map_(map), at_(map.begin()) {}
  auto find(int key) {
    while (at_ != map_.end() && at_->first < key) ++at_;
    return at_ != map_.end() && at_->first == key ? at_ : map_.end();
  }
  // Steps past the entry found last, so that it can be taken out.
  void skip() { ++at_; }

 private:
  Map& map_;
  decltype(std::declval<Map&>().begin()) at_;
};

bool sameTransformation(const gp_Trsf& a, const gp_Trsf& b) {
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 4; ++col)
      if (a.Value(row, col) != b.Value(row, col)) return false;
  return true;
}

}  // namespace

// The scene's own layers: each draws with one of the scene's build steps.
class Scene::OwnLayer final : public SceneLayer {
 public:
  OwnLayer(const Scene* scene, QString name, int marks, void (Scene::*step)())
      : scene_(scene), name_(std::move(name)), marks_(marks), step_(step) {}
  QString name() const override { return name_; }
  int marks() const override { return marks_; }
  void draw(Scene& scene) override { (scene.*step_)(); }
  bool pickable(const SceneOwner& owner, int filter) const override {
    return kindPickable(owner.kind, filter);
  }
  Pick pickBack(const SceneOwner& owner, const Handle(SelectMgr_EntityOwner) & picked) const override {
    Pick pick = ownerPick(owner);
    return owner.kind == Pick::Body ? scene_->bodyPick(pick, picked) : pick;
  }
  bool partOfModel() const override { return true; }

 private:
  const Scene* scene_;
  QString name_;
  int marks_;
  void (Scene::*step_)();
};

Scene::Scene(Viewer* viewer, DocumentSource source, QObject* parent)
    : QObject(parent), viewer(viewer), source(std::move(source)) {
  using M = SceneLayer::Mark;
  const auto own = [this](const char* name, int marks, void (Scene::*step)()) {
    layers_.push_back(std::make_unique<LayerSlot>(
        LayerSlot{std::make_shared<OwnLayer>(this, QString::fromLatin1(name), marks, step), {}, false}));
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

void Scene::displayBody(const Handle(AIS_Shape) & object, const std::vector<int>& modes) {
  if (modes.empty()) {
    displayPickable(object, object->DisplayMode());
    return;
  }
  // The first mode in the display call costs no more than a plain display.
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  context->Display(object, object->DisplayMode(), modes.front(), false);
  for (std::size_t i = 1; i < modes.size(); ++i)
    context->SetSelectionModeActive(object, modes[i], true, AIS_SelectionModesConcurrency_Multiple, false);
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
    bodyModesShown_.reset();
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
  // Only hidden marks changed: every kept presentation still shows its body
  // as it is, so only the bodies shown or hidden now are touched.
  if (!(marks & (SceneLayer::Document | SceneLayer::Colours))) {
    showAndHideBodies();
    return;
  }
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  const model::Document& doc = document();
  const auto& bodies = doc.finalState.bodies;
  const auto hiddenIn = [&doc](SortedWalk<const std::map<int, bool>>& walk, int id) {
    const auto mark = walk.find(id);
    return mark != doc.hidden.end() && mark->second;
  };
  SortedWalk walkBodies(bodies);
  SortedWalk walkHidden(doc.hidden);
  for (auto it = bodyObjects.begin(); it != bodyObjects.end();) {
    const auto body = walkBodies.find(it->first);
    // A body whose geometry is the same keeps its triangulation and
    // selection; one that only moved is shifted there.
    if (body != bodies.end() && sameGeometry(body->second, it->second->Shape())) {
      if (!hiddenIn(walkHidden, it->first)) {
        placeBody(it->first, it->second, body->second.shape);
        ++it;
        continue;
      }
      parkBody(it++, parkedBodies_.end());
      continue;
    }
    context->Remove(it->second, false);
    owners.erase(it->second.get());
    forgetBody(it->first);
    it = bodyObjects.erase(it);
  }
  SortedWalk walkParkedBodies(bodies);
  for (auto it = parkedBodies_.begin(); it != parkedBodies_.end();) {
    const auto body = walkParkedBodies.find(it->first);
    if (body != bodies.end() && sameGeometry(body->second, it->second->Shape())) {
      ++it;
      continue;
    }
    it = dropParked(it);
  }

  // An edit that changes colours or the display mode marks them: a change
  // of geometry alone leaves the kept bodies' presentations as they are.
  const bool restyle = marks & SceneLayer::Colours;
  // Hidden ones are restyled when shown.
  if (restyle)
    for (const auto& [id, object] : parkedBodies_) staleParked_.insert(id);
  const std::vector<int> modes = bodySelectionModes();
  SortedWalk walkShown(doc.hidden);
  SortedWalk walkKept(bodyObjects);
  SortedWalk walkParked(parkedBodies_);
  for (const auto& [id, body] : bodies) {
    if (hiddenIn(walkShown, id) || body.shape.IsNull()) continue;
    const auto kept = walkKept.find(id);
    if (kept == bodyObjects.end()) {
      const auto parked = walkParked.find(id);
      if (parked == parkedBodies_.end()) {
        addBody(id, body, modes);
        continue;
      }
      walkParked.skip();
      showParked(parked, body, modes, bodyObjects.end());
      continue;
    }
    if (!restyle) continue;
    styleBody(kept->second, id);
    context->SetDisplayMode(kept->second, bodyDisplayMode(), false);
    kept->second->UnsetTransparency();
    context->Redisplay(kept->second, false, false);
  }
}

void Scene::showAndHideBodies() {
  const model::Document& doc = document();
  SortedWalk walkHidden(doc.hidden);
  const std::vector<int> modes = bodySelectionModes();
  auto shown = bodyObjects.begin();
  auto parked = parkedBodies_.begin();
  const auto dropShown = [&] {
    viewer->context->Remove(shown->second, false);
    owners.erase(shown->second.get());
    forgetBody(shown->first);
    shown = bodyObjects.erase(shown);
  };
  // Both maps and the bodies ascend together; a presentation passed over
  // belongs to a body that is gone (a component hidden as a whole).
  const auto dropBelow = [&](long long id) {
    while (shown != bodyObjects.end() && shown->first < id) dropShown();
    while (parked != parkedBodies_.end() && parked->first < id) parked = dropParked(parked);
  };
  for (const auto& [id, body] : doc.finalState.bodies) {
    dropBelow(id);
    const auto mark = walkHidden.find(id);
    const bool hide = mark != doc.hidden.end() && mark->second;
    // The recompute of a visibility edit may still bring new geometry (a
    // component's file changed on disk): what stays or comes into view is
    // checked, a body kept hidden only once it is shown.
    if (shown != bodyObjects.end() && shown->first == id) {
      if (hide) {
        parkBody(shown++, parked);
        continue;
      }
      if (sameGeometry(body, shown->second->Shape())) {
        placeBody(id, shown->second, body.shape);
        ++shown;
        continue;
      }
      dropShown();
    } else if (parked != parkedBodies_.end() && parked->first == id) {
      if (hide) {
        ++parked;
        continue;
      }
      if (sameGeometry(body, parked->second->Shape())) {
        showParked(parked++, body, modes, shown);
        continue;
      }
      parked = dropParked(parked);
    }
    if (!hide && !body.shape.IsNull()) addBody(id, body, modes);
  }
  dropBelow(std::numeric_limits<long long>::max());
}

std::map<int, Handle(AIS_Shape)>::iterator Scene::parkBody(std::map<int, Handle(AIS_Shape)>::iterator shown,
                                                           std::map<int, Handle(AIS_Shape)>::iterator hint) {
  // Parked, ready to be shown as it was; no pick reaches it meanwhile.
  viewer->context->Erase(shown->second, false);
  // Its owner entry waits for the next body shown: no allocation per toggle.
  if (auto owner = owners.extract(shown->second.get())) spareOwners_.push_back(std::move(owner));
  return parkedBodies_.insert(hint, bodyObjects.extract(shown));
}

std::map<int, Handle(AIS_Shape)>::iterator Scene::dropParked(
    std::map<int, Handle(AIS_Shape)>::iterator parked) {
  viewer->context->Remove(parked->second, false);
  staleParked_.erase(parked->first);
  forgetBody(parked->first);
  return parkedBodies_.erase(parked);
}

void Scene::showParked(std::map<int, Handle(AIS_Shape)>::iterator parked, const model::Body& body,
                       const std::vector<int>& modes, std::map<int, Handle(AIS_Shape)>::iterator hint) {
  const int id = parked->first;
  const Handle(AIS_Shape) object = parked->second;
  bodyObjects.insert(hint, parkedBodies_.extract(parked));
  const Owner owner{Pick::Body, id, 0, 0, 0, layers_.front()->layer.get()};
  if (spareOwners_.empty()) {
    owners[object.get()] = owner;
  } else {
    auto node = std::move(spareOwners_.back());
    spareOwners_.pop_back();
    node.key() = object.get();
    node.mapped() = owner;
    owners.insert(std::move(node));
  }
  // Its look changed while it was hidden only if a change of colours or
  // modes marked it; only the edge lines need the presentation computed
  // again, from the mesh it keeps.
  if (!staleParked_.empty() && staleParked_.erase(id)) {
    const bool edges = object->Attributes()->FaceBoundaryDraw();
    styleBody(object, id);
    object->UnsetTransparency();
    const bool sameMode = object->DisplayMode() == bodyDisplayMode();
    object->SetDisplayMode(bodyDisplayMode());
    displayBody(object, modes);
    if (edges != edgesShown() && sameMode) viewer->context->Redisplay(object, false, false);
  } else {
    // Erasing took its selection modes: shown with those the filter asks.
    displayBody(object, modes);
  }
  placeBody(id, object, body.shape);
}

bool Scene::sameGeometry(const model::Body& body, const TopoDS_Shape& shown) {
  return body.shape.TShape() == shown.TShape() && body.shape.Orientation() == shown.Orientation();
}

void Scene::placeBody(int id, const Handle(AIS_Shape) & object, const TopoDS_Shape& shape) {
  // The very placement it was computed for: no shift, nothing to work out.
  if (shape.Location().IsEqual(object->Shape().Location())) {
    if (bodyShifts_.erase(id)) locateBody(id, object);
    return;
  }
  // Placements are made anew at each recompute: equal ones are told apart
  // by their value, not by the kernel's identity of locations.
  const TopLoc_Location shift = shape.Location() * object->Shape().Location().Inverted();
  const auto kept = bodyShifts_.find(id);
  const gp_Trsf before = kept == bodyShifts_.end() ? gp_Trsf() : kept->second.Transformation();
  // Kept even when it moves nowhere: a pick turns into the face of the
  // body's own shape through it.
  if (shift.IsIdentity())
    bodyShifts_.erase(id);
  else
    bodyShifts_[id] = shift;
  if (!sameTransformation(before, shift.Transformation())) locateBody(id, object);
}

void Scene::locateBody(int id, const Handle(AIS_Shape) & object) {
  const auto shift = bodyShifts_.find(id);
  const auto move = explodeMoves_.find(id);
  gp_Trsf trsf = move == explodeMoves_.end() ? gp_Trsf() : move->second;
  if (shift != bodyShifts_.end()) trsf.Multiply(shift->second.Transformation());
  // The kernel drops an identity location altogether.
  viewer->context->SetLocation(object,
                               trsf.Form() == gp_Identity ? TopLoc_Location() : TopLoc_Location(trsf));
}

void Scene::forgetBody(int id) {
  bodyShifts_.erase(id);
  explodeMoves_.erase(id);
}

void Scene::eraseModel() {
  modelErased_ = true;
  bodyModesShown_.reset();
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
    explodeMoves_[it->first] = move;
    locateBody(it->first, it->second);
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
