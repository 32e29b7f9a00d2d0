// Trimming a line, circle or arc between the intersections nearest the click.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::trimAt(QPoint) {}

}  // namespace tvk::app
