// Stand-in for text as curves and the demonstration extras until they are
// built: each does nothing.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::insertText() {}

QPainterPath SketchEditor::textOutline(sketch::Vec2) const {
  return {};
}

void SketchEditor::placeText(sketch::Vec2) {}

void SketchEditor::demoExtras(const QString&, const QString&) {}

}  // namespace tvk::app
