#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

SnapResult SketchEditor::snap(QPoint, std::optional<sketch::Vec2>, bool) const {
  return {};
}

int SketchEditor::pointForSnap(const SnapResult&) {
  return -1;
}

void SketchEditor::constrainToSnap(int, const SnapResult&) {}

void SketchEditor::addSegment(int, int, std::optional<SnapResult>) {}

}  // namespace tvk::app
