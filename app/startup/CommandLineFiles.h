// The files the command line brings to the shown window: the one the
// operating system handed over, then the first file named on the command line.
#pragma once

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// The first positional argument, made absolute, opened without asking;
// further positional arguments are ignored.
void openPositionalFile(const QCommandLineParser& parser, MainWindow* window);

// The handed-over file, then the positional one.
void openCommandLineFiles(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
