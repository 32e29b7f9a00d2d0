#include "app/automation/BatchRun.h"

#include <OSD.hxx>

#include <QThread>

namespace tvk::app {

BatchRun* BatchRun::start(std::vector<BatchItem> items) {
  auto* run = new BatchRun;
  QThread* thread = QThread::create([run, items = std::move(items)] {
    // The process-wide handlers stay as start-up set them (the crash note
    // chains to them); only this thread's floating-point traps are set.
    OSD::SetThreadLocalSignal(OSD_SignalMode_Set, false);
    int converted = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const QString error = convertBatchItem(items[i]);
      if (error.isEmpty()) ++converted;
      Q_EMIT run->fileConverted(int(i), items[i].relative, error);
    }
    Q_EMIT run->finished(converted, int(items.size()));
  });
  // Queued signals are delivered before the deferred delete that follows them.
  QObject::connect(thread, &QThread::finished, run, &QObject::deleteLater);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // Started from the event loop, so the caller's connections are in place
  // before the first result can be emitted.
  QMetaObject::invokeMethod(
      run, [thread] { thread->start(QThread::InheritPriority); }, Qt::QueuedConnection);
  return run;
}

}  // namespace tvk::app
