// The last step: the automatic update check of a window left open.
#include "app/platform/AppUpdate.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"

namespace tvk::app {

namespace {

constexpr int kCheckDelayMs = 5000;

}  // namespace

void runUpdateCheckStep(const CommandLineActions& cli) {
  // A run that makes a picture ends soon and asks nobody.
  if (cli.isSet(QStringLiteral("render")) || cli.isSet(QStringLiteral("screenshot"))) return;
  if (!appupdate::updaterAvailable()) return;
  MainWindow* window = cli.window();
  afterStepDelay(kCheckDelayMs, window, [window] { window->checkForUpdates(false); });
}

}  // namespace tvk::app
