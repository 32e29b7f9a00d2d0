#include "app/commands/CommandWiring.h"

namespace tvk::app {

void wireSketchCommands(MainWindow&) {}

}  // namespace tvk::app
