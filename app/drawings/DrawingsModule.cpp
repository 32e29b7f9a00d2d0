#include "app/drawings/DrawingsModule.h"

#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "model/Document.h"

namespace tvk::app {

void DrawingsModule::addCommands() {
  connectCommand(window_, QStringLiteral("drawing"), [this] { openDrawingWindow(); });
}

QMainWindow* DrawingsModule::openDrawingWindow() {
  window_.closeBusyEditors();
  if (window_.documentController->document().finalState.bodies.empty()) {
    window_.showToast(QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"), true);
    return nullptr;
  }
  auto* drawing = new DrawingWindow(window_.documentController, 0, &window_);
  drawing->setWindowFlag(Qt::Window);
  drawing->show();
  return drawing;
}

}  // namespace tvk::app
