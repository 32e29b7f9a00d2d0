// The documents the command line brings to the shown window: the file the
// operating system handed over, then the example of --demo, then the first
// file named on the command line, each replacing the one before.
#pragma once

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// The first positional argument, made absolute, opened without asking;
// further positional arguments are ignored.
void openPositionalFile(const QCommandLineParser& parser, MainWindow* window);

// --demo KEY: the example model of the key, without asking; an unknown key
// leaves an empty document.
void openDemoExample(const QCommandLineParser& parser, MainWindow* window);

// The handed-over file, the --demo example, then the positional file.
void openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
