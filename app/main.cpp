// Entry point of Tarvik: settings location, windowing platform, kernel signal
// handling and graphics mode are fixed before the application object exists;
// then the command line decides between a windowless job and the window.
#include "app/WindowModules.h"
#include "app/platform/CrashLog.h"
#include "app/platform/Platform.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/ApplicationProperties.h"
#include "app/startup/CommandLine.h"
#include "app/startup/GraphicsMode.h"
#include "app/startup/InteractiveRun.h"
#include "app/startup/KernelMessages.h"
#include "app/startup/LibraryNumbers.h"
#include "app/startup/OptionChecks.h"
#include "app/startup/UnattendedRun.h"
#include "app/startup/WindowlessRuns.h"

#include "io/Allocator.h"
#include "io/IgesFormat.h"
#include "io/WriteFailure.h"
#include "model/ResultStore.h"

#include <OSD.hxx>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

int qMain(int argc, char** argv) {
  tvk::io::keepFreedMemoryForReuse();
  if (tvk::app::argumentsAskWindowless(argc, argv))
    tvk::app::quietWindowlessRun();
  else
    tvk::app::routeQtMessagesOffTerminal();
  tvk::app::platform::initSettingsLocation();
  tvk::app::preferX11OnWayland();
  tvk::app::keepShaderCacheOffFullDisk();
  // Refused before anything else: the run neither needs a display nor marks
  // a start that the next one could take for a crash.
  {
    QCommandLineParser early;
    const QString refusal =
        tvk::app::parseArguments(early, argc, argv) ? tvk::app::commandLineRefusal(early) : QString();
    if (!refusal.isEmpty()) {
      std::fprintf(stderr, "%s\n", refusal.toUtf8().constData());
      return tvk::app::kMissingPrecondition;
    }
  }
  if (const std::optional<int> code = tvk::app::refuseWindowWithoutDisplay(argc, argv)) return *code;
  OSD::SetSignal(OSD_SignalMode_Set, false);
  tvk::io::reportOversizeWritesAsErrors();
  tvk::io::registerLinkedIgesFormat();
  const tvk::app::GraphicsDecision graphics = tvk::app::decideGraphicsMode(argc, argv);
  tvk::app::useHeadlessPlatform(argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);

  // A display that cannot be reached leaves no start pending either.
  std::optional<tvk::app::DisplayConnectionWatch> displayWatch(
      std::in_place, [&graphics] { tvk::app::settleStartPending(graphics); });
  QApplication app(argc, argv);
  tvk::app::keepLibraryNumbersInCLocale();
  displayWatch.reset();
  tvk::app::setApplicationIdentity();
  tvk::app::diagnostics::initCrashLog();
  // Opening a part again takes its results from here in place of building them.
  tvk::model::setResultStore(QDir(tvk::app::platform::scratchFolder()).filePath(QStringLiteral("Ergebnisse")),
                             QCoreApplication::applicationVersion());
  QGuiApplication::setDesktopFileName(QStringLiteral("tarvik"));
  tvk::app::setApplicationProperties(app, graphics.softwareReason);

  QCommandLineParser parser;
  tvk::app::setupCommandLine(parser);
  // A run that only prints help, its version or a usage error, or that does a
  // job without a window, draws no frame. Settled before the job, so that
  // neither a window started while a long job runs nor the next start takes
  // the job for a start that crashed.
  if (!parser.parse(QCoreApplication::arguments()) || parser.isSet(QStringLiteral("help")) ||
      parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version")) ||
      tvk::app::asksWindowless(parser))
    tvk::app::settleStartPending(graphics);
  tvk::app::processCommandLine(parser, QCoreApplication::arguments());
  if (parser.isSet(QStringLiteral("test-crash"))) qputenv("TARVIK_TEST_CRASH", "1");

  if (!parser.isSet(QStringLiteral("convert")) && !parser.isSet(QStringLiteral("batch")) &&
      !parser.isSet(QStringLiteral("macro")))
    tvk::app::diagnostics::guiStartHook();
  if (const std::optional<int> code = tvk::app::runWindowless(parser)) return *code;

  tvk::app::routeKernelMessagesToLog();
  tvk::app::registerWindowModules();
  const int status = tvk::app::runInteractive(app, parser);
  // A view that could not start OpenGL ends the loop with 1 and keeps its
  // start mark: the next start renders in software.
  if (status == 0) tvk::app::settleStartPendingAtEnd();
  return status;
}

int main(int argc, char** argv) {
  return qMain(argc, argv);
}
