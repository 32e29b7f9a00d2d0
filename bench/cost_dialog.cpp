// The cost dialog on a part with 50 bodies: building it (which measures each
// body once with the kernel) against the bare volume, surface and bounding-box
// calls over the same shapes, and one recompute alone, which measures nothing.
#include "WidgetBenchmarks.h"
#include "app/manufacturing/CostDialog.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <gp_Ax2.hxx>

#include <vector>

namespace {

// Plates with a bore, so that the kernel integrates curved faces too.
std::vector<TopoDS_Shape> bodies() {
  std::vector<TopoDS_Shape> out;
  for (int i = 0; i < 50; ++i) {
    const double x = 20 + i;
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(x, 40, 10).Shape();
    const TopoDS_Shape bore =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x / 2, 20, -1), gp::DZ()), 6, 12).Shape();
    out.push_back(BRepAlgoAPI_Cut(plate, bore).Shape());
  }
  return out;
}

struct Part {
  tvk::app::DocumentController controller;
  Part() {
    const std::vector<TopoDS_Shape> shapes = bodies();
    for (int i = 0; i < int(shapes.size()); ++i) {
      tvk::model::Body body;
      body.id = 100 * (i + 1);
      body.shape = shapes[i];
      controller.document().finalState.bodies[body.id] = body;
    }
  }
};

void BM_CostDialogBuild(benchmark::State& state) {
  Part part;
  for (auto _ : state) {
    tvk::app::CostDialog dialog(&part.controller, nullptr);
    benchmark::DoNotOptimize(&dialog);
  }
}
BENCHMARK(BM_CostDialogBuild)->Unit(benchmark::kMillisecond);

void BM_BareMeasure(benchmark::State& state) {
  Part part;
  for (auto _ : state)
    for (const auto& [id, body] : part.controller.document().finalState.bodies) {
      GProp_GProps volume;
      BRepGProp::VolumeProperties(body.shape, volume);
      GProp_GProps surface;
      BRepGProp::SurfaceProperties(body.shape, surface);
      Bnd_Box box;
      BRepBndLib::Add(body.shape, box, true);
      benchmark::DoNotOptimize(volume.Mass() + surface.Mass());
    }
}
BENCHMARK(BM_BareMeasure)->Unit(benchmark::kMillisecond);

void BM_CostDialogCompute(benchmark::State& state) {
  Part part;
  tvk::app::CostDialog dialog(&part.controller, nullptr);
  for (auto _ : state) dialog.compute();
}
BENCHMARK(BM_CostDialogCompute)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Every compute stores the batch and the rate: keep the user's settings out.
  setenv("XDG_CONFIG_HOME", "/tmp/tarvik-bench-cost-settings", 1);
  return runWidgetBenchmarks(argc, argv);
}
