// The 3D selection while a sketch is edited: the projection tool takes model
// edges and faces from it.
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

bool MainWindow::sketchTakesSelection() {
  if (!sketchEditor || sketchEditor->tool != SketchEditor::Project) return false;
  sketchEditor->takeOverEdges();
  return true;
}

}  // namespace tvk::app
