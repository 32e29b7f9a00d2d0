// The build of one sweep and one loft of a simple profile, beside the bare
// kernel calls doing the same: a disc of radius 10 swept 100 mm along a
// straight path, and a ruled loft from a 20 mm square to a 10 mm square 50 mm
// above it. The feature builds start from the state before them, so sketch
// solving and the sketch regions (kept per sketch) are not part of them.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <GC_MakeCircle.hxx>
#include <OSD.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

namespace {

using namespace tvk::model;

QJsonObject sketchRef(const Feature* sketch) {
  return {{"kind", "sketch"}, {"id", sketch->id}};
}

// Builds the feature again and again on the state before it.
void buildRepeatedly(benchmark::State& state, Document& doc, Feature& feature) {
  if (doc.recompute() != 0) {
    state.SkipWithError("a feature failed");
    return;
  }
  const BuildState before = doc.stateBefore(doc.featureIndex(feature.id));
  for (auto _ : state) {
    BuildState s = before;
    doc.buildFeature(feature, s);
    benchmark::DoNotOptimize(s);
  }
}

void BM_SweepFeature(benchmark::State& state) {
  Document doc;
  Feature* profile = doc.addSketch(datumRef(OriginXY), -1);
  profile->sketch->addCircle(tvk::sketch::Vec2{0, 0}, 10);
  Feature* path = doc.addSketch(datumRef(OriginXZ), -1);
  path->sketch->addLine(tvk::sketch::Vec2{0, 0}, tvk::sketch::Vec2{0, 100});
  Feature* sweep = doc.addFeature(
      QStringLiteral("sweep"), {{"profile", QJsonArray{sketchRef(profile)}}, {"path", sketchRef(path)}}, -1);
  buildRepeatedly(state, doc, *sweep);
}

void BM_BareSweep(benchmark::State& state) {
  for (auto _ : state) {
    const TopoDS_Wire spine =
        BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 100))).Wire();
    const TopoDS_Wire circle =
        BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 10)))
            .Wire();
    // The profile as the feature adds it: without contact, with correction.
    BRepOffsetAPI_MakePipeShell pipe(spine);
    pipe.Add(circle, Standard_False, Standard_True);
    pipe.Build();
    pipe.MakeSolid();
    benchmark::DoNotOptimize(pipe.Shape());
  }
}

void BM_LoftFeature(benchmark::State& state) {
  Document doc;
  QJsonArray sections;
  for (const auto& [side, z] : {std::pair{20.0, 0.0}, {10.0, 50.0}}) {
    Feature* s = doc.addSketch(datumRef(OriginXY), -1);
    tvk::test::addRectangle(*s->sketch, {-side / 2, -side / 2}, {side / 2, side / 2});
    s->params.insert("offset", QString::number(z));
    sections.append(sketchRef(s));
  }
  Feature* loft = doc.addFeature(QStringLiteral("loft"), {{"sections", sections}, {"ruled", true}}, -1);
  buildRepeatedly(state, doc, *loft);
}

TopoDS_Wire squareWire(double side, double z) {
  const double h = side / 2;
  return BRepBuilderAPI_MakePolygon(gp_Pnt(-h, -h, z), gp_Pnt(h, -h, z), gp_Pnt(h, h, z), gp_Pnt(-h, h, z),
                                    true)
      .Wire();
}

void BM_BareLoft(benchmark::State& state) {
  for (auto _ : state) {
    BRepOffsetAPI_ThruSections loft(true, true);
    loft.AddWire(squareWire(20, 0));
    loft.AddWire(squareWire(10, 50));
    loft.Build();
    benchmark::DoNotOptimize(loft.Shape());
  }
}

}  // namespace

BENCHMARK(BM_SweepFeature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftFeature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoft)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  OSD::SetSignal(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
