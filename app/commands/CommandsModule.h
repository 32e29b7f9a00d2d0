// The command table and the ribbon pages as a module of the main window:
// registered first, so that every later module finds the table standing.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CommandsModule : public WindowModule {
 public:
  explicit CommandsModule(MainWindow& window) : window_(window) {}

  void addCommands() override;
  void addRibbonPages() override;

 private:
  MainWindow& window_;
};

}  // namespace tvk::app
