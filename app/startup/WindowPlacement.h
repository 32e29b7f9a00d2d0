// Where the main window appears at start-up: as it is, maximised when it does
// not fit its screen with frame and title bar (and shrunk to fit it, so that a
// size stored on a larger screen never reaches beyond this one), or moved into
// the screen's available area (centred unless a stored position exists).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QMainWindow;

namespace tvk::app {

struct PlacementInput {
  QSize size;
  QSize minimumSizeHint;
  std::optional<QRect> available;          // absent when the window has no screen
  std::optional<QPoint> restoredPosition;  // absent without a stored geometry
  bool maximized = false;
  bool screenshot = false;  // a picture is taken at the window's own size
};

struct Placement {
  enum Kind { ShowAsIs, Maximize, Move };
  Kind kind = ShowAsIs;
  QPoint position;  // for Move; for Maximize the corner of the fitted size
  // For Maximize: the size (without frame) that fits the available area, for
  // the window as it is un-maximised and where nothing maximises it.
  QSize size;
};

Placement placeWindow(const PlacementInput& input);

// Shows the window placed as above; the stored position counts only when the
// settings hold a geometry.
void showPlaced(QMainWindow& window, bool screenshot);

}  // namespace tvk::app
