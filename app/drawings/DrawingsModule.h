// The drawing editor as a module of the main window: the command "drawing"
// opens a further drawing window on the window's document.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class DrawingsModule : public DrawingEditing {
 public:
  explicit DrawingsModule(MainWindow& window) : window_(window) {}

  void addCommands() override;
  QMainWindow* openDrawingWindow() override;

 private:
  MainWindow& window_;
};

}  // namespace tvk::app
