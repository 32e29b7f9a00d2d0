// A fillet of radius 1 on every edge of a plate with 50 through holes, and a
// shell of that plate open at its top, each as a feature recomputed after an
// edit and as the bare kernel call on the same edges and faces, in one run;
// the shell also in alternating pairs (--pairs=N).
#include <BRepAdaptor_Surface.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <QJsonArray>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>

#include "bench/PairedTiming.h"
#include "model/Document.h"
#include "model/ShapeOps.h"

namespace {

using namespace tvk::model;

// 200 × 100 × 10 with a grid of 10 × 5 holes of diameter 6 at 20 mm pitch.
struct Plate {
  Document doc;
  int body = 0;
  std::vector<TopoDS_Edge> edges;  // every edge but the holes' seams
  TopoDS_Face top;

  Plate() {
    body = doc.addFeature(QStringLiteral("box"),
                          QJsonObject{{"length", "200"}, {"width", "100"}, {"height", "10"}}, -1)
               ->id *
           100;
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 5; ++j)
        doc.addFeature(
            QStringLiteral("cylinder"),
            QJsonObject{
                {"x", -90 + 20 * i}, {"y", -40 + 20 * j}, {"diameter", "6"}, {"height", "10"}, {"op", "cut"}},
            -1);
    doc.recompute();
    const TopoDS_Shape& shape = plateShape();
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    for (int i = 1; i <= facesOfEdge.Extent(); ++i)
      if (!facesOfEdge(i).First().IsSame(facesOfEdge(i).Last()))
        edges.push_back(TopoDS::Edge(facesOfEdge.FindKey(i)));
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
      const BRepAdaptor_Surface s(TopoDS::Face(it.Current()));
      if (s.GetType() == GeomAbs_Plane && s.Plane().Location().Z() > 9.999 &&
          s.Plane().Axis().Direction().Z() > 0.999)
        top = TopoDS::Face(it.Current());
    }
  }
  const TopoDS_Shape& plateShape() const { return doc.finalState.bodies.at(body).shape; }
};

// Each round a value never used before, so the feature always misses the cache
// while the plate before it is taken from there.
void featureAfterEditing(benchmark::State& state, const char* type, QJsonObject params, const char* key,
                         double base) {
  Plate plate;
  Feature* f = plate.doc.addFeature(QString::fromLatin1(type), params, -1);
  plate.doc.recompute();
  int round = 0;
  for (auto _ : state) {
    f->params.insert(QLatin1String(key), base + 1e-6 * ++round);
    benchmark::DoNotOptimize(plate.doc.recompute());
  }
  if (!f->error.isEmpty()) state.SkipWithError(f->error.toStdString().c_str());
}

int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

void BM_FilletFeature(benchmark::State& state) {
  Plate plate;
  QJsonArray refs;
  for (const TopoDS_Edge& e : plate.edges) refs.append(Document::edgeRef(plate.body, e));
  featureAfterEditing(state, "fillet", {{"edges", refs}}, "radius", 1);
  state.counters["edges"] = double(plate.edges.size());
}

void BM_FilletKernel(benchmark::State& state) {
  Plate plate;
  int round = 0;
  for (auto _ : state) {
    const double radius = 1 + 1e-6 * ++round;
    BRepFilletAPI_MakeFillet fillet(plate.plateShape(), ChFi3d_Rational);
    for (const TopoDS_Edge& e : plate.edges) fillet.Add(radius, e);
    fillet.Build();
    if (!fillet.IsDone()) state.SkipWithError("fillet not done");
    benchmark::DoNotOptimize(fillet.Shape());
  }
}

void BM_ShellFeature(benchmark::State& state) {
  Plate plate;
  featureAfterEditing(state, "shell", {{"faces", QJsonArray{Document::faceRef(plate.body, plate.top)}}},
                      "thickness", 1);
}

void BM_ShellKernel(benchmark::State& state) {
  Plate plate;
  int round = 0;
  for (auto _ : state) {
    TopTools_ListOfShape closing;
    closing.Append(plate.top);
    BRepOffsetAPI_MakeThickSolid shell;
    shell.MakeThickSolidByJoin(plate.plateShape(), closing, -(1 + 1e-6 * ++round), 1e-4, BRepOffset_Skin,
                               Standard_True, Standard_False, GeomAbs_Arc, Standard_False);
    shell.Build();
    if (!shell.IsDone()) state.SkipWithError("shell not done");
    benchmark::DoNotOptimize(shell.Shape());
  }
}

// The shell feature recomputed after an edit of its thickness beside the bare
// kernel call on the same plate and face, in alternating pairs, after both
// were checked to make the same solid.
void BM_ShellBesideKernel(benchmark::State& state) {
  Plate plate;
  const TopoDS_Shape solid = plate.plateShape();
  Feature* f = plate.doc.addFeature(QStringLiteral("shell"),
                                    {{"faces", QJsonArray{Document::faceRef(plate.body, plate.top)}}}, -1);
  plate.doc.recompute();
  TopoDS_Shape bare;
  int round = 0;
  const auto feature = [&] {
    f->params.insert(QLatin1String("thickness"), 1 + 1e-6 * ++round);
    plate.doc.recompute();
  };
  const auto kernel = [&] {
    TopTools_ListOfShape closing;
    closing.Append(plate.top);
    BRepOffsetAPI_MakeThickSolid shell;
    shell.MakeThickSolidByJoin(solid, closing, -(1 + 1e-6 * round), 1e-4, BRepOffset_Skin, Standard_True,
                               Standard_False, GeomAbs_Arc, Standard_False);
    shell.Build();
    bare = shell.IsDone() ? shell.Shape() : TopoDS_Shape();
  };
  feature();
  kernel();
  const TopoDS_Shape& ours = plate.plateShape();
  if (!f->error.isEmpty() || bare.IsNull() || faceCount(ours) != faceCount(bare) ||
      std::abs(shapeVolume(ours) - shapeVolume(bare)) > 1e-9 * shapeVolume(bare)) {
    state.SkipWithError("the feature and the kernel differ");
    return;
  }
  tvk::bench::paired(state, feature, kernel);
  state.counters["faces"] = faceCount(ours);
  state.counters["volume"] = shapeVolume(ours);
}

}  // namespace

namespace {

// On a busy machine the fastest repetition is the one least disturbed; run
// with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace

BENCHMARK(BM_FilletKernel)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FilletFeature)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShellKernel)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShellFeature)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShellBesideKernel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
