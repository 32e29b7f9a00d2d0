#include "app/startup/PendingFile.h"

#include "app/platform/ContentUri.h"
#include "app/shell/MainWindow.h"

#include <QGuiApplication>
#include <QTimer>

namespace tvk::app {

namespace {

// Time for the platform to deliver the file after it brought the program forward.
constexpr int kActivationDelayMs = 200;

}  // namespace

void openPendingFile(MainWindow* window) {
  const QString uri = platform::pendingOpenRequest();
  if (uri.isEmpty()) return;
  QString error;
  const QString local = platform::localFileForUri(uri, &error);
  if (local.isEmpty()) {
    window->showToast(error, true);
    return;
  }
  if (window->confirmDiscard()) window->openFile(local);
}

void runOnEveryActivation(QObject* context, std::function<void()> job) {
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, context,
                   [context, job = std::move(job)](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive) QTimer::singleShot(kActivationDelayMs, context, job);
                   });
}

void openPendingFileOnActivation(MainWindow* window) {
  runOnEveryActivation(window, [window] { openPendingFile(window); });
}

}  // namespace tvk::app
