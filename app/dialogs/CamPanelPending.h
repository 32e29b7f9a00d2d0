// The milling side panel until its subsystem comes: after the window's opener
// found a body, the one toast says that it is not available yet; no empty
// panel opens.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CamPanelPending : public CamPanels {
 public:
  explicit CamPanelPending(WindowContext& context) : context_(context) {}

  CamPanel* createCamPanel(QWidget* parent) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
