// One undo step and its undo on parts of 20, 200 and 1000 boxes: commit
// (snapshot, comparison, recompute from the warm cache) followed by undo
// (restore of the snapshot, recompute). Side by side: the snapshot alone, the
// recompute alone and the bare kernel boxes that an edit of the last box rebuilds.
#include "KernelBenchmarks.h"
#include "app/shell/DocumentController.h"

#include <BRepPrimAPI_MakeBox.hxx>

namespace {

using tvk::app::DocumentController;

void addBoxes(DocumentController& c, int count) {
  for (int i = 0; i < count; ++i)
    c.document().addFeature(QStringLiteral("box"),
                            QJsonObject{{QStringLiteral("length"), QStringLiteral("%1 mm").arg(10 + i % 7)}},
                            -1);
  c.commit(QStringLiteral("Quader erstellen"));
}

// An edit that no feature depends on: the controller's own cost.
void BM_CommitUndoRename(benchmark::State& state) {
  DocumentController c;
  addBoxes(c, int(state.range(0)));
  const int body = c.document().finalState.bodies.begin()->first;
  int round = 0;
  for (auto _ : state) {
    c.document().bodyNames[body] = QStringLiteral("Quader %1").arg(++round);
    c.commit(QStringLiteral("Umbenennen"));
    c.undo();
  }
  if (c.entryCount() != 3) state.SkipWithError("the history grew");
}

// The last box gets a new length: commit rebuilds it, undo rebuilds it again
// (the undone size is in the cache).
void BM_CommitUndoEditLastBox(benchmark::State& state) {
  DocumentController c;
  addBoxes(c, int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    // Undo rebuilds the features from the snapshot: fetched anew each round.
    c.document().features.back()->params.insert(QStringLiteral("length"),
                                                QStringLiteral("%1 mm").arg(20 + 0.001 * ++round));
    c.commit(QStringLiteral("Quader bearbeiten"));
    c.undo();
  }
  if (!c.document().features.back()->error.isEmpty()) state.SkipWithError("the box failed");
}

// What commit adds to the recompute: the snapshot and its comparison.
void BM_SnapshotAndCompare(benchmark::State& state) {
  DocumentController c;
  addBoxes(c, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(c.document().toJson() == c.entry(c.index()).snapshot);
}

// The recompute that commit and undo each run, without the controller.
void BM_RecomputeAlone(benchmark::State& state) {
  DocumentController c;
  addBoxes(c, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(c.document().recompute());
}

// The kernel's share of an edit of the last box: two boxes.
void BM_BareKernelTwoBoxes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(BRepPrimAPI_MakeBox(20.001, 30, 20).Shape());
    benchmark::DoNotOptimize(BRepPrimAPI_MakeBox(20, 30, 20).Shape());
  }
}

}  // namespace

BENCHMARK(BM_CommitUndoRename)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitUndoEditLastBox)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotAndCompare)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeAlone)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKernelTwoBoxes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
