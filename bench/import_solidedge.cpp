// Reading a Solid Edge part that holds the Parasolid benchmark's stream of
// about 10 000 faces zlib-compressed, through the import front end, beside
// the kernel's STEP reader on a STEP file of the same bodies and beside
// building the same B-rep without parsing anything, in alternating pairs
// (--pairs=N).
#include "io/Import.h"
#include "tests/support/CfbWriter.h"

#include "PairedTiming.h"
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

void BM_ImportBesideBuildingWithoutParsing(benchmark::State& state) {
  checkImportMatchesTheBareBodies(partFile());
  paired(
      state, [] { importAll(partFile()); }, buildAllWithoutParsing);
}
BENCHMARK(BM_ImportBesideBuildingWithoutParsing)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_ImportBesideKernelStepReader(benchmark::State& state) {
  stepFile();  // written once, outside the pairs
  paired(
      state, [] { importAll(partFile()); }, stepReadAndTransfer);
}
BENCHMARK(BM_ImportBesideKernelStepReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return runPairedBenchmarks(argc, argv);
}
