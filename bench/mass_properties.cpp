// The mass properties dialog on an assembly of 2 000 component bodies: ten
// parts, each placed 200 times (every fourth placement turned a quarter about
// Z), the placements sharing their part's geometry as the component loader
// delivers them. Beside it the bare kernel over the same shapes: volume and
// surface properties and the optimal bounding box of every body.
#include "WidgetBenchmarks.h"
#include "app/analysis/MassDialog.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <cmath>

namespace {

constexpr int kParts = 10;
constexpr int kPlacements = 200;

// Plates with a bore, so that the kernel integrates curved faces too.
TopoDS_Shape part(int i) {
  const double x = 20 + 3 * i;
  const TopoDS_Shape plate = BRepPrimAPI_MakeBox(x, 40, 10).Shape();
  const TopoDS_Shape bore = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x / 2, 20, -1), gp::DZ()), 6, 12).Shape();
  return BRepAlgoAPI_Cut(plate, bore).Shape();
}

struct Assembly {
  tvk::app::DocumentController controller;
  Assembly() {
    int id = 100;
    for (int p = 0; p < kParts; ++p) {
      const TopoDS_Shape shape = part(p);
      for (int k = 0; k < kPlacements; ++k) {
        gp_Trsf placement;
        placement.SetTranslation(gp_Vec(100.0 * k, 80.0 * p, 0));
        if (k % 4 == 3) {
          gp_Trsf turn;
          turn.SetRotation(gp::OZ(), M_PI / 2);
          placement = placement * turn;
        }
        tvk::model::Body body;
        body.id = id;
        body.shape = shape.Moved(TopLoc_Location(placement));
        controller.document().finalState.bodies[id++] = body;
      }
    }
  }
};

void BM_MassDialogBuild(benchmark::State& state) {
  Assembly assembly;
  for (auto _ : state) {
    tvk::app::MassDialog dialog(&assembly.controller, nullptr);
    benchmark::DoNotOptimize(&dialog);
  }
  state.counters["bodies"] = double(assembly.controller.document().finalState.bodies.size());
}
BENCHMARK(BM_MassDialogBuild)->Unit(benchmark::kMillisecond);

void BM_BareMassProperties(benchmark::State& state) {
  Assembly assembly;
  for (auto _ : state)
    for (const auto& [id, body] : assembly.controller.document().finalState.bodies) {
      GProp_GProps volume;
      BRepGProp::VolumeProperties(body.shape, volume, false, false, false);
      GProp_GProps surface;
      BRepGProp::SurfaceProperties(body.shape, surface, false, false);
      Bnd_Box box;
      BRepBndLib::AddOptimal(body.shape, box, false, false);
      benchmark::DoNotOptimize(volume.Mass() + surface.Mass() + box.SquareExtent());
    }
}
BENCHMARK(BM_BareMassProperties)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
