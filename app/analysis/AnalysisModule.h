// The analyses as a module of the main window: it makes the analysis panel
// for the window's opener and opens the section properties.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class AnalysisModule : public AnalysisPanels {
 public:
  explicit AnalysisModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  AnalysisPanel* createAnalysisPanel(QWidget* parent, int mode) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
