// The automation of the window as a module: the macro editor beside the
// window, the variant table and the batch conversion as modal dialogs.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class MacroDialog;

class MacrosModule : public WindowModule {
 public:
  explicit MacrosModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  // Non-modal; it deletes itself when closed.
  MacroDialog* showMacros();
  void showVariants();
  void showBatch();

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
