// The projection job: preview first, then exactly projectView's result, off
// the GUI thread; a cancelled or destroyed job never delivers and never waits.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <Standard_DivideByZero.hxx>
#include <atomic>
#include <chrono>
#include <thread>

#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"
#include "tests/support/HangGuard.h"

using namespace tvk::drawing;

namespace {

// Runs ProjectionJob on a 40 × 30 × 20 block with a bore of radius 5 and checks which signals
// arrive, in what order, and that a cancelled or destroyed job stays silent. Tests connect a
// Received through listen, start the job and turn the event loop in pump until enough has arrived.
// Stage hooks slow down, hold or fail one kernel stage; the hook is global and runs in worker
// threads, so it shares its state with the test through atomics.
TopoDS_Shape holedBlock() {
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(40, 30, 20)).Shape(),
                         BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
      .Shape();
}

struct Received {
  std::vector<std::pair<ViewProjection, bool>> results;
  std::vector<int> progress;
  int failures = 0;
};

// No receiver object is given, so each lambda runs in the thread that emits. The plain containers
// have no lock and count on that being the thread that pumps.
void listen(ProjectionJob& job, Received& r) {
  QObject::connect(&job, &ProjectionJob::delivered,
                   [&r](const ViewProjection& p, bool preview) { r.results.emplace_back(p, preview); });
  QObject::connect(&job, &ProjectionJob::progress, [&r](int percent) { r.progress.push_back(percent); });
  QObject::connect(&job, &ProjectionJob::failed, [&r](const QString&) { ++r.failures; });
}

// Tests done first, so a condition that already holds returns true without handling an event.
// After more than ms it gives up with false, so a lost signal fails a test instead of hanging it.
template <class Done>
bool pump(Done done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Zero threads does not mean that their last queued signals were handled, so tests that count
// results call processEvents once more.
bool threadsEnded() {
  return pump([] { return ProjectionJob::runningThreads() == 0; });
}

// Compares coordinates without a tolerance, since the job must repeat projectView's arithmetic
// exactly. Of vertices, circles and midpoints only the numbers are compared.
bool same(const ViewProjection& a, const ViewProjection& b) {
  if (a.lines.size() != b.lines.size() || a.vertices.size() != b.vertices.size() ||
      a.circles.size() != b.circles.size() || a.midpoints.size() != b.midpoints.size())
    return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const ViewLine &p = a.lines[i], &q = b.lines[i];
    if (p.lineClass != q.lineClass || p.arc != q.arc || p.points.size() != q.points.size()) return false;
    for (std::size_t k = 0; k < p.points.size(); ++k)
      if (p.points[k].x != q.points[k].x || p.points[k].y != q.points[k].y) return false;
  }
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

std::atomic<bool> inKernel{false};
std::atomic<int> slowMs{0};

void slowHiddenLines(detail::Stage stage) {
  if (stage != detail::Stage::HiddenLines) return;
  // Raised before the sleep, so a test that sees it early knows the worker is still inside the
  // stage.
  inKernel = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(slowMs.load()));
}

struct SlowKernel {
  explicit SlowKernel(int ms) {
    slowMs = ms;
    inKernel = false;
    detail::setStageHook(slowHiddenLines);
  }
  ~SlowKernel() {
    // The hook stays until every worker that may call it has ended.
    EXPECT_TRUE(threadsEnded());
    detail::setStageHook(nullptr);
  }
};

// Holds one stage until the test lets it go, so that the order in which
// preview and final finish is the test's choice.
std::atomic<detail::Stage> heldStage{detail::Stage::Cut};
std::atomic<bool> released{false};

// Sleeps in steps of 5 ms, at most 2000 of them, so a stage nobody releases goes on after about 10
// s. Other stages pass straight through.
void holdStage(detail::Stage stage) {
  if (stage != heldStage.load()) return;
  for (int i = 0; i < 2000 && !released.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct HeldStage {
  explicit HeldStage(detail::Stage stage) {
    heldStage = stage;
    released = false;
    detail::setStageHook(holdStage);
  }
  ~HeldStage() {
    // Release comes first: a worker still held could sleep for 10 s, longer than the 5 s
    // threadsEnded waits.
    released = true;
    EXPECT_TRUE(threadsEnded());
    detail::setStageHook(nullptr);
  }
};

}  // namespace

TEST(ProjectionJob, PreviewThenTheExactResult) {
  const TopoDS_Shape shape = holedBlock();
  // Declared before r and job, so it is destroyed last; its destructor pumps events, and by then
  // no connection to r is left.
  const HeldStage hold(detail::Stage::HiddenLines);  // the final waits for the preview
  Received r;
  ProjectionJob job(shape, ViewFront, true, true);
  listen(job, r);
  // The first delivery lets the final go; with HiddenLines held, that has to be the preview.
  QObject::connect(&job, &ProjectionJob::delivered, [](const ViewProjection&, bool) { released = true; });
  job.start();
  ASSERT_TRUE(pump([&] { return r.results.size() == 2 || r.failures > 0; }));
  EXPECT_EQ(r.failures, 0);
  EXPECT_TRUE(r.results[0].second);
  EXPECT_FALSE(r.results[1].second);
  // The preview has the final's classes: hidden lines and the bore's axis.
  const auto has = [](const ViewProjection& p, int c) {
    return std::any_of(p.lines.begin(), p.lines.end(), [c](const ViewLine& l) { return l.lineClass == c; });
  };
  EXPECT_TRUE(has(r.results[0].first, LineHidden));
  EXPECT_TRUE(has(r.results[0].first, LineCentre));
  EXPECT_TRUE(same(r.results[1].first, projectView(shape, ViewFront, true, true)));
  ASSERT_FALSE(r.progress.empty());
  // An exact job reports −1 last, the polygonal one in the next test 100.
  EXPECT_EQ(r.progress.back(), -1);
}

TEST(ProjectionJob, APolygonalJobDeliversTheFinalOnly) {
  const TopoDS_Shape shape = holedBlock();
  Received r;
  ProjectionJob job(shape, ViewFront, true, false);
  listen(job, r);
  job.start();
  ASSERT_TRUE(pump([&] { return !r.results.empty() || r.failures > 0; }));
  EXPECT_TRUE(threadsEnded());
  // With all workers ended, this handles whatever they still queued, so a second delivery would
  // show up in the count below.
  QCoreApplication::processEvents();
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_FALSE(r.results[0].second);
  EXPECT_TRUE(same(r.results[0].first, projectView(shape, ViewFront, true, false)));
  ASSERT_FALSE(r.progress.empty());
  EXPECT_EQ(r.progress.back(), 100);
}

void failingHiddenLines(detail::Stage stage) {
  if (stage == detail::Stage::HiddenLines) throw Standard_DivideByZero("injected");
}

// A failed stage is not a failed job: the result is still delivered, with the cause in its
// failures list.
TEST(ProjectionJob, AKernelFailureReachesTheViewWithItsText) {
  const TopoDS_Shape shape = holedBlock();
  detail::setStageHook(failingHiddenLines);
  Received r;
  ProjectionJob job(shape, ViewFront, true, false);
  listen(job, r);
  job.start();
  const bool delivered = pump([&] { return !r.results.empty() || r.failures > 0; });
  EXPECT_TRUE(threadsEnded());
  // Taken away before the first ASSERT, which returns from the test on failure and would leave the
  // throwing hook to the next one.
  detail::setStageHook(nullptr);
  ASSERT_TRUE(delivered);
  ASSERT_EQ(r.results.size(), 1u);
  // The bore's axis survives; the view says what it lacks, in German.
  EXPECT_FALSE(r.results[0].first.lines.empty());
  EXPECT_EQ(r.results[0].first.failures,
            QStringList{QStringLiteral("Kanten der Ansicht fehlen: Geometriefehler: Division durch null")});
}

TEST(ProjectionJob, APreviewLaterThanTheFinalIsDropped) {
  const TopoDS_Shape shape = holedBlock();
  const HeldStage hold(detail::Stage::Preview);
  Received r;
  ProjectionJob job(shape, ViewFront, true, true);
  listen(job, r);
  job.start();
  ASSERT_TRUE(pump([&] { return !r.results.empty(); }));
  // Only now may the preview finish; the final is already delivered, and the count must stay at
  // one.
  released = true;
  EXPECT_TRUE(threadsEnded());
  QCoreApplication::processEvents();
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_FALSE(r.results[0].second);
  EXPECT_TRUE(same(r.results[0].first, projectView(shape, ViewFront, true, true)));
}

TEST(ProjectionJob, CancelledOrDestroyedJobsNeverDeliverNorWait) {
  const TopoDS_Shape shape = holedBlock();
  {
    const SlowKernel slow(300);
    Received r;
    ProjectionJob job(shape, ViewTop, true, true);
    listen(job, r);
    job.start();
    job.cancel();
    EXPECT_TRUE(threadsEnded());
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.results.empty());
    EXPECT_EQ(r.failures, 0);
  }
  {
    // Long enough for the worker to be still asleep once the job is destroyed, short enough for
    // the guard's 5 s wait at the end of the block.
    const SlowKernel slow(1500);
    Received r;
    auto job = std::make_unique<ProjectionJob>(shape, ViewTop, true, true);
    listen(*job, r);
    job->start();
    ASSERT_TRUE(pump([] { return inKernel.load(); }));
    QElapsedTimer timer;
    timer.start();
    job.reset();
    EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs);
    // The final's thread is still in the kernel.
    EXPECT_GE(ProjectionJob::runningThreads(), 1);
  }
}

TEST(ProjectionJob, ProgramEndsWhileTheKernelRuns) {
  // The child runs the test binary afresh instead of only forking, so no threads of earlier tests
  // are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        slowMs = 60000;
        detail::setStageHook(slowHiddenLines);
        auto* job = new ProjectionJob(holedBlock(), ViewFront, true, true);
        job->start();
        pump([] { return inKernel.load(); });
        delete job;
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}
