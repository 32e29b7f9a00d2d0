#include "app/commands/CommandsModule.h"

#include "app/commands/CommandWiring.h"

namespace tvk::app {

void CommandsModule::addCommands() {
  buildCommandTable(window_);
}

void CommandsModule::addRibbonPages() {
  buildRibbonPages(window_);
}

}  // namespace tvk::app
