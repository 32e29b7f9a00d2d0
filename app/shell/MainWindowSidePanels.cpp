// The side panels over the 3D view (milling, analyses, simulation): made on
// the first request, kept while open, deleted once they report closed.
#include "app/shell/MainWindow.h"

#include "app/panel/AnalysisPanelPending.h"
#include "app/panel/CamPanelPending.h"
#include "app/panel/SimulationPanelPending.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/WindowModule.h"
#include "app/view/AnnotationOverlayPending.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

bool modelHasBody(DocumentController* controller) {
  return !controller->document().finalState.bodies.empty();
}

// A new panel over the view that empties its slot when it closes. Their
// heights grow with the view up to a cap of their own. It replaces the panel
// open before it, and Escape closes it.
template <class Panel>
Panel* createSidePanel(MainWindow* window, Panel*& slot, const QString& name, int rank, int heightCap,
                       int heightFloor) {
  auto* panel = new Panel(window, window->viewerContainer);
  slot = panel;
  window->overlays->add(panel, {.rank = rank, .heightCap = heightCap, .heightFloor = heightFloor});
  QObject::connect(panel, &SidePanelPending::closed, window, [window, panel, &slot, name] {
    window->tools->remove(name);
    panel->deleteLater();
    if (slot == panel) slot = nullptr;
  });
  window->tools->open({.name = name,
                       .kind = ActiveTool::Panel,
                       .owner = panel,
                       .takeSelection = {},
                       .takeKey = {},
                       .close = [panel] { Q_EMIT panel->closed(); }});
  panel->show();
  return panel;
}

}  // namespace

QWidget* MainWindow::openCamPanel() {
  if (!modelHasBody(documentController)) {
    showToast(QStringLiteral("Für CAM wird ein Körper benötigt"), true);
    return nullptr;
  }
  if (camPanel) return camPanel;
  createSidePanel(this, camPanel, QStringLiteral("cam"), 50, 848, 348);
  layoutOverlays();
  return camPanel;
}

QWidget* MainWindow::openAnalysisPanel(int mode) {
  if (!modelHasBody(documentController)) {
    showToast(QStringLiteral("Für eine Analyse wird ein Körper benötigt"), true);
    return nullptr;
  }
  if (!analysisPanel) createSidePanel(this, analysisPanel, QStringLiteral("analysis"), 60, 588, 328);
  analysisPanel->setMode(mode);
  layoutOverlays();
  return analysisPanel;
}

SimulationPanelPending* MainWindow::openSimulationPanel() {
  if (simulationPanel) return simulationPanel;
  if (!modelHasBody(documentController))
    showToast(QStringLiteral("Für eine Simulation wird ein Körper benötigt"), true);
  createSidePanel(this, simulationPanel, QStringLiteral("simulation"), 40, 788, 328);
  layoutOverlays();
  return simulationPanel;
}

void MainWindow::onViewerResized() {
  annotationOverlay->setGeometry(QRect(QPoint(0, 0), viewer->size()));
}

void MainWindow::showNotAvailable(const QString& commandText) {
  // Texts of the command table escape a literal ampersand as "&&".
  QString text = commandText;
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  showToast(QStringLiteral("„%1“ ist in dieser Version noch nicht verfügbar").arg(text), true);
}

// The document's dialogs live with the dialogs module.
void MainWindow::showParametersDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showParameters();
}

void MainWindow::showSettingsDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showSettings();
}

void MainWindow::showAboutDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showAbout();
}

void MainWindow::showAppearanceDialog(int bodyId) {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showAppearance(bodyId);
}

void MainWindow::showMassDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showMass();
}

QMainWindow* MainWindow::openDrawing() {
  closeBusyEditors();
  if (documentController->document().finalState.bodies.empty()) {
    showToast(QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"), true);
    return nullptr;
  }
  auto* drawings = modules->find<DrawingEditing>();
  return drawings ? drawings->openDrawingWindow() : nullptr;
}

}  // namespace tvk::app
