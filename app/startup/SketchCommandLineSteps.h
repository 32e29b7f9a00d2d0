// The command line's way into sketch editing: `--edit-sketch N` edits the
// N-th sketch of the document, `--sketch-tool N` then chooses a tool in it.
#pragma once

#include <QString>

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// Empty, or the German reason when the document has no N-th sketch (nothing
// is opened then).
QString runSketchCommandLineSteps(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
