// The run with the window: theme, touch input, the report of a previous
// crash, the main window built, sized and placed, the command-line actions
// 50 ms later, then the event loop until the window closes.
#pragma once

class QApplication;
class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// Arms the one shot, 50 ms ahead, that runs the command-line actions on the window.
void scheduleCommandLineActions(const QCommandLineParser& parser, MainWindow& window);

// Returns the event loop's result.
int runInteractive(QApplication& app, const QCommandLineParser& parser);

}  // namespace tvk::app
