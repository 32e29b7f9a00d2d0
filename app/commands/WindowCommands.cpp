#include "app/commands/CommandWiring.h"

namespace tvk::app {

void wireWindowCommands(MainWindow&) {}

}  // namespace tvk::app
