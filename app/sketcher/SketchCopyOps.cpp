// Copying the selection through a point mapping: mirror, offset and patterns.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

std::map<int, int> SketchEditor::copyEntities(const std::vector<int>&, const PointMapping&, bool,
                                              std::map<int, int>*) {
  return {};
}

void SketchEditor::startMirror() {}

void SketchEditor::mirrorAbout(int) {}

void SketchEditor::offsetSelection() {}

void SketchEditor::patternSelection() {}

}  // namespace tvk::app
