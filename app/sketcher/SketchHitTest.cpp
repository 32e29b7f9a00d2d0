#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

QPointF SketchEditor::toScreen(sketch::Vec2) const {
  return {};
}

bool SketchEditor::planePoint(QPoint, sketch::Vec2&) const {
  return false;
}

double SketchEditor::pixelsToModel(double n) const {
  return n;
}

std::vector<QPointF> SketchEditor::screenPolyline(int) const {
  return {};
}

HitResult SketchEditor::hitTest(QPoint, bool) const {
  return {};
}

std::vector<GlyphBox> SketchEditor::glyphRects() const {
  return {};
}

bool SketchEditor::pointWithinExtent(int, sketch::Vec2) const {
  return true;
}

sketch::Vec2 SketchEditor::entityAnchor(int) const {
  return {};
}

}  // namespace tvk::app
