// The in-place editor of a dimension's value or expression.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::openValueEditor(int) {}

void SketchEditor::commitValueEditor() {}

void SketchEditor::followValueEditor() {}

bool SketchEditor::valueEditorEvent(QEvent*) {
  return false;
}

}  // namespace tvk::app
