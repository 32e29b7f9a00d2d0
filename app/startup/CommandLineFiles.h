// The documents the command line brings to the shown window: the file the
// operating system handed over, then the example of --demo, then the first
// file named on the command line, each replacing the one before.
#pragma once

#include <QString>

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// The first positional argument, made absolute, opened without asking;
// further positional arguments are ignored.
void openPositionalFile(const QCommandLineParser& parser, MainWindow* window);

// --demo KEY: the example model of the key, without asking. An unknown key
// changes nothing and returns why, naming the keys there are.
QString openDemoExample(const QCommandLineParser& parser, MainWindow* window);

// The handed-over file, the --demo example, then the positional file; what
// keeps the run from going on, or empty.
QString openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
