// A batch conversion on a worker thread of its own, so a dialog stays
// responsive while the files are converted one after the other.
#pragma once

#include "app/automation/BatchConvert.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace tvk::app {

// The worker touches no widget: every result reaches the receivers as a queued
// signal on the thread that started the run, in order. A receiver destroyed
// meanwhile just misses the rest; the run itself lives until its last signal is
// delivered and then deletes itself.
class BatchRun : public QObject {
  Q_OBJECT

 public:
  // Converts the items in order once control is back in the event loop; connect
  // to the signals before that.
  static BatchRun* start(std::vector<BatchItem> items);

  // Ends the run once the file in hand is written or refused, so that no
  // file is left half written; the files after it are not converted and no
  // further signal comes. Quitting the application stops a run this way and
  // waits for that file.
  void stop();

 Q_SIGNALS:
  // One file done: its position, its path below the source and the error text
  // (empty when it was written).
  void fileConverted(int index, const QString& relative, const QString& error);
  // After the last file: the files written and all files.
  void finished(int converted, int total);

 private:
  BatchRun() = default;

  std::shared_ptr<std::atomic_bool> stopped_ = std::make_shared<std::atomic_bool>(false);
};

}  // namespace tvk::app
