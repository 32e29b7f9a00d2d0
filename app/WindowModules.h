// The areas of the main window, registered before the first window is built.
#pragma once

namespace tvk::app {

// Registers every module of the window in the order the window asks them:
// the command table first, then the areas its commands lead to. Calling it
// again changes nothing.
void registerWindowModules();

}  // namespace tvk::app
