// Operations of the drawing window that its later parts fill in: the
// dimension, annotation and output commands, and what painting and the
// canvas ask of dimensions and notes. Until then each leaves the document as
// it is, finds nothing and draws nothing.
#include <QPainter>

#include "app/drawings/DrawingWindow.h"

namespace tvk::app {

void DrawingWindow::autoDimension() {}
void DrawingWindow::autoBalloons() {}

}  // namespace tvk::app
