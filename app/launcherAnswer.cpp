// The answer module "tarvik-answer.so": the version and the help from Qt Core
// alone, for the launcher, which links no Qt itself.
#include "app/launcherAnswer.h"

#include "app/platform/Platform.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"
#include "app/startup/GraphicsMode.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// The same steps as the full program's start, as far as they reach a version
// or help run: the settings location (portable mode), the graphics decision
// and its settling (which a short form such as -v marks and clears), then the
// parser's own answer, which ends the process.
extern "C" __attribute__((visibility("default"))) int tarvikAnswerVersionOrHelp(int argc, char** argv) {
  QCommandLineParser parser;
  if (!tvk::app::parseArguments(parser, argc, argv)) return kTarvikAnswerDeclined;
  tvk::app::platform::initSettingsLocation();
  const tvk::app::GraphicsDecision graphics = tvk::app::decideGraphicsMode(argc, argv);
  QCoreApplication app(argc, argv);
  tvk::app::setApplicationIdentity();
  tvk::app::settleStartPending(graphics);
  tvk::app::processCommandLine(parser, QCoreApplication::arguments());
  return 0;
}
