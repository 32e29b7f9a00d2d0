// --cam: the example set-up of the document's body computed and written as
// G-code, with one result line; the screenshot step, when asked for, then
// shows the panel with its toolpaths.
#include "app/panel/AreaPanels.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"

#include <QTextDocumentFragment>

namespace tvk::app {

namespace {

// The panel's summary as one line of plain text: a terminal shows no tags.
QString plainSummary(const CamPanel& panel) {
  return QTextDocumentFragment::fromHtml(panel.summaryText())
      .toPlainText()
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
      .join(QStringLiteral(" · "));
}

void endCam(const QString& line, int status) {
  printError(QStringLiteral("CAM: ") + line);
  endCommandLineRun(status);
}

}  // namespace

bool runCamStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("cam"))) return false;
  // Without a body the window has said so in its toast; the run has no program to write.
  auto* panel = qobject_cast<CamPanel*>(cli.window()->openCamPanel());
  if (!panel) {
    endCam(QStringLiteral("FEHLER – Für CAM wird ein Körper benötigt"), kMissingPrecondition);
    return true;
  }
  panel->createExample();
  if (const QString refusal = panel->failureText(); !refusal.isEmpty()) {
    endCam(QStringLiteral("FEHLER – ") + refusal, kOutputFailed);
    return true;
  }
  const bool computed = panel->computePaths();
  // Written even when an operation failed: the program holds the others.
  const bool written = panel->writeGcodeFile(cli.value(QStringLiteral("cam")));
  const bool ok = computed && written;
  QString failure = panel->failureText();
  if (!ok && failure.isEmpty()) failure = QStringLiteral("G-Code nicht geschrieben");
  const QString line =
      ok ? QStringLiteral("ok – ") + plainSummary(*panel) : QStringLiteral("FEHLER – ") + failure;
  if (!ok || !cli.isSet(QStringLiteral("screenshot"))) {
    endCam(line, ok ? 0 : kOutputFailed);
    return true;
  }
  printError(QStringLiteral("CAM: ") + line);
  return false;
}

}  // namespace tvk::app
