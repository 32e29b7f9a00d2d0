// Small bodies meshed one by one as the mesh exports and the 3D view mesh
// them, beside the bare kernel meshing the same bodies in parallel with the
// same parameters; each side from unmeshed copies. A body's mesh costs what
// its faces take, however many processors the process may use: run it held
// to fewer, too (taskset -c 0,1 build/bench/bench_small_mesh), and compare
// the ratio with the one of the whole machine.
#include "io/BoundedMesh.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include "PairedTiming.h"

#include <vector>

namespace {

constexpr double kDeflection = 0.1;
constexpr double kAngle = 0.5;

std::vector<TopoDS_Shape> unmeshedBoxes(int count) {
  std::vector<TopoDS_Shape> boxes;
  for (int i = 0; i < count; ++i)
    boxes.push_back(BRepPrimAPI_MakeBox(gp_Pnt(15.0 * i, 0, 0), 10, 10, 10).Shape());
  return boxes;
}

void BM_SmallBodiesMeshed(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<TopoDS_Shape> boxes;
  tvk::bench::paired(
      state,
      [&] {
        boxes = unmeshedBoxes(count);
        for (const TopoDS_Shape& box : boxes)
          if (!tvk::io::meshWithinBudget(box, kDeflection, kAngle).isEmpty())
            state.SkipWithError("a box was not meshed");
      },
      [&] {
        boxes = unmeshedBoxes(count);
        for (const TopoDS_Shape& box : boxes)
          BRepMesh_IncrementalMesh(box, kDeflection, Standard_False, kAngle, Standard_True);
      });
  state.counters["kernel_threads"] = tvk::io::kernelThreads();
}
BENCHMARK(BM_SmallBodiesMeshed)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
