// The build of one sweep and one loft of a simple profile, beside the bare
// kernel calls doing the same: a disc of radius 10 swept 100 mm along a
// straight path, and a ruled loft from a 20 mm square to a 10 mm square 50 mm
// above it. A first build finds the sketches' regions as a new part does; a
// rebuild (after an edit elsewhere) finds them kept per sketch. Sketch
// solving is not part of either. Paired alternating runs: ours_ms, bare_ms,
// ratio and the load in the counters.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>

#include "bench/PairedTiming.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

namespace {

using namespace tvk::model;

QJsonObject sketchRef(const Feature* sketch) {
  return {{"kind", "sketch"}, {"id", sketch->id}};
}

TopoDS_Shape bareSweep() {
  const TopoDS_Wire spine =
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 100))).Wire();
  const TopoDS_Wire circle =
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 10))).Wire();
  // The profile as the feature adds it: without contact, with correction.
  BRepOffsetAPI_MakePipeShell pipe(spine);
  pipe.Add(circle, Standard_False, Standard_True);
  pipe.Build();
  pipe.MakeSolid();
  return pipe.Shape();
}

TopoDS_Wire squareWire(double side, double z) {
  const double h = side / 2;
  return BRepBuilderAPI_MakePolygon(gp_Pnt(-h, -h, z), gp_Pnt(h, -h, z), gp_Pnt(h, h, z), gp_Pnt(-h, h, z),
                                    true)
      .Wire();
}

TopoDS_Shape bareLoft() {
  BRepOffsetAPI_ThruSections loft(true, true);
  loft.AddWire(squareWire(20, 0));
  loft.AddWire(squareWire(10, 50));
  loft.Build();
  return loft.Shape();
}

struct Case {
  Document doc;
  Feature* feature = nullptr;
  std::vector<Feature*> sketches;
};

void makeSweep(Case& c) {
  Feature* profile = c.doc.addSketch(datumRef(OriginXY), -1);
  profile->sketch->addCircle(tvk::sketch::Vec2{0, 0}, 10);
  Feature* path = c.doc.addSketch(datumRef(OriginXZ), -1);
  path->sketch->addLine(tvk::sketch::Vec2{0, 0}, tvk::sketch::Vec2{0, 100});
  c.feature = c.doc.addFeature(QStringLiteral("sweep"),
                               {{"profile", QJsonArray{sketchRef(profile)}}, {"path", sketchRef(path)}}, -1);
  c.sketches = {profile, path};
}

void makeLoft(Case& c) {
  QJsonArray sections;
  for (const auto& [side, z] : {std::pair{20.0, 0.0}, {10.0, 50.0}}) {
    Feature* s = c.doc.addSketch(datumRef(OriginXY), -1);
    tvk::test::addRectangle(*s->sketch, {-side / 2, -side / 2}, {side / 2, side / 2});
    s->params.insert("offset", QString::number(z));
    sections.append(sketchRef(s));
    c.sketches.push_back(s);
  }
  c.feature = c.doc.addFeature(QStringLiteral("loft"), {{"sections", sections}, {"ruled", true}}, -1);
}

int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// The feature built again and again on the state before it, beside the bare
// calls; a first build forgets the sketches' regions each time.
void buildPaired(benchmark::State& state, void (*make)(Case&), TopoDS_Shape (*bare)(), bool firstBuild) {
  Case c;
  make(c);
  if (c.doc.recompute() != 0) {
    state.SkipWithError("a feature failed");
    return;
  }
  const BuildState before = c.doc.stateBefore(c.doc.featureIndex(c.feature->id));
  BuildState built = before;
  c.doc.buildFeature(*c.feature, built);
  const TopoDS_Shape ours = built.bodies.empty() ? TopoDS_Shape() : built.bodies.rbegin()->second.shape;
  const TopoDS_Shape reference = bare();
  if (ours.IsNull() || faceCount(ours) != faceCount(reference) ||
      std::abs(volumeOf(ours) - volumeOf(reference)) > 1e-6 * volumeOf(reference)) {
    state.SkipWithError("the feature differs from the bare result");
    return;
  }
  tvk::bench::paired(
      state,
      [&] {
        if (firstBuild)
          for (Feature* s : c.sketches) s->regions.clear();
        BuildState s = before;
        c.doc.buildFeature(*c.feature, s);
        benchmark::DoNotOptimize(s);
      },
      [&] { benchmark::DoNotOptimize(bare()); });
}

void BM_SweepFirstBuild(benchmark::State& state) {
  buildPaired(state, makeSweep, bareSweep, true);
}
void BM_SweepRebuild(benchmark::State& state) {
  buildPaired(state, makeSweep, bareSweep, false);
}
void BM_LoftFirstBuild(benchmark::State& state) {
  buildPaired(state, makeLoft, bareLoft, true);
}
void BM_LoftRebuild(benchmark::State& state) {
  buildPaired(state, makeLoft, bareLoft, false);
}

}  // namespace

BENCHMARK(BM_SweepFirstBuild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepRebuild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftFirstBuild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftRebuild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
