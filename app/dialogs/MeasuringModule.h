// Measuring, the section view and the interference check as a module of the
// main window: they change how the model is shown, never the document.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class MeasuringModule : public ModelInspection {
 public:
  explicit MeasuringModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

  // The panel lives from one switch to the next; Escape switches it off too.
  void toggleMeasurePanel() override;
  // On at the selected face or the model's middle, or off.
  void toggleSectionView() override;
  void checkInterference() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
