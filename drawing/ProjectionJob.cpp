#include "drawing/ProjectionJob.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <OSD.hxx>
#include <Standard_ErrorHandler.hxx>
#include <atomic>
#include <mutex>
#include <thread>

#include "drawing/ProjectionDetail.h"

namespace tvk::drawing {

namespace {
std::atomic<int> running{0};
}  // namespace

struct ProjectionJob::Shared {
  std::mutex mutex;
  ProjectionJob* job = nullptr;  // cleared by the job's destructor, under the mutex
  std::atomic<bool> cancel{false};
  TopoDS_Shape shape;  // handed to the worker at the start
  int type = 0;
  bool hidden = false;
  bool exact = false;
  bool copyFailed = false;

  // Runs deliver on the job's thread unless the job is gone or cancelled by
  // then; holding the mutex keeps the job alive while the call is posted.
  template <class Deliver>
  void post(const std::shared_ptr<Shared>& self, Deliver deliver) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!job || cancel.load()) return;
    ProjectionJob* target = job;
    QMetaObject::invokeMethod(
        target,
        [self, target, deliver = std::move(deliver)] {
          if (!self->cancel.load()) deliver(*target);
        },
        Qt::QueuedConnection);
  }
};

ProjectionJob::ProjectionJob(const TopoDS_Shape& shape, int type, bool hidden, bool exact, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->job = this;
  shared_->type = type;
  shared_->hidden = hidden;
  shared_->exact = exact;
  try {
    OCC_CATCH_SIGNALS
    if (!shape.IsNull()) shared_->shape = BRepBuilderAPI_Copy(shape, true, false).Shape();
  } catch (...) {
    shared_->copyFailed = true;
  }
}

ProjectionJob::~ProjectionJob() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->cancel.store(true);
  shared_->job = nullptr;
}

void ProjectionJob::cancel() { shared_->cancel.store(true); }

int ProjectionJob::runningThreads() { return running.load(); }

void ProjectionJob::start() {
  if (started_) return;
  started_ = true;
  const std::shared_ptr<Shared> s = shared_;
  if (s->copyFailed) {
    s->post(s, [](ProjectionJob& job) {
      Q_EMIT job.failed(QStringLiteral("Die Ansicht konnte nicht berechnet werden."));
    });
    return;
  }
  TopoDS_Shape shape = std::move(s->shape);
  s->shape.Nullify();
  ++running;
  try {
    std::thread([s, shape = std::move(shape)]() mutable {
      // Kernel faults in this thread become exceptions, as on the GUI thread;
      // handlers already installed stay.
      OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
      const auto report = [&s](int percent) {
        s->post(s, [percent](ProjectionJob& job) { Q_EMIT job.progress(percent); });
      };
      try {
        detail::ProjectOptions previewOptions;
        previewOptions.deflection = detail::previewDeflection(shape);
        previewOptions.cancel = &s->cancel;
        previewOptions.meshProgress = [&](int p) { report(p / 5); };
        ViewProjection preview = detail::projectView(shape, s->type, s->hidden, false, previewOptions);
        s->post(s, [preview = std::move(preview)](ProjectionJob& job) { Q_EMIT job.delivered(preview, true); });

        detail::ProjectOptions finalOptions;
        finalOptions.cancel = &s->cancel;
        if (s->exact) {
          report(-1);
        } else {
          finalOptions.meshProgress = [&](int p) { report(20 + p * 4 / 5); };
        }
        if (!s->cancel.load()) {
          ViewProjection result = detail::projectView(shape, s->type, s->hidden, s->exact, finalOptions);
          // The mesher's own steps may stop short of their end by rounding;
          // a finished mesh run is complete, so the bar ends full.
          if (!s->exact) report(100);
          s->post(s, [result = std::move(result)](ProjectionJob& job) { Q_EMIT job.delivered(result, false); });
        }
      } catch (...) {
        s->post(s, [](ProjectionJob& job) {
          Q_EMIT job.failed(QStringLiteral("Die Ansicht konnte nicht berechnet werden."));
        });
      }
      shape.Nullify();
      --running;
    }).detach();
  } catch (...) {
    --running;
    s->post(s, [](ProjectionJob& job) {
      Q_EMIT job.failed(QStringLiteral("Die Ansicht konnte nicht berechnet werden."));
    });
  }
}

}  // namespace tvk::drawing
