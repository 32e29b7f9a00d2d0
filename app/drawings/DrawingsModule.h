// The drawing editor as a module of the main window: the command "drawing"
// opens the drawing window of the window's document, one at a time.
#pragma once

#include "app/shell/WindowModule.h"

#include <QPointer>

namespace tvk::app {

class DrawingsModule : public DrawingEditing {
 public:
  explicit DrawingsModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  QMainWindow* openDrawingWindow() override;

 private:
  WindowContext& context_;
  // Closes itself when the document is replaced, so that it is always the
  // current document's.
  QPointer<QMainWindow> open_;
};

}  // namespace tvk::app
