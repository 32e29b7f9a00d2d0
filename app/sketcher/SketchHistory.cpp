// The window asks the sketch editor's history through these two, so that the
// shell below this folder never includes the editor.
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditorPending.h"

namespace tvk::app {

bool MainWindow::sketchCanUndo() const {
  return sketchEditor && !sketchEditor->undoStack.isEmpty();
}

bool MainWindow::sketchCanRedo() const {
  return sketchEditor && !sketchEditor->redoStack.isEmpty();
}

}  // namespace tvk::app
