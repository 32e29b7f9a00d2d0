// A plate with 200 features (sketches, extrusions, cuts, holes, fillets; about
// 300 faces), built feature by feature as a macro builds it, then rebuilt from
// scratch as a user's full rebuild does, in alternating pairs with the bare
// kernel doing the same operations in the same order and with the same
// options; and opened from its saved file (load and recompute).
// TVK_PLATE_FEATURES sets a shorter history for quick looks.
//
//   build/bench/bench_long_history --pairs=5
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "bench/PairedTiming.h"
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

// The rebuild from an emptied cache beside the bare operations, after both
// were checked to make the same plate: a rebuild must cost what the first did.
void BM_FullRecompute(benchmark::State& state) {
  Built& b = built();
  TopoDS_Shape bare;
  const auto rebuild = [&b] {
    b.doc.clearCache();
    if (b.doc.recompute() != 0) throw std::runtime_error("a feature failed");
  };
  const auto bareBuild = [&bare] { bare = plate::Bare().build(featureCount()); };
  rebuild();
  bareBuild();
  const plate::ShapeTraits ours = plate::traits(b.shape()), theirs = plate::traits(bare);
  if (ours.faces != theirs.faces || std::abs(ours.volume - theirs.volume) > 1e-9 * theirs.volume) {
    state.SkipWithError("the rebuild and the bare operations differ");
    return;
  }
  tvk::bench::paired(state, rebuild, bareBuild);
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

BENCHMARK(BM_FullRecompute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rebuild takes 10–20 s a side: three pairs unless --pairs says otherwise.
int main(int argc, char** argv) {
  tvk::bench::pairCount() = 3;
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
