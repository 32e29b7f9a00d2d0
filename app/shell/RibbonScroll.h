// A ribbon page wider than the window: arrow buttons at the ends of the page
// scroll it, and each covers whatever button or group caption the edge would
// cut, so that each is shown whole or not at all. The mouse wheel scrolls sideways and
// never shifts the page up or down.
#pragma once

#include <QObject>

class QScrollArea;
class QToolButton;

namespace tvk::app {

class RibbonScroll : public QObject {
  Q_OBJECT

 public:
  // Lives as long as the scroll area, whose page must hold the ribbon's buttons.
  explicit RibbonScroll(QScrollArea* area);

  QToolButton* back() const { return back_; }
  QToolButton* forward() const { return forward_; }

  // Places the arrows for the current width and scroll position.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scrollBy(int direction);

  QScrollArea* area_;
  QToolButton* back_;
  QToolButton* forward_;
};

}  // namespace tvk::app
