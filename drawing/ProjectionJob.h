// The projection of one view off the GUI thread: a quick preview on a coarse
// mesh first, then the exact result of projectView. The kernel's hidden-line
// removal can neither report progress nor be interrupted, so a cancelled or
// destroyed job leaves its thread to finish on its own and never delivers.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "drawing/Projection.h"

namespace tvk::drawing {

class ProjectionJob : public QObject {
  Q_OBJECT

 public:
  // Copies the shape here, so the worker never shares one with the caller.
  ProjectionJob(const TopoDS_Shape& shape, int type, bool hidden, bool exact, QObject* parent = nullptr);
  // Cancels and returns at once, also while a kernel call runs.
  ~ProjectionJob() override;

  void start();  // once; later calls do nothing
  void cancel();

  // Worker threads of all jobs that have not ended yet.
  static int runningThreads();

 Q_SIGNALS:
  // Percent of the work where the kernel reports it, else -1 (busy).
  void progress(int percent);
  // First the preview (preview true), then the final projection.
  void delivered(const tvk::drawing::ViewProjection& projection, bool preview);
  void failed(const QString& message);

 public:
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
};

}  // namespace tvk::drawing
