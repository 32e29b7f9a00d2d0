#include "app/startup/CommandLineActionsPending.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/startup/Console.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

namespace tvk::app {

namespace {

constexpr int kScreenshotDelayMs = 2200;
constexpr int kFramePollMs = 50;
// A view that has not drawn by then never will; the picture is taken anyway.
constexpr qint64 kFrameWaitMs = 30000;

void grabWhenDrawn(MainWindow* window, const QString& path, const QElapsedTimer& waiting) {
  if (!window->viewer->firstFrameDone && waiting.elapsed() < kFrameWaitMs) {
    QTimer::singleShot(kFramePollMs, window,
                       [window, path, waiting] { grabWhenDrawn(window, path, waiting); });
    return;
  }
  const bool saved = grabWidgetImage(window).save(path);
  if (!saved) printError(QStringLiteral("Bildschirmfoto: FEHLER"));
  // No window closes and no setting is written back: the run only made a picture.
  ::_exit(saved ? 0 : 3);
}

}  // namespace

void takeScreenshotAndExit(MainWindow* window, const QString& path) {
  QElapsedTimer waiting;
  waiting.start();
  grabWhenDrawn(window, path, waiting);
}

// The positional file, then the n-th sketch opened for editing with a tool
// chosen: enough for preview pictures of the sketch editor.
void openFileAndSketch(const QCommandLineParser& parser, MainWindow* window) {
  const QString file = parser.positionalArguments().value(0);
  if (!file.isEmpty()) {
    QString error;
    if (!window->documentController->openFile(QFileInfo(file).absoluteFilePath(), &error))
      printError(QStringLiteral("Datei konnte nicht geöffnet werden:\n") + error);
  }
  if (!parser.isSet(QStringLiteral("edit-sketch"))) return;
  int wanted = parser.value(QStringLiteral("edit-sketch")).toInt();
  for (const auto& feature : window->documentController->document().features) {
    if (feature->type != QLatin1String("sketch") || --wanted != 0) continue;
    window->editSketch(feature->id);
    const int tool = parser.value(QStringLiteral("sketch-tool")).toInt();
    // Only the editor's own tools; any other number would leave it in no tool at all.
    if (window->sketchEditor && parser.isSet(QStringLiteral("sketch-tool")) && tool >= SketchEditor::Select &&
        tool <= SketchEditor::ImageMove)
      window->sketchEditor->setTool(SketchEditor::Tool(tool));
    return;
  }
}

void runCommandLineActions(const QCommandLineParser& parser, MainWindow* window) {
  openFileAndSketch(parser, window);
  if (!parser.isSet(QStringLiteral("screenshot"))) return;
  const QString path = parser.value(QStringLiteral("screenshot"));
  QTimer::singleShot(kScreenshotDelayMs, window, [window, path] { takeScreenshotAndExit(window, path); });
}

}  // namespace tvk::app
