#include "app/analysis/AnalysisDisplay.h"

#include "app/view/Scene.h"
#include "app/view/SceneLayer.h"
#include "app/view/Viewer.h"

#include <utility>

namespace tvk::app {

// Drawn only when the display marks it: the results do not follow the
// document, they belong to the evaluation that made them.
class AnalysisLayer final : public SceneLayer {
 public:
  QString name() const override { return QStringLiteral("analysis"); }
  int marks() const override { return 0; }
  void draw(Scene& scene) override {
    for (const auto& [object, mode] : shown) scene.addUnpickable(object, mode);
  }

  std::vector<std::pair<Handle(AIS_InteractiveObject), int>> shown;
};

AnalysisDisplay::AnalysisDisplay(Scene* scene, Viewer* viewer)
    : scene_(scene), viewer_(viewer), layer_(std::make_shared<AnalysisLayer>()) {
  scene->addLayer(layer_);
}

AnalysisDisplay::~AnalysisDisplay() {
  if (viewAlive()) scene_->removeLayer(layer_.get());
}

bool AnalysisDisplay::viewAlive() const {
  return scene_ && viewer_ && !viewer_->context.IsNull();
}

void AnalysisDisplay::show(const Handle(AIS_InteractiveObject) & object, int displayMode) {
  layer_->shown.emplace_back(object, displayMode);
}

void AnalysisDisplay::hideModel() {
  if (!viewAlive()) return;
  scene_->setModelHidden(true);
  hidModel_ = true;
}

void AnalysisDisplay::clear() {
  layer_->shown.clear();
  if (!viewAlive()) return;
  if (hidModel_) scene_->setModelHidden(false);
  hidModel_ = false;
  redraw();
}

void AnalysisDisplay::redraw() {
  if (!viewAlive()) return;
  scene_->markDirty(layer_.get());
  scene_->flush();
  viewer_->forceRedraw();
}

std::vector<Handle(AIS_InteractiveObject)> AnalysisDisplay::objects() const {
  std::vector<Handle(AIS_InteractiveObject)> objects;
  for (const auto& [object, mode] : layer_->shown) objects.push_back(object);
  return objects;
}

}  // namespace tvk::app
