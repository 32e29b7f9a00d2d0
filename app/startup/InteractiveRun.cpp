#include "app/startup/InteractiveRun.h"

#include "app/platform/CrashLog.h"
#include "app/platform/QtTranslations.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/GraphicsMode.h"
#include "app/startup/PendingFile.h"
#include "app/startup/UnattendedRun.h"
#include "app/startup/WindowPlacement.h"
#include "app/theme/Theme.h"
#include "app/touch/TouchSupport.h"
#include "app/view/Scene.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

namespace tvk::app {

namespace {

constexpr int kCommandLineActionsDelayMs = 50;

// --size BxH applies only to a screenshot; anything but two parts leaves the size alone.
void applyScreenshotSize(MainWindow& window, const QCommandLineParser& parser) {
  const QStringList parts = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
  if (parts.size() == 2) window.resize(commandLineNumber(parts[0]), commandLineNumber(parts[1]));
}

}  // namespace

QString screenshotSizeRefusal(const QCommandLineParser& parser) {
  if (!parser.isSet(QStringLiteral("screenshot"))) return {};
  const QStringList parts = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
  if (parts.size() != 2) return {};
  const int width = commandLineNumber(parts[0]);
  const int height = commandLineNumber(parts[1]);
  if (width <= kMaxScreenshotSide && height <= kMaxScreenshotSide) return {};
  return QStringLiteral("Bildschirmfoto zu groß: %1 × %2 Pixel, höchstens %3 × %3 Pixel")
      .arg(width)
      .arg(height)
      .arg(kMaxScreenshotSide);
}

void scheduleCommandLineActions(const QCommandLineParser& parser, MainWindow& window) {
  QTimer::singleShot(kCommandLineActionsDelayMs, &window, [&parser, &window] {
    const QString error = runCommandLineActions(parser, &window);
    if (error.isEmpty()) return;
    // As a run that ends by itself does: the reason on standard error, no
    // window left waiting, nothing of the window written back.
    printError(QStringLiteral("Fehler: ") + error);
    endRunNow(kMissingPrecondition);
  });
}

int runInteractive(QApplication& app, const QCommandLineParser& parser) {
  Theme::instance().apply(app);
  platform::installGermanQtTranslations(app);
  platform::useGermanNumbers();
  platform::installTouchSupport();
  diagnostics::reportPreviousCrash();
  diagnostics::markStep("Hauptfenster aufbauen");
  // A run that ends by itself has nobody to click a message away.
  if (runEndsByItself(parser)) answerModalDialogsOnStandardError(app);
  MainWindow window;
  QObject::connect(window.context().scene(), &Scene::displayCoarsened, &window,
                   [&window](const QString& text) { window.showToast(text, true); });
  const bool screenshot = parser.isSet(QStringLiteral("screenshot"));
  if (screenshot) applyScreenshotSize(window, parser);
  showPlaced(window, screenshot);
  openPendingFileOnActivation(&window);
  scheduleCommandLineActions(parser, window);
  return app.exec();
}

}  // namespace tvk::app
