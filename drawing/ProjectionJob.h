// The projection of one view off the GUI thread: for the exact projection a
// quick polygonal preview on a coarse mesh beside the exact pass, each on its
// own copy of the shape, then projectView's result. The preview starts only
// when the final is not there within a quarter of a second, and one that is
// not there before the final is never delivered; the polygonal projection,
// itself the quick path, has none. The kernel's hidden-line removal can neither
// report progress nor be interrupted, so a cancelled or destroyed job leaves
// its threads to finish on their own and never delivers.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "drawing/Projection.h"

namespace tvk::drawing {

class ProjectionJob : public QObject {
  Q_OBJECT

 public:
  // Copies the shape here, so the workers never share one with the caller.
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
  // At most one preview (preview true), always before the final projection;
  // none for a polygonal job.
  void delivered(const tvk::drawing::ViewProjection& projection, bool preview);
  void failed(const QString& message);

 public:
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
};

}  // namespace tvk::drawing
