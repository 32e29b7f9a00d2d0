#include "app/startup/CommandLineFiles.h"

#include "app/shell/Examples.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/PendingFile.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tvk::app {

void openPositionalFile(const QCommandLineParser& parser, MainWindow* window) {
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty()) window->openFile(QFileInfo(files.first()).absoluteFilePath());
}

void openDemoExample(const QCommandLineParser& parser, MainWindow* window) {
  const CommandLineActions cli(parser, window);
  if (cli.isSet(QStringLiteral("demo"))) window->buildExample(cli.value(QStringLiteral("demo")));
}

void openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window) {
  openPendingFile(window);
  openDemoExample(parser, window);
  openPositionalFile(parser, window);
}

}  // namespace tvk::app
