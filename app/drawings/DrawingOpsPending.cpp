// Operations of the drawing window that its later parts fill in: the
// dimension, annotation and output commands.
// Until then each leaves the document as it is.
#include "app/drawings/DrawingWindow.h"

namespace tvk::app {

void DrawingWindow::autoDimension() {}
void DrawingWindow::editStyle() {}
void DrawingWindow::autoBalloons() {}
void DrawingWindow::showInspectionPlan() {}
void DrawingWindow::editTitleBlock() {}
void DrawingWindow::exportDrawing() {}

void DrawingWindow::resetDimensionChain() {
  chainActive = false;
  chainView = 0;
  chainKind = 0;
  chainPoint = {};
  chainLine = 0;
  chainStep = 0;
}

}  // namespace tvk::app
