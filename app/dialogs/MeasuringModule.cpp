#include "app/dialogs/MeasuringModule.h"

#include "app/panel/MeasurePanelPending.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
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

void MeasuringModule::toggleMeasurePanel() {
  if (QObject* open = window_.tools->owner(kMeasure)) {
    closeMeasuring(window_, open);
    return;
  }
  auto* panel = new MeasurePanelPending(&window_, window_.viewerContainer);
  window_.tools->open({.name = kMeasure,
                       .kind = ActiveTool::Tool,
                       .owner = panel,
                       .takeSelection = {},
                       .takeKey = {},
                       .close = [this, panel] { closeMeasuring(window_, panel); }});
  window_.scene->setSelectionFilter(kMeasureFilter);
  panel->updateSelection(currentPicks(*window_.scene));
  panel->adjustSize();
  panel->move(window_.viewerContainer->width() - panel->width() - kMeasureMargin, kMeasureTop);
  panel->show();
  panel->raise();
  QObject::connect(window_.viewer, &Viewer::selectionChanged, panel,
                   [this, panel] { panel->updateSelection(currentPicks(*window_.scene)); });
}

void MeasuringModule::toggleSectionView() {
  window_.sectionActive = !window_.sectionActive;
  if (window_.sectionButton) window_.sectionButton->setChecked(window_.sectionActive);
  if (!window_.sectionActive) {
    window_.viewer->setClipPlane(nullptr);
    window_.showToast(QStringLiteral("Schnittansicht aus"), false);
    return;
  }
  const SectionPlane section =
      sectionPlaneFor(window_.scene->selection(), window_.documentController->document().finalState.bodies);
  window_.viewer->setClipPlane(&section.plane);
  window_.showToast(section.message, false);
}

void MeasuringModule::checkInterference() {
  const model::Document& document = window_.documentController->document();
  if (document.finalState.bodies.size() < 2) {
    window_.showToast(QStringLiteral("Für eine Kollisionsprüfung werden mindestens zwei Körper benötigt"),
                      true);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const model::InterferenceResult result = model::findInterferences(document.finalState.bodies);
  QApplication::restoreOverrideCursor();

  const QStringList lines =
      model::interferenceReport(result, [&document](int id) { return document.bodyName(id); });
  if (lines.isEmpty()) {
    window_.scene->clearBooleanPreview();
    window_.showToast(model::noInterferenceText(result.unchecked), false);
    return;
  }
  window_.scene->showBooleanPreview(result.common, QStringLiteral("cut"));
  showInfoBox(&window_, QStringLiteral("Kollisionen"), lines.join(QLatin1Char('\n')));
}

}  // namespace tvk::app
