// What can be picked, and what a pick was: the selection filter switches the
// kernel's selection modes of every presentation, and the owners recorded
// turn the context's selected and detected owners back into model entities.
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <StdSelect_BRepOwner.hxx>
#include <TColStd_ListOfInteger.hxx>

#include <algorithm>
#include <vector>

namespace tvk::app {

namespace {

// A change of these bits rebuilds the presentations: used and hidden
// sketches are drawn only while their items can be picked, and regions exist
// only while they can be picked.
constexpr int kRebuildingBits =
    Scene::PickPlanes | Scene::PickRegions | Scene::PickCurves | Scene::PickPoints;

// The kernel's selection modes of a shape presentation.
constexpr int kWholeMode = 0;
constexpr int kVertexMode = 1;
constexpr int kEdgeMode = 2;
constexpr int kFaceMode = 4;

}  // namespace

bool Scene::kindPickable(int kind, int filter) {
  switch (kind) {
    case Pick::OriginPlane:
    case Pick::DatumPlane:
      return filter & Scene::PickPlanes;
    case Pick::OriginAxis:
    case Pick::DatumAxis:
      return filter & Scene::PickAxes;
    case Pick::Region:
      return filter & Scene::PickRegions;
    case Pick::SketchCurve:
      return filter & (Scene::PickAxes | Scene::PickCurves);
    case Pick::SketchPoint:
      return filter & Scene::PickPoints;
    default:
      return false;
  }
}

void Scene::setSelectionFilter(int mask) {
  if (mask == selectionFilter) return;
  const int changed = mask ^ selectionFilter;
  selectionFilter = mask;
  viewer->context->ClearSelected(false);
  // What is drawn already can be picked as asked at once.
  activateSelectionModes();
  viewer->requestRedraw();
  if (changed & kRebuildingBits) markDirty(SceneLayer::Filter);
}

void Scene::activateSelectionModes() {
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  // Switching the modes of an object off and on again rebuilds its part of
  // the selector's trees; objects whose modes are already right keep theirs.
  const auto apply = [&context](const Handle(AIS_InteractiveObject) & object, const std::vector<int>& modes) {
    TColStd_ListOfInteger active;
    context->ActivatedModes(object, active);
    std::vector<int> current(active.begin(), active.end());
    std::sort(current.begin(), current.end());
    std::vector<int> wanted = modes;
    std::sort(wanted.begin(), wanted.end());
    if (current == wanted) return;
    context->SetSelectionModeActive(object, -1, false, AIS_SelectionModesConcurrency_GlobalOrLocal, false);
    for (const int mode : modes)
      context->SetSelectionModeActive(object, mode, true, AIS_SelectionModesConcurrency_GlobalOrLocal, false);
  };

  // Bodies are shown with the modes of the filter: only a change of it, or
  // a model shown again after an analysis, touches them all.
  const std::vector<int>& bodyModes = bodySelectionModes();
  if (!bodyModesShown_ || *bodyModesShown_ != bodyModes) {
    for (const BodyRecord& record : bodies_)
      if (record.shown) apply(record.object, bodyModes);
    bodyModesShown_ = bodyModes;
  }

  static const std::vector<int> whole{kWholeMode};
  static const std::vector<int> none;
  for (const Handle(AIS_InteractiveObject) & object : extras) {
    const auto owner = owners_.find(object.get());
    if (owner == owners_.end()) continue;
    const SceneLayer* layer = owner->second.layer;
    apply(object, layer && layer->pickable(owner->second, selectionFilter) ? whole : none);
  }
}

const std::vector<int>& Scene::bodySelectionModes() const {
  if (bodyModesFilter_ == selectionFilter) return bodyModes_;
  bodyModesFilter_ = selectionFilter;
  bodyModes_.clear();
  // Under GlobalOrLocal the whole-body mode switches the others off.
  if (selectionFilter & PickBodies) {
    bodyModes_.push_back(kWholeMode);
    return bodyModes_;
  }
  const std::pair<int, int> localModes[] = {
      {PickFaces, kFaceMode}, {PickEdges, kEdgeMode}, {PickVertices, kVertexMode}};
  for (const auto& [bit, mode] : localModes)
    if (selectionFilter & bit) bodyModes_.push_back(mode);
  return bodyModes_;
}

Pick Scene::toPick(const Handle(SelectMgr_EntityOwner) & owner) const {
  if (owner.IsNull()) return {};
  const std::optional<Owner> entry = ownerOf(Handle(AIS_InteractiveObject)::DownCast(owner->Selectable()));
  if (!entry) return {};
  return entry->layer ? entry->layer->pickBack(*entry, owner) : SceneLayer::ownerPick(*entry);
}

std::optional<Scene::Owner> Scene::ownerOf(const Handle(AIS_InteractiveObject) & object) const {
  if (object.IsNull()) return std::nullopt;
  const auto entry = owners_.find(object.get());
  if (entry != owners_.end()) return entry->second;
  const auto* body = dynamic_cast<const BodyShape*>(object.get());
  const BodyRecord* record = body ? findBody(body->bodyId) : nullptr;
  if (!record || record->object != object || !record->shown) return std::nullopt;
  return Owner{Pick::Body, record->id, 0, 0, 0, bodiesLayer_};
}

Pick Scene::bodyPick(Pick pick, const Handle(SelectMgr_EntityOwner) & owner) const {
  const Handle(StdSelect_BRepOwner) brep = Handle(StdSelect_BRepOwner)::DownCast(owner);
  if (brep.IsNull() || !brep->HasShape()) return pick;
  // The presentation may show a body that moved since it was computed; the
  // pick is the body's face where it lies now (the exploded view's move is
  // only for the eye).
  const BodyRecord* record = findBody(pick.id);
  pick.shape = !record || record->shift.IsIdentity() ? brep->Shape()
                                                     : brep->Shape().Moved(record->shift, Standard_False);
  switch (pick.shape.ShapeType()) {
    case TopAbs_FACE:
      pick.kind = Pick::Face;
      break;
    case TopAbs_EDGE:
      pick.kind = Pick::Edge;
      break;
    case TopAbs_VERTEX:
      pick.kind = Pick::Vertex;
      break;
    default:
      break;
  }
  return pick;
}

QList<Pick> Scene::selection() const {
  QList<Pick> picks;
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  for (context->InitSelected(); context->MoreSelected(); context->NextSelected()) {
    const Pick pick = toPick(context->SelectedOwner());
    if (pick.kind != Pick::None) picks.append(pick);
  }
  return picks;
}

Pick Scene::detected() const {
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  return context->HasDetected() ? toPick(context->DetectedOwner()) : Pick();
}

void Scene::clearSelection() {
  viewer->context->ClearSelected(false);
  viewer->requestRedraw();
}

void Scene::highlightBody(int bodyId, bool on) {
  const Handle(AIS_Shape) object = bodyObject(bodyId);
  if (object.IsNull()) return;
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  if (on)
    context->HilightWithColor(object, context->HighlightStyle(Prs3d_TypeOfHighlight_Selected), false);
  else
    context->Unhilight(object, false);
  viewer->requestRedraw();
}

}  // namespace tvk::app
