// The simulation as a module of the main window: it makes the simulation
// panel for the window's opener and takes the ribbon's study, load and run
// commands, each of which opens the panel first.
#pragma once

#include "app/shell/WindowModule.h"
#include "app/simulation/StudyWorker.h"
#include "app/simulation/TopOptDialog.h"

namespace tvk::app {

class SimulationPanelWidget;

class SimulationModule : public SimulationPanels {
 public:
  explicit SimulationModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  SimulationPanel* createSimulationPanel(QWidget* parent) override;

  // Panels made from now on run their studies with it (empty: the engine).
  void setRunner(StudyRunner runner) { runner_ = std::move(runner); }
  // Topology dialogs opened from now on optimise with it (empty: the engine).
  void setTopOptimizer(TopOptimizer optimizer) { topOptimizer_ = std::move(optimizer); }

 private:
  // The open panel, opened when there is none; null when it cannot open.
  SimulationPanelWidget* panel();

  WindowContext& context_;
  StudyRunner runner_;
  TopOptimizer topOptimizer_;
  // The type of the study a panel opening on a document without one makes.
  int firstStudyType_ = sim::Study::Static;
};

}  // namespace tvk::app
