#include "app/automation/BatchRun.h"

#include <OSD.hxx>

#include <QCoreApplication>
#include <QThread>

namespace tvk::app {

BatchRun* BatchRun::start(std::vector<BatchItem> items) {
  auto* run = new BatchRun;
  QThread* thread = QThread::create([run, stopped = run->stopped_, items = std::move(items)] {
    // Handlers already installed stay (the crash note chains to the
    // kernel's); only signals nobody handles yet get the kernel's handler.
    OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
    int converted = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (*stopped) return;
      const QString error = convertBatchItem(items[i]);
      if (*stopped) return;
      if (error.isEmpty()) ++converted;
      Q_EMIT run->fileConverted(int(i), items[i].relative, error);
    }
    Q_EMIT run->finished(converted, int(items.size()));
  });
  // Queued signals are delivered before the deferred delete that follows them.
  QObject::connect(thread, &QThread::finished, run, &QObject::deleteLater);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // The process must not end while a file is being written.
  if (QCoreApplication* application = QCoreApplication::instance())
    QObject::connect(application, &QCoreApplication::aboutToQuit, run, [run, thread] {
      run->stop();
      thread->wait();
    });
  // Started from the event loop, so the caller's connections are in place
  // before the first result can be emitted.
  QMetaObject::invokeMethod(
      run, [thread] { thread->start(QThread::InheritPriority); }, Qt::QueuedConnection);
  return run;
}

void BatchRun::stop() {
  *stopped_ = true;
}

}  // namespace tvk::app
