/*
 * Shows the current sheet in a widget and turns mouse and keys into actions on it. Zoom and pan
 * define one transform between sheet and canvas; painting uses it forwards, and mouse input uses
 * its inverse before anything is handed to the window. A left press goes to the active tool or,
 * with the select tool, picks a dimension, note or view and arms a drag. Moves then change that
 * record directly, and the release records the change and ends the drag. The drag ids are 0 when
 * nothing is dragged.
 */
#include "app/drawings/SheetCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/theme/FixedColours.h"
#include "app/theme/Theme.h"

namespace tvk::app {

namespace {

// Mouse positions are whole pixels, rounded half away from zero.
QPoint rounded(const QPointF& position) {
  return {int(std::lround(position.x())), int(std::lround(position.y()))};
}

}  // namespace

SheetCanvas::SheetCanvas(DrawingWindow* window) : QWidget(window), window(window) {
  // Without tracking, moves would arrive only while a button is down, and the previews and the
  // highlight could not follow the cursor.
  setAttribute(Qt::WA_MouseTracking);
  // Qt then no longer clears the background, so paintEvent() has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

// The sheet has its origin at the lower left with y upwards, the widget at the upper left with y
// downwards; hence the negative scale and the shift by the sheet height. With h = 210, zoom 2 and
// pan (10,20), the sheet point (0,0) lands at (10,440) and (0,210) at (10,20).
QTransform SheetCanvas::sheetTransform() const {
  const double h = drawing::sheetSize(window->currentSheet()).second;
  return QTransform(zoom, 0, 0, -zoom, pan.x(), pan.y() + zoom * h);
}

drawing::P2 SheetCanvas::sheetPoint(QPoint position) const {
  const QPointF p = sheetTransform().inverted().map(QPointF(position));
  return {p.x(), p.y()};
}

void SheetCanvas::fitSheet() {
  const int W = width();
  const int H = height();
  // Too small to fit anything; fitted stays as it is, so before the first fit the next resize
  // tries again.
  if (W <= 49 || H <= 49) return;
  const auto [w, h] = drawing::sheetSize(window->currentSheet());
  // Leaves 30 pixels on each side in the tighter direction. A canvas of 1060 x 800 and a sheet of
  // 420 x 297 give min(2.38, 2.49) = 2.38, and the pan centres the rest.
  zoom = std::min((W - 60) / w, (H - 60) / h);
  pan = QPointF((W - zoom * w) / 2, (H - zoom * h) / 2);
  fitted = true;
  update();
}

void SheetCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Fits by itself only until it has worked once; later resizes keep the zoom and pan the user has
  // set.
  if (!fitted) fitSheet();
}

void SheetCanvas::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::instance();
  QPainter painter(this);
  painter.fillRect(rect(), theme.bg0);

  // The grid moves with the pan but keeps its 40 px whatever the zoom.
  painter.setPen(
      QPen(QBrush(Theme::mix(theme.bg0, theme.line, 0.6)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // The remainder keeps the sign of the pan, so the first line may lie left of the widget: a pan
  // of -30 gives -30, 10, 50 and so on, without a gap at the border.
  for (int x = int(pan.x()) % 40; x < width(); x += 40) painter.drawLine(x, 0, x, height());
  for (int y = int(pan.y()) % 40; y < height(); y += 40) painter.drawLine(0, y, width(), y);

  const auto [w, h] = drawing::sheetSize(window->currentSheet());
  const QTransform transform = sheetTransform();
  // Moved by pixels after the mapping, so the shadow keeps its width at every zoom. It has to come
  // before the sheet, which is drawn over it.
  painter.fillRect(transform.mapRect(QRectF(0, 0, w, h)).translated(6, 8), Paper::shadow);

  window->paintSheet(&painter, transform, true);
  if (window->tool() == DrawingWindow::ToolDimension || window->tool() == DrawingWindow::ToolSurface)
    paintPickHighlight(painter);
}

// Marks what a click at the cursor would pick, by asking the same pickGeometry() with the same
// tolerance as the tools do.
void SheetCanvas::paintPickHighlight(QPainter& painter) {
  const drawing::View* view = window->viewAt(hover);
  if (!view) return;
  const DimPick pick = window->pickGeometry(*view, hover, tolerance());
  const QTransform transform = sheetTransform();
  // Picked points are in view coordinates and take two steps: from the view to the sheet, then
  // from the sheet to the canvas.
  const auto canvasPoint = [&](drawing::P2 p) {
    const drawing::P2 s = window->toSheet(*view, p);
    return transform.map(QPointF(s.x, s.y));
  };
  QPen pen(QBrush(Theme::instance().accent3), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  painter.setBrush(Qt::NoBrush);
  switch (pick.kind) {
    case DimPick::Edge:
      pen.setWidthF(3);
      painter.setPen(pen);
      painter.drawLine(canvasPoint(pick.a), canvasPoint(pick.b));
      break;
    case DimPick::Point:
      painter.setPen(pen);
      painter.drawRect(QRectF(canvasPoint(pick.a) - QPointF(5, 5), QSizeF(10, 10)));
      break;
    case DimPick::Circle:
    case DimPick::Arc: {
      painter.setPen(pen);
      // The radius passes through the same scales as the points: 10 at sheet scale 0.5, view
      // factor 2 and zoom 3 becomes 30 pixels. Infinite, NaN or huge values are not passed on to
      // the painter.
      const double r = pick.r * window->currentSheet().scale * view->mul * zoom;
      if (std::isfinite(r) && r < 1e7) painter.drawEllipse(canvasPoint(pick.a), r, r);
      break;
    }
    default:
      break;
  }
}

void SheetCanvas::wheelEvent(QWheelEvent* event) {
  // The factor is exponential, so equal turns forwards and back cancel out; a usual notch of 120
  // gives about 1.2.
  const double f = std::pow(1.0015, event->angleDelta().y());
  const QPointF cursor = event->position();
  const QPointF sheet = sheetTransform().inverted().map(cursor);
  zoom = std::clamp(zoom * f, 0.2, 60.0);
  // The sheet point that was under the cursor is mapped with the new zoom, and the pan makes up
  // the difference, so it stays under the cursor. As the zoom is clamped first, turning on at a
  // limit does not shift the sheet.
  pan += cursor - sheetTransform().map(sheet);
  update();
}

void SheetCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint position = rounded(event->position());
  lastMouse = pressPos = position;
  pressButton = int(event->button());
  // Tells a click from a drag; set again by the first move far enough from pressPos.
  moved = false;
  if (event->button() == Qt::LeftButton) {
    const drawing::P2 p = sheetPoint(position);
    const double t = tolerance();
    window->runCommand([&] {
      const int tool = window->tool();
      if (tool >= DrawingWindow::ToolDetail && tool <= DrawingWindow::ToolBalloon) {
        window->placeAnnotation(p, t);
      } else if (tool == DrawingWindow::ToolNote || tool == DrawingWindow::ToolSurface) {
        window->surfaceNoteTool(p, t);
      } else if (tool == DrawingWindow::ToolDimension) {
        window->dimensionTool(p, t);
      } else if (tool == DrawingWindow::ToolSelect) {
        // Dimensions are tried first, then notes, then views, so that the small things lying on a
        // view can be reached. A miss stores 0 and thereby clears the old selection.
        window->selectedDim() = window->dimensionAt(p, t);
        if (window->selectedDim()) {
          window->selectedView() = window->selectedNote() = 0;
          dragDim = window->selectedDim();
        } else {
          window->selectedNote() = window->noteAt(p, t);
          window->selectedView() = 0;
          if (window->selectedNote()) {
            dragNote = window->selectedNote();
          } else if (const drawing::View* view = window->viewAt(p)) {
            window->selectedView() = dragView = view->id;
            // The drag of a view adds up small steps, each measured from this point.
            dragAnchor = p;
          }
        }
      }
    });
    update();
  } else if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton) {
    // The right button pans too; whether it was just a click is decided on release.
    panning = true;
  }
}

void SheetCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = rounded(event->position());
  const drawing::P2 p = sheetPoint(position);
  hover = p;
  window->sheetCursor() = p;
  // Stays set until the next press, even if the mouse comes back. The distance is the sum of both
  // axes, so 2 pixels each way is enough.
  if ((position - pressPos).manhattanLength() >= 4) moved = true;
  const bool left = event->buttons() & Qt::LeftButton;
  if (panning) {
    pan += QPointF(position - lastMouse);
    lastMouse = position;
    update();
  } else if (dragDim && left && moved) {
    for (drawing::Dim& dim : window->currentSheet().dims)
      if (dim.id == dragDim) window->placeDimension(dim, p);
    update();
  } else if (dragNote && left && moved) {
    for (drawing::Note& note : window->currentSheet().notes)
      if (note.id == dragNote && note.kind != drawing::NoteSurface) note.pos = p;
    update();
  } else if (dragView && left) {
    for (drawing::View& view : window->currentSheet().views)
      if (view.id == dragView) {
        view.x += p.x - dragAnchor.x;
        view.y += p.y - dragAnchor.y;
      }
    // The anchor follows the cursor, or the next move would add the same distance again.
    dragAnchor = p;
    update();
  } else if (window->tool() != DrawingWindow::ToolSelect) {
    // No drag is going on, but the preview or highlight of the tool has to follow the cursor.
    update();
  }
}

// The moves have already changed the records; here the whole drag is recorded as one change.
void SheetCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (dragView) {
    dragView = 0;
    window->recordChange(QStringLiteral("Ansicht verschieben"));
  }
  if (dragDim) {
    if (moved) window->recordChange(QStringLiteral("Maß verschieben"));
    dragDim = 0;
  }
  if (dragNote) {
    if (moved) window->recordChange(QStringLiteral("Hinweis verschieben"));
    dragNote = 0;
  }
  panning = false;
  // A right click without a drag, pressed and released with the same button, opens the menu of the
  // dimension under it or else leaves the active tool.
  if (!moved && event->button() == Qt::RightButton && pressButton == int(Qt::RightButton)) {
    const drawing::P2 p = sheetPoint(rounded(event->position()));
    if (const int dim = window->dimensionAt(p, tolerance()))
      window->dimensionMenu(dim, event->globalPosition().toPoint());
    else if (window->tool() != DrawingWindow::ToolSelect)
      window->setTool(DrawingWindow::ToolSelect);
  }
}

void SheetCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  const drawing::P2 p = sheetPoint(rounded(event->position()));
  const double t = tolerance();
  window->runCommand([&] {
    if (const int dim = window->dimensionAt(p, t)) {
      // Ends a drag the press may have armed, so that moves after the editing do not shift the
      // dimension.
      dragDim = 0;
      window->editDimension(dim);
    } else if (const int note = window->noteAt(p, t)) {
      window->editAnnotation(note);
    }
  });
}

// Deletes just one selected thing and clears its selection, since the id would point to nothing
// afterwards.
void SheetCanvas::deleteSelection() {
  drawing::Sheet& sheet = window->currentSheet();
  const auto removeIf = [](auto& records, auto condition) {
    records.erase(std::remove_if(records.begin(), records.end(), condition), records.end());
  };
  if (const int id = window->selectedNote()) {
    removeIf(sheet.notes, [id](const drawing::Note& n) { return n.id == id; });
    window->selectedNote() = 0;
    window->recordChange(QStringLiteral("Hinweis löschen"));
  } else if (const int id = window->selectedDim()) {
    removeIf(sheet.dims, [id](const drawing::Dim& d) { return d.id == id; });
    window->selectedDim() = 0;
    window->recordChange(QStringLiteral("Maß löschen"));
  } else if (const int id = window->selectedView()) {
    // The detail views go with their view, and so do their dimensions and
    // notes: with the view gone their points would be read as sheet points.
    std::set<int> gone{id};
    // One pass finds them all, because DetailTool accepts no detail view as a parent.
    for (const drawing::View& view : sheet.views)
      if (view.detailOf == id) gone.insert(view.id);
    removeIf(sheet.views, [&](const drawing::View& v) { return gone.count(v.id) > 0; });
    removeIf(sheet.dims, [&](const drawing::Dim& d) { return gone.count(d.view) > 0; });
    // Notes placed on the bare sheet carry the view 0 and remain.
    removeIf(sheet.notes, [&](const drawing::Note& n) { return gone.count(n.view) > 0; });
    window->selectedView() = 0;
    window->recordChange(QStringLiteral("Ansicht löschen"));
  }
}

void SheetCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      window->runCommand([this] { deleteSelection(); });
      return;
    case Qt::Key_F:
      fitSheet();
      return;
    case Qt::Key_Escape:
      window->escape();
      return;
    default:
      // Other keys go to the base class, which leaves them unhandled for the parent widget.
      QWidget::keyPressEvent(event);
  }
}

}  // namespace tvk::app
