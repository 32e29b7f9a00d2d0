// Where the panels and bars over the 3D view sit. Each registers once with
// its spot; the placement puts them in the order of their rank, so that one
// placed later can follow one placed before it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tvk::app {

struct OverlaySpot {
  enum Anchor { TopLeft, TopCentre, BottomCentre };
  Anchor anchor = TopLeft;
  // Lower ranks are placed first and lie below higher ones.
  int rank = 0;
  // A fixed height of at most `heightCap` and at least `heightFloor` (less
  // the margins); 0: the widget's own size.
  int heightCap = 0;
  int heightFloor = 0;
  // Placed `gap` pixels below this one while it is visible.
  QPointer<QWidget> follows;
  int gap = 0;
  // Follows only when it would otherwise cover it.
  bool followOnlyWhenCovering = false;
  // A hidden widget keeps its place until it shows again.
  bool onlyWhenVisible = false;
  // Distance from the top of the view when nothing is followed.
  int top = 14;
};

class OverlayPlacement {
 public:
  // Distance of the floating panels from the view's edges.
  static constexpr int kMargin = 14;

  // A widget deleted later drops out by itself.
  void add(QWidget* widget, const OverlaySpot& spot);
  // Places every registered widget in a container of that size.
  void place(const QSize& container);
  // How far from the left edge the visible panels placed there (those of a
  // capped height) reach, with their margin; 0 when none is shown.
  int leftCover() const;

 private:
  void keepBottomBarsBesidePanels(const QSize& container);

  struct Entry {
    QPointer<QWidget> widget;
    OverlaySpot spot;
  };
  std::vector<Entry> entries_;
};

}  // namespace tvk::app
