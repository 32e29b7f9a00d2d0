// The frame of every side panel over the 3D view (simulation, analyses,
// milling, measuring): a heading, a close button and the signal the window
// listens to, and the spot the window keeps it in while it is open.
#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

namespace tvk::app {

// Where the window keeps a side panel: placed after the overlays of lower
// rank, with a fixed height of at most `heightCap` and at least `heightFloor`
// (less the margins); 0 leaves the panel its own height.
struct SidePanelSpot {
  int rank = 0;
  int heightCap = 0;
  int heightFloor = 0;
};

class SidePanel : public QFrame {
  Q_OBJECT

 public:
  using Spot = SidePanelSpot;

  // Without a close button the panel stays until its owner removes it.
  SidePanel(const QString& heading, bool closable, QWidget* parent, Spot spot = {});

  // The heading row, then the panel's own rows.
  QVBoxLayout* column = nullptr;
  const Spot spot;

 Q_SIGNALS:
  // The user closed the panel; the owner deletes it.
  void closed();
};

}  // namespace tvk::app
