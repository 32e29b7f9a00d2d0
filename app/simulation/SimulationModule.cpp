/*
 * Binds the simulation commands to the window and builds the panel they act on. A study, load or
 * run command calls panel(), which has the window open the panel, and works on what comes back; on
 * null it does nothing. The opener comes back to createSimulationPanel, so the type of a new
 * panel's first study travels through a member set before the opening. The report command only
 * looks for a panel that is already open, and the topology command opens a dialog instead.
 */
#include "app/simulation/SimulationModule.h"

#include "app/dialogs/DialogPlacement.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/simulation/SimulationPanelWidget.h"
#include "app/simulation/TopOptDialog.h"

namespace tvk::app {

void SimulationModule::addCommands() {
  addCommand(context_, QStringLiteral("sim_panel"), [this] { panel(); });
  const struct {
    const char* id;
    int type;
  } studies[] = {{"sim_new_static", sim::Study::Static},
                 {"sim_new_thermal", sim::Study::Thermal},
                 {"sim_new_thermomech", sim::Study::ThermalStress},
                 {"sim_new_modal", sim::Study::Modal}};
  for (const auto& s : studies)
    addCommand(context_, QString::fromLatin1(s.id), [this, type = s.type] {
      // On a document without studies the panel makes the first one as it
      // opens: of the type asked for, so that one click makes one study.
      const bool opensWithFirst = !context_.tools().isOpen(QStringLiteral("simulation")) &&
                                  context_.document()->document().simulations.isEmpty();
      // Opening takes no argument for the type, so the member carries it to createSimulationPanel.
      // It goes back to Static at once: a panel opened later by a load command on an empty
      // document starts with a static study.
      firstStudyType_ = type;
      SimulationPanelWidget* p = panel();
      firstStudyType_ = sim::Study::Static;
      // Both tests ran before panel(), because opening changes both. With the panel closed and no
      // studies, sim_new_modal gets its study from the panel's constructor; with the panel open
      // and no studies, it gets it here.
      if (p && !opensWithFirst) p->newStudy(type);
    });
  const struct {
    const char* id;
    int kind;
  } loads[] = {{"sim_fixed", sim::Load::Support},     {"sim_force", sim::Load::Force},
               {"sim_pressure", sim::Load::Pressure}, {"sim_gravity", sim::Load::Gravity},
               {"sim_temp", sim::Load::Temperature},  {"sim_flux", sim::Load::HeatFlux},
               {"sim_conv", sim::Load::Convection},   {"sim_source", sim::Load::HeatSource}};
  for (const auto& l : loads)
    addCommand(context_, QString::fromLatin1(l.id), [this, kind = l.kind] {
      if (SimulationPanelWidget* p = panel()) p->addLoad(kind);
    });
  addCommand(context_, QStringLiteral("sim_run"), [this] {
    if (SimulationPanelWidget* p = panel()) p->runStudy();
  });
  // A report needs a computed result, which only an open panel holds.
  addCommand(context_, QStringLiteral("sim_report"), [this] {
    auto* open = qobject_cast<SimulationPanelWidget*>(context_.tools().owner(QStringLiteral("simulation")));
    if (open)
      open->exportReport();
    else
      context_.showToast(QStringLiteral("Erst berechnen"), true);
  });
  addCommand(context_, QStringLiteral("topopt"), [this] {
    if (!context_.document()->modelHasBody()) {
      context_.showToast(QStringLiteral("Zuerst einen Bauraum-Körper anlegen"), true);
      return;
    }
    // show() returns at once, so the dialog lives on the heap and deletes itself when closed.
    auto* dialog = new TopOptDialog(context_, context_.parent(), topOptimizer_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Its faces are picked in the view: the design body stays in sight.
    placeKeepingModelInSight(*dialog, *context_.viewer());
    dialog->show();
  });
}

SimulationPanelWidget* SimulationModule::panel() {
  return qobject_cast<SimulationPanelWidget*>(context_.openSimulationPanel());
}

SimulationPanel* SimulationModule::createSimulationPanel(QWidget* parent) {
  // The callbacks keep this pointer, so the window context has to outlive the panel.
  WindowContext* context = &context_;
  return new SimulationPanelWidget(
      {.controller = context->document(),
       .scene = context->scene(),
       .viewer = context->viewer(),
       .toast = [context](const QString& text, bool warning) { context->showToast(text, warning); },
       .notAvailable = [context](const QString& command) { context->showNotAvailable(command); },
       .runner = runner_,
       .firstStudyType = firstStudyType_},
      parent);
}

}  // namespace tvk::app
