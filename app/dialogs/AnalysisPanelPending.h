// The analyses' side panel until their subsystem comes: after the window's
// opener found a body, the command of the mode says with the one toast that
// it is not available yet; no empty panel opens.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class AnalysisPanelPending : public AnalysisPanels {
 public:
  explicit AnalysisPanelPending(WindowContext& context) : context_(context) {}

  AnalysisPanel* createAnalysisPanel(QWidget* parent, int mode) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
