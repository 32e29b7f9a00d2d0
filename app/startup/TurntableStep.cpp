// --turntable DATEI: one turn of the camera around the model, 1.5 s after the
// start, as an animated GIF, an MP4 or a folder of frames.
#include "app/dialogs/TurntableRender.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"

namespace tvk::app {

namespace {

constexpr int kRenderDelayMs = 1500;
constexpr QSize kVideoSize(480, 360);
constexpr int kVideoSeconds = 3;

}  // namespace

bool runTurntableStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("turntable"))) return false;
  MainWindow* window = cli.window();
  // Turns of an empty view would pass for a video of the model.
  if (!window->context().document()->modelHasBody()) {
    printError(QStringLiteral("Drehteller: FEHLER – Für den Drehteller wird ein Körper benötigt"));
    endCommandLineRun(kMissingPrecondition);
    return true;
  }
  afterStepDelay(kRenderDelayMs, window, [window, path = cli.value(QStringLiteral("turntable"))] {
    endWithWriterAnswer(QStringLiteral("Drehteller"),
                        renderTurntable(&window->context(), path, kVideoSize, kVideoSeconds, false, {}));
  });
  return true;
}

}  // namespace tvk::app
