#include "app/view/ScenePending.h"

#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

namespace tvk::app {

ScenePending::ScenePending(Viewer* viewer, std::function<model::Document&()> document, QObject* parent)
    : QObject(parent), viewer(viewer), document(std::move(document)) {}

void ScenePending::rebuild() {
  for (auto& [id, object] : bodyObjects) viewer->context->Remove(object, false);
  bodyObjects.clear();
  const model::Document& doc = document();
  const Quantity_Color colour =
      toOcctColor(Theme::mix(Theme::instance().textDim, Theme::instance().text, 0.5), Quantity_TOC_sRGB);
  for (const auto& [id, body] : doc.finalState.bodies) {
    const auto hidden = doc.hidden.find(id);
    if ((hidden != doc.hidden.end() && hidden->second) || body.shape.IsNull()) continue;
    Handle(AIS_Shape) object = new AIS_Shape(body.shape);
    object->SetColor(colour);
    object->Attributes()->SetFaceBoundaryDraw(displayMode == 0);
    viewer->context->Display(object, displayMode == 2 ? AIS_WireFrame : AIS_Shaded, 0, false);
    bodyObjects[id] = object;
  }
  viewer->requestRedraw();
  Q_EMIT rebuilt();
}

void ScenePending::setDisplayMode(int mode) {
  displayMode = mode;
  rebuild();
}

void ScenePending::setOriginVisible(bool on) {
  originVisible = on;
  rebuild();
}

void ScenePending::setSelectionFilter(int mask) {
  if (mask == selectionFilter) return;
  selectionFilter = mask;
  viewer->context->ClearSelected(false);
  viewer->requestRedraw();
}

void ScenePending::clearSelection() {
  viewer->context->ClearSelected(false);
  viewer->requestRedraw();
}

void ScenePending::highlightBody(int bodyId, bool on) {
  const auto found = bodyObjects.find(bodyId);
  if (found == bodyObjects.end()) return;
  if (on)
    viewer->context->HilightWithColor(found->second, viewer->context->HighlightStyle(), false);
  else
    viewer->context->Unhilight(found->second, false);
  viewer->requestRedraw();
}

}  // namespace tvk::app
