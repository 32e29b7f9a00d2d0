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
// The marks the bodies layer follows.
constexpr int kBodyMarks = SceneLayer::Document | SceneLayer::Visibility | SceneLayer::Colours;
// Fewer named bodies than every this many records are looked up one by one;
// more, and a walk of all records beside the build state costs less.
constexpr std::size_t kNamedLookupShare = 8;

// Looks keys up in ascending order, each search going on from where the last
// one stopped: the bodies layer walks the hidden marks beside the bodies
// instead of searching them from the root for each body.
template <class Map>
class SortedWalk {
 public:
  explicit SortedWalk(Map& map) : map_(map), at_(map.begin()) {}
  auto find(int key) {
    while (at_ != map_.end() && at_->first < key) ++at_;
    return at_ != map_.end() && at_->first == key ? at_ : map_.end();
  }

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
  const auto own = [this](const char* name, int marks, void (Scene::*step)(), bool followsBodies) {
    layers_.push_back(std::make_unique<LayerSlot>(LayerSlot{
        std::make_shared<OwnLayer>(this, QString::fromLatin1(name), marks, step), {}, false, followsBodies}));
  };
  own("bodies", M::Document | M::Visibility | M::Colours, &Scene::drawBodies, true);
  bodiesLayer_ = layers_.back()->layer.get();
  // The origin's size follows the model.
  own("origin", M::Document | M::Origin, &Scene::buildOrigin, false);
  own("datums", M::Document | M::Visibility, &Scene::buildDatums, false);
  // Hidden and used sketches are drawn only while their items can be picked.
  own("sketches", M::Document | M::Visibility | M::Filter | M::Sketch, &Scene::buildSketches, false);
  own("threads", M::Document, &Scene::buildThreads, false);
  own("explode", M::Document | M::Visibility | M::Explode, &Scene::applyExplode, true);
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
  owners_[object.get()] = recorded;
}

void Scene::rebuild() {
  pending_ = 0;
  removeFeaturePreview();
  removeBooleanPreview();
  refresh(SceneLayer::All);
}

void Scene::markDirty(int marks) {
  if (marks == 0) return;
  pending_ |= marks;
  if (marks & kBodyMarks) allBodiesMarked_ = true;
  // The edited feature's preview shows references of the document as it was.
  if (marks & SceneLayer::Document) {
    removeFeaturePreview();
    removeBooleanPreview();
  }
  scheduleFlush();
}

void Scene::markBodies(int marks, std::span<const int> ids) {
  if (marks & ~(SceneLayer::Visibility | SceneLayer::Colours)) {
    markDirty(marks);
    return;
  }
  if (marks == 0) return;
  pending_ |= marks;
  if (!allBodiesMarked_) namedBodies_.insert(namedBodies_.end(), ids.begin(), ids.end());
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
    owners_.erase(object.get());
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
    owners_.erase(object.get());
    gone.insert(object.get());
  }
  std::erase_if(
      extras, [&gone](const Handle(AIS_InteractiveObject) & object) { return gone.contains(object.get()); });
  featurePreview_.clear();
}

void Scene::refresh(int marks) {
  // The edited feature's previews went when the document was marked; those
  // shown since belong to the document this refresh draws and stay.
  const QScopedValueRollback<int> running(refreshing_, marks);
  // Marks set while it runs are the next refresh's.
  allNamedNow_ = std::exchange(allBodiesMarked_, false);
  namedNow_.clear();
  namedNow_.swap(namedBodies_);
  if (!modelHidden && std::exchange(modelErased_, false)) {
    // Erasing dropped their selection modes in the selector but not in the
    // context's record of them: cleared, the filter sets them anew.
    for (const BodyRecord& record : bodies_) {
      if (!record.shown) continue;
      viewer->context->Display(record.object, record.object->DisplayMode(), -1, false);
      viewer->context->Deactivate(record.object);
    }
    bodyModesShown_.reset();
  }
  // Marks of named bodies alone leave the layers that draw no body.
  const int otherMarks = onlyBodiesNamed() ? marks & ~(SceneLayer::Visibility | SceneLayer::Colours) : marks;
  // By index: a layer's draw may not add or remove layers, but it must not
  // crash the scene when it tries.
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    LayerSlot& slot = *layers_[i];
    if (!slot.dirty && !(slot.layer->marks() & (slot.followsBodies ? marks : otherMarks))) continue;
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

bool Scene::onlyBodiesNamed() const {
  if (allNamedNow_ || (refreshing_ & ~(SceneLayer::Visibility | SceneLayer::Colours))) return false;
  const model::BuildState& state = document().finalState;
  if (state.planes.empty() && state.axes.empty() && state.sketches.empty()) return true;
  // Feature and body ids share the hidden marks.
  return std::none_of(namedNow_.begin(), namedNow_.end(), [&state](int id) {
    return state.planes.contains(id) || state.axes.contains(id) || state.sketches.contains(id);
  });
}

void Scene::drawBodies() {
  const int marks = refreshing_;
  const bool restyle = marks & SceneLayer::Colours;
  if (!allNamedNow_ && !(marks & SceneLayer::Document) &&
      (marks & (SceneLayer::Visibility | SceneLayer::Colours)) &&
      namedNow_.size() * kNamedLookupShare < bodies_.size()) {
    walkNamedBodies(restyle);
    return;
  }
  const bool checkAll = marks & (SceneLayer::Document | SceneLayer::Colours);
  const auto& state = std::as_const(document().finalState).bodies;
  if (!checkAll && state.sharesWith(checkedBodies_) && bodies_.size() == state.size()) {
    walkRecords();
    return;
  }
  // Only hidden marks changed: every kept presentation still shows its body
  // as it is, so only the bodies shown or hidden now are touched.
  walkBodies(checkAll, restyle);
}

void Scene::walkRecords() {
  const model::Document& doc = document();
  SortedWalk walkHidden(doc.hidden);
  const std::vector<int>& modes = bodySelectionModes();
  for (BodyRecord& record : bodies_) {
    const auto mark = walkHidden.find(record.id);
    const bool hide = mark != doc.hidden.end() && mark->second;
    if (hide && record.shown)
      parkBody(record);
    else if (!hide && !record.shown)
      showParked(record, modes);
  }
}

void Scene::noteCheckedBodies(bool checkedAll) {
  const auto& state = std::as_const(document().finalState).bodies;
  if (checkedAll && bodies_.size() == state.size())
    checkedBodies_ = state;
  else if (!state.sharesWith(checkedBodies_) || bodies_.size() != state.size())
    checkedBodies_.clear();
}

void Scene::walkNamedBodies(bool restyle) {
  const model::Document& doc = document();
  const auto& bodies = doc.finalState.bodies;
  const std::vector<int>& modes = bodySelectionModes();
  std::sort(namedNow_.begin(), namedNow_.end());
  const auto last = std::unique(namedNow_.begin(), namedNow_.end());
  // Ascending, each search going on from the last record found.
  auto record = bodies_.begin();
  for (auto id = namedNow_.begin(); id != last; ++id) {
    record =
        std::lower_bound(record, bodies_.end(), *id, [](const BodyRecord& r, int key) { return r.id < key; });
    BodyRecord* kept = record != bodies_.end() && record->id == *id ? &*record : nullptr;
    const auto entry = bodies.find(*id);
    walkBody(kept, *id, entry != bodies.end() ? &entry->second : nullptr, isHidden(*id), restyle, restyle,
             modes);
  }
  settleBodies();
  noteCheckedBodies(false);
}

void Scene::walkBodies(bool checkAll, bool restyle) {
  const model::Document& doc = document();
  SortedWalk walkHidden(doc.hidden);
  const std::vector<int>& modes = bodySelectionModes();
  // The records and the bodies ascend together; a record passed over
  // belongs to a body that is gone (a component hidden as a whole).
  auto record = bodies_.begin();
  const auto dropBelow = [&](long long id) {
    for (; record != bodies_.end() && record->id < id; ++record) dropBody(*record);
  };
  for (const auto& [id, body] : std::as_const(doc.finalState.bodies)) {
    dropBelow(id);
    const auto mark = walkHidden.find(id);
    const bool hide = mark != doc.hidden.end() && mark->second;
    BodyRecord* kept = record != bodies_.end() && record->id == id ? &*record++ : nullptr;
    walkBody(kept, id, &body, hide, checkAll, restyle, modes);
  }
  dropBelow(std::numeric_limits<long long>::max());
  settleBodies();
  noteCheckedBodies(checkAll);
}

void Scene::walkBody(BodyRecord* kept, int id, const model::Body* body, bool hide, bool checkAll,
                     bool restyle, const std::vector<int>& modes) {
  if (kept && !body) {
    dropBody(*kept);
    return;
  }
  if (kept) {
    // The recompute of a visibility edit may still bring new geometry (a
    // component's file changed on disk): what stays or comes into view is
    // checked, a body kept hidden only once it is shown. A body whose
    // geometry is the same keeps its triangulation and selection; one that
    // only moved is shifted there.
    if ((hide && !checkAll) || sameGeometry(*body, kept->shape)) {
      if (hide) {
        if (kept->shown) parkBody(*kept);
        // Parked ones are restyled when shown, and placed now when their
        // geometry was checked: a walk of the records shows them as they are.
        kept->stale = kept->stale || restyle;
        if (checkAll) placeBody(*kept, body->shape);
      } else if (!kept->shown) {
        kept->stale = kept->stale || restyle;
        showParked(*kept, modes);
        placeBody(*kept, body->shape);
      } else {
        placeBody(*kept, body->shape);
        // An edit that changes colours or the display mode marks them: a
        // change of geometry alone leaves the kept presentation as it is.
        if (restyle) {
          const Handle(AIS_InteractiveContext)& context = viewer->context;
          styleBody(kept->object, id);
          context->SetDisplayMode(kept->object, bodyDisplayMode(), false);
          kept->object->UnsetTransparency();
          context->Redisplay(kept->object, false, false);
        }
      }
      return;
    }
    dropBody(*kept);
  }
  if (body && !hide && !body->shape.IsNull()) addedBodies_.push_back(addBody(id, *body, modes));
}

void Scene::settleBodies() {
  if (std::exchange(goneBodies_, 0) > 0)
    std::erase_if(bodies_, [](const BodyRecord& record) { return record.gone; });
  if (addedBodies_.empty()) return;
  const auto added = bodies_.insert(bodies_.end(), std::make_move_iterator(addedBodies_.begin()),
                                    std::make_move_iterator(addedBodies_.end()));
  addedBodies_.clear();
  std::inplace_merge(bodies_.begin(), added, bodies_.end(),
                     [](const BodyRecord& a, const BodyRecord& b) { return a.id < b.id; });
}

Scene::BodyRecord* Scene::findBody(int id) {
  return const_cast<BodyRecord*>(std::as_const(*this).findBody(id));
}

const Scene::BodyRecord* Scene::findBody(int id) const {
  const auto it = std::lower_bound(bodies_.begin(), bodies_.end(), id,
                                   [](const BodyRecord& record, int key) { return record.id < key; });
  return it != bodies_.end() && it->id == id ? &*it : nullptr;
}

void Scene::parkBody(BodyRecord& record) {
  // Parked, ready to be shown as it was; no pick reaches it meanwhile.
  viewer->context->Erase(record.object, false);
  record.shown = false;
}

void Scene::dropBody(BodyRecord& record) {
  viewer->context->Remove(record.object, false);
  record.shown = false;
  record.gone = true;
  ++goneBodies_;
}

void Scene::showParked(BodyRecord& record, const std::vector<int>& modes) {
  const Handle(AIS_Shape)& object = record.object;
  record.shown = true;
  // Its look changed while it was hidden only if a change of colours or
  // modes marked it; only the edge lines need the presentation computed
  // again, from the mesh it keeps.
  if (std::exchange(record.stale, false)) {
    const bool edges = object->Attributes()->FaceBoundaryDraw();
    styleBody(object, record.id);
    object->UnsetTransparency();
    const bool sameMode = object->DisplayMode() == bodyDisplayMode();
    object->SetDisplayMode(bodyDisplayMode());
    displayBody(object, modes);
    if (edges != edgesShown() && sameMode) viewer->context->Redisplay(object, false, false);
  } else {
    // Erasing took its selection modes: shown with those the filter asks.
    displayBody(object, modes);
  }
}

bool Scene::sameGeometry(const model::Body& body, const TopoDS_Shape& shown) {
  return body.shape.TShape() == shown.TShape() && body.shape.Orientation() == shown.Orientation();
}

void Scene::placeBody(BodyRecord& record, const TopoDS_Shape& shape) {
  const TopLoc_Location& computed = record.shape.Location();
  // The very placement it was computed for: no shift, nothing to work out.
  if (shape.Location().IsEqual(computed)) {
    if (!record.shift.IsIdentity()) {
      record.shift = TopLoc_Location();
      locateBody(record);
    }
    return;
  }
  // Placements are made anew at each recompute: equal ones are told apart
  // by their value, not by the kernel's identity of locations. Kept even
  // when it moves nowhere: a pick turns into the face of the body's own
  // shape through it.
  const gp_Trsf before = record.shift.Transformation();
  record.shift = shape.Location() * computed.Inverted();
  if (!sameTransformation(before, record.shift.Transformation())) locateBody(record);
}

void Scene::locateBody(const BodyRecord& record) {
  gp_Trsf trsf;
  if (record.exploded) trsf.SetTranslation(gp_Vec(record.explodeOffset));
  if (!record.shift.IsIdentity()) trsf.Multiply(record.shift.Transformation());
  // The kernel drops an identity location altogether.
  viewer->context->SetLocation(record.object,
                               trsf.Form() == gp_Identity ? TopLoc_Location() : TopLoc_Location(trsf));
}

void Scene::eraseModel() {
  modelErased_ = true;
  bodyModesShown_.reset();
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  for (const BodyRecord& record : bodies_)
    if (record.shown) context->Erase(record.object, false);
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
  // Nothing apart and nothing to move apart: no box is measured.
  if (explodeFactor <= 0 && !exploded_) return;
  const model::BuildState& state = document().finalState;
  std::map<int, Bnd_Box> componentBoxes;
  Bnd_Box overall;
  for (auto it = state.bodies.lower_bound(model::kComponentBodyBase); it != state.bodies.end(); ++it) {
    if (it->second.shape.IsNull()) continue;
    const int component = model::componentOfBody(it->first);
    BRepBndLib::Add(it->second.shape, componentBoxes[component], true);
    BRepBndLib::Add(it->second.shape, overall, true);
  }
  if (overall.IsVoid()) {
    exploded_ = false;
    return;
  }
  const gp_XYZ centre = (overall.CornerMin().XYZ() + overall.CornerMax().XYZ()) / 2;

  const auto components = std::lower_bound(bodies_.begin(), bodies_.end(), model::kComponentBodyBase,
                                           [](const BodyRecord& record, int key) { return record.id < key; });
  exploded_ = false;
  for (auto it = components; it != bodies_.end(); ++it) {
    // A parked body keeps its move until it is shown and moved again.
    if (!it->shown) {
      exploded_ = exploded_ || it->exploded;
      continue;
    }
    const auto box = componentBoxes.find(model::componentOfBody(it->id));
    it->exploded = box != componentBoxes.end() && !box->second.IsVoid() && explodeFactor > 0;
    if (it->exploded) {
      const gp_XYZ own = (box->second.CornerMin().XYZ() + box->second.CornerMax().XYZ()) / 2;
      it->explodeOffset = explodeFactor * (own - centre);
    }
    exploded_ = exploded_ || it->exploded;
    locateBody(*it);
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

Handle(AIS_Shape) Scene::bodyObject(int bodyId) const {
  const BodyRecord* record = findBody(bodyId);
  return record && record->shown ? record->object : Handle(AIS_Shape)();
}

std::map<int, Handle(AIS_Shape)> Scene::bodyObjects() const {
  std::map<int, Handle(AIS_Shape)> shown;
  for (const BodyRecord& record : bodies_)
    if (record.shown) shown.emplace_hint(shown.end(), record.id, record.object);
  return shown;
}

}  // namespace tvk::app
