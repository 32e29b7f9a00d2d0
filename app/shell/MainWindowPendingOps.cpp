// Window operations whose subsystems are not built yet (milling, analyses,
// simulation): each says so with
// the one toast after its own precondition, and no empty panel opens.
#include "app/shell/MainWindow.h"

#include "app/shell/DocumentController.h"

#include <QAction>

#include <iterator>

namespace tvk::app {

namespace {

// The commands of the analysis modes, in mode order.
constexpr const char* kAnalysisCommands[] = {"an_wall", "an_draft", "an_dist", "an_compare", "printcheck"};

}  // namespace

QWidget* MainWindow::openCamPanel() {
  if (!documentController->modelHasBody()) {
    showToast(QStringLiteral("Für CAM wird ein Körper benötigt"), true);
    return nullptr;
  }
  showNotAvailable(QStringLiteral("cam"));
  return nullptr;
}

QWidget* MainWindow::openAnalysisPanel(int mode) {
  if (!documentController->modelHasBody()) {
    showToast(QStringLiteral("Für eine Analyse wird ein Körper benötigt"), true);
    return nullptr;
  }
  const bool known = mode >= 0 && mode < int(std::size(kAnalysisCommands));
  showNotAvailable(known ? QString::fromLatin1(kAnalysisCommands[mode]) : QStringLiteral("Analyse"));
  return nullptr;
}

// Without a panel to open there is no missing body to warn of.
QWidget* MainWindow::openSimulationPanel() {
  showNotAvailable(QStringLiteral("sim_panel"));
  return nullptr;
}

void MainWindow::showNotAvailable(const QString& command) {
  const QAction* action = actions.value(command);
  QString text = action ? action->text() : command;
  // Texts of the command table escape a literal ampersand as "&&".
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  showToast(QStringLiteral("„%1“ ist in dieser Version noch nicht verfügbar").arg(text), true);
}

}  // namespace tvk::app
