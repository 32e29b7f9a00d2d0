// A rectangular pattern of a Ø5 through hole in a plate, 10 × 10 and 40 × 50
// instances: the pattern feature's build beside the bare kernel cut of the same
// compound of cylinders from the same plate.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include "bench/KernelBenchmarks.h"
#include "model/BuildState.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"

namespace {

using namespace tvk::model;

constexpr double kPitch = 10;
constexpr double kThickness = 10;

// The plate with one hole at its corner, and the pattern of that hole.
struct Plate {
  Document doc;
  Feature* hole = nullptr;
  Feature* pattern = nullptr;
  BuildState before;  // the state the pattern is built on

  Plate(int rows, int columns) {
    const double width = rows * kPitch, depth = columns * kPitch;
    doc.addFeature(
        QStringLiteral("box"),
        QJsonObject{
            {"x", width / 2}, {"y", depth / 2}, {"length", width}, {"width", depth}, {"height", kThickness}},
        -1);
    // Drilled up from the plane the plate stands on, through all of it.
    Feature* points = doc.addSketch(datumRef(OriginXY), -1);
    points->sketch->addPoint({kPitch / 2, kPitch / 2});
    hole = doc.addFeature(QStringLiteral("hole"),
                          QJsonObject{{"points", QJsonObject{{"id", points->id}}},
                                      {"diameter", "5 mm"},
                                      {"extent", "all"},
                                      {"flip", true}},
                          -1);
    pattern = doc.addFeature(QStringLiteral("pattern_rect"),
                             QJsonObject{{"features", QJsonArray{hole->id}},
                                         {"count1", rows},
                                         {"spacing1", kPitch},
                                         {"count2", columns},
                                         {"spacing2", kPitch},
                                         {"direction2", QJsonObject{{"kind", "origin"}, {"id", -12}}}},
                             -1);
    doc.recompute();
    before = doc.stateBefore(int(doc.features.size()) - 1);
  }

  TopoDS_Shape plate() const { return before.bodies.begin()->second.shape; }

  // The hole's bore at every place of the pattern but its own.
  TopoDS_Shape instances() const {
    const TopoDS_Shape bore = before.tools.at(hole->id).shape;
    const int rows = pattern->params.value("count1").toInt();
    const int columns = pattern->params.value("count2").toInt();
    TopoDS_Compound c;
    BRep_Builder builder;
    builder.MakeCompound(c);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) {
        if (!i && !j) continue;
        gp_Trsf t;
        t.SetTranslation(gp_Vec(i * kPitch, j * kPitch, 0));
        builder.Add(c, BRepBuilderAPI_Transform(bore, t, Standard_True).Shape());
      }
    return c;
  }
};

void BM_PatternFeature(benchmark::State& state) {
  Plate plate(int(state.range(0)), int(state.range(1)));
  for (const Feature* f : {plate.hole, plate.pattern})
    if (!f->error.isEmpty()) state.SkipWithError(f->error.toUtf8().constData());
  for (auto _ : state) {
    BuildState s = plate.before;
    plate.doc.buildFeature(*plate.pattern, s);
    benchmark::DoNotOptimize(s.bodies.begin()->second.shape);
  }
}

void BM_BareKernelCut(benchmark::State& state) {
  Plate plate(int(state.range(0)), int(state.range(1)));
  const TopoDS_Shape body = plate.plate();
  const TopoDS_Shape holes = plate.instances();
  for (auto _ : state) {
    BRepAlgoAPI_Cut cut(body, holes);
    if (!cut.IsDone()) state.SkipWithError("cut failed");
    benchmark::DoNotOptimize(cut.Shape());
  }
}

BENCHMARK(BM_PatternFeature)->Args({10, 10})->Args({40, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKernelCut)->Args({10, 10})->Args({40, 50})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
