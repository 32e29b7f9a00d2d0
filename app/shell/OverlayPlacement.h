// Where the panels and bars over the 3D view sit. Each registers once with
// its spot; the placement puts them in the order of their rank, so that one
// placed later can follow one placed before it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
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
  // A panel at the left that keeps its own height (the mate panel) covers
  // the view as a capped one does: fitting and the bars keep beside it.
  bool panel = false;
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
  // Lays the overlays out again whenever a widget of the window that carries
  // the property `kCoversView` (the on-screen keypad) shows or hides, so that
  // bottom bars keep clear of it. `relayout` places them.
  void watchCovers(QWidget* window, std::function<void()> relayout);
  static constexpr const char* kCoversView = "tvkCoversView";
  // The corner of the view cube, in the container's coordinates (null while
  // the cube is hidden): the bars at its height keep left of it.
  void keepClearOf(const QRect& corner) { corner_ = corner; }

 private:
  void keepCentredBarsBesidePanels(const QSize& container);
  // Where the widgets of the window marked as covering the view begin at the
  // right, in the bar's coordinates, for a bar of that height at `y`.
  int rightEdgeBeside(const QWidget* bar, int y, int limit) const;

  struct Entry {
    QPointer<QWidget> widget;
    OverlaySpot spot;
  };
  std::vector<Entry> entries_;
  QPointer<QWidget> window_;
  QRect corner_;
  std::unique_ptr<QObject> coverWatch_;
};

}  // namespace tvk::app
