// Reading a Parasolid transmit stream of about 10 000 faces (boxes and
// cylinders as separate bodies, written by the generator) through the import
// front end, beside the kernel's STEP reader on a STEP file of the same
// bodies and beside building the same B-rep straight from the generator's
// numbers without parsing anything. The parse alone is the first case.
#include "io/Import.h"
#include "io/XtStream.h"

#include "KernelBenchmarks.h"
#include "ParasolidBodies.h"

namespace {

using namespace tvk::bench;

void BM_ParseOnly(benchmark::State& state) {
  const QByteArray& bytes = streamBytes();
  for (auto _ : state) {
    tvk::io::XtStream stream = tvk::io::parseXtStream(bytes);
    benchmark::DoNotOptimize(stream.nodes.size());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ImportShapes(benchmark::State& state) {
  const QString& path = streamFile();
  for (auto _ : state) {
    const tvk::io::ImportResult result = tvk::io::importShapes(path);
    if (result.bodies.size() != kBoxes + kCylinders) state.SkipWithError("falsche Körperzahl");
    benchmark::DoNotOptimize(result.bodies.data());
  }
}
BENCHMARK(BM_ImportShapes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The reader alone on this thread, without the front end's reader thread.
void BM_ReadParasolid(benchmark::State& state) {
  const QByteArray& bytes = streamBytes();
  for (auto _ : state) {
    const QList<tvk::io::ImportedBody> bodies = tvk::io::readParasolid(bytes, nullptr);
    if (bodies.size() != kBoxes + kCylinders) state.SkipWithError("falsche Körperzahl");
    benchmark::DoNotOptimize(bodies.data());
  }
}
BENCHMARK(BM_ReadParasolid)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_KernelStepReadAndTransfer(benchmark::State& state) {
  kernelStepReadAndTransfer(state);
}
BENCHMARK(BM_KernelStepReadAndTransfer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_BuildWithoutParsing(benchmark::State& state) {
  buildWithoutParsing(state);
}
BENCHMARK(BM_BuildWithoutParsing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
