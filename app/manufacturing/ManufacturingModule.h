// The manufacturing tools as a module of the main window: the commands
// "cost", "nesting" and "cutlist" run their dialogs modally on the window's
// document; "flat_dxf" saves its flat patterns as DXF.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class ManufacturingModule : public WindowModule {
 public:
  explicit ManufacturingModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

 private:
  void writeFlatPattern();

  WindowContext& context_;
};

}  // namespace tvk::app
