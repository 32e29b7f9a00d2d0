#include "app/WindowModules.h"

#include "app/analysis/AnalysisModule.h"
#include "app/assembly/AssemblyModule.h"
#include "app/calculators/CalculatorsModule.h"
#include "app/commands/CommandsModule.h"
#include "app/dialogs/DialogsModule.h"
#include "app/dialogs/MeasuringModule.h"
#include "app/drawings/DrawingsModule.h"
#include "app/files/FilesModule.h"
#include "app/macros/MacrosModule.h"
#include "app/manufacturing/CamModule.h"
#include "app/manufacturing/ManufacturingModule.h"
#include "app/review/ReviewModule.h"
#include "app/shell/WindowModule.h"
#include "app/simulation/SimulationModule.h"
#include "app/sketcher/SketchModule.h"
#include "app/updates/UpdateCheckModule.h"

namespace tvk::app {

namespace {

template <class Module>
WindowModuleFactory make() {
  return [](WindowContext& context) -> std::unique_ptr<WindowModule> {
    return std::make_unique<Module>(context);
  };
}

}  // namespace

void registerWindowModules() {
  registerWindowModule(QStringLiteral("commands"), make<CommandsModule>());
  registerWindowModule(QStringLiteral("sketch"), make<SketchModule>());
  registerWindowModule(QStringLiteral("dialogs"), make<DialogsModule>());
  registerWindowModule(QStringLiteral("files"), make<FilesModule>());
  registerWindowModule(QStringLiteral("measuring"), make<MeasuringModule>());
  registerWindowModule(QStringLiteral("calculators"), make<CalculatorsModule>());
  registerWindowModule(QStringLiteral("simulationPanel"), make<SimulationModule>());
  registerWindowModule(QStringLiteral("analysisPanel"), make<AnalysisModule>());
  registerWindowModule(QStringLiteral("camPanel"), make<CamModule>());
  registerWindowModule(QStringLiteral("drawings"), make<DrawingsModule>());
  registerWindowModule(QStringLiteral("assembly"), make<AssemblyModule>());
  registerWindowModule(QStringLiteral("manufacturing"), make<ManufacturingModule>());
  registerWindowModule(QStringLiteral("updates"), make<UpdateCheckModule>());
  registerWindowModule(QStringLiteral("review"), make<ReviewModule>());
  registerWindowModule(QStringLiteral("macros"), make<MacrosModule>());
}

}  // namespace tvk::app
