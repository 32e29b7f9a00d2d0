// What an analysis puts into the 3D view in the model's place: coloured
// meshes, translucent comparison solids and distance lines, none of them
// selectable. While a field or a comparison shows, the model's own
// presentations are hidden; clearing brings them back.
#pragma once

#include <AIS_InteractiveObject.hxx>

#include <QPointer>

#include <vector>

namespace tvk::app {

class Scene;
class Viewer;

class AnalysisDisplay {
 public:
  AnalysisDisplay(Scene* scene, Viewer* viewer);
  AnalysisDisplay(const AnalysisDisplay&) = delete;
  AnalysisDisplay& operator=(const AnalysisDisplay&) = delete;

  // Displayed in the display mode without selection and without a redraw.
  void show(const Handle(AIS_InteractiveObject) & object, int displayMode);
  void hideModel();
  // Removes every presentation, shows the model again when it was hidden
  // here, and redraws.
  void clear();
  void redraw();

  const std::vector<Handle(AIS_InteractiveObject)>& objects() const { return objects_; }

 private:
  // The window tears its view down before the panels it parents.
  QPointer<Scene> scene_;
  QPointer<Viewer> viewer_;
  std::vector<Handle(AIS_InteractiveObject)> objects_;
  // Showing the model again rebuilds the scene: only after hiding it.
  bool hidModel_ = false;
};

}  // namespace tvk::app
