// Painting the sketch, its dimensions, glyphs and the tool preview on the overlay.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::paint(QPainter*) {}

void SketchEditor::paintSketch(QPainter*) {}

void SketchEditor::paintDimensions(QPainter*) {}

void SketchEditor::paintGlyphs(QPainter*) {}

void SketchEditor::paintToolPreview(QPainter*) {}

void SketchEditor::drawPlaneLine(QPainter*, sketch::Vec2, sketch::Vec2) const {}

void SketchEditor::drawPlaneArc(QPainter*, sketch::Vec2, double, double, double) const {}

}  // namespace tvk::app
