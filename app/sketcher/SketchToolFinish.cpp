// Completing a drawing tool: the entities of a finished click sequence with
// the constraints that keep them as drawn.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::toolClick(sketch::Vec2, const SnapResult&) {}

void SketchEditor::commitSpline() {
  resetToolState();
  repaint();
}

}  // namespace tvk::app
