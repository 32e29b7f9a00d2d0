// A plate with 200 features (sketches, extrusions, cuts, holes, fillets; about
// 300 faces), built feature by feature as a macro builds it, then recomputed
// from scratch several times in the same process, and opened from its saved
// file (load and recompute) — beside the bare kernel doing the same
// operations. TVK_PLATE_FEATURES sets a shorter history for quick looks.
//
//   taskset -c 5 build/bench/bench_long_history --benchmark_repetitions=3
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "bench/KernelBenchmarks.h"
#include "model/Document.h"
#include "tests/support/PlateHistory.h"

namespace {

using namespace tvk::model;
namespace plate = tvk::test::plate;

int featureCount() {
  const char* env = std::getenv("TVK_PLATE_FEATURES");
  return env ? std::atoi(env) : 2 + 25 * plate::kFeaturesPerCell - 2;
}

void report(benchmark::State& state, const TopoDS_Shape& shape) {
  const plate::ShapeTraits t = plate::traits(shape);
  state.counters["faces"] = t.faces;
  state.counters["volume"] = t.volume;
  state.counters["maxTol"] = t.maxTolerance;
  state.counters["maxCurves"] = t.maxRepresentations;
  state.counters["meshed"] = t.triangulatedFaces;
}

// Built once per process, as a macro builds it; every rebuild runs on it.
struct Built {
  Document doc;
  QTemporaryDir dir;
  QString file;
  Built() {
    plate::buildDocument(doc, featureCount());
    file = QDir(dir.path()).filePath(QStringLiteral("plate.tvk"));
    if (!doc.saveDocument(file)) std::abort();
  }
  const TopoDS_Shape& shape() const { return doc.finalState.bodies.begin()->second.shape; }
};

Built& built() {
  static Built b;
  return b;
}

void BM_Bare(benchmark::State& state) {
  TopoDS_Shape shape;
  for (auto _ : state) shape = plate::Bare().build(featureCount());
  report(state, shape);
}

// The same document rebuilt from scratch, once per iteration: a rebuild must
// cost what the first did.
void BM_FullRecompute(benchmark::State& state) {
  Built& b = built();
  for (auto _ : state) {
    b.doc.clearCache();
    if (b.doc.recompute() != 0) state.SkipWithError("a feature failed");
  }
  report(state, b.shape());
}

// Opening the saved part: load and recompute in a fresh document.
void BM_Reopen(benchmark::State& state) {
  const QString file = built().file;
  TopoDS_Shape shape;
  for (auto _ : state) {
    auto doc = std::make_unique<Document>();
    if (!doc->loadDocument(file) || doc->recompute() != 0) state.SkipWithError("opening failed");
    shape = doc->finalState.bodies.begin()->second.shape;
  }
  report(state, shape);
}

}  // namespace

BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullRecompute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
