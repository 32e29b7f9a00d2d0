// The side panels of milling, the analyses and the simulation until their
// subsystems come: each command checks what its panel needs, then says with
// the one toast that it is not available yet; no empty panel opens.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class SidePanelsPending : public SidePanelOpening {
 public:
  explicit SidePanelsPending(MainWindow& window) : window_(window) {}

  QWidget* openCamPanel() override;
  // mode: wall thickness, draft, distance, comparison, print check.
  QWidget* openAnalysisPanel(int mode) override;
  QWidget* openSimulationPanel() override;

 private:
  MainWindow& window_;
};

}  // namespace tvk::app
