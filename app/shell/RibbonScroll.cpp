#include "app/shell/RibbonScroll.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace tvk::app {

namespace {

constexpr int kArrowWidth = 22;
// Room a scrolled-to button keeps from the arrow beside it.
constexpr int kButtonGap = 4;

QToolButton* arrow(QScrollArea* area, const QString& text, const QString& tip) {
  auto* button = new QToolButton(area);
  button->setObjectName(QStringLiteral("RibbonScroll"));
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRepeat(true);
  button->hide();
  return button;
}

// The page's buttons and group captions as the viewport shows them: each
// is shown whole or not at all.
QList<QRect> itemRects(const QScrollArea& area) {
  QList<QRect> rects;
  if (!area.widget()) return rects;
  const auto add = [&](const QWidget* item) {
    if (!item->isHidden()) rects.append(QRect(item->mapTo(area.viewport(), QPoint(0, 0)), item->size()));
  };
  for (const QToolButton* button : area.widget()->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    add(button);
  for (const QLabel* caption : area.widget()->findChildren<QLabel*>(QStringLiteral("GroupLabel")))
    add(caption);
  return rects;
}

// Where the inner edge of an arrow (at the right, or at the left) that would
// lie at `edge` goes so that the arrow covers every item it cuts: a caption
// it cuts takes the buttons above it along, and a button the caption's end
// cuts the caption.
int coverEdge(const QList<QRect>& rects, int edge, bool atRight) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const QRect& r : rects)
      if (r.left() < edge && r.right() >= edge) {
        edge = atRight ? r.left() : r.right() + 1;
        moved = true;
      }
  }
  return edge;
}

}  // namespace

RibbonScroll::RibbonScroll(QScrollArea* area)
    : QObject(area),
      area_(area),
      back_(arrow(area, QStringLiteral("‹"), QStringLiteral("Weitere Befehle links"))),
      forward_(arrow(area, QStringLiteral("›"), QStringLiteral("Weitere Befehle rechts"))) {
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->installEventFilter(this);
  if (area->widget()) area->widget()->installEventFilter(this);
  connect(back_, &QToolButton::clicked, this, [this] { scrollBy(-1); });
  connect(forward_, &QToolButton::clicked, this, [this] { scrollBy(1); });
  connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &RibbonScroll::update);
  connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &RibbonScroll::update);
}

void RibbonScroll::update() {
  const QScrollBar* bar = area_->horizontalScrollBar();
  const QRect view = area_->viewport()->geometry();
  const QList<QRect> rects = itemRects(*area_);
  const int width = view.width();

  // Each arrow reaches from the area's end to the first item shown whole.
  const bool moreLeft = bar->value() > bar->minimum();
  const bool moreRight = bar->value() < bar->maximum();
  int leftEdge = kArrowWidth;
  if (moreLeft) {
    const int covered = coverEdge(rects, kArrowWidth, false);
    int first = INT_MAX;
    for (const QRect& r : rects)
      if (r.left() >= covered) first = std::min(first, r.left());
    leftEdge = first != INT_MAX ? std::max(covered, first - 1) : covered;
  }
  int rightEdge = width - kArrowWidth;
  if (moreRight) {
    const int covered = coverEdge(rects, width - kArrowWidth, true);
    int last = INT_MIN;
    for (const QRect& r : rects)
      if (r.right() < covered) last = std::max(last, r.right());
    rightEdge = last != INT_MIN ? std::min(covered, last + 2) : covered;
  }
  back_->setGeometry(view.left(), view.top(), leftEdge, view.height());
  forward_->setGeometry(view.left() + rightEdge, view.top(), width - rightEdge, view.height());
  back_->setVisible(moreLeft);
  forward_->setVisible(moreRight);
  back_->raise();
  forward_->raise();
}

// One step brings the first item hidden on that side fully into view, with
// as many after it as fit.
void RibbonScroll::scrollBy(int direction) {
  QScrollBar* bar = area_->horizontalScrollBar();
  const int width = area_->viewport()->width();
  const QList<QRect> rects = itemRects(*area_);
  int target = bar->value();
  if (direction > 0) {
    const int edge = coverEdge(rects, width - kArrowWidth, true);
    int next = INT_MAX;
    for (const QRect& r : rects)
      if (r.right() >= edge) next = std::min(next, r.left());
    if (next != INT_MAX) target = bar->value() + next - kArrowWidth - kButtonGap;
  } else {
    const int edge = coverEdge(rects, kArrowWidth, false);
    int previous = INT_MIN;
    for (const QRect& r : rects)
      if (r.left() < edge) previous = std::max(previous, r.right());
    if (previous != INT_MIN) target = bar->value() - (width - kArrowWidth - kButtonGap - previous);
  }
  // Never less than one pixel, so that a step always moves.
  if (target == bar->value()) target += direction;
  bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
}

bool RibbonScroll::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel: {
      if (watched != area_->viewport()) break;
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      const int steps = delta.x() != 0 ? delta.x() : delta.y();
      QScrollBar* bar = area_->horizontalScrollBar();
      bar->setValue(bar->value() - steps / 2);
      // Whatever is left, the page does not move up or down.
      area_->verticalScrollBar()->setValue(0);
      return true;
    }
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
      // After the layout has settled the buttons' places.
      QTimer::singleShot(0, this, &RibbonScroll::update);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tvk::app
