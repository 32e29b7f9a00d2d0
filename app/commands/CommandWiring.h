// The command table registers every action with its looks; the groups of
// commands whose operations live apart connect their callbacks here, each in
// a file of its own, once the table is built.
#pragma once

#include <functional>

namespace tvk::app {

class MainWindow;

// Runs the function when the command is triggered; a command missing from the
// table is left alone.
void connectCommand(MainWindow& window, const char* id, std::function<void()> run);

// New, open, save, save as, import, export, recent files.
void wireFileCommands(MainWindow& window);
// Sketch tools, constraint commands and sketch edit operations.
void wireSketchCommands(MainWindow& window);
// Assembly, analysis, tool, simulation, dialog, measuring and view commands.
void wireWindowCommands(MainWindow& window);

}  // namespace tvk::app
