// The manufacturing tools as a module of the main window: the commands
// "cost" and "nesting" run their dialogs modally on the window's document.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class ManufacturingModule : public WindowModule {
 public:
  explicit ManufacturingModule(MainWindow& window) : window_(window) {}

  void addCommands() override;

 private:
  MainWindow& window_;
};

}  // namespace tvk::app
