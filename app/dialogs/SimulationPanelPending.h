// The simulation's side panel until its subsystem comes: the commands that
// lead into the panel go through the window's opener (and its warning about
// a missing body), then say with the one toast that they are not available
// yet; no empty panel opens.
#pragma once

#include "app/shell/WindowModule.h"

#include <QString>

namespace tvk::app {

class SimulationPanelPending : public SimulationPanels {
 public:
  explicit SimulationPanelPending(WindowContext& context) : context_(context) {}

  void addCommands() override;
  SimulationPanel* createSimulationPanel(QWidget* parent) override;

 private:
  // Opens the panel on behalf of the command, whose text the toast names.
  void openFor(const QString& command);

  WindowContext& context_;
  QString asking_ = QStringLiteral("sim_panel");
};

}  // namespace tvk::app
