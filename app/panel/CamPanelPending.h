// Stand-in for the cam panel floating over the 3D view until that panel
// exists; the window keeps it null, and places it when it is there.
#pragma once

#include <QFrame>

namespace tvk::app {

class CamPanelPending : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;
};

}  // namespace tvk::app
