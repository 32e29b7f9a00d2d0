// --cam: the example set-up of the document's body computed and written as
// G-code, with one result line; the screenshot step, when asked for, then
// shows the panel with its toolpaths.
#include "app/panel/AreaPanels.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"

#include <unistd.h>

namespace tvk::app {

namespace {

constexpr int kCamFailed = 3;

}  // namespace

void runCamStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("cam"))) return;
  // Without a body the window has said so in its toast; the later steps run.
  auto* panel = qobject_cast<CamPanel*>(cli.window()->openCamPanel());
  if (!panel) return;
  panel->createExample();
  const bool computed = panel->computePaths();
  // Written even when an operation failed: the program holds the others.
  const bool written = panel->writeGcodeFile(cli.value(QStringLiteral("cam")));
  const bool ok = computed && written;
  printError(QStringLiteral("CAM: %1 – %2")
                 .arg(ok ? QStringLiteral("ok") : QStringLiteral("FEHLER"), panel->summaryText()));
  if (!cli.isSet(QStringLiteral("screenshot"))) ::_exit(ok ? 0 : kCamFailed);
}

}  // namespace tvk::app
