#include "app/drawings/SheetCanvas.h"

#include <QPainter>

#include "app/drawings/DrawingWindow.h"
#include "app/theme/Theme.h"

namespace tvk::app {

SheetCanvas::SheetCanvas(DrawingWindow* window) : QWidget(window), window(window) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

QTransform SheetCanvas::sheetTransform() const {
  const double h = drawing::sheetSize(window->currentSheet()).second;
  return QTransform(zoom, 0, 0, -zoom, pan.x(), pan.y() + zoom * h);
}

void SheetCanvas::fitSheet() {
  const int W = width();
  const int H = height();
  if (W <= 49 || H <= 49) return;
  const auto [w, h] = drawing::sheetSize(window->currentSheet());
  zoom = std::min((W - 60) / w, (H - 60) / h);
  pan = QPointF((W - zoom * w) / 2, (H - zoom * h) / 2);
  fitted = true;
  update();
}

void SheetCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!fitted) fitSheet();
}

void SheetCanvas::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::instance();
  QPainter painter(this);
  painter.fillRect(rect(), theme.bg0);
  const auto [w, h] = drawing::sheetSize(window->currentSheet());
  const QRectF paper(pan, QSizeF(w * zoom, h * zoom));
  painter.fillRect(paper.translated(4, 4), Theme::mix(theme.bg0, Qt::black, 0.4));
  painter.fillRect(paper, Qt::white);
}

}  // namespace tvk::app
