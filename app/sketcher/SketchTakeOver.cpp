// Taking straight and circular model edges into the sketch as fixed curves.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::takeOverEdges() {}

}  // namespace tvk::app
