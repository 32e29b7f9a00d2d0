#include "app/drawings/DrawingsModule.h"

#include <QAction>

#include "app/drawings/DrawingWindow.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

void DrawingsModule::addCommands() {
  if (QAction* action = window_.actions.value(QStringLiteral("drawing")))
    QObject::connect(action, &QAction::triggered, &window_, [this] { window_.openDrawing(); });
}

QMainWindow* DrawingsModule::openDrawingWindow() {
  auto* drawing = new DrawingWindow(window_.documentController, 0, &window_);
  drawing->setWindowFlag(Qt::Window);
  drawing->show();
  return drawing;
}

}  // namespace tvk::app
