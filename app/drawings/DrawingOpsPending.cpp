// Operations of the drawing window that its later parts fill in: the
// dimension, annotation and output commands, and what painting and the
// canvas ask of dimensions and notes. Until then each leaves the document as
// it is, finds nothing and draws nothing.
#include <QPainter>

#include "app/drawings/DrawingWindow.h"

namespace tvk::app {

void DrawingWindow::autoDimension() {}
void DrawingWindow::editStyle() {}
void DrawingWindow::autoBalloons() {}

void DrawingWindow::resetDimensionChain() {
  chainActive = false;
  chainView = 0;
  chainKind = 0;
  chainPoint = {};
  chainLine = 0;
  chainStep = 0;
}

// The dimension tool and the dimension painting: nothing to pick, find or draw yet.
DimPick DrawingWindow::pickGeometry(const drawing::View&, drawing::P2, double) {
  return {};
}
std::optional<drawing::Dim> DrawingWindow::dimensionFromPicks(drawing::P2) {
  return std::nullopt;
}
void DrawingWindow::placeDimension(drawing::Dim&, drawing::P2) {}
DimGeometry DrawingWindow::dimGeometry(const drawing::Dim&) {
  return {};
}
void DrawingWindow::paintDimension(QPainter&, const QTransform&, const DimGeometry&, QColor) {}
int DrawingWindow::dimensionAt(drawing::P2, double) {
  return 0;
}
void DrawingWindow::dimensionTool(drawing::P2, double) {}
void DrawingWindow::editDimension(int) {}
void DrawingWindow::dimensionMenu(int, QPoint) {}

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
