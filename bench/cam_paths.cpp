// Toolpaths of the milling core beside the bare kernel work they cannot
// avoid: a 400 × 250 mm pocket 20 mm deep cleared with a 6 mm cutter at 45 %
// (its rings are planar offsets of the floor face) and a contour around a
// face with 200 edges (one offset). The bare side runs BRepOffsetAPI_MakeOffset
// on the same face, moved onto the XY plane, with the same offsets. Both run
// in alternating pairs.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/PairedTiming.h"
#include "cam/Toolpaths.h"

namespace {

using namespace tvk;

struct Job {
  TopoDS_Shape body;
  cam::Operation op;
  TopoDS_Face flat;             // the face on the XY plane, for the bare side
  std::vector<double> offsets;  // the offsets the generator computes
};

TopoDS_Face faceAt(const TopoDS_Shape& shape, double z) {
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face f = TopoDS::Face(ex.Current());
    Bnd_Box b;
    BRepBndLib::Add(f, b);
    if (BRepAdaptor_Surface(f).GetType() == GeomAbs_Plane && std::abs(b.CornerMin().Z() - z) < 1e-3 &&
        std::abs(b.CornerMax().Z() - z) < 1e-3)
      return f;
  }
  return {};
}

TopoDS_Face flattened(const TopoDS_Face& face, double z) {
  gp_Trsf down;
  down.SetTranslation(gp_Vec(0, 0, -z));
  return TopoDS::Face(BRepBuilderAPI_Transform(face, down, true).Shape());
}

const Job& pocket() {
  static const Job job = [] {
    Job j;
    j.body = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 420, 270, 30).Shape(),
                             BRepPrimAPI_MakeBox(gp_Pnt(10, 10, 10), 400, 250, 21).Shape())
                 .Shape();
    j.op.kind = cam::Operation::Pocket;
    j.op.tool.d = 6;
    j.op.tool.stepover = 0.45;
    j.op.faces = {faceAt(j.body, 10)};
    j.flat = flattened(j.op.faces[0], 10);
    // Rings every 2.7 mm from the wall distance 3 until the floor is used up, the first empty one included.
    for (int i = 0; 3 + i * 2.7 <= 125 + 2.7; ++i) j.offsets.push_back(-(3 + i * 2.7));
    return j;
  }();
  return job;
}

const Job& contour() {
  static const Job job = [] {
    Job j;
    BRepBuilderAPI_MakePolygon polygon;
    for (int k = 0; k < 200; ++k) {
      const double a = 2 * M_PI * k / 200, r = 100 + 8 * std::sin(7 * a);
      polygon.Add(gp_Pnt(r * std::cos(a), r * std::sin(a), 0));
    }
    polygon.Close();
    j.body =
        BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face(), gp_Vec(0, 0, 20)).Shape();
    j.op.kind = cam::Operation::Contour;
    j.op.tool.d = 6;
    j.op.faces = {faceAt(j.body, 20)};
    j.flat = flattened(j.op.faces[0], 20);
    j.offsets = {3};
    return j;
  }();
  return job;
}

void ours(const Job& j) {
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), j.op, j.body);
  if (!tp.ok) std::abort();
  benchmark::DoNotOptimize(tp.moves.data());
}

void bare(const Job& j) {
  for (const double offset : j.offsets) {
    BRepOffsetAPI_MakeOffset make(j.flat, GeomAbs_Arc, false);
    make.Perform(offset, 0);
    if (make.IsDone()) benchmark::DoNotOptimize(make.Shape().TShape().get());
  }
}

void paired(benchmark::State& state, const Job& j) {
  bench::paired(
      state, [&] { ours(j); }, [&] { bare(j); });
  state.counters["offsets"] = static_cast<double>(j.offsets.size());
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), j.op, j.body);
  state.counters["moves"] = static_cast<double>(tp.moves.size());
}

void BM_pocket(benchmark::State& state) {
  paired(state, pocket());
}
void BM_contour(benchmark::State& state) {
  paired(state, contour());
}

BENCHMARK(BM_pocket)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_contour)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
