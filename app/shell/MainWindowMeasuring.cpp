// Measuring, the section view and the interference check: they change how
// the model is shown, never the document.
#include "app/shell/MainWindow.h"

#include "app/panel/MeasurePanelPending.h"
#include "app/shell/DocumentController.h"
#include "app/view/Scene.h"
#include "app/view/SectionPlane.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Interference.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace tvk::app {

namespace {

// The measuring panel's right edge keeps this distance from the view's.
constexpr int kMeasureMargin = 14;
constexpr int kMeasureTop = 170;
// Faces, edges and vertices: what can be measured.
constexpr int kMeasureFilter = Scene::PickFaces | Scene::PickEdges | Scene::PickVertices;

// One measuring panel for the whole program; it lives from one switch to the next.
QPointer<MeasurePanelPending>& measurePanel() {
  static QPointer<MeasurePanelPending> panel;
  return panel;
}

std::vector<Pick> currentPicks(const Scene& scene) {
  const QList<Pick> picks = scene.selection();
  return {picks.begin(), picks.end()};
}

}  // namespace

void MainWindow::showMeasurePanel() {
  QPointer<MeasurePanelPending>& panel = measurePanel();
  if (panel) {
    panel->deleteLater();
    panel.clear();
    scene->setSelectionFilter(Scene::kDefaultFilter);
    return;
  }
  panel = new MeasurePanelPending(this, viewerContainer);
  scene->setSelectionFilter(kMeasureFilter);
  panel->updateSelection(currentPicks(*scene));
  panel->adjustSize();
  panel->move(viewerContainer->width() - panel->width() - kMeasureMargin, kMeasureTop);
  panel->show();
  panel->raise();
  MeasurePanelPending* shown = panel;
  connect(viewer, &Viewer::selectionChanged, shown,
          [this, shown] { shown->updateSelection(currentPicks(*scene)); });
}

void MainWindow::toggleSectionView() {
  sectionActive = !sectionActive;
  if (!sectionActive) {
    viewer->setClipPlane(nullptr);
    showToast(QStringLiteral("Schnittansicht aus"), false);
    return;
  }
  const SectionPlane section =
      sectionPlaneFor(scene->selection(), documentController->document().finalState.bodies);
  viewer->setClipPlane(&section.plane);
  showToast(section.message, false);
}

void MainWindow::checkInterference() {
  const model::Document& document = documentController->document();
  if (document.finalState.bodies.size() < 2) {
    showToast(QStringLiteral("Für eine Kollisionsprüfung werden mindestens zwei Körper benötigt"), true);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const model::InterferenceResult result = model::findInterferences(document.finalState.bodies);
  QApplication::restoreOverrideCursor();

  const QStringList lines =
      model::interferenceReport(result, [&document](int id) { return document.bodyName(id); });
  if (lines.isEmpty()) {
    scene->clearBooleanPreview();
    showToast(model::noInterferenceText(result.unchecked), false);
    return;
  }
  scene->showBooleanPreview(result.common, QStringLiteral("cut"));
  QMessageBox::information(this, QStringLiteral("Kollisionen"), lines.join(QLatin1Char('\n')));
}

}  // namespace tvk::app
