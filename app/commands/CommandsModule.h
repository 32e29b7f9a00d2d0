// The command table and the ribbon pages as a module of the main window:
// registered first, so that every later module finds the table standing.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class CommandsModule : public WindowModule {
 public:
  explicit CommandsModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  void addRibbonPages() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
