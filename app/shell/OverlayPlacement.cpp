#include "app/shell/OverlayPlacement.h"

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
  keepBottomBarsBesidePanels(container);
  if (!stackedInOrder(raised))
    for (QWidget* widget : raised) widget->raise();
}

// A bar along the bottom under a panel at the left would hide its buttons
// (the view bar's "Alles zeigen" among them): it moves to the middle of the
// part the panels leave free, or as far right as the view allows.
void OverlayPlacement::keepBottomBarsBesidePanels(const QSize& container) {
  const int cover = leftCover();
  if (cover == 0) return;
  for (const Entry& entry : entries_) {
    QWidget* widget = entry.widget;
    if (entry.spot.anchor != OverlaySpot::BottomCentre || widget->x() >= cover) continue;
    const int free = container.width() - cover;
    const int x = free >= widget->width() + kMargin
                      ? cover + (free - kMargin - widget->width()) / 2
                      : std::max(kMargin, container.width() - widget->width() - kMargin);
    widget->move(x, widget->y());
  }
}

int OverlayPlacement::leftCover() const {
  int cover = 0;
  for (const Entry& entry : entries_) {
    const QWidget* widget = entry.widget;
    // Panels take the view's height; bars along the top are the top inset's.
    if (!widget || !widget->isVisible() || entry.spot.anchor != OverlaySpot::TopLeft ||
        entry.spot.heightCap == 0)
      continue;
    cover = std::max(cover, widget->geometry().right() + 1 + kMargin);
  }
  return cover;
}

}  // namespace tvk::app
