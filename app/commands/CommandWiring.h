// The command table holds the looks of every command of the window; the
// commands module registers the rows it owns here, each group in a file of
// its own, and the other modules register theirs by id with these looks.
#pragma once

#include "app/shell/CommandRegistry.h"
#include "app/shell/WindowModule.h"

namespace tvk::app {

class WindowContext;

// The table's row of the command: its looks and its place among the
// window's commands, without what it does.
CommandRow commandLooks(const QString& id);
// Hands the table's looks to the window's registry, then registers the
// commands module's own rows.
void buildCommandTable(WindowContext& context);
// The ribbon's pages, groups and buttons on the registry's actions.
void buildRibbonPages(WindowContext& context);

// New and quit.
void wireFileCommands(WindowContext& context);
// Sketch tools, constraint commands and sketch edit operations.
void wireSketchCommands(WindowContext& context);

}  // namespace tvk::app
