// --render MODUS:BREITExHÖHE:DATEI: the view switched to ray tracing (1) or
// path tracing (2), rendered offscreen at the size and saved.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QImage>

namespace tvk::app {

namespace {

// Both count from the step: the render mode is set first, the picture taken
// once the view had time to trace (path tracing accumulates much longer).
constexpr int kModeDelayMs = 1500;
constexpr int kPictureDelayMs = 4000;
constexpr int kPathTracedPictureDelayMs = 20000;
constexpr int kPathTracing = 2;

bool reflectionsWanted() {
  return commandLineNumber(qEnvironmentVariable("TARVIK_RENDER_REFLECTIONS")) != 0;
}

}  // namespace

RenderSpec parseRenderSpec(const QString& value) {
  RenderSpec spec;
  const QStringList parts = value.split(QLatin1Char(':'));
  spec.mode = commandLineNumber(parts.value(0));
  const QStringList size = parts.value(1).split(QLatin1Char('x'));
  spec.width = commandLineNumber(size.value(0));
  spec.height = commandLineNumber(size.value(1));
  spec.file = parts.mid(2).join(QLatin1Char(':'));
  return spec;
}

bool runRenderStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("render"))) return false;
  const RenderSpec spec = parseRenderSpec(cli.value(QStringLiteral("render")));
  MainWindow* window = cli.window();
  // A picture of an empty view would pass for one of the model.
  if (!window->context().document()->modelHasBody()) {
    printError(QStringLiteral("Render: FEHLER – Für ein Bild wird ein Körper benötigt"));
    endCommandLineRun(kMissingPrecondition);
    return true;
  }
  afterStepDelay(kModeDelayMs, window, [window, mode = spec.mode] {
    window->context().viewer()->setRenderMode(mode, true, reflectionsWanted());
    window->context().scene()->markDirty(SceneLayer::Colours);
  });
  const int pictureDelay = spec.mode == kPathTracing ? kPathTracedPictureDelayMs : kPictureDelayMs;
  afterStepDelay(pictureDelay, window, [window, spec] {
    // The size printed is the picture's own: the view gives its shown frame
    // for a size it cannot render, which is no picture of the size asked for.
    const QImage image = window->context().viewer()->renderImage(spec.width, spec.height);
    QString failure;
    if (image.size() != QSize(spec.width, spec.height)) {
      failure = QStringLiteral("die Ansicht ließ sich nicht in %1 × %2 Pixel rendern")
                    .arg(spec.width)
                    .arg(spec.height);
    } else {
      writeImageFile(image, spec.file, &failure);
    }
    printError(
        QStringLiteral("Render: %1x%2 %3")
            .arg(image.width())
            .arg(image.height())
            .arg(failure.isEmpty() ? QStringLiteral("gespeichert") : QStringLiteral("FEHLER – ") + failure));
    endCommandLineRun(failure.isEmpty() ? 0 : kOutputFailed);
  });
  return true;
}

}  // namespace tvk::app
