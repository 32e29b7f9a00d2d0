// The nesting dialog's two costs beside simpler work on the same input:
// nesting 500 copies each of 12 parts on 3000 × 1500 with gap 5, beside the
// classic bottom-left rule on the same items; and the outlines of 200 flat
// bodies (flatPartOutline) beside the bare area of every face and the bare
// tangential sampling of the chosen faces' edges.
#include "app/manufacturing/Nesting.h"
#include "PairedTiming.h"
#include "app/manufacturing/FlatPart.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "tests/support/BottomLeftNesting.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <QApplication>

#include <iostream>

namespace {

using tvk::app::FlatPart;
using tvk::app::Polygon2;

Polygon2 rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Rectangles, plates with a hole and L shapes from 60 to 420 mm.
std::vector<FlatPart> twelveParts(int copies) {
  std::vector<FlatPart> parts;
  for (int i = 0; i < 12; ++i) {
    const double w = 120 + 30 * i, h = 60 + 17 * (11 - i);
    FlatPart part{QStringLiteral("Teil"), {rectangle(0, 0, w, h)}, copies};
    if (i % 3 == 1) part.outlines.push_back(rectangle(w / 4, h / 4, w * 3 / 4, h * 3 / 4));
    if (i % 3 == 2) part.outlines[0] = {{0, 0}, {w, 0}, {w, h / 2}, {w / 2, h / 2}, {w / 2, h}, {0, h}};
    parts.push_back(std::move(part));
  }
  return parts;
}

void BM_Nest6000(benchmark::State& state) {
  const std::vector<FlatPart> parts = twelveParts(500);
  tvk::app::NestResult ours;
  tvk::test::BottomLeftResult bare;
  tvk::bench::paired(
      state, [&] { ours = tvk::app::nestParts(parts, 3000, 1500, 5, true); },
      [&] { bare = tvk::test::bottomLeftNest(parts, 3000, 1500, 5, true); });
  state.counters["sheets"] = ours.sheets;
  state.counters["bl_sheets"] = bare.sheets;
  state.counters["util_%"] = ours.utilisation * 100;
  state.counters["bl_util_%"] = bare.utilisation * 100;
}
BENCHMARK(BM_Nest6000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 200 plates of 3 mm, each with two bores, as bodies of a part.
struct Plates {
  tvk::app::DocumentController controller;
  Plates() {
    for (int i = 0; i < 200; ++i) {
      const double w = 100 + i;
      TopoDS_Shape plate = BRepPrimAPI_MakeBox(w, 80, 3).Shape();
      for (const double x : {w / 4, w * 3 / 4})
        plate = BRepAlgoAPI_Cut(plate,
                                BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 40, -1), gp::DZ()), 12, 5).Shape())
                    .Shape();
      tvk::model::Body body;
      body.id = 100 * (i + 1);
      body.shape = plate;
      controller.document().finalState.bodies[body.id] = body;
    }
  }
};

void BM_Outlines200(benchmark::State& state) {
  const Plates plates;
  const auto& bodies = plates.controller.document().finalState.bodies;
  std::size_t points = 0;
  tvk::bench::paired(
      state,
      [&] {
        for (const auto& [id, body] : bodies)
          benchmark::DoNotOptimize(tvk::app::flatPartOutline(plates.controller, id).outlines.size());
      },
      [&] {
        for (const auto& [id, body] : bodies) {
          TopoDS_Shape chosen;
          double best = 0;
          for (TopExp_Explorer it(body.shape, TopAbs_FACE); it.More(); it.Next()) {
            if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() != GeomAbs_Plane) continue;
            GProp_GProps props;
            BRepGProp::SurfaceProperties(it.Current(), props);
            if (props.Mass() > best + 1e-9) {
              best = props.Mass();
              chosen = it.Current();
            }
          }
          for (TopExp_Explorer it(chosen, TopAbs_EDGE); it.More(); it.Next()) {
            const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
            if (curve.GetType() == GeomAbs_Line) continue;
            const GCPnts_TangentialDeflection sampling(curve, 0.05, 0.05, 2, 1e-9, 1e-7);
            points += std::size_t(sampling.NbPoints());
          }
        }
      });
  benchmark::DoNotOptimize(points);
}
BENCHMARK(BM_Outlines200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
