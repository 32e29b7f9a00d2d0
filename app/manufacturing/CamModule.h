// Milling as a module of the main window: it makes the CAM panel for the
// window's opener (the command "cam" and the command-line run reach it
// through MainWindow::openCamPanel).
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CamModule : public CamPanels {
 public:
  explicit CamModule(WindowContext& context) : context_(context) {}

  CamPanel* createCamPanel(QWidget* parent) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
