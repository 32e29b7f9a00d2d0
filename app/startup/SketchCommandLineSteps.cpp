#include "app/startup/SketchCommandLineSteps.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "model/Document.h"

#include <QCommandLineParser>

namespace tvk::app {

namespace {

// Base 10; text that is no number, or one beyond 32 bits, reads as 0.
int optionNumber(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const int value = parser.value(name).toInt(&ok, 10);
  return ok ? value : 0;
}

}  // namespace

void runSketchCommandLineSteps(const QCommandLineParser& parser, MainWindow* window) {
  const QString editSketch = QStringLiteral("edit-sketch");
  if (!parser.isSet(editSketch)) return;
  const int wanted = optionNumber(parser, editSketch);
  int count = 0;
  for (const auto& feature : window->documentController->document().features) {
    if (feature->type != QLatin1String("sketch") || ++count != wanted) continue;
    window->editSketch(feature->id);
    break;
  }
  const QString sketchTool = QStringLiteral("sketch-tool");
  if (parser.isSet(sketchTool) && window->sketchEditor)
    window->sketchEditor->setTool(static_cast<SketchEditor::Tool>(optionNumber(parser, sketchTool)));
}

}  // namespace tvk::app
