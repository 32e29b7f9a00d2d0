// Stand-in for the simulation panel floating over the 3D view until that panel
// exists; the window keeps it null, and places it when it is there.
#pragma once

#include <QFrame>

namespace tvk::app {

class SimulationPanelPending : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;

  // After the panel itself is placed: sizes the colour legend at the view's right edge.
  void placeLegend() {}
};

}  // namespace tvk::app
