// Where a tool window that works on the 3D view (the render dialog) opens:
// where it hides as little of the model as the screen allows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tvk::app {

class Viewer;

// The top left corner for a window of `size`, all rectangles in screen
// coordinates: beside the main window (right, then left) where the screen has
// room; else the spot over the window that covers the least of the model,
// then of the view. Always inside the screen where the window fits there.
QPoint placeBesideModel(const QSize& size, const QRect& screen, const QRect& window, const QRect& view,
                        const QRect& model);

// The part of the view the shown model's box covers, in screen coordinates;
// empty for an empty view.
QRect modelOnScreen(const Viewer& viewer);

// Moves the tool window (not shown yet) to its spot beside the model of the
// main window's view.
void placeBesideModel(QWidget& tool, const Viewer& viewer);

// For a tool window that works on the model (picks, a recorder, a mechanism
// moving): placed as above, and where even that spot covers the model (a
// window filling a small screen), the model moves into the largest part of
// the view the tool window leaves free, and back when the window hides.
// While it shows, fitting keeps the model beside it.
void placeKeepingModelInSight(QWidget& tool, Viewer& viewer);

}  // namespace tvk::app
