/*
 * Holds the viewer's input slot while one sketch is being edited and reports the sketch's state as
 * a status line. The constructor looks up the plane and runs the solver once; the resulting
 * conflict count and free degrees are stored, and statusText later combines them with a fresh
 * lookup of the feature. The two MainWindow functions at the end bound its life: opening creates
 * it, connects its signals and aims the camera at its plane, closing deletes it, which gives the
 * input slot back.
 */
#include "app/sketcher/SketchEditorPending.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "sketch/Sketch.h"
#include "sketch/Solver.h"

#include <QKeyEvent>
#include <QSettings>

namespace tvk::app {

SketchEditorPending::SketchEditorPending(MainWindow* mainWindow, int sketchId)
    : QObject(mainWindow), window(mainWindow), featureId(sketchId) {
  // Without an entry in the final state the plane keeps its default axes.
  const model::Document& document = window->documentController->document();
  if (const auto entry = document.finalState.sketches.find(featureId);
      entry != document.finalState.sketches.end())
    plane = entry->second.plane;
  if (const model::Feature* feature = document.findFeature(featureId); feature && feature->sketch) {
    // A copy: the analysis must not move the document's sketch.
    sketch::Sketch copy = *feature->sketch;
    // Solved before the analysis, so that the free degrees are counted on the solved geometry.
    const sketch::SolveResult solved = sketch::solveSketch(copy);
    conflicts = solved.ok ? 0 : int(solved.violated.size());
    dof = sketch::analyzeDof(copy).dof;
  }
  window->viewer->inputHandler = this;
}

SketchEditorPending::~SketchEditorPending() {
  // Cleared only while it still points here, so that a handler installed since then stays in
  // place.
  if (window->viewer->inputHandler == this) window->viewer->inputHandler = nullptr;
}

QString SketchEditorPending::statusText() const {
  // The first matching case wins: conflicts hide open degrees, and an empty sketch is reported as
  // empty whatever dof holds.
  if (conflicts > 0)
    return QStringLiteral("Widersprüchlich – %1 Bedingung(en) nicht erfüllbar").arg(conflicts);
  const model::Feature* feature = window->documentController->document().findFeature(featureId);
  if (!feature || !feature->sketch || feature->sketch->entities.empty())
    return QStringLiteral("Leer – Werkzeug wählen und zeichnen");
  if (dof > 0)
    return QStringLiteral("%1 Freiheitsgrad%2 offen")
        .arg(dof)
        .arg(dof == 1 ? QString() : QStringLiteral("e"));
  return QStringLiteral("Vollständig bestimmt");
}

int SketchEditorPending::dimDisplayMode() const {
  return QSettings().value(QStringLiteral("sketchDimDisplay"), 0).toInt();
}

void SketchEditorPending::setDimDisplayMode(int mode) {
  QSettings().setValue(QStringLiteral("sketchDimDisplay"), mode);
  window->viewer->requestRedraw();
}

bool SketchEditorPending::keyPress(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  Q_EMIT finishRequested();
  return true;
}

// The window reaches the editor only through these two, so that the shell
// below this folder never includes it.
void MainWindow::openSketchEditor(int featureId) {
  auto* editor = new SketchEditorPending(this, featureId);
  sketchEditor = editor;
  connect(editor, &SketchEditorPending::changed, this, &MainWindow::refreshStatus);
  connect(editor, &SketchEditorPending::toolChanged, this, &MainWindow::refreshStatus);
  connect(editor, &SketchEditorPending::finishRequested, this, [this] { finishSketch(true); });
  viewer->setCamera(editor->plane, true);
}

int MainWindow::closeSketchEditor() {
  // Read before the delete, because the caller still needs the id afterwards.
  const int featureId = sketchEditor->featureId;
  delete sketchEditor;
  sketchEditor = nullptr;
  return featureId;
}

}  // namespace tvk::app
