// Wall thickness of a shelled box with holes at the analysis panel's mesh
// deflection (diagonal / 400), beside the bare kernel work at its heart: one
// ray intersector loaded with the same shape, casting the very rays the
// sampler cast (recorded once).
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KernelBenchmarks.h"
#include "model/analysis/FieldSampling.h"
#include "model/analysis/SurfaceFields.h"
#include "tests/support/AnalysisShapes.h"

namespace {

struct Fixture {
  TopoDS_Shape shape = tvk::test::shelledBoxWithHoles();
  double diagonal = 0;
  std::vector<gp_Lin> rays;

  Fixture() {
    Bnd_Box box;
    BRepBndLib::Add(shape, box, true);
    diagonal = std::sqrt(box.SquareExtent());
    tvk::model::RayRecord record(&rays);
    tvk::model::wallThickness(shape, diagonal / 400);
    BRepTools::Clean(shape);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_WallThickness(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t samples = 0;
  for (auto _ : state) {
    const tvk::model::MeshField field = tvk::model::wallThickness(f.shape, f.diagonal / 400);
    samples = field.triangles.size();
    state.PauseTiming();
    BRepTools::Clean(f.shape);  // every run meshes afresh, as the panel's first one does
    state.ResumeTiming();
  }
  state.counters["samples"] = double(samples);
}

void BM_BareRayCasts(benchmark::State& state) {
  const Fixture& f = fixture();
  // The reach of a ray: the diagonal measured with the triangulation the
  // sampler measured with (none yet).
  const double reach = f.diagonal;
  for (auto _ : state) {
    IntCurvesFace_ShapeIntersector rays;
    rays.Load(f.shape, 1e-6);
    double sum = 0;
    for (const gp_Lin& ray : f.rays) {
      rays.Perform(ray, 1e-4 * reach + 1e-5, reach);
      double nearest = reach;
      for (int i = 1; i <= rays.NbPnt(); ++i) nearest = std::min(nearest, rays.WParameter(i));
      sum += nearest;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["samples"] = double(f.rays.size());
}

}  // namespace

BENCHMARK(BM_WallThickness)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareRayCasts)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
