// Stand-in for rebuilding a Solid Edge assembly as an assembly document:
// until that exists, the file is read and whatever the reader says is shown
// as the open failure; the open document stays.
#include "app/shell/MainWindow.h"

#include "app/shell/MessageBoxes.h"
#include "io/SolidEdgeAssembly.h"

namespace tvk::app {

bool MainWindow::openSolidEdgeAssembly(const QString& path) {
  QString error;
  // A reader that found the parts still leaves nothing to build them with.
  if (!io::readSolidEdgeAssembly(path, &error).empty() || error.isEmpty())
    error = QStringLiteral("Solid-Edge-Baugruppen können noch nicht geöffnet werden");
  showWarningBox(this, QStringLiteral("Datei konnte nicht geöffnet werden:\n") + error);
  return false;
}

}  // namespace tvk::app
