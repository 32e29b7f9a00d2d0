#include "app/dialogs/SimulationPanelPending.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void SimulationPanelPending::addCommands() {
  // A study, a load or a run each needs the panel first.
  for (const char* id : {"sim_panel", "sim_new_static", "sim_new_thermal", "sim_new_thermomech",
                         "sim_new_modal", "sim_fixed", "sim_force", "sim_pressure", "sim_gravity", "sim_temp",
                         "sim_flux", "sim_conv", "sim_source", "sim_run"})
    connectCommand(context_, QString::fromLatin1(id), [this, id] { openFor(QString::fromLatin1(id)); });
  // A report waits for a successful run, which needs the panel.
  connectCommand(context_, QStringLiteral("sim_report"),
                 [this] { context_.showToast(QStringLiteral("Erst berechnen"), true); });
}

void SimulationPanelPending::openFor(const QString& command) {
  asking_ = command;
  context_.openSimulationPanel();
  asking_ = QStringLiteral("sim_panel");
}

SimulationPanel* SimulationPanelPending::createSimulationPanel(QWidget* /*parent*/) {
  // Without a body the window has just warned of it; a second toast would
  // replace that warning.
  if (context_.document()->modelHasBody()) context_.showNotAvailable(asking_);
  return nullptr;
}

}  // namespace tvk::app
