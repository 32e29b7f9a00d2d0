#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "model/Document.h"
#include "model/FeatureType.h"

namespace tvk::app {

QString runCommandStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("command"))) return {};
  const QString value = cli.value(QStringLiteral("command"));
  MainWindow* window = cli.window();
  const QLatin1String editPrefix("edit:");
  if (!value.startsWith(editPrefix)) {
    // A type nobody knows would only open a panel that shows its failure.
    if (!model::findFeatureType(value))
      return QStringLiteral("--command: Unbekannter Feature-Typ „%1“").arg(value);
    window->createFeature(value, {});
    return {};
  }
  const int wanted = commandLineNumber(value.mid(editPrefix.size()));
  int count = 0;
  for (const auto& feature : window->context().document()->document().features) {
    if (feature->type == QLatin1String("sketch")) continue;
    if (++count == wanted) {
      window->editFeature(feature->id);
      return {};
    }
  }
  return QStringLiteral(
             "--command %1: Feature Nr. %2 gibt es nicht (das Bauteil hat %3 Features außer Skizzen)")
      .arg(value, value.mid(editPrefix.size()))
      .arg(count);
}

}  // namespace tvk::app
