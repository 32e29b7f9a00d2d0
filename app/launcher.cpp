// What the user starts as "tarvik". Asked only for the version or the help, it
// answers from Qt Core alone; every other run becomes the full program
// "tarvik-app" beside it. The full program loads about a hundred shared
// libraries (widgets, OpenGL, the kernel's visualisation) before its main
// runs, and relocating them costs far more than printing a version.
#include "app/platform/Platform.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"
#include "app/startup/GraphicsMode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// True when every argument is one of the version and help options as the
// full program's start-up spells them (it runs these without a display) and
// the command line parses. Anything else goes to the full program, so that
// its texts, its settings and its failures stay exactly its own: a compacted
// "-vh", the full help (which lists the window system's options too) and any
// run with the crash log, which records every start.
bool asksVersionOrHelpOnly(int argc, char** argv) {
  if (argc < 2 || qEnvironmentVariableIsSet("TARVIK_CRASHLOG")) return false;
  QStringList arguments{QString::fromLocal8Bit(argv[0])};
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument != QLatin1String("--version") && argument != QLatin1String("-v") &&
        argument != QLatin1String("--help") && argument != QLatin1String("-h"))
      return false;
    arguments << argument;
  }
  QCommandLineParser parser;
  tvk::app::setupCommandLine(parser);
  return parser.parse(arguments);
}

// The same steps as the full program's start, as far as they reach a version
// or help run: the settings location (portable mode), the graphics decision
// and its settling (which a short form such as -v marks and clears), then the
// parser's own answer. QCommandLineParser::process ends the process.
int answerVersionOrHelp(int argc, char** argv) {
  tvk::app::platform::initSettingsLocation();
  const tvk::app::GraphicsDecision graphics = tvk::app::decideGraphicsMode(argc, argv);
  QCoreApplication app(argc, argv);
  tvk::app::setApplicationIdentity();
  tvk::app::settleStartPending(graphics);
  QCommandLineParser parser;
  tvk::app::setupCommandLine(parser);
  parser.process(app);
  return 0;
}

// The full program lies in this program's own folder; neither the search
// path nor the working folder may decide which program runs.
std::string fullProgramPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "tarvik-app";
  return (self.parent_path() / "tarvik-app").string();
}

// Replaces this process, so the process id, the open streams and the exit
// code callers wait for stay those of the run. argv[0] stays as the user
// typed it, for the usage texts.
int startFullProgram(char** argv) {
  const std::string program = fullProgramPath();
  if (program.find('/') != std::string::npos) execv(program.c_str(), argv);
  std::fprintf(stderr, "Tarvik kann nicht gestartet werden: %s fehlt oder ist nicht ausführbar\n",
               program.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (asksVersionOrHelpOnly(argc, argv)) return answerVersionOrHelp(argc, argv);
  return startFullProgram(argv);
}
