#include "app/calculators/CalculatorsModule.h"

#include "app/calculators/BoltCalcDialog.h"
#include "app/calculators/FitCalcDialog.h"
#include "app/calculators/SpringCalcDialog.h"
#include "app/calculators/ToleranceChainDialog.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

namespace {

template <class Dialog>
void runModally(QWidget* parent) {
  Dialog dialog(parent);
  dialog.exec();
}

}  // namespace

void CalculatorsModule::addCommands() {
  const std::pair<const char*, void (*)(QWidget*)> commands[] = {
      {"calc_fit", &runModally<FitCalcDialog>},
      {"calc_chain", &runModally<ToleranceChainDialog>},
      {"calc_bolt", &runModally<BoltCalcDialog>},
      {"calc_spring", &runModally<SpringCalcDialog>}};
  for (const auto& [id, run] : commands)
    addCommand(context_, QString::fromLatin1(id), [this, run = run] { run(context_.parent()); });
}

}  // namespace tvk::app
