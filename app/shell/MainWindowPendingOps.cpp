#include "app/shell/MainWindow.h"

#include "app/shell/CommandRegistry.h"

#include <QAction>

namespace tvk::app {

void MainWindow::showNotAvailable(const QString& command) {
  const QAction* action = commands->action(command);
  QString text = action ? action->text() : command;
  // Texts of the command table escape a literal ampersand as "&&".
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  showToast(QStringLiteral("„%1“ ist in dieser Version noch nicht verfügbar").arg(text), true);
}

}  // namespace tvk::app
