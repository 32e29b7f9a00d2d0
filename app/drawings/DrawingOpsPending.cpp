// Operations of the drawing window that its later parts fill in: the
// dimension, annotation and output commands, and what painting and the
// canvas ask of dimensions and notes. Until then each leaves the document as
// it is, finds nothing and draws nothing.
#include <QPainter>

#include "app/drawings/DrawingWindow.h"

namespace tvk::app {

void DrawingWindow::autoDimension() {}
void DrawingWindow::autoBalloons() {}
void DrawingWindow::showInspectionPlan() {}
void DrawingWindow::editTitleBlock() {}
void DrawingWindow::exportDrawing() {}

// Notes, surface symbols and the placement tools.
void DrawingWindow::surfaceNoteTool(drawing::P2, double) {}
int DrawingWindow::noteAt(drawing::P2, double) {
  return 0;
}
void DrawingWindow::paintNotes(QPainter&, const QTransform&, bool) {}
void DrawingWindow::placeAnnotation(drawing::P2, double) {}
void DrawingWindow::editAnnotation(int) {}
void DrawingWindow::drawAnnotations(SheetSink&, bool) {}

}  // namespace tvk::app
