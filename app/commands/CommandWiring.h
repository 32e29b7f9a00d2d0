// The command table registers every action with its looks; the groups of
// commands whose operations live apart connect their callbacks here, each in
// a file of its own, once the table is built.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class MainWindow;

// The command table: one action per command id in a fixed order, the
// title-bar links, the file menu and the callbacks of every command group.
void buildCommandTable(MainWindow& window);
// The ribbon's pages, groups and buttons on the actions of the command table.
void buildRibbonPages(MainWindow& window);

// New, open, save, save as, import, export, recent files.
void wireFileCommands(MainWindow& window);
// Sketch tools, constraint commands and sketch edit operations.
void wireSketchCommands(MainWindow& window);
// Analysis, tool, simulation, dialog, measuring and view commands.
void wireWindowCommands(MainWindow& window);

}  // namespace tvk::app
