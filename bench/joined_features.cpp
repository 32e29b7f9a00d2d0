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

int main(int argc, char** argv) {
  // Each alone, each pair, and all three in three orders.
  for (const char* parts : {"g", "s", "t", "gs", "gt", "st", "gst", "tsg", "sgt"})
    benchmark::RegisterBenchmark((std::string("BM_OpenJoined/") + parts).c_str(), BM_OpenJoined,
                                 std::string(parts))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return runKernelBenchmarks(argc, argv);
}
