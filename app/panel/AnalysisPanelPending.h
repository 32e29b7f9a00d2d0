// Stand-in for the analysis panel floating over the 3D view until that panel
// exists: it keeps the mode it was asked for.
#pragma once

#include "app/panel/SidePanelPending.h"

namespace tvk::app {

class MainWindow;

class AnalysisPanelPending : public SidePanelPending {
  Q_OBJECT

 public:
  AnalysisPanelPending(MainWindow*, QWidget* parent)
      : SidePanelPending(QStringLiteral("ANALYSE"), true, parent) {}

  // 0 wall thickness, 1 draft and undercut, 2 minimum distance, 3 comparison, 4 3D-print check.
  void setMode(int analysisMode) { mode = analysisMode; }
  int mode = 0;
};

}  // namespace tvk::app
