// What the window does when the document, the view, the model tree, the
// timeline or the command panel report something, and its keys.
#include "app/shell/MainWindow.h"

#include "app/panel/CommandPanelPending.h"
#include "app/shell/DocumentController.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QTimer>

namespace tvk::app {

namespace {

constexpr int kBodyHighlightMs = 900;

}  // namespace

void MainWindow::refreshAll() {
  scene->rebuild();
  browser->refresh();
  timeline->update();
  timeline->updateGeometry();
  refreshStatus();
}

void MainWindow::setStatusText(const QString& text) {
  statusLabel->setText(text);
}

bool MainWindow::busy() const {
  return (commandPanel && commandPanel->featureId != 0) || !matePanel.isNull();
}

void MainWindow::cancelEditing() {
  if (commandPanel && commandPanel->featureId != 0) commandPanel->cancel();
  if (sketchEditor) finishSketch(false);
}

void MainWindow::onDocumentChanged() {
  scene->rebuild();
  timeline->update();
  timeline->updateGeometry();
  refreshStatus();
}

void MainWindow::onStructureChanged() {
  browser->refresh();
  timeline->update();
  timeline->updateGeometry();
}

void MainWindow::onReleaseRevoked(const QString& revision) {
  showToast(
      QStringLiteral("Freigegebener Stand (Rev. %1) wurde geändert – Freigabe zurückgenommen").arg(revision),
      true);
}

void MainWindow::onViewerInitialized() {
  scene->rebuild();
  viewer->setStandardView(V3d_XposYnegZpos, false);
  viewer->fitAll(false);
}

void MainWindow::onSelectionChanged() {
  // Until the scene translates picks into model entities, the label counts them.
  const int count = viewer->context->NbSelected();
  if (count == 0)
    selectionLabel->clear();
  else if (count == 1)
    selectionLabel->setText(QStringLiteral("1 Element"));
  else
    selectionLabel->setText(QStringLiteral("%1 Elemente ausgewählt").arg(count));
}

void MainWindow::onCommandPanelFinished() {
  commandPanel->hide();
  timeline->activeFeatureId = 0;
  timeline->update();
  refreshStatus();
  layoutOverlays();
}

void MainWindow::onBrowserToggleVisible(int kind, int id) {
  if (kind != Browser::ComponentRow) {
    toggleHidden(id);
    return;
  }
  model::Component* component = documentController->document().findComponent(id);
  if (!component) return;
  component->hidden = !component->hidden;
  documentController->commit(QStringLiteral("Komponente ein-/ausblenden"));
}

void MainWindow::onBrowserOriginToggled(bool on) {
  scene->setOriginVisible(on);
  browser->setOriginVisible(on);
}

void MainWindow::onBrowserEditRequested(int kind, int id) {
  switch (kind) {
    case Browser::SketchRow:
      editSketch(id);
      break;
    case Browser::DatumPlaneRow:
    case Browser::DatumAxisRow:
      editFeature(id);
      break;
    case Browser::BodyRow:
      showAppearanceDialog(id);
      break;
    case Browser::ParametersRow:
      showParametersDialog();
      break;
    default:
      break;
  }
}

void MainWindow::onBrowserBodySelected(int id) {
  scene->clearSelection();
  scene->highlightBody(id, true);
  QTimer::singleShot(kBodyHighlightMs, scene, [scene = scene, id] { scene->highlightBody(id, false); });
}

void MainWindow::onTimelineSelected(int featureId) {
  if (commandPanel->featureId != 0) commandPanel->toggleFeature(featureId);
}

void MainWindow::onTitleSave() {
  if (QAction* save = actions.value(QStringLiteral("save"))) save->trigger();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (property("pickPlane").toBool()) {
      setProperty("pickPlane", false);
      scene->setSelectionFilter(Scene::kDefaultFilter);
      scene->setOriginVisible(false);
      setStatusText(QStringLiteral("Bereit"));
    } else if (commandPanel->featureId != 0) {
      commandPanel->cancel();
    } else {
      scene->clearSelection();
    }
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && commandPanel->featureId != 0) {
    commandPanel->apply();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Asking about unsaved changes comes with the file commands.
  QSettings().setValue(QStringLiteral("geometry"), saveGeometry());
  QMainWindow::closeEvent(event);
}

// The road of modelling: sketches, features, rollback and hiding come with
// the sketch editor and the command panel; until then these do nothing.
void MainWindow::startSketch(const QJsonObject& reference) {
  Q_UNUSED(reference);
}

void MainWindow::finishSketch(bool keep) {
  Q_UNUSED(keep);
}

void MainWindow::createFeature(const QString& type, const QJsonObject& params) {
  Q_UNUSED(type);
  Q_UNUSED(params);
}

void MainWindow::editFeature(int featureId) {
  Q_UNUSED(featureId);
}

void MainWindow::editSketch(int featureId) {
  Q_UNUSED(featureId);
}

void MainWindow::rollbackTo(int position) {
  Q_UNUSED(position);
}

void MainWindow::toggleHidden(int id) {
  Q_UNUSED(id);
}

void MainWindow::showViewerContextMenu(const QPoint& globalPos) {
  Q_UNUSED(globalPos);
}

void MainWindow::showBrowserContextMenu(int kind, int id, const QPoint& globalPos) {
  Q_UNUSED(kind);
  Q_UNUSED(id);
  Q_UNUSED(globalPos);
}

void MainWindow::showTimelineContextMenu(int featureId, const QPoint& globalPos) {
  Q_UNUSED(featureId);
  Q_UNUSED(globalPos);
}

void MainWindow::showParametersDialog() {}

void MainWindow::showAppearanceDialog(int bodyId) {
  Q_UNUSED(bodyId);
}

}  // namespace tvk::app
