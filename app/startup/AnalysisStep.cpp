// --analysis ART[@VERGLEICH]:BILD: the analysis panel in the kind's mode,
// evaluated and photographed.
#include "app/panel/AreaPanels.h"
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
  QPointer<AnalysisPanel> panel = qobject_cast<AnalysisPanel*>(window->openAnalysisPanel(spec.mode));
  if (!panel) {
    endCommandLineRun(kMissingPrecondition);
    return true;
  }
  panel->setCompareFile(spec.compareFile);
  afterStepDelay(kEvaluateDelayMs, window, [panel] {
    if (panel) panel->evaluate();
  });
  afterStepDelay(kPictureDelayMs, window, [window, image = spec.image] {
    window->context().scene()->flush();
    QString cause;
    if (writeImageFile(grabWidgetImage(window), image, &cause)) {
      endCommandLineRun(0);
      return;
    }
    printError(QStringLiteral("Analyse: FEHLER – ") + cause);
    endCommandLineRun(kOutputFailed);
  });
  return true;
}

}  // namespace tvk::app
