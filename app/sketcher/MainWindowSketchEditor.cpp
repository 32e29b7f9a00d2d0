// The window's side of the sketch editor: creating and deleting it and showing
// its state. These members live here because the shell below this folder
// cannot see the editor.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <QAction>
#include <QLabel>

namespace tvk::app {

void MainWindow::openSketchEditor(int featureId) {
  auto* editor = new SketchEditor(this, featureId);
  sketchEditor = editor;
  connect(editor, &SketchEditor::changed, this, &MainWindow::refreshStatus);
  connect(editor, &SketchEditor::toolChanged, this, &MainWindow::refreshStatus);
  connect(editor, &SketchEditor::finishRequested, this, [this] { finishSketch(true); });
  viewer->setCamera(editor->plane, true);
}

int MainWindow::closeSketchEditor() {
  const int featureId = sketchEditor->featureId;
  delete sketchEditor;
  sketchEditor = nullptr;
  return featureId;
}

void MainWindow::refreshSketchStatus() {
  if (!sketchEditor) return;
  const SketchEditor& editor = *sketchEditor;
  // The editor's own history takes over undo and redo while it lives.
  if (QAction* undo = actions.value(QStringLiteral("undo"))) undo->setEnabled(!editor.undoStack.empty());
  if (QAction* redo = actions.value(QStringLiteral("redo"))) redo->setEnabled(!editor.redoStack.empty());
  const Theme& theme = Theme::instance();
  const model::Feature* feature = documentController->document().findFeature(editor.featureId);
  const bool open = editor.freeDegrees > 0 || !editor.unsatisfied.empty();
  hudLabel->setText(QStringLiteral("<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span "
                                   "style='color:%4;font-size:11px'>%5</span>")
                        .arg(feature ? feature->name.toHtmlEscaped() : QString(),
                             (open ? theme.accent : theme.success).name(), editor.statusText(),
                             theme.textMute.name(), editor.hintText().toHtmlEscaped()));
  layoutOverlays();
}

}  // namespace tvk::app
