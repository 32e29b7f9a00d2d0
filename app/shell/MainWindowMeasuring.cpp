// Measuring, the section view and the interference check: they change how
// the model is shown, never the document.
#include "app/shell/MainWindow.h"

#include "app/panel/MeasurePanelPending.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MessageBoxes.h"
#include "app/view/Scene.h"
#include "app/view/SectionPlane.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Interference.h"

#include <QApplication>
#include <QToolButton>

namespace tvk::app {

namespace {

// The measuring panel's right edge keeps this distance from the view's.
constexpr int kMeasureMargin = 14;
constexpr int kMeasureTop = 170;
// Faces, edges and vertices: what can be measured.
constexpr int kMeasureFilter = Scene::PickFaces | Scene::PickEdges | Scene::PickVertices;

const QString kMeasure = QStringLiteral("measure");

void closeMeasuring(MainWindow& window, QObject* panel) {
  window.tools->remove(kMeasure);
  panel->deleteLater();
  window.scene->setSelectionFilter(Scene::kDefaultFilter);
}

std::vector<Pick> currentPicks(const Scene& scene) {
  const QList<Pick> picks = scene.selection();
  return {picks.begin(), picks.end()};
}

}  // namespace

// The panel lives from one switch to the next; Escape switches it off too.
void MainWindow::showMeasurePanel() {
  if (QObject* open = tools->owner(kMeasure)) {
    closeMeasuring(*this, open);
    return;
  }
  auto* panel = new MeasurePanelPending(this, viewerContainer);
  tools->open({.name = kMeasure,
               .kind = ActiveTool::Tool,
               .owner = panel,
               .takeSelection = {},
               .takeKey = {},
               .close = [this, panel] { closeMeasuring(*this, panel); }});
  scene->setSelectionFilter(kMeasureFilter);
  panel->updateSelection(currentPicks(*scene));
  panel->adjustSize();
  panel->move(viewerContainer->width() - panel->width() - kMeasureMargin, kMeasureTop);
  panel->show();
  panel->raise();
  connect(viewer, &Viewer::selectionChanged, panel,
          [this, panel] { panel->updateSelection(currentPicks(*scene)); });
}

void MainWindow::toggleSectionView() {
  sectionActive = !sectionActive;
  if (sectionButton) sectionButton->setChecked(sectionActive);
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
  showInfoBox(this, QStringLiteral("Kollisionen"), lines.join(QLatin1Char('\n')));
}

}  // namespace tvk::app
