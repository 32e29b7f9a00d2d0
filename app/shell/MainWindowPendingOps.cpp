// Stand-ins for window operations that the commands build: until they come,
// each only notes that it was called, so that the menus and the view bar that
// lead to them can be used and checked.
#include "app/shell/MainWindow.h"

#include <QMenu>

namespace tvk::app {

void MainWindow::showSavedViewsMenu(QMenu* menu) {
  menu->clear();
  pendingCalls.append(QStringLiteral("showSavedViewsMenu"));
}

void MainWindow::toggleComponentFixed(int componentId) {
  pendingCalls.append(QStringLiteral("toggleComponentFixed %1").arg(componentId));
}

void MainWindow::moveComponent(int componentId) {
  pendingCalls.append(QStringLiteral("moveComponent %1").arg(componentId));
}

}  // namespace tvk::app
