// What an analysis puts into the 3D view in the model's place: coloured
// meshes, translucent comparison solids and distance lines, none of them
// selectable, drawn as a layer of the scene. While a field or a comparison
// shows, the model's own presentations are hidden; clearing brings them back.
#pragma once

#include <AIS_InteractiveObject.hxx>

#include <QPointer>

#include <memory>
#include <vector>

namespace tvk::app {

class AnalysisLayer;
class Scene;
class Viewer;

class AnalysisDisplay {
 public:
  // Registers its layer with the scene until it is destroyed.
  AnalysisDisplay(Scene* scene, Viewer* viewer);
  ~AnalysisDisplay();
  AnalysisDisplay(const AnalysisDisplay&) = delete;
  AnalysisDisplay& operator=(const AnalysisDisplay&) = delete;

  // Shown in the display mode, without selection, at the next redraw.
  void show(const Handle(AIS_InteractiveObject) & object, int displayMode);
  void hideModel();
  // Removes every presentation, shows the model again when it was hidden
  // here, and redraws.
  void clear();
  // Draws what was shown since the last redraw.
  void redraw();

  std::vector<Handle(AIS_InteractiveObject)> objects() const;

 private:
  // The window tears its view down before the panels it parents; the scene
  // may outlive the view.
  bool viewAlive() const;
  // The window tears its view down before the panels it parents.
  QPointer<Scene> scene_;
  QPointer<Viewer> viewer_;
  std::shared_ptr<AnalysisLayer> layer_;
  // Showing the model again rebuilds the scene: only after hiding it.
  bool hidModel_ = false;
};

}  // namespace tvk::app
