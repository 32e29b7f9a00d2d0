#include "app/commands/CommandsModule.h"

#include "app/commands/CommandWiring.h"

namespace tvk::app {

void CommandsModule::addCommands() {
  buildCommandTable(context_);
}

void CommandsModule::addRibbonPages() {
  buildRibbonPages(context_);
}

}  // namespace tvk::app
