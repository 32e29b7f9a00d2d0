// Stand-in for the analysis panel floating over the 3D view until that panel
// exists; the window keeps it null, and places it when it is there.
#pragma once

#include <QFrame>

namespace tvk::app {

class AnalysisPanelPending : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;

  // After the panel itself is placed: places the result overlay at the view's right edge.
  void placeInViewer() {}
};

}  // namespace tvk::app
