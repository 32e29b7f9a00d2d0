#include "app/analysis/AnalysisDisplay.h"

#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <AIS_InteractiveContext.hxx>

namespace tvk::app {

AnalysisDisplay::AnalysisDisplay(Scene* scene, Viewer* viewer) : scene_(scene), viewer_(viewer) {}

void AnalysisDisplay::show(const Handle(AIS_InteractiveObject) & object, int displayMode) {
  viewer_->context->Display(object, displayMode, -1, false);
  objects_.push_back(object);
}

void AnalysisDisplay::hideModel() {
  scene_->setModelHidden(true);
  hidModel_ = true;
}

void AnalysisDisplay::clear() {
  if (!viewer_ || !scene_ || viewer_->context.IsNull()) {
    objects_.clear();
    return;
  }
  for (const Handle(AIS_InteractiveObject) & object : objects_) viewer_->context->Remove(object, false);
  objects_.clear();
  if (hidModel_) scene_->setModelHidden(false);
  hidModel_ = false;
  redraw();
}

void AnalysisDisplay::redraw() {
  if (viewer_) viewer_->forceRedraw();
}

}  // namespace tvk::app
