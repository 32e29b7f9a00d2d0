// The window's report of a foreign file that brought no bodies, kept with the
// dialog it shows.
#include "app/dialogs/ImportInfoDialog.h"
#include "app/shell/MainWindow.h"
#include "io/ImportResult.h"

namespace tvk::app {

void MainWindow::showImportFailure(const io::ImportResult& result, const QString& path) {
  ImportInfoDialog dialog(result, path, this);
  dialog.exec();
}

}  // namespace tvk::app
