#include "app/startup/CommandLineFiles.h"

#include "app/shell/MainWindow.h"
#include "app/startup/PendingFile.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tvk::app {

void openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window) {
  openPendingFile(window);
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty()) window->openFile(QFileInfo(files.first()).absoluteFilePath());
}

}  // namespace tvk::app
