// Mouse and key input of the sketch editor: selection, dragging, rubber band
// and the click steps of the tools.
#include "app/sketcher/SketchEditor.h"

#include <QKeyEvent>

namespace tvk::app {

bool SketchEditor::mousePress(QMouseEvent*) {
  return false;
}

bool SketchEditor::mouseMove(QMouseEvent*) {
  return false;
}

bool SketchEditor::mouseRelease(QMouseEvent*) {
  return false;
}

bool SketchEditor::mouseDoubleClick(QMouseEvent*) {
  return false;
}

bool SketchEditor::keyPress(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  Q_EMIT finishRequested();
  return true;
}

void SketchEditor::deleteSelection() {}

void SketchEditor::selectAll() {}

void SketchEditor::toggleConstruction() {}

}  // namespace tvk::app
