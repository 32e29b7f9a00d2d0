// The engineering calculators as a module of the main window: each of the
// commands "calc_fit", "calc_chain", "calc_bolt" and "calc_spring" runs its
// dialog modally over the window. The dialogs need nothing of the window but
// their parent.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CalculatorsModule : public WindowModule {
 public:
  explicit CalculatorsModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
