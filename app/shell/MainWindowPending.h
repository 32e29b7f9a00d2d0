// Stands in for the main window until it is built: the document controller,
// the 3D view with its scene, and the toast over the view, which the tool
// dialogs use. The members carry the main window's names.
#pragma once

#include <QMainWindow>

class QFrame;
class QTimer;

namespace tvk::app {

class DocumentController;
class ScenePending;
class Viewer;

class MainWindowPending : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindowPending(QWidget* parent = nullptr);

  // A short message centred 18 px below the top of the view for 2800 ms,
  // 4200 ms for a warning; a new one replaces it.
  void showToast(const QString& text, bool warning);

  DocumentController* documentController;
  Viewer* viewer;
  ScenePending* scene;
  QWidget* viewerContainer;
  QFrame* toast;

 private:
  QTimer* toastTimer_;
};

}  // namespace tvk::app
