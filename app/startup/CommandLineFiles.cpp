#include "app/startup/CommandLineFiles.h"

#include "app/automation/ExampleModels.h"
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

QString openDemoExample(const QCommandLineParser& parser, MainWindow* window) {
  const CommandLineActions cli(parser, window);
  if (!cli.isSet(QStringLiteral("demo"))) return {};
  const QString key = cli.value(QStringLiteral("demo"));
  // The empty key is the bracket, as in the examples' own table.
  if (!key.isEmpty() && !exampleKeys().contains(key))
    return QStringLiteral("Beispielmodell „%1“ gibt es nicht (%2)")
        .arg(key, exampleKeys().join(QStringLiteral(", ")));
  window->buildExample(key);
  return {};
}

QString openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window) {
  openPendingFile(window);
  const QString error = openDemoExample(parser, window);
  if (!error.isEmpty()) return error;
  openPositionalFile(parser, window);
  return {};
}

}  // namespace tvk::app
