#include "app/sketcher/SketchOverlay.h"

#include "app/sketcher/SketchEditor.h"

#include <QPainter>

namespace tvk::app {

SketchOverlay::SketchOverlay(SketchEditor* owner, QWidget* viewer) : QWidget(viewer), editor(owner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(0, 0, viewer->width(), viewer->height());
}

void SketchOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  editor->paint(&painter);
}

}  // namespace tvk::app
