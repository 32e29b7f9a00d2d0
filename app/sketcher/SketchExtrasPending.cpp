// Stand-in for text as curves, DXF import, the reference image and the
// demonstration extras until they are built: each does nothing.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::insertText() {}

QPainterPath SketchEditor::textOutline(sketch::Vec2) const {
  return {};
}

void SketchEditor::placeText(sketch::Vec2) {}

void SketchEditor::importDxf(const QString&) {}

void SketchEditor::insertImage(const QString&, double) {}

QJsonObject SketchEditor::imageBlock() const {
  return {};
}

void SketchEditor::setImageBlock(const QJsonObject&) {}

void SketchEditor::setImageOpacity() {}

void SketchEditor::removeImage() {}

void SketchEditor::imageToolClick(sketch::Vec2) {}

void SketchEditor::paintImage(QPainter*) {}

void SketchEditor::demoExtras(const QString&, const QString&) {}

}  // namespace tvk::app
