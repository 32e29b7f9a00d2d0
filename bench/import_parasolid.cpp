// Reading a Parasolid transmit stream of about 10 000 faces: boxes and
// cylinders as separate bodies, written by the generator. The parse alone
// turns the bytes into the node table the builders then walk.
#include "io/XtStream.h"
#include "tests/support/XtWriter.h"

#include "KernelBenchmarks.h"

namespace {

// 1000 boxes (6 faces) and 1334 cylinders (3 faces): 10 002 faces.
const QByteArray& tenThousandFaces() {
  static const QByteArray bytes = [] {
    tvk::test::XtWriter w;
    for (int i = 0; i < 1000; ++i) {
      const double x = 0.05 * (i % 40);
      const double y = 0.05 * (i / 40);
      tvk::test::writeXtBox(w, x, y, 0, x + 0.02, y + 0.03, 0.04);
    }
    for (int i = 0; i < 1334; ++i)
      tvk::test::writeXtCylinder(w, 0.05 * (i % 40), 0.05 * (i / 40), 0.1, 0.01, 0.025);
    return w.finish();
  }();
  return bytes;
}

void parseOnly(benchmark::State& state) {
  const QByteArray& bytes = tenThousandFaces();
  for (auto _ : state) {
    tvk::io::XtStream stream = tvk::io::parseXtStream(bytes);
    benchmark::DoNotOptimize(stream.nodes.size());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  state.counters["Knoten"] = double(tvk::io::parseXtStream(bytes).nodes.size());
}
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
