// Closed triangle meshes (spheres of 10 000 and 100 000 triangles) rebuilt
// as solids, with coplanar faces merged and without, beside the bare kernel
// work of the same size: sewing the triangles into a shell.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS_Face.hxx>

#include "KernelBenchmarks.h"
#include "model/builders/MeshToSolid.h"
#include "tests/support/MeshFixtures.h"

namespace {

// Rings and sectors for 2 × sectors × (rings − 1) triangles.
tvk::test::TriangleMesh sphereOf(benchmark::State& state) {
  return state.range(0) == 10000 ? tvk::test::sphereMesh(51, 100) : tvk::test::sphereMesh(201, 250);
}

void BM_MeshToSolid(benchmark::State& state) {
  const tvk::test::TriangleMesh mesh = sphereOf(state);
  const bool unify = state.range(1) != 0;
  for (auto _ : state) {
    QString message;
    const TopoDS_Shape solid = tvk::model::meshToSolid(mesh.points, mesh.triangles, unify, &message);
    if (solid.ShapeType() != TopAbs_SOLID) state.SkipWithError("no solid");
    benchmark::DoNotOptimize(solid);
  }
  state.counters["triangles"] = double(mesh.triangles.size());
}

// The kernel's own way from loose triangles to a shell.
void BM_SewTriangles(benchmark::State& state) {
  const tvk::test::TriangleMesh mesh = sphereOf(state);
  for (auto _ : state) {
    BRepBuilderAPI_Sewing sewing(1e-6);
    for (const tvk::model::MeshTriangle& t : mesh.triangles)
      sewing.Add(BRepBuilderAPI_MakeFace(
                     BRepBuilderAPI_MakePolygon(mesh.points[t[0]], mesh.points[t[1]], mesh.points[t[2]], true)
                         .Wire(),
                     Standard_True)
                     .Face());
    sewing.Perform();
    benchmark::DoNotOptimize(sewing.SewedShape());
  }
}

}  // namespace

BENCHMARK(BM_MeshToSolid)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SewTriangles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
