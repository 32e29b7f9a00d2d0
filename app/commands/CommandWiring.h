// The command table registers every action with its looks; the groups of
// commands whose operations live apart connect their callbacks here, each in
// a file of its own, once the table is built.
#pragma once

#include "app/shell/WindowContext.h"
#include "app/shell/WindowModule.h"

#include <type_traits>

namespace tvk::app {

class WindowContext;

// The command table: one action per command id in a fixed order, the
// title-bar links, the file menu and the callbacks of every command group.
void buildCommandTable(WindowContext& context);
// The ribbon's pages, groups and buttons on the actions of the command table.
void buildRibbonPages(WindowContext& context);

// The command calls the operation of another module's service; a window
// built without that module does nothing.
template <class Service, class Result, class... Args>
void connectService(WindowContext& context, const QString& id, Result (Service::*operation)(Args...),
                    std::remove_cvref_t<Args>... args) {
  connectCommand(context, id, [&context, operation, args...] {
    if (Service* service = context.find<Service>()) (service->*operation)(args...);
  });
}

// New, open, save, save as, import, export, recent files.
void wireFileCommands(WindowContext& context);
// Sketch tools, constraint commands and sketch edit operations.
void wireSketchCommands(WindowContext& context);
// Analysis, tool, simulation, dialog, measuring and view commands.
void wireWindowCommands(WindowContext& context);

}  // namespace tvk::app
