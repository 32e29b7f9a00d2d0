// The command line's way into sketch editing: `--edit-sketch N` edits the
// N-th sketch of the document, `--sketch-tool N` then chooses a tool in it.
#pragma once

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

void runSketchCommandLineSteps(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
