// The widget in the middle of the drawing window on which the current sheet
// is shown, with its own zoom and pan.
#pragma once

#include <QPoint>
#include <QTransform>
#include <QWidget>

namespace tvk::app {

class DrawingWindow;

class SheetCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit SheetCanvas(DrawingWindow* window);

  // Sheet millimetres (origin lower left, y up) to canvas pixels.
  QTransform sheetTransform() const;
  // The paper centred with at least 30 px on each side; nothing on a canvas
  // too small to show it.
  void fitSheet();

  DrawingWindow* window;
  double zoom = 2.0;  // pixels per sheet millimetre
  QPointF pan;        // pixel position of the paper's upper left corner
  bool fitted = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tvk::app
