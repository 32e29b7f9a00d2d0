// The program's command line: one parser for the interactive and the
// windowless runs.
#pragma once

#include <QStringList>

class QCommandLineParser;

namespace tvk::app {

// Registers the help and version options, the hidden "test-crash" flag and the
// 22 further options in their fixed order, and the positional "datei".
void setupCommandLine(QCommandLineParser& parser);

// Sets the parser up and parses the program's arguments as they reach main,
// before any application object exists; false when the parser refuses them.
bool parseArguments(QCommandLineParser& parser, int argc, char** argv);

// What QCommandLineParser::process does, in German: prints the help or the
// version and ends the process with 0, or the parser's refusal on standard
// error and ends with 1; returns when the run goes on. Qt's own texts
// ("Usage:", "Displays help on commandline options.") have no German
// translation installed.
void processCommandLine(QCommandLineParser& parser, const QStringList& arguments);

// The parser's help text with its headings in German.
QString germanHelpText(const QCommandLineParser& parser);

// The options handed over to the command-line actions after the main window
// is shown, in their fixed order.
const QStringList& commandLineActionOptions();

}  // namespace tvk::app
