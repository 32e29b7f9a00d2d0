#include "app/startup/CommandLineActions.h"

#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineFiles.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/SketchCommandLineSteps.h"

#include <QCommandLineParser>

namespace tvk::app {

CommandLineActions::CommandLineActions(const QCommandLineParser& parser, MainWindow* window)
    : parser_(parser), window_(window) {}

bool CommandLineActions::isSet(const QString& option) const {
  return commandLineActionOptions().contains(option) && parser_.isSet(option);
}

QString CommandLineActions::value(const QString& option) const {
  return commandLineActionOptions().contains(option) ? parser_.value(option) : QString();
}

QStringList CommandLineActions::positionalArguments() const {
  return parser_.positionalArguments();
}

int commandLineNumber(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok, 10);
  return ok ? n : 0;
}

QString runCommandLineActions(const QCommandLineParser& parser, MainWindow* window) {
  const CommandLineActions cli(parser, window);
  prepareDrawingStep(cli);
  prepareOutputSteps(cli);
  QString error = openCommandLineFiles(parser, window);
  if (!error.isEmpty()) return error;
  runSketchExtrasStep(parser, window);
  error = runSketchCommandLineSteps(parser, window);
  if (error.isEmpty()) error = runCommandStep(cli);
  if (!error.isEmpty()) return error;
  const DrawingStepResult drawing = runDrawingStep(cli);
  if (drawing.stop) return {};
  // Each of these either stops the run (true) or leaves it to the next step.
  if (runSimulationStep(cli)) return {};
  if (runAnalysisStep(cli)) return {};
  if (runInstructionsStep(cli)) return {};
  if (runTopologyDemoStep(cli)) return {};
  if (runDocExtrasStep(cli)) return {};
  if (runCamStep(cli)) return {};
  if (runTurntableStep(cli)) return {};
  if (runRenderStep(cli)) return {};
  runScreenshotStep(cli, drawing.window);
  runUpdateCheckStep(cli);
  return {};
}

}  // namespace tvk::app
