#include "app/startup/CommandLineFiles.h"

#include "app/shell/MainWindow.h"
#include "app/startup/PendingFile.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tvk::app {

void openPositionalFile(const QCommandLineParser& parser, MainWindow* window) {
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty()) window->openFile(QFileInfo(files.first()).absoluteFilePath());
}

void openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window) {
  openPendingFile(window);
  openPositionalFile(parser, window);
}

}  // namespace tvk::app
