// The command line's way into sketch editing: `--sketch-extras` fills a new
// sketch with a showcase, `--edit-sketch N` edits the N-th sketch of the
// document, `--sketch-tool N` then chooses a tool in it.
#pragma once

#include <QString>

class QCommandLineParser;

namespace tvk::app {

class MainWindow;

// Empty, or the German reason when the document has no N-th sketch (nothing
// is opened then).
QString runSketchCommandLineSteps(const QCommandLineParser& parser, MainWindow* window);

// --sketch-extras DXF:BILD starts a new sketch on the XY origin plane and
// fills it with the editor's showcase; the DXF path is the text before the
// first ":", the picture path the rest (either may be empty).
void runSketchExtrasStep(const QCommandLineParser& parser, MainWindow* window);

}  // namespace tvk::app
