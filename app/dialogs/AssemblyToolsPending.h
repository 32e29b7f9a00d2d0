// Stand-ins for the assembly tools until they come: the mate panel, moving a
// component and the exploded view. Each takes the real tool's
// arguments, so that the window's steps before it (guards, refusals, commits)
// stay as they are, and says in a warning toast that it is not available yet.
#pragma once

#include <QString>
#include <QWidget>

namespace tvk::app {

class DocumentController;
class WindowContext;
class Scene;

// Floats over the viewer area like the real panel would; it is never seen,
// and it ends itself (finished, then deleted) on the next turn of the event loop.
class MatePanelPending : public QWidget {
  Q_OBJECT

 public:
  MatePanelPending(WindowContext* window, const QString& kind, QWidget* parent);

  // The 3D selection changed while the panel is open; the stand-in has no
  // mate to fill with it.
  void acceptPick() {}

 Q_SIGNALS:
  void finished();
};

// The modal dialogs: exec() shows the toast and returns QDialog::Rejected.
class MoveComponentDialogPending {
 public:
  MoveComponentDialogPending(DocumentController* controller, int componentId, WindowContext* window);
  int exec();

 private:
  WindowContext* window_;
};

class ExplodeDialogPending {
 public:
  ExplodeDialogPending(Scene* scene, WindowContext* window);
  int exec();

 private:
  WindowContext* window_;
};

}  // namespace tvk::app
