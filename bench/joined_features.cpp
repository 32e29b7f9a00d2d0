// A gear, a coil spring and a text, each with the defaults the command panels
// start with, joined to one box: every combination and order, loaded from the
// saved part and recomputed, to show whether three together cost more than
// the pairs and singles they are made of.
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "bench/KernelBenchmarks.h"
#include "model/Document.h"

namespace {

using namespace tvk::model;

// The parts in the order given: 'g' gear, 's' spring, 't' text, each joined
// to the box built first.
QString savedPart(const QString& folder, const std::string& parts) {
  Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  for (char c : parts) {
    const char* type = c == 'g' ? "gear" : c == 's' ? "coil" : "text";
    doc.addFeature(QString::fromLatin1(type), QJsonObject{{"op", "join"}}, -1);
  }
  const QString file = QDir(folder).filePath(QString::fromStdString(parts) + ".tvk");
  if (!doc.saveDocument(file)) std::abort();
  return file;
}

void BM_OpenJoined(benchmark::State& state, const std::string& parts) {
  const QTemporaryDir dir;
  const QString file = savedPart(dir.path(), parts);
  std::size_t bodies = 0;
  for (auto _ : state) {
    Document doc;
    if (!doc.loadDocument(file)) state.SkipWithError("loading failed");
    if (doc.recompute() != 0) state.SkipWithError("a feature failed");
    bodies = doc.finalState.bodies.size();
  }
  state.counters["bodies"] = double(bodies);
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenJoined, gear, std::string("g"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, spring, std::string("s"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, text, std::string("t"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, gear_spring, std::string("gs"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, gear_text, std::string("gt"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, spring_text, std::string("st"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, gear_spring_text, std::string("gst"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, text_spring_gear, std::string("tsg"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenJoined, spring_gear_text, std::string("sgt"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
