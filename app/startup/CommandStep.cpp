#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "model/Document.h"

namespace tvk::app {

void runCommandStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("command"))) return;
  const QString value = cli.value(QStringLiteral("command"));
  MainWindow* window = cli.window();
  const QLatin1String editPrefix("edit:");
  if (!value.startsWith(editPrefix)) {
    // An unknown type is added as well: the panel and the feature's error then say what went wrong.
    window->createFeature(value, {});
    return;
  }
  const int wanted = commandLineNumber(value.mid(editPrefix.size()));
  int count = 0;
  for (const auto& feature : window->documentController->document().features) {
    if (feature->type == QLatin1String("sketch")) continue;
    if (++count == wanted) {
      window->editFeature(feature->id);
      return;
    }
  }
}

}  // namespace tvk::app
