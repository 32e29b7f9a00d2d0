#include "app/shell/OverlayPlacement.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

namespace tvk::app {

void OverlayPlacement::add(QWidget* widget, const OverlaySpot& spot) {
  std::erase_if(entries_,
                [widget](const Entry& entry) { return entry.widget.isNull() || entry.widget == widget; });
  const auto after = std::upper_bound(entries_.begin(), entries_.end(), spot.rank,
                                      [](int rank, const Entry& entry) { return rank < entry.spot.rank; });
  entries_.insert(after, Entry{widget, spot});
}

namespace {

// The widgets lie on top of their siblings in this order already, so raising
// each in turn would leave the stacking as it is.
bool stackedInOrder(const std::vector<QWidget*>& order) {
  if (order.empty()) return true;
  const QWidget* parent = order.front()->parentWidget();
  if (!parent) return false;
  const QObjectList& siblings = parent->children();
  if (siblings.size() < qsizetype(order.size())) return false;
  const qsizetype first = siblings.size() - qsizetype(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    QWidget* widget = order[i];
    if (siblings[first + qsizetype(i)] != widget || widget->isWindow() ||
        !widget->testAttribute(Qt::WA_WState_Created))
      return false;
  }
  return true;
}

}  // namespace

void OverlayPlacement::place(const QSize& container) {
  std::erase_if(entries_, [](const Entry& entry) { return entry.widget.isNull(); });
  // Raised after placing, in rank order; only when that changes the stacking,
  // since each raise also repaints the widget and the bar is placed on every edit.
  std::vector<QWidget*> raised;
  for (const Entry& entry : entries_) {
    QWidget* widget = entry.widget;
    const OverlaySpot& spot = entry.spot;
    if (spot.onlyWhenVisible && !widget->isVisible()) continue;
    if (spot.heightCap > 0)
      widget->setFixedHeight(std::max(std::min(container.height(), spot.heightCap), spot.heightFloor) -
                             2 * kMargin);
    else
      widget->adjustSize();
    QRect place(QPoint(kMargin, spot.top), widget->size());
    if (spot.anchor == OverlaySpot::TopCentre) place.moveLeft((container.width() - widget->width()) / 2);
    if (spot.anchor == OverlaySpot::BottomCentre)
      place.moveTopLeft(
          QPoint((container.width() - widget->width()) / 2, container.height() - widget->height() - kMargin));
    if (spot.follows && spot.follows->isVisible() &&
        (!spot.followOnlyWhenCovering || place.intersects(spot.follows->geometry())))
      place.moveTop(spot.follows->geometry().bottom() + 1 + spot.gap);
    widget->move(place.topLeft());
    raised.push_back(widget);
  }
  keepCentredBarsBesidePanels(container);
  if (!stackedInOrder(raised))
    for (QWidget* widget : raised) widget->raise();
}

// A bar along the bottom under a panel at the left, or under the keypad at
// the right, would hide its buttons (the view bar's "Alles zeigen" among
// them), and the toast at the top a panel's heading and close button: each
// moves to the middle of the part they leave free; where that is too narrow,
// the panels win, as the keypad goes with the next tap anyway.
void OverlayPlacement::keepCentredBarsBesidePanels(const QSize& container) {
  const int cover = leftCover();
  for (const Entry& entry : entries_) {
    QWidget* widget = entry.widget;
    if (entry.spot.anchor == OverlaySpot::TopLeft || (entry.spot.onlyWhenVisible && !widget->isVisible()))
      continue;
    int right = rightEdgeBeside(widget, widget->y(), container.width());
    if (!corner_.isNull() && widget->y() <= corner_.bottom() &&
        widget->y() + widget->height() > corner_.top())
      right = std::min(right, corner_.left());
    if (widget->x() >= cover && widget->x() + widget->width() + kMargin <= right) continue;
    const int left = std::max(cover, kMargin);
    const int free = right - left;
    int x = 0;
    if (free >= widget->width() + kMargin)
      x = left + (free - kMargin - widget->width()) / 2;
    else if (cover == 0)
      x = widget->x();
    else
      x = container.width() - cover >= widget->width() + kMargin
              ? cover + (container.width() - cover - kMargin - widget->width()) / 2
              : std::max(kMargin, container.width() - widget->width() - kMargin);
    widget->move(x, widget->y());
  }
}

int OverlayPlacement::rightEdgeBeside(const QWidget* bar, int y, int limit) const {
  const QWidget* container = bar->parentWidget();
  if (!window_ || !container) return limit;
  int right = limit;
  for (const QObject* child : window_->children()) {
    const auto* cover = qobject_cast<const QWidget*>(child);
    if (!cover || !cover->isVisible() || !cover->property(kCoversView).toBool()) continue;
    const QPoint topLeft = container->mapFromGlobal(cover->mapToGlobal(QPoint(0, 0)));
    const QRect place(topLeft, cover->size());
    if (place.top() > y + bar->height() || place.bottom() < y || place.right() < 0) continue;
    right = std::min(right, place.left());
  }
  return right;
}

namespace {

// Watches the window's own children, and of those the ones marked as
// covering the view, for showing, hiding and moving.
class CoverWatch : public QObject {
 public:
  CoverWatch(QWidget* window, std::function<void()> relayout)
      : window_(window), relayout_(std::move(relayout)) {
    window->installEventFilter(this);
    for (QObject* child : window->children())
      if (child->isWidgetType()) child->installEventFilter(this);
  }
  ~CoverWatch() override {
    if (!window_) return;
    window_->removeEventFilter(this);
    for (QObject* child : window_->children()) child->removeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == window_) {
      if (type == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
      }
      return false;
    }
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) &&
        watched->property(OverlayPlacement::kCoversView).toBool())
      relayout_();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  std::function<void()> relayout_;
};

}  // namespace

void OverlayPlacement::watchCovers(QWidget* window, std::function<void()> relayout) {
  coverWatch_.reset();
  window_ = window;
  if (window) coverWatch_ = std::make_unique<CoverWatch>(window, std::move(relayout));
}

int OverlayPlacement::leftCover() const {
  int cover = 0;
  for (const Entry& entry : entries_) {
    const QWidget* widget = entry.widget;
    // Panels take the view's height; bars along the top are the top inset's.
    if (!widget || !widget->isVisible() || entry.spot.anchor != OverlaySpot::TopLeft ||
        (entry.spot.heightCap == 0 && !entry.spot.panel))
      continue;
    cover = std::max(cover, widget->geometry().right() + 1 + kMargin);
  }
  return cover;
}

}  // namespace tvk::app
