#include "app/startup/OutputSteps.h"

#include "app/startup/CommandLineActions.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"

namespace tvk::app {

void prepareOutputSteps(const CommandLineActions& cli) {
  // The drawing export stops the run before these steps and owes its own line.
  if (cli.isSet(QStringLiteral("drawing")) && cli.isSet(QStringLiteral("drawing-export"))) return;
  // The first step that stops the run is the one whose line is owed.
  if (cli.isSet(QStringLiteral("simulate"))) {
    reportModalDialogsAs(QStringLiteral("Simulation: FEHLER"), kOutputFailed);
  } else if (cli.isSet(QStringLiteral("analysis"))) {
    reportModalDialogsAs(QStringLiteral("Analyse: FEHLER"), kOutputFailed);
  } else if (cli.isSet(QStringLiteral("instructions"))) {
    reportModalDialogsAs(QStringLiteral("Montageanleitung: FEHLER"), kOutputFailed);
  } else if (cli.isSet(QStringLiteral("cam"))) {
    reportModalDialogsAs(QStringLiteral("CAM: FEHLER"), kOutputFailed);
  } else if (cli.isSet(QStringLiteral("turntable"))) {
    reportModalDialogsAs(QStringLiteral("Drehteller: FEHLER"), kOutputFailed);
  } else if (cli.isSet(QStringLiteral("render"))) {
    reportModalDialogsAs(QStringLiteral("Render: FEHLER"), kOutputFailed);
  }
}

bool laterStepMakesPicture(const CommandLineActions& cli) {
  for (const char* option : {"cam", "turntable", "render", "screenshot"})
    if (cli.isSet(QLatin1String(option))) return true;
  return false;
}

}  // namespace tvk::app
