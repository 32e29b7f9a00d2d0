// --instructions DATEI: the assembly instructions written 1.5 s after the
// start, as DOCX or PDF by the file's suffix.
#include "app/assembly/AssemblyInstructions.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"

namespace tvk::app {

namespace {

constexpr int kWriteDelayMs = 1500;

}  // namespace

bool runInstructionsStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("instructions"))) return false;
  MainWindow* window = cli.window();
  afterStepDelay(kWriteDelayMs, window, [window, path = cli.value(QStringLiteral("instructions"))] {
    endWithWriterAnswer(QStringLiteral("Montageanleitung"), writeAssemblyInstructions(window, path));
  });
  return true;
}

}  // namespace tvk::app
