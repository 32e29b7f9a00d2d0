#include "app/startup/WindowPlacement.h"

#include <QMainWindow>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace tvk::app {

namespace {

// What the window manager adds around the client area: frame and title bar.
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 40;

// The start of the span [lowest, lowest + room - extent] nearest to wanted.
int clampAxis(int wanted, int lowest, int room, int extent) {
  if (wanted < lowest) return lowest;
  return std::min(wanted, lowest + room - extent);
}

}  // namespace

Placement placeWindow(const PlacementInput& input) {
  if (input.screenshot || !input.available || input.maximized) return {};
  const QRect avail = *input.available;
  const int w = std::max(input.size.width(), input.minimumSizeHint.width()) + kFrameAllowanceX;
  const int h = std::max(input.size.height(), input.minimumSizeHint.height()) + kFrameAllowanceY;
  if (w > avail.width() || h > avail.height())
    return {Placement::Maximize, avail.topLeft(),
            QSize(std::min(input.size.width(), avail.width() - kFrameAllowanceX),
                  std::min(input.size.height(), avail.height() - kFrameAllowanceY))};
  const QPoint wanted = input.restoredPosition ? *input.restoredPosition
                                               : QPoint((avail.left() + avail.right()) / 2 - w / 2,
                                                        (avail.top() + avail.bottom()) / 2 - h / 2);
  return {Placement::Move, QPoint(clampAxis(wanted.x(), avail.left(), avail.width(), w),
                                  clampAxis(wanted.y(), avail.top(), avail.height(), h))};
}

void showPlaced(QMainWindow& window, bool screenshot) {
  PlacementInput input;
  input.size = window.size();
  input.minimumSizeHint = window.minimumSizeHint();
  if (const QScreen* screen = window.screen()) input.available = screen->availableGeometry();
  if (QSettings().contains(QStringLiteral("geometry"))) input.restoredPosition = window.pos();
  input.maximized = window.isMaximized();
  input.screenshot = screenshot;
  const Placement placement = placeWindow(input);
  switch (placement.kind) {
    case Placement::Maximize:
      // A window manager that does not maximise (or an un-maximise later)
      // leaves the window at this size, inside the screen.
      window.resize(placement.size);
      window.move(placement.position);
      window.showMaximized();
      return;
    case Placement::Move:
      window.move(placement.position);
      break;
    case Placement::ShowAsIs:
      break;
  }
  window.show();
}

}  // namespace tvk::app
