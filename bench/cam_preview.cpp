// The milling panel's computation with its preview: face milling, the
// milling core's 400 × 250 pocket and a drilling of 100 holes, beside the
// bare toolpath calls plus BRepBuilderAPI_MakePolygon over the same moves
// (what the preview cannot avoid); the difference is the panel's own cost.
// Needs an X server: xvfb-run -a build/bench/bench_cam_preview
#include "app/manufacturing/CamPanelWidget.h"
#include "app/shell/DocumentController.h"
#include "app/view/Viewer.h"
#include "bench/CamParts.h"
#include "bench/PairedTiming.h"
#include "bench/ViewerBench.h"
#include "cam/Toolpaths.h"
#include "model/Document.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QJsonArray>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace tvk;

// A 420 × 400 × 30 block: the pocket from (10, 10) 400 × 250 down to z 10,
// and 2 × 50 holes of ⌀5 beside it.
TopoDS_Shape block() {
  TopTools_ListOfShape tools;
  tools.Append(BRepPrimAPI_MakeBox(gp_Pnt(10, 10, 10), 400, 250, 21).Shape());
  for (int i = 0; i < 50; ++i)
    for (const double y : {300.0, 350.0})
      tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(15 + 8 * i, y, -1), gp::DZ()), 2.5, 32).Shape());
  return bench::cutAll(BRepPrimAPI_MakeBox(420, 400, 30).Shape(), tools);
}

struct Part {
  app::DocumentController controller;
  std::vector<cam::Operation> ops;
  Part() {
    model::Body body;
    body.id = 1;
    body.shape = block();
    controller.document().finalState.bodies[body.id] = body;
    QJsonArray floor, holes;
    cam::Operation face, pocket, drill;
    face.kind = cam::Operation::FaceMill;
    face.tool = {1, 0, 40, 1500, 250, 9000, 1, 0.7};
    pocket.kind = cam::Operation::Pocket;
    pocket.tool = {2, 0, 6, 800, 250, 9000, 2, 0.45};
    drill.kind = cam::Operation::Drill;
    drill.tool = {3, 1, 5, 150, 150, 2000, 2, 0.45};
    for (TopExp_Explorer ex(body.shape, TopAbs_FACE); ex.More(); ex.Next()) {
      const TopoDS_Face f = TopoDS::Face(ex.Current());
      const BRepAdaptor_Surface s(f);
      if (s.GetType() == GeomAbs_Cylinder) {
        holes.append(model::Document::faceRef(1, f));
        drill.faces.push_back(f);
      } else if (s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Location().Z() - 10) < 1e-6 &&
                 s.Plane().Axis().Direction().Z() > 0.999) {
        floor.append(model::Document::faceRef(1, f));
        pocket.faces.push_back(f);
      }
    }
    if (floor.size() != 1 || holes.size() != 100) std::abort();
    ops = {face, pocket, drill};
    const auto tool = app::CamPanelWidget::writeTool;
    controller.document().cam = QJsonObject{
        {"body", 1},
        {"ops", QJsonArray{QJsonObject{{"kind", 0}, {"tool", tool(face.tool)}},
                           QJsonObject{{"kind", 2}, {"tool", tool(pocket.tool)}, {"faces", floor}},
                           QJsonObject{{"kind", 3}, {"tool", tool(drill.tool)}, {"faces", holes}}}}};
  }
};

std::unique_ptr<app::Viewer>& viewer() {
  static std::unique_ptr<app::Viewer> shown;
  if (!shown) {
    shown = std::make_unique<app::Viewer>();
    bench::showViewer(*shown);
  }
  return shown;
}

void bare(const Part& part) {
  const TopoDS_Shape& body = part.controller.document().finalState.bodies.at(1).shape;
  for (const cam::Operation& op : part.ops) {
    const cam::Toolpath path = cam::computeToolpaths(cam::Setup(), op, body);
    if (!path.ok) std::abort();
    std::size_t i = 0;
    while (i < path.moves.size()) {
      BRepBuilderAPI_MakePolygon polygon;
      if (i > 0) polygon.Add(gp_Pnt(path.moves[i - 1].x, path.moves[i - 1].y, path.moves[i - 1].z));
      const int mode = path.moves[i].mode;
      for (; i < path.moves.size() && path.moves[i].mode == mode; ++i)
        polygon.Add(gp_Pnt(path.moves[i].x, path.moves[i].y, path.moves[i].z));
      if (polygon.IsDone()) benchmark::DoNotOptimize(polygon.Wire().TShape().get());
    }
  }
}

void BM_ComputePathsWithPreview(benchmark::State& state) {
  Part part;
  app::CamPanelWidget panel(
      {.controller = &part.controller, .scene = nullptr, .viewer = viewer().get(), .toast = {}}, nullptr);
  std::size_t moves = 0;
  bench::paired(
      state,
      [&] {
        if (!panel.computePaths()) std::abort();
      },
      [&] { bare(part); });
  for (const cam::Toolpath& path : panel.toolpaths()) moves += path.moves.size();
  state.counters["moves"] = double(moves);
}
BENCHMARK(BM_ComputePathsWithPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("XDG_CONFIG_HOME", "/tmp/tarvik-bench-cam-settings", 1);
  return bench::runViewerBenchmarks(argc, argv, [] { viewer().reset(); });
}
