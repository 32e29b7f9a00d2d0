// Command lines refused before the window is built: output options that would
// silently drop one another, and values no step can carry out. A refusal is
// the one line the run prints; the run then ends as one whose input cannot be
// used (status 2).
#pragma once

#include <QString>

class QCommandLineParser;

namespace tvk::app {

// The line that refuses the command line, or empty when its steps can run.
QString commandLineRefusal(const QCommandLineParser& parser);

}  // namespace tvk::app
