// The drawing editor as a module of the main window: the command "drawing"
// opens a further drawing window on the window's document.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class DrawingsModule : public DrawingEditing {
 public:
  explicit DrawingsModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  QMainWindow* openDrawingWindow() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
