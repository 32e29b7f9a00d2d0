// Reading a Parasolid transmit stream of about 10 000 faces (boxes and
// cylinders as separate bodies and a few B-spline sheets, written by the
// generator) through the import front end, beside the kernel's STEP reader on a STEP file of the same
// bodies and beside building the same B-rep straight from the generator's
// numbers without parsing anything, each in alternating pairs (--pairs=N)
// so that the load of the machine falls on both sides alike. The parse alone
// and the reader without the front end are shown for where the time goes.
#include "io/Import.h"
#include "io/XtStream.h"

#include "PairedTiming.h"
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

// The reader alone on this thread, without the front end's reader thread.
void BM_ReadParasolid(benchmark::State& state) {
  const QByteArray& bytes = streamBytes();
  for (auto _ : state) {
    const QList<tvk::io::ImportedBody> bodies = tvk::io::readParasolid(bytes, nullptr);
    if (bodies.size() != kBodies) state.SkipWithError("falsche Körperzahl");
    benchmark::DoNotOptimize(bodies.data());
  }
}
BENCHMARK(BM_ReadParasolid)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportBesideBuildingWithoutParsing(benchmark::State& state) {
  checkImportMatchesTheBareBodies(streamFile());
  paired(
      state, [] { importAll(streamFile()); }, buildAllWithoutParsing);
}
BENCHMARK(BM_ImportBesideBuildingWithoutParsing)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_ImportBesideKernelStepReader(benchmark::State& state) {
  stepFile();  // written once, outside the pairs
  paired(
      state, [] { importAll(streamFile()); }, stepReadAndTransfer);
}
BENCHMARK(BM_ImportBesideKernelStepReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return runPairedBenchmarks(argc, argv);
}
