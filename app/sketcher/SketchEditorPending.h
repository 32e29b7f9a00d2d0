// Stand-in for the sketch editor until it is built: it takes over the 3D
// view's input while it lives, reports the sketch's state from the solver and
// keeps empty undo and redo stacks, with the editor's interface.
#pragma once

#include "app/view/InputHandler.h"

#include <gp_Ax3.hxx>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;

namespace tvk::app {

class MainWindow;

class SketchEditorPending : public QObject, public InputHandler {
  Q_OBJECT

 public:
  // The tools the window asks about; the editor has them all.
  enum Tool : int { Select = 0, Project = 15 };

  SketchEditorPending(MainWindow* window, int featureId);
  ~SketchEditorPending() override;

  QString statusText() const;
  QString hintText() const { return {}; }
  int dimensionAt(QPoint) const { return 0; }
  void showDimensionMenu(QMenu*, int) {}
  int dimDisplayMode() const;
  void setDimDisplayMode(int mode);
  void deleteSelection() {}
  // The editor's own history; the stand-in records nothing to step through.
  void undo() {}
  void redo() {}
  // Counts the hand-overs until the projection exists.
  void takeOverEdges() { ++edgeTakeOvers; }

  bool mousePress(QMouseEvent*) override { return false; }
  bool mouseMove(QMouseEvent*) override { return false; }
  bool mouseRelease(QMouseEvent*) override { return false; }
  bool mouseDoubleClick(QMouseEvent*) override { return false; }
  // Enter asks to finish, as the editor does.
  bool keyPress(QKeyEvent* event) override;

  MainWindow* window;
  int featureId;
  gp_Ax3 plane;
  Tool tool = Select;
  int edgeTakeOvers = 0;
  QList<QJsonObject> undoStack;
  QList<QJsonObject> redoStack;
  int dof = 0;
  int conflicts = 0;
  QList<int> selectedEntities;
  QList<int> selectedConstraints;

 Q_SIGNALS:
  void changed();
  void toolChanged();
  void finishRequested();
};

}  // namespace tvk::app
