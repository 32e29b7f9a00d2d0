// "tarvik-convert": the launcher's program for a run that converts one file
// and asks for nothing else. It links the kernel, its exchange formats and
// Qt Core, but neither the widgets nor OpenGL nor the 3D view, whose loading
// used to cost a small conversion more than its own work. Its steps are the
// full program's as far as a conversion reaches them, so the lines, the exit
// code and the settings it leaves are the same.
#include "app/launcherIges.h"
#include "app/platform/Platform.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"
#include "app/startup/GraphicsMode.h"
#include "app/startup/KernelMessages.h"
#include "app/startup/LibraryNumbers.h"
#include "app/startup/WindowlessRuns.h"

#include "io/Allocator.h"
#include "io/IgesFormat.h"
#include "io/WriteFailure.h"

#include <OSD.hxx>

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char** argv) {
  tvk::io::keepFreedMemoryForReuse();
  tvk::app::quietWindowlessRun();
  tvk::app::platform::initSettingsLocation();
  OSD::SetSignal(OSD_SignalMode_Set, false);
  tvk::io::reportOversizeWritesAsErrors();
  tvk::io::registerIgesFormat(&loadTarvikIgesModule);
  // "--convert=…" makes the graphics decision and settles it, as in the full
  // program; the separate form skips it.
  const tvk::app::GraphicsDecision graphics = tvk::app::decideGraphicsMode(argc, argv);
  QCoreApplication app(argc, argv);
  tvk::app::keepLibraryNumbersInCLocale();
  tvk::app::setApplicationIdentity();

  QCommandLineParser parser;
  tvk::app::setupCommandLine(parser);
  parser.parse(QCoreApplication::arguments());
  tvk::app::settleStartPending(graphics);
  tvk::app::processCommandLine(parser, QCoreApplication::arguments());
  tvk::app::quietWindowlessRun();
  return tvk::app::runConvertCommand(parser.value(QStringLiteral("convert")));
}
