// Stand-in for the milling panel floating over the 3D view until that panel
// exists: the window opens, places and closes it as it will the real one.
#pragma once

#include "app/panel/SidePanelPending.h"

namespace tvk::app {

class MainWindow;

class CamPanelPending : public SidePanelPending {
  Q_OBJECT

 public:
  CamPanelPending(MainWindow*, QWidget* parent)
      : SidePanelPending(QStringLiteral("CAM FRÄSEN"), true, parent) {}
};

}  // namespace tvk::app
