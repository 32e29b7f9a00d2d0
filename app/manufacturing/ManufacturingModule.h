// The manufacturing tools as a module of the main window: the command "cost"
// runs the cost dialog modally on the window's document.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class ManufacturingModule : public WindowModule {
 public:
  explicit ManufacturingModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
