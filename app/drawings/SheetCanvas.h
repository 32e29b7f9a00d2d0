// The widget in the middle of the drawing window on which the current sheet
// is shown, with its own zoom and pan. All mouse and key input of the drawing
// editor arrives here: the select tool's picking, dragging and deleting is
// done here, every other tool gets the click in sheet millimetres.
#pragma once

#include <QPoint>
#include <QTransform>
#include <QWidget>

#include "drawing/Sheet.h"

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
  QPoint lastMouse;
  bool panning = false;
  int dragView = 0;
  drawing::P2 dragAnchor;
  drawing::P2 hover;  // the cursor on the sheet, mm
  bool fitted = false;
  int dragDim = 0;
  int dragNote = 0;
  bool moved = false;  // 4 px or more since the last press
  QPoint pressPos;
  int pressButton = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // 6 canvas pixels in sheet millimetres.
  double tolerance() const { return 6 / zoom; }
  drawing::P2 sheetPoint(QPoint position) const;
  void paintPickHighlight(QPainter& painter);
  void deleteSelection();
};

}  // namespace tvk::app
