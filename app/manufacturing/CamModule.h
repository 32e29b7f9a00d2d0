// Milling as a module of the main window: its command "cam" opens the CAM
// panel through the window's opener, for which it makes the panel (the
// command-line run reaches it through MainWindow::openCamPanel too).
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CamModule : public CamPanels {
 public:
  explicit CamModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

  CamPanel* createCamPanel(QWidget* parent) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
