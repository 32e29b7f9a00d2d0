#include "app/commands/CommandWiring.h"

namespace tvk::app {

void wireFileCommands(MainWindow&) {}

}  // namespace tvk::app
