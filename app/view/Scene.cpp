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

namespace tvk::app {

namespace {

constexpr double kFeaturePreviewTransparency = 0.45;
constexpr double kFeaturePreviewWidth = 3.5;
constexpr double kBooleanPreviewTransparency = 0.6;

}  // namespace

Scene::Scene(Viewer* viewer, DocumentSource source, QObject* parent)
    : QObject(parent), viewer(viewer), source(std::move(source)) {}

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
  owners[object.get()] = owner;
}

void Scene::rebuild() {
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  for (const Handle(AIS_InteractiveObject) & object : extras) context->Remove(object, false);
  extras.clear();
  removeBooleanPreview();

  const model::BuildState& state = document().finalState;
  for (auto it = bodyObjects.begin(); it != bodyObjects.end();) {
    const auto body = state.bodies.find(it->first);
    const TopoDS_Shape& shown = it->second->Shape();
    // A body whose geometry is the same keeps its triangulation and selection.
    const bool same = body != state.bodies.end() && !isHidden(it->first) &&
                      body->second.shape.TShape() == shown.TShape() &&
                      body->second.shape.Location().IsEqual(shown.Location());
    if (same) {
      ++it;
      continue;
    }
    context->Remove(it->second, false);
    owners.erase(it->second.get());
    it = bodyObjects.erase(it);
  }
  std::erase_if(owners, [](const auto& entry) { return entry.second.kind != Pick::Body; });

  for (const auto& [id, body] : state.bodies) {
    if (isHidden(id) || body.shape.IsNull()) continue;
    const auto kept = bodyObjects.find(id);
    if (kept == bodyObjects.end()) {
      addBody(id, body);
      continue;
    }
    styleBody(kept->second, id);
    context->SetDisplayMode(kept->second, bodyDisplayMode(), false);
    kept->second->UnsetTransparency();
    context->Redisplay(kept->second, false, false);
  }

  buildOrigin();
  buildDatums();
  buildSketches();
  buildThreads();

  if (modelHidden) {
    for (const auto& [id, object] : bodyObjects) context->Erase(object, false);
    for (const Handle(AIS_InteractiveObject) & object : extras) context->Erase(object, false);
  }
  activateSelectionModes();
  applyExplode();
  viewer->requestRedraw();
  Q_EMIT rebuilt();
}

void Scene::setDisplayMode(int mode) {
  displayMode = mode;
  rebuild();
}

void Scene::setOriginVisible(bool visible) {
  originVisible = visible;
  rebuild();
}

void Scene::setModelHidden(bool hidden) {
  modelHidden = hidden;
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  if (hidden) {
    for (const auto& [id, object] : bodyObjects) context->Erase(object, false);
    for (const Handle(AIS_InteractiveObject) & object : extras) context->Erase(object, false);
  } else {
    for (const auto& [id, object] : bodyObjects) context->Display(object, object->DisplayMode(), -1, false);
    rebuild();
    activateSelectionModes();
  }
  viewer->requestRedraw();
}

void Scene::setExplodeFactor(double factor) {
  explodeFactor = factor;
  applyExplode();
  viewer->requestRedraw();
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
