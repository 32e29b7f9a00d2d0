// The run with the window: theme, touch input, the report of a previous
// crash, the main window built, sized and placed, the command-line actions
// 50 ms later, then the event loop until the window closes.
#pragma once

#include <QString>

class QApplication;
class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// Arms the one shot, 50 ms ahead, that runs the command-line actions on the window.
void scheduleCommandLineActions(const QCommandLineParser& parser, MainWindow& window);

// The largest side of a screenshot: the frame is read back from the graphics
// driver in one piece, and drivers hold no larger one.
inline constexpr int kMaxScreenshotSide = 16384;

// Why the screenshot size --size asks for cannot be made; empty when it can
// (or no screenshot is asked for).
QString screenshotSizeRefusal(const QCommandLineParser& parser);

// Returns the event loop's result.
int runInteractive(QApplication& app, const QCommandLineParser& parser);

}  // namespace tvk::app
