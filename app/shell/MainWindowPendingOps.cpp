// The side panels over the view (milling, analyses, simulation) come from
// the module that opens them; a window built without it opens none.
#include "app/shell/MainWindow.h"

#include "app/shell/WindowModule.h"

#include <QAction>

namespace tvk::app {

namespace {

SidePanelOpening* sidePanelsOf(const MainWindow& window) {
  return window.modules ? window.modules->find<SidePanelOpening>() : nullptr;
}

}  // namespace

QWidget* MainWindow::openCamPanel() {
  auto* panels = sidePanelsOf(*this);
  return panels ? panels->openCamPanel() : nullptr;
}

QWidget* MainWindow::openAnalysisPanel(int mode) {
  auto* panels = sidePanelsOf(*this);
  return panels ? panels->openAnalysisPanel(mode) : nullptr;
}

QWidget* MainWindow::openSimulationPanel() {
  auto* panels = sidePanelsOf(*this);
  return panels ? panels->openSimulationPanel() : nullptr;
}

void MainWindow::showNotAvailable(const QString& command) {
  const QAction* action = actions.value(command);
  QString text = action ? action->text() : command;
  // Texts of the command table escape a literal ampersand as "&&".
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  showToast(QStringLiteral("„%1“ ist in dieser Version noch nicht verfügbar").arg(text), true);
}

}  // namespace tvk::app
