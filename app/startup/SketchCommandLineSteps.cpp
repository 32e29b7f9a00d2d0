/*
 * Turns the sketch options into calls on the main window and its sketch editor. Both steps first
 * have the window open a sketch and then fetch the editor from the context, checking that there is
 * one before using it. Only the edit step reports a problem, as a returned text; the showcase step
 * just stops.
 */
#include "app/startup/SketchCommandLineSteps.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "model/Document.h"
#include "model/Origin.h"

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

void runSketchExtrasStep(const QCommandLineParser& parser, MainWindow* window) {
  const QString option = QStringLiteral("sketch-extras");
  if (!parser.isSet(option)) return;
  window->startSketch(model::datumRef(model::OriginXY));
  if (!window->context().sketchEditor()) return;
  const QString value = parser.value(option);
  const qsizetype colon = value.indexOf(QLatin1Char(':'));
  // "a.dxf:b.png" passes "a.dxf" and "b.png"; "a.dxf" alone passes an empty second text.
  window->context().sketchEditor()->demoExtras(colon < 0 ? value : value.left(colon),
                                               colon < 0 ? QString() : value.mid(colon + 1));
}

QString runSketchCommandLineSteps(const QCommandLineParser& parser, MainWindow* window) {
  const QString editSketch = QStringLiteral("edit-sketch");
  if (!parser.isSet(editSketch)) return {};
  const int wanted = optionNumber(parser, editSketch);
  int count = 0;
  int found = 0;
  for (const auto& feature : window->context().document()->document().features) {
    if (feature->type != QLatin1String("sketch")) continue;
    // Counting from 1 means a wanted 0, as from unreadable text, matches nothing. The loop runs on
    // after a match, but count matters only to the message, where it is the total.
    if (++count == wanted) found = feature->id;
  }
  if (!found)
    return QStringLiteral("--edit-sketch: Skizze Nr. %1 gibt es nicht (das Bauteil hat %2 Skizzen)")
        .arg(parser.value(editSketch))
        .arg(count);
  window->editSketch(found);
  const QString sketchTool = QStringLiteral("sketch-tool");
  if (parser.isSet(sketchTool) && window->context().sketchEditor())
    window->context().sketchEditor()->setTool(
        static_cast<SketchEditor::Tool>(optionNumber(parser, sketchTool)));
  return {};
}

}  // namespace tvk::app
