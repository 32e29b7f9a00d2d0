// --analysis ART[@VERGLEICH]:BILD: the analysis panel in the kind's mode,
// evaluated and photographed.
#include "app/panel/AreaPanels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"

#include <QPointer>

#include <memory>

namespace tvk::app {

namespace {

constexpr int kEvaluateDelayMs = 800;
constexpr int kPictureDelayMs = 2500;

// The panel's modes in their order.
const char* const kKinds[] = {"wall", "draft", "distance", "compare", "print"};

// "C:\…" or "d:/…" at the position: a drive, not a separator.
bool startsWithDrive(const QString& text, qsizetype at) {
  return at + 2 < text.size() && text[at].isLetter() && text[at].unicode() < 128 &&
         text[at + 1] == QLatin1Char(':') &&
         (text[at + 2] == QLatin1Char('\\') || text[at + 2] == QLatin1Char('/'));
}

// The colon before the picture, or -1.
qsizetype pictureSeparator(const QString& value) {
  const qsizetype last = value.lastIndexOf(QLatin1Char(':'));
  if (last < 1 || !startsWithDrive(value, last - 1)) return last;
  // The last colon is the picture's drive when its letter begins the value or
  // follows a colon, which then is the separator.
  if (last == 1) return -1;
  return value[last - 2] == QLatin1Char(':') ? last - 2 : last;
}

void endAnalysis(const QString& failure, int status = kOutputFailed) {
  printError(failure.isEmpty() ? QStringLiteral("Analyse: ok")
                               : QStringLiteral("Analyse: FEHLER – ") + failure);
  endCommandLineRun(failure.isEmpty() ? 0 : status);
}

}  // namespace

AnalysisSpec parseAnalysisSpec(const QString& value) {
  AnalysisSpec spec;
  const qsizetype colon = pictureSeparator(value);
  const QString kindAndFile = colon < 0 ? value : value.left(colon);
  spec.image = colon < 0 ? value : value.mid(colon + 1);
  const qsizetype at = kindAndFile.indexOf(QLatin1Char('@'));
  spec.kind = at < 0 ? kindAndFile : kindAndFile.left(at);
  spec.compareFile = at < 0 ? QString() : kindAndFile.mid(at + 1);
  for (int mode = 0; mode < int(std::size(kKinds)); ++mode)
    if (spec.kind == QLatin1String(kKinds[mode])) spec.mode = mode;
  return spec;
}

bool runAnalysisStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("analysis"))) return false;
  const AnalysisSpec spec = parseAnalysisSpec(cli.value(QStringLiteral("analysis")));
  MainWindow* window = cli.window();
  const bool hasBody = window->context().document()->modelHasBody();
  QPointer<AnalysisPanel> panel = qobject_cast<AnalysisPanel*>(window->openAnalysisPanel(spec.mode));
  if (!panel) {
    endAnalysis(hasBody ? QStringLiteral("Diese Ausgabe des Programms hat keine Analysen")
                        : QStringLiteral("Für eine Analyse wird ein Körper benötigt"),
                kMissingPrecondition);
    return true;
  }
  panel->setCompareFile(spec.compareFile);
  // What the evaluation could not show; the picture shows the panel with it.
  auto failure = std::make_shared<QString>();
  afterStepDelay(kEvaluateDelayMs, window, [panel, failure] {
    if (!panel) {
      *failure = QStringLiteral("Das Analysefenster wurde vor der Auswertung geschlossen");
      return;
    }
    panel->evaluate();
    *failure = panel->evaluationFailure();
  });
  afterStepDelay(kPictureDelayMs, window, [window, failure, image = spec.image] {
    window->context().scene()->flush();
    QString cause;
    const bool saved = writeImageFile(grabWidgetImage(window), image, &cause);
    endAnalysis(failure->isEmpty() && !saved ? cause : *failure);
  });
  return true;
}

}  // namespace tvk::app
