// Opening a saved 200-feature plate (sketches, pockets cut by extrusions,
// threaded holes, cylinder cuts and a fillet, all on one body): cold, building
// every feature, against warm, with the results an earlier run kept. Also the
// cost of keeping them, and the size of the file they take.
#include <benchmark/benchmark.h>

#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <memory>
#include <sstream>

#include "model/Document.h"
#include "model/Origin.h"
#include "model/Recompute.h"
#include "model/ResultStore.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

namespace {

using namespace tvk::model;

constexpr int kColumns = 14;
constexpr int kRows = 7;
constexpr double kPitch = 28;
// The top plane faces away from the plate: pockets cut against its normal.
constexpr bool flipPockets = true;

// The vertical edge of the body nearest the corner (x, y).
QJsonObject cornerEdge(const Document& doc, int body, double x, double y) {
  const TopoDS_Shape& shape = doc.finalState.bodies.at(body).shape;
  TopoDS_Edge best;
  double bestDistance = 1e100;
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
    const gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
    if (std::abs(a.X() - b.X()) > 1e-6 || std::abs(a.Y() - b.Y()) > 1e-6) continue;
    const double d = std::hypot(a.X() - x, a.Y() - y);
    if (d < bestDistance) {
      bestDistance = d;
      best = edge;
    }
  }
  return Document::edgeRef(body, best);
}

// The plate, its 200 features and the file it is saved in, made once.
struct Plate {
  QTemporaryDir dir;
  QString path;
  QString store;
  qint64 storedBytes = 0;
  int faces = 0;

  Plate() {
    path = dir.filePath(QStringLiteral("plate.tvk"));
    store = dir.filePath(QStringLiteral("Ergebnisse"));
    Document doc;
    doc.addFeature(QStringLiteral("box"), {{"length", "400"}, {"width", "200"}, {"height", "10"}}, -1);
    const int body = doc.features[0]->id * 100;
    Feature* top = doc.addFeature(QStringLiteral("plane"), {{"offset", "10"}}, -1);
    // 49 pockets and 49 holes on a grid over the plate (centred on the origin), alternating.
    for (int k = 0; k < 49; ++k) {
      const double x = -186 + kPitch * ((2 * k) % kColumns);
      const double y = -86 + kPitch * ((2 * k) / kColumns);
      Feature* rect = doc.addSketch(datumRef(top->id), -1);
      tvk::test::addRectangle(*rect->sketch, {x - 6, y - 6}, {x + 6, y + 6});
      doc.addFeature(QStringLiteral("extrude"),
                     {{"profile", QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", rect->id}}}},
                      {"distance", "4"},
                      {"flip", flipPockets},
                      {"op", "cut"}},
                     -1);
      const double hx = -186 + kPitch * ((2 * k + 1) % kColumns);
      const double hy = -86 + kPitch * ((2 * k + 1) / kColumns);
      Feature* points = doc.addSketch(datumRef(OriginXY), -1);
      points->sketch->addPoint(tvk::sketch::Vec2{hx, hy});
      doc.addFeature(QStringLiteral("hole"),
                     {{"points", QJsonObject{{"id", points->id}}},
                      {"thread", "M5"},
                      {"fit", "threaded"},
                      {"tip", false},
                      {"flip", true}},
                     -1);
    }
    doc.addFeature(QStringLiteral("cylinder"),
                   {{"x", "-193"}, {"y", "0"}, {"diameter", "5"}, {"height", "30"}, {"op", "cut"}}, -1);
    doc.recompute();
    doc.addFeature(QStringLiteral("fillet"),
                   {{"edges", QJsonArray{cornerEdge(doc, body, 200, 100)}}, {"radius", "3"}}, -1);
    doc.recompute();
    for (const auto& f : doc.features)
      if (!f->error.isEmpty() || !f->warning.isEmpty())
        throw std::runtime_error(
            QString(f->name + QStringLiteral(": ") + f->error + f->warning).toStdString());
    if (doc.features.size() != 200) throw std::runtime_error("not 200 features");
    for (TopExp_Explorer e(doc.finalState.bodies.at(body).shape, TopAbs_FACE); e.More(); e.Next()) ++faces;
    setResultStore(store, QStringLiteral("bench"));
    if (!doc.saveDocument(path)) throw std::runtime_error("not saved");
    storedBytes = QFileInfo(storedResultsFile(doc, walkKeys(doc))).size();
  }
};

Plate& plate() {
  static Plate p;
  return p;
}

void open(benchmark::State& state, bool warm) {
  Plate& p = plate();
  setResultStore(warm ? p.store : QString(), QStringLiteral("bench"));
  for (auto _ : state) {
    auto doc = std::make_unique<Document>();
    if (!doc->loadDocument(p.path)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(doc->recompute());
    state.PauseTiming();  // the teardown is no part of opening
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = p.faces;
  state.counters["storedMB"] = double(p.storedBytes) / 1e6;
}

void BM_OpenCold(benchmark::State& state) {
  open(state, false);
}
BENCHMARK(BM_OpenCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReopenWarm(benchmark::State& state) {
  open(state, true);
}
BENCHMARK(BM_ReopenWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The saved plate opened with its kept results.
std::unique_ptr<Document> openedPlate() {
  Plate& p = plate();
  setResultStore(p.store, QStringLiteral("bench"));
  auto doc = std::make_unique<Document>();
  doc->loadDocument(p.path);
  doc->recompute();
  return doc;
}

// What keeping the results costs, on save or after the first opening.
void BM_StoreResults(benchmark::State& state) {
  const std::unique_ptr<Document> opened = openedPlate();
  const Document& doc = *opened;
  const QString file = storedResultsFile(doc, walkKeys(doc));
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
    benchmark::DoNotOptimize(storeResults(doc, walkKeys(doc)));
  }
}
BENCHMARK(BM_StoreResults)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare kernel reading the final plate from its binary form: the least a
// warm opening must do.
void BM_KernelReadFinalPlate(benchmark::State& state) {
  const std::unique_ptr<Document> doc = openedPlate();
  std::ostringstream out(std::ios::out | std::ios::binary);
  BinTools::Write(doc->finalState.bodies.begin()->second.shape, out, Standard_False, Standard_False,
                  BinTools_FormatVersion_VERSION_4);
  const std::string bytes = out.str();
  for (auto _ : state) {
    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    TopoDS_Shape shape;
    BinTools::Read(shape, in);
    benchmark::DoNotOptimize(shape);
  }
  state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_KernelReadFinalPlate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
