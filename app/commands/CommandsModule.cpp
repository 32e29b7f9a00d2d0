#include "app/commands/CommandsModule.h"

#include "app/commands/CommandWiring.h"
#include "app/commands/TitleBarWiring.h"

namespace tvk::app {

void CommandsModule::addCommands() {
  buildCommandTable(context_);
}

// Every module's commands stand by now, so the title bar and the file menu
// find them all.
void CommandsModule::addRibbonPages() {
  wireTitleBarAndFileMenu(context_);
  buildRibbonPages(context_);
}

}  // namespace tvk::app
