#include "drawing/ProjectionJob.h"
#include "io/KernelGuard.h"
#include "io/ProgramEnd.h"

#include <OSD.hxx>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

#include "drawing/ProjectionDetail.h"

namespace tvk::drawing {

namespace {

std::atomic<int> running{0};

// The job's failure for the user, with the cause when one is known.
QString failureText(const QString& cause) {
  const QString text = QStringLiteral("Die Ansicht konnte nicht berechnet werden.");
  return cause.isEmpty() ? text : text + QLatin1Char(' ') + cause;
}

// The preview runs beside the final pass; where cores are scarce the final
// must not wait for it, so the preview's thread yields to every other one.
void lowerThisThreadsPriority() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

enum class Post { Progress, Preview, Final };

// A worker still inside the kernel when the program ends would run on while
// the kernel's libraries destroy their statics, and fault.
void guardTheProgramsEnd() {
  static const bool registered = (io::endBeforeTheLibrariesWhileRunning(running), true);
  (void)registered;
}

}  // namespace

struct ProjectionJob::Shared {
  std::mutex mutex;
  ProjectionJob* job = nullptr;  // cleared by the job's destructor, under the mutex
  bool finalPosted = false;      // under the mutex
  std::atomic<bool> cancel{false};
  // Ends the preview's meshing once the final is there or the job is cancelled.
  std::atomic<bool> previewStop{false};
  std::condition_variable stopped;  // with the mutex, wakes a preview waiting to start
  // One copy for each worker thread, handed over at the start.
  TopoDS_Shape shape;
  TopoDS_Shape previewShape;
  double meshDeflection = -1;  // of the shape, known to a polygonal job
  int type = 0;
  bool hidden = false;
  bool exact = false;
  bool copyFailed = false;
  QString copyFailure;  // why the copy failed

  // Runs deliver on the job's thread unless the job is gone or cancelled by
  // then; holding the mutex keeps the job alive while the call is posted and
  // orders the posts of both threads: nothing but the final's own follows it,
  // so a preview later than the final is dropped.
  template <class Deliver>
  void post(const std::shared_ptr<Shared>& self, Post kind, Deliver deliver) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!job || cancel.load() || finalPosted) return;
    if (kind == Post::Final) {
      finalPosted = true;
      previewStop.store(true);
      stopped.notify_all();
    }
    ProjectionJob* target = job;
    QMetaObject::invokeMethod(
        target,
        [self, target, deliver = std::move(deliver)] {
          if (!self->cancel.load()) deliver(*target);
        },
        Qt::QueuedConnection);
  }

  void fail(const std::shared_ptr<Shared>& self, const QString& cause = {}) {
    post(self, Post::Final, [text = failureText(cause)](ProjectionJob& job) { Q_EMIT job.failed(text); });
  }
};

namespace {

using SharedPtr = std::shared_ptr<ProjectionJob::Shared>;

void runFinal(const SharedPtr& s, const TopoDS_Shape& shape) {
  const auto report = [&s](int percent) {
    s->post(s, Post::Progress, [percent](ProjectionJob& job) { Q_EMIT job.progress(percent); });
  };
  try {
    detail::ProjectOptions options;
    options.cancel = &s->cancel;
    options.inPlace = true;
    options.meshDeflection = s->meshDeflection;
    if (s->exact) {
      report(-1);
    } else {
      options.meshProgress = report;
    }
    ViewProjection result = detail::projectView(shape, s->type, s->hidden, s->exact, options);
    // The mesher's own steps may stop short of their end by rounding; a
    // finished mesh run is complete, so the bar ends full.
    if (!s->exact) report(100);
    s->post(s, Post::Final,
            [result = std::move(result)](ProjectionJob& job) { Q_EMIT job.delivered(result, false); });
  } catch (...) {
    s->fail(s, io::currentFailureText());
  }
}

// A final that is there within this time needs no preview, and a preview
// that starts at once would only take cores from it.
constexpr auto kPreviewDelay = std::chrono::milliseconds(250);

void runPreview(const SharedPtr& s, const TopoDS_Shape& shape) {
  {
    std::unique_lock<std::mutex> lock(s->mutex);
    if (s->stopped.wait_for(lock, kPreviewDelay, [&s] { return s->previewStop.load(); })) return;
  }
  lowerThisThreadsPriority();
  try {
    detail::ProjectOptions options = detail::previewOptions(shape);
    options.cancel = &s->previewStop;
    ViewProjection preview = detail::projectView(shape, s->type, s->hidden, false, options);
    if (s->previewStop.load()) return;
    s->post(s, Post::Preview,
            [preview = std::move(preview)](ProjectionJob& job) { Q_EMIT job.delivered(preview, true); });
  } catch (...) {
    // Without a preview the view waits for the final, which reports failures.
    io::logFailure("Vorschau der Ansicht");
  }
}

// Runs work on a thread of its own that outlives the job if need be.
template <class Work>
bool launch(const SharedPtr& s, TopoDS_Shape shape, Work work) {
  ++running;
  try {
    std::thread([s, shape = std::move(shape), work]() mutable {
      // Kernel faults in this thread become exceptions, as on the GUI thread;
      // handlers already installed stay.
      OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
      work(s, shape);
      shape.Nullify();
      --running;
    }).detach();
    return true;
  } catch (const std::exception&) {
    --running;  // no thread to be had; the caller reports the view as failed
    return false;
  }
}

}  // namespace

ProjectionJob::ProjectionJob(const TopoDS_Shape& shape, int type, bool hidden, bool exact, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->job = this;
  shared_->type = type;
  shared_->hidden = hidden;
  shared_->exact = exact;
  try {
    io::guarded([&] {
      if (shape.IsNull()) return;
      // The preview meshes its copy while the final reads its own, and the
      // caller's thread may mesh the model's faces meanwhile: no two threads
      // share a face or an edge. They do share the curves and surfaces, which
      // no kernel call here changes and which keep no evaluation caches (the
      // adaptors each thread builds keep those).
      if (exact) {
        detail::copyTwice(shape, shared_->shape, shared_->previewShape);
      } else {
        detail::MeshCopy made = detail::copyForMeshing(shape, detail::ProjectOptions{}.deflection);
        shared_->shape = made.shape;
        shared_->meshDeflection = made.deflection;
      }
    });
  } catch (...) {
    shared_->copyFailed = true;
    shared_->copyFailure = io::currentFailureText();
  }
}

ProjectionJob::~ProjectionJob() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->cancel.store(true);
  shared_->previewStop.store(true);
  shared_->job = nullptr;
  shared_->stopped.notify_all();
}

void ProjectionJob::cancel() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->cancel.store(true);
  shared_->previewStop.store(true);
  shared_->stopped.notify_all();
}

int ProjectionJob::runningThreads() {
  return running.load();
}

void ProjectionJob::start() {
  if (started_) return;
  started_ = true;
  const SharedPtr s = shared_;
  if (s->copyFailed) {
    s->fail(s, s->copyFailure);
    return;
  }
  guardTheProgramsEnd();
  TopoDS_Shape shape = std::move(s->shape);
  TopoDS_Shape previewShape = std::move(s->previewShape);
  s->shape.Nullify();
  s->previewShape.Nullify();
  // The polygonal final is the quick path itself: its cost is mostly the
  // mesher's per face, which a coarser preview mesh hardly lowers, so a
  // preview would only take cores from it. The exact final's preview waits a
  // moment for it; a final that comes first leaves it undelivered.
  if (s->exact && !previewShape.IsNull()) launch(s, std::move(previewShape), runPreview);
  if (!launch(s, std::move(shape), runFinal)) s->fail(s);
}

}  // namespace tvk::drawing
