// One tick of the result animation ("Animieren") on a synthetic static result
// with about 51 000 boundary facets: the simulation panel rebuilds the
// coloured, deformed mesh, its presentation, the legend and the summary.
// Beside it the bare kernel doing the display work in the same run: the same
// Poly_Triangulation, colour array and AIS_Triangulation built from arrays
// prepared once, and displayed in place of the previous one. Drawing is left
// out of both. Needs an X server: xvfb-run -a build/bench/bench_sim_result_display
#include "app/shell/DocumentController.h"
#include "app/simulation/SimulationPanelWidget.h"
#include "app/view/ColorRamp.h"
#include "app/view/FieldOverlay.h"
#include "app/view/Scene.h"
#include "bench/ViewerBench.h"
#include "tests/support/TetBoxMesh.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Triangulation.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_HArray1OfInteger.hxx>

#include <QCheckBox>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

using namespace tvk;

// A 112 × 112 × 1 cell plate: 4 · (112² + 2 · 112) = 51 072 boundary facets.
std::shared_ptr<sim::Result> plateResult() {
  auto r = std::make_shared<sim::Result>();
  r->ok = true;
  r->type = sim::Study::Static;
  r->mesh = test::tetBoxMesh(224, 224, 4, 112, 112, 1);
  r->yieldStrength = 235;
  for (const sim::Vec3& p : r->mesh.nodes) {
    const double bend = (p.x / 224) * (p.x / 224);
    r->vonMises.push_back(200 * (1 - p.x / 224) + 5 * std::sin(p.y / 10));
    r->displacement.push_back({0, 0, -0.5 * bend});
  }
  return r;
}

struct Window {
  app::DocumentController controller;
  std::unique_ptr<app::Viewer> viewer;
  std::unique_ptr<app::Scene> scene;
  std::unique_ptr<QWidget> area;
  std::unique_ptr<app::SimulationPanelWidget> panel;

  Window() {
    viewer = std::make_unique<app::Viewer>();
    bench::showViewer(*viewer);
    scene = std::make_unique<app::Scene>(viewer.get(), app::DocumentSource::of(&controller));
    area = std::make_unique<QWidget>();
    area->resize(1280, 800);
    panel = std::make_unique<app::SimulationPanelWidget>(
        app::SimulationPanelContext{.controller = &controller, .scene = scene.get(), .viewer = viewer.get()},
        area.get());
  }
  ~Window() {
    panel.reset();
    area.reset();
    scene.reset();
    viewer.reset();
  }
};

Window* window = nullptr;

void BM_AnimationTick(benchmark::State& state) {
  if (!window) window = new Window;
  window->panel->onRunFinished(plateResult());
  window->panel->animateCheck->setChecked(true);
  window->panel->animTimer.stop();  // the benchmark ticks itself
  for (auto _ : state) {
    window->panel->animPhase += 0.12;
    window->panel->showResult();
  }
  state.counters["facets"] = double(window->panel->lastResult()->mesh.facets.size());
  window->panel->clearResult();
}
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMillisecond);

// The kernel alone: the triangulation, the colours and the presentation
// from vertex, triangle and colour arrays made once.
void BM_BareTriangulationDisplay(benchmark::State& state) {
  if (!window) window = new Window;
  const std::shared_ptr<sim::Result> r = plateResult();
  std::vector<int> vertexOf(r->mesh.nodes.size(), 0);
  std::vector<gp_Pnt> points;
  std::vector<Standard_Integer> colours;
  std::vector<Poly_Triangle> triangles;
  for (const sim::Facet& f : r->mesh.facets) {
    int n[6];
    for (int i = 0; i < 6; ++i) {
      int& v = vertexOf[std::size_t(f.nodes[std::size_t(i)])];
      if (v == 0) {
        const sim::Vec3& p = r->mesh.nodes[std::size_t(f.nodes[std::size_t(i)])];
        points.emplace_back(p.x, p.y, p.z);
        const QColor c = app::colorRamp(double(points.size() % 100) / 100);
        colours.push_back(Standard_Integer(0xFF000000u | quint32(c.blue()) << 16 | quint32(c.green()) << 8 |
                                           quint32(c.red())));
        v = int(points.size());
      }
      n[i] = v;
    }
    triangles.emplace_back(n[0], n[3], n[5]);
    triangles.emplace_back(n[3], n[1], n[4]);
    triangles.emplace_back(n[5], n[4], n[2]);
    triangles.emplace_back(n[3], n[4], n[5]);
  }
  const Handle(AIS_InteractiveContext)& context = window->viewer->context;
  Handle(AIS_Triangulation) shown;
  for (auto _ : state) {
    Handle(Poly_Triangulation) mesh =
        new Poly_Triangulation(int(points.size()), int(triangles.size()), false, false);
    Handle(TColStd_HArray1OfInteger) array = new TColStd_HArray1OfInteger(1, int(colours.size()));
    for (int i = 0; i < int(points.size()); ++i) {
      mesh->SetNode(i + 1, points[std::size_t(i)]);
      array->SetValue(i + 1, colours[std::size_t(i)]);
    }
    for (int k = 0; k < int(triangles.size()); ++k) mesh->SetTriangle(k + 1, triangles[std::size_t(k)]);
    Handle(AIS_Triangulation) next = new AIS_Triangulation(mesh);
    next->SetColors(array);
    next->SetMaterial(app::fieldOverlayMaterial());
    if (!shown.IsNull()) context->Remove(shown, false);
    context->Display(next, 0, -1, false);
    shown = next;
  }
  if (!shown.IsNull()) context->Remove(shown, false);
}
BENCHMARK(BM_BareTriangulationDisplay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runViewerBenchmarks(argc, argv, [] {
    delete window;
    window = nullptr;
  });
}
