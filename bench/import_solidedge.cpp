// Reading a Solid Edge part that holds the Parasolid benchmark's stream of
// about 10 000 faces zlib-compressed, through the import front end, beside
// the kernel's STEP reader on a STEP file of the same bodies and beside
// building the same B-rep without parsing anything.
#include "io/Import.h"
#include "tests/support/CfbWriter.h"

#include "KernelBenchmarks.h"
#include "ParasolidBodies.h"

namespace {

using namespace tvk::bench;

const QString& partFile() {
  static const QString path = [] {
    const QString file = scratch().filePath(QStringLiteral("Zehntausend.par"));
    tvk::test::SolidEdgePart part;
    part.parasolid = streamBytes();
    const QByteArray bytes = tvk::test::solidEdgePartFile(part);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
    return file;
  }();
  return path;
}

void BM_ImportShapes(benchmark::State& state) {
  const QString& path = partFile();
  for (auto _ : state) {
    const tvk::io::ImportResult result = tvk::io::importShapes(path);
    if (result.bodies.size() != kBoxes + kCylinders) state.SkipWithError("falsche Körperzahl");
    benchmark::DoNotOptimize(result.bodies.data());
  }
}
BENCHMARK(BM_ImportShapes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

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
