// The runs that do their job without a window and end the process: each
// returns the process's exit code.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace tvk::app {

// True when the command line asks for one of the windowless runs.
bool asksWindowless(const QCommandLineParser& parser);

// The same, judged from the raw arguments before the application object
// exists (and prints its first notices).
bool argumentsAskWindowless(int argc, char** argv);

// The first windowless run the command line asks for (macro, batch, convert,
// render-icon in this priority); empty when the program shall show its window.
std::optional<int> runWindowless(const QCommandLineParser& parser);

// Runs the macro file on the part file (a foreign file imported first), on the
// example model demo names, or on an empty document: 0, 2 when an input cannot
// be had, 3 when the macro fails.
int runMacroCommand(const QString& macroPath, const QString& partPath, const QString& demo = {});
// Converts a folder given as QUELLE:ZIEL:FORMAT: 0, 1 when a file failed, 2 for a bad value.
int runBatchCommand(const QString& value);
// Converts one file given as EINGABE:AUSGABE: 0, 1 on failure, 2 for a bad value.
int runConvertCommand(const QString& value);
// Writes the program icon for each GRÖSSE:DATEI in turn: 0, or 1 at the first bad
// value or failed write.
int runRenderIconCommand(const QStringList& values);

}  // namespace tvk::app
