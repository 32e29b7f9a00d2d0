// The side panels over the 3D view (milling, analyses, simulation): made on
// the first request, kept while open, deleted once they report closed.
#include "app/shell/MainWindow.h"

#include "app/panel/AnalysisPanelPending.h"
#include "app/panel/CamPanelPending.h"
#include "app/panel/SimulationPanelPending.h"
#include "app/shell/DocumentController.h"
#include "app/view/AnnotationOverlayPending.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

bool modelHasBody(DocumentController* controller) {
  return !controller->document().finalState.bodies.empty();
}

// A new panel over the view that empties its slot when it closes.
template <class Panel>
Panel* createSidePanel(MainWindow* window, Panel*& slot) {
  auto* panel = new Panel(window, window->viewerContainer);
  slot = panel;
  QObject::connect(panel, &SidePanelPending::closed, window, [panel, &slot] {
    panel->deleteLater();
    if (slot == panel) slot = nullptr;
  });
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
  createSidePanel(this, camPanel);
  layoutOverlays();
  return camPanel;
}

QWidget* MainWindow::openAnalysisPanel(int mode) {
  if (!modelHasBody(documentController)) {
    showToast(QStringLiteral("Für eine Analyse wird ein Körper benötigt"), true);
    return nullptr;
  }
  if (!analysisPanel) createSidePanel(this, analysisPanel);
  analysisPanel->setMode(mode);
  layoutOverlays();
  return analysisPanel;
}

SimulationPanelPending* MainWindow::openSimulationPanel() {
  if (simulationPanel) return simulationPanel;
  if (!modelHasBody(documentController))
    showToast(QStringLiteral("Für eine Simulation wird ein Körper benötigt"), true);
  createSidePanel(this, simulationPanel);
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

}  // namespace tvk::app
