// Stand-in for the scene until the presentations of the document exist: it
// shows the bodies of the last recompute as plain shaded shapes and keeps the
// display settings the main window hands it, with the scene's interface.
#pragma once

#include <AIS_Shape.hxx>

#include <QObject>

#include <functional>
#include <map>

namespace tvk::model {
class Document;
}

namespace tvk::app {

class Viewer;

class ScenePending : public QObject {
  Q_OBJECT

 public:
  // The document is asked anew on every rebuild: opening a file replaces it.
  ScenePending(Viewer* viewer, std::function<model::Document&()> document, QObject* parent = nullptr);

  // Brings the shown bodies in line with the document, then a redraw request.
  void rebuild();
  void setDisplayMode(int mode);
  void setOriginVisible(bool on);
  void setSelectionFilter(int mask);
  void clearSelection();
  void highlightBody(int bodyId, bool on);

  Viewer* viewer;
  std::function<model::Document&()> document;
  std::map<int, Handle(AIS_Shape)> bodyObjects;
  int selectionFilter = 51;
  bool originVisible = false;
  int displayMode = 0;
  int editedSketch = 0;

 Q_SIGNALS:
  void rebuilt();
};

}  // namespace tvk::app
