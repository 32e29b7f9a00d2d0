#include "app/dialogs/DialogPlacement.h"

#include "app/view/Viewer.h"

#include <Bnd_Box.hxx>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <utility>

namespace tvk::app {

namespace {

// Between the tool window and the main window's edge, and inside the view.
constexpr int kGap = 8;
constexpr int kViewMargin = 14;

qint64 overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// Moved inside the screen, the top left corner winning where it does not fit.
QRect inside(QRect place, const QRect& screen) {
  place.moveLeft(std::max(screen.left(), std::min(place.left(), screen.right() + 1 - place.width())));
  place.moveTop(std::max(screen.top(), std::min(place.top(), screen.bottom() + 1 - place.height())));
  return place;
}

// Returns the view to where it stood before the tool window moved the model
// aside, once the window hides, unless the view was moved since.
class RoomBack : public QObject {
 public:
  RoomBack(QWidget& tool, Viewer& viewer, Handle(Graphic3d_Camera) before, Handle(Graphic3d_Camera) movedTo)
      : QObject(&tool), viewer_(&viewer), before_(std::move(before)), movedTo_(std::move(movedTo)) {
    tool.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched == parent()) {
      if (viewer_) viewer_->returnTo(before_, movedTo_);
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<Viewer> viewer_;
  Handle(Graphic3d_Camera) before_;
  Handle(Graphic3d_Camera) movedTo_;
};

}  // namespace

QPoint placeBesideModel(const QSize& size, const QRect& screen, const QRect& window, const QRect& view,
                        const QRect& model) {
  const int w = size.width(), h = size.height();
  // In the order preferred when two cover the same.
  const std::array<QPoint, 10> corners = {
      QPoint(window.right() + 1 + kGap, view.top()),
      QPoint(window.left() - kGap - w, view.top()),
      QPoint(window.left(), window.bottom() + 1 - h),
      QPoint(window.left(), window.top()),
      QPoint(window.right() + 1 - w, window.bottom() + 1 - h),
      QPoint(window.right() + 1 - w, window.top()),
      QPoint(view.left() + kViewMargin, view.bottom() + 1 - kViewMargin - h),
      QPoint(view.left() + kViewMargin, view.top() + kViewMargin),
      QPoint(view.right() + 1 - kViewMargin - w, view.bottom() + 1 - kViewMargin - h),
      QPoint(view.right() + 1 - kViewMargin - w, view.top() + kViewMargin),
  };
  QRect best;
  qint64 bestModel = 0, bestView = 0;
  for (const QPoint& corner : corners) {
    const QRect place = inside(QRect(corner, size), screen);
    const qint64 onModel = overlap(place, model), onView = overlap(place, view);
    if (best.isNull() || onModel < bestModel || (onModel == bestModel && onView < bestView)) {
      best = place;
      bestModel = onModel;
      bestView = onView;
    }
  }
  return best.topLeft();
}

QRect modelOnScreen(const Viewer& viewer) {
  const Bnd_Box box = viewer.fitBox();
  if (box.IsVoid()) return {};
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  QRect covered;
  for (int corner = 0; corner < 8; ++corner) {
    const QPoint p =
        viewer.projectToWidget(gp_Pnt(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0));
    covered = covered.united(QRect(p, QSize(1, 1)));
  }
  covered = covered.intersected(viewer.rect());
  return covered.isEmpty() ? QRect() : covered.translated(viewer.mapToGlobal(QPoint(0, 0)));
}

void placeBesideModel(QWidget& tool, const Viewer& viewer) {
  const QWidget* window = viewer.window();
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect view(viewer.mapToGlobal(QPoint(0, 0)), viewer.size());
  tool.move(placeBesideModel(tool.frameGeometry().size(), screen->availableGeometry(),
                             window->frameGeometry(), view, modelOnScreen(viewer)));
}

void placeKeepingModelInSight(QWidget& tool, Viewer& viewer) {
  placeBesideModel(tool, viewer);
  viewer.keepClearOfWindow(&tool);
  const QRect model = modelOnScreen(viewer);
  const QRect place = tool.frameGeometry();
  if (model.isEmpty() || !place.intersects(model)) return;
  const QPoint origin = viewer.mapToGlobal(QPoint(0, 0));
  const QRect free = freeBeside(QRect(origin, viewer.size()), place);
  if (free.isEmpty()) return;
  const Handle(Graphic3d_Camera) before = viewer.settledCamera();
  viewer.fitInto(free.translated(-origin), true);
  // Closed, it gives the room back, as a side panel does.
  new RoomBack(tool, viewer, before, viewer.settledCamera());
}

}  // namespace tvk::app
