#include "app/dialogs/SidePanelsPending.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"

#include <iterator>

namespace tvk::app {

namespace {

// The commands of the analysis modes, in mode order.
constexpr const char* kAnalysisCommands[] = {"an_wall", "an_draft", "an_dist", "an_compare", "printcheck"};

}  // namespace

QWidget* SidePanelsPending::openCamPanel() {
  if (!window_.documentController->modelHasBody()) {
    window_.showToast(QStringLiteral("Für CAM wird ein Körper benötigt"), true);
    return nullptr;
  }
  window_.showNotAvailable(QStringLiteral("cam"));
  return nullptr;
}

QWidget* SidePanelsPending::openAnalysisPanel(int mode) {
  if (!window_.documentController->modelHasBody()) {
    window_.showToast(QStringLiteral("Für eine Analyse wird ein Körper benötigt"), true);
    return nullptr;
  }
  const bool known = mode >= 0 && mode < int(std::size(kAnalysisCommands));
  window_.showNotAvailable(known ? QString::fromLatin1(kAnalysisCommands[mode]) : QStringLiteral("Analyse"));
  return nullptr;
}

// Without a panel to open there is no missing body to warn of.
QWidget* SidePanelsPending::openSimulationPanel() {
  window_.showNotAvailable(QStringLiteral("sim_panel"));
  return nullptr;
}

}  // namespace tvk::app
