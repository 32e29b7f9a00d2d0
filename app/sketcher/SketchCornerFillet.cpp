// Rounding the corner where two lines meet with a tangent arc.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::filletCornerAt(QPoint) {}

}  // namespace tvk::app
