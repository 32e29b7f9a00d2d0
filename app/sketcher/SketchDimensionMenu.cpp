// The context-menu actions of a dimension.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::showDimensionMenu(QMenu*, int) {}

void SketchEditor::toggleReference(int) {}

void SketchEditor::swapRadiusDiameter(int) {}

void SketchEditor::deleteDimension(int) {}

}  // namespace tvk::app
