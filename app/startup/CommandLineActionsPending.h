// Stand-in for the actions the command line asks of the shown window: for
// now the positional file, a sketch opened for editing with a chosen tool,
// and the screenshot, which ends the process.
#pragma once

#include <QString>

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

void runCommandLineActions(const QCommandLineParser& parser, MainWindow* window);

// Writes the window as a PNG once its 3D view has drawn, then ends the process
// at once: status 0, or 3 with "Bildschirmfoto: FEHLER" when the file cannot be written.
void takeScreenshotAndExit(MainWindow* window, const QString& path);

}  // namespace tvk::app
