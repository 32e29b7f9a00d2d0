// The simulation, analysis and milling panels: the window checks for a body,
// keeps the panel its module made until it closes, and places it; a window
// built without the area's module opens none.
#include "app/panel/AreaPanels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SidePanels.h"
#include "app/shell/WindowModule.h"

namespace tvk::app {

namespace {

template <class Service>
Service* serviceOf(const MainWindow& window) {
  return window.context().find<Service>();
}

// The member empties when the panel closes.
template <class Panel>
Panel* keep(MainWindow& window, Panel*& member, Panel* panel, const QString& name) {
  if (!panel) return nullptr;
  member = panel;
  const auto forget = [&member, panel] {
    if (member == panel) member = nullptr;
  };
  QObject::connect(panel, &SidePanel::closed, &window, forget);
  openSidePanel(window.context(), panel, name);
  return panel;
}

}  // namespace

QWidget* MainWindow::openCamPanel() {
  if (!documentController->modelHasBody()) {
    showToast(QStringLiteral("Für CAM wird ein Körper benötigt"), true);
    return nullptr;
  }
  if (!camPanel) {
    auto* panels = serviceOf<CamPanels>(*this);
    keep(*this, camPanel, panels ? panels->createCamPanel(viewerContainer) : nullptr, QStringLiteral("cam"));
  }
  layoutOverlays();
  return camPanel;
}

QWidget* MainWindow::openAnalysisPanel(int mode) {
  if (!documentController->modelHasBody()) {
    showToast(QStringLiteral("Für eine Analyse wird ein Körper benötigt"), true);
    return nullptr;
  }
  if (!analysisPanel) {
    auto* panels = serviceOf<AnalysisPanels>(*this);
    keep(*this, analysisPanel, panels ? panels->createAnalysisPanel(viewerContainer, mode) : nullptr,
         QStringLiteral("analysis"));
  }
  if (!analysisPanel) return nullptr;
  analysisPanel->setMode(mode);
  layoutOverlays();
  return analysisPanel;
}

SimulationPanel* MainWindow::openSimulationPanel() {
  if (simulationPanel) return simulationPanel;
  // The panel opens all the same: a study can be set up before the body exists.
  if (!documentController->modelHasBody())
    showToast(QStringLiteral("Für eine Simulation wird ein Körper benötigt"), true);
  auto* panels = serviceOf<SimulationPanels>(*this);
  keep(*this, simulationPanel, panels ? panels->createSimulationPanel(viewerContainer) : nullptr,
       QStringLiteral("simulation"));
  layoutOverlays();
  return simulationPanel;
}

}  // namespace tvk::app
