#include "app/startup/CommandLineActions.h"
#include "app/view/Scene.h"

#include "app/drawings/DrawingWindow.h"

#include "app/shell/MainWindow.h"
#include "app/startup/Console.h"
#include "app/startup/StepTiming.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/ImageFile.h"
#include "app/view/Viewer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace tvk::app {

namespace {

constexpr int kScreenshotDelayMs = 2200;
constexpr int kDrawingScreenshotDelayMs = 2500;
constexpr int kFramePollMs = 50;
// A view that has not drawn by then never will; the picture is taken anyway.
constexpr qint64 kFrameWaitMs = 30000;

void grabWhenDrawn(MainWindow* window, const QString& path, const QElapsedTimer& waiting) {
  if (!window->context().viewer()->firstFrameDone && waiting.elapsed() < kFrameWaitMs) {
    QTimer::singleShot(kFramePollMs, window,
                       [window, path, waiting] { grabWhenDrawn(window, path, waiting); });
    return;
  }
  // The picture shows the scene as it is now.
  window->context().scene()->flush();
  QString cause;
  const bool saved = writeImageFile(grabWidgetImage(window), path, &cause);
  if (!saved) printError(QStringLiteral("Bildschirmfoto: FEHLER – ") + cause);
  // No window closes and no setting is written back: the run only made a
  // picture. A view that never drew keeps its start mark: the next start
  // renders in software.
  if (!window->context().viewer()->firstFrameDone) {
    std::fflush(stderr);
    ::_exit(saved ? 0 : kOutputFailed);
  }
  endCommandLineRun(saved ? 0 : kOutputFailed);
}

}  // namespace

void takeScreenshotAndExit(MainWindow* window, const QString& path) {
  QElapsedTimer waiting;
  waiting.start();
  grabWhenDrawn(window, path, waiting);
}

void runScreenshotStep(const CommandLineActions& cli, DrawingWindow* drawing) {
  if (!cli.isSet(QStringLiteral("screenshot"))) return;
  MainWindow* window = cli.window();
  const QString path = cli.value(QStringLiteral("screenshot"));
  if (drawing) {
    afterStepDelay(kDrawingScreenshotDelayMs, drawing, [drawing, path] {
      // The picture shows the exact views, however long they take.
      drawing->runCommand([drawing] {
        for (const drawing::View& view : std::vector<drawing::View>(drawing->currentSheet().views))
          drawing->geometry(view);
      });
      QString cause;
      const bool saved = writeImageFile(drawing->grab().toImage(), path, &cause);
      if (!saved) printError(QStringLiteral("Bildschirmfoto: FEHLER – ") + cause);
      endCommandLineRun(saved ? 0 : kOutputFailed);
    });
    return;
  }
  afterStepDelay(kScreenshotDelayMs, window, [window, path] { takeScreenshotAndExit(window, path); });
}

}  // namespace tvk::app
