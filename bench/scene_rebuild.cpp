// Rebuilding the scene with 1, 100 and 1000 bodies: the first rebuild, which
// makes every presentation, and a rebuild of an unchanged document, which
// keeps them; each beside the bare kernel calls doing the same work.
// Needs an X server: xvfb-run -a build/bench/bench_scene_rebuild
#include "app/view/DocumentSource.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <AIS_Shape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tvk::app::Scene;
using tvk::app::Viewer;

std::unique_ptr<Viewer> shownViewer() {
  auto viewer = std::make_unique<Viewer>();
  tvk::bench::showViewer(*viewer);
  return viewer;
}

// New box shapes, not yet triangulated, as a recompute delivers them.
std::vector<TopoDS_Shape> makeBoxes(int count) {
  std::vector<TopoDS_Shape> boxes;
  for (int i = 0; i < count; ++i)
    boxes.push_back(BRepPrimAPI_MakeBox(gp_Pnt(15.0 * (i % 32), 15.0 * (i / 32), 0), 10, 10, 10).Shape());
  return boxes;
}

void fillState(tvk::model::Document& document, const std::vector<TopoDS_Shape>& boxes) {
  document.finalState.bodies.clear();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const int id = int(i + 1) * 100 + 1;
    document.finalState.bodies[id].id = id;
    document.finalState.bodies[id].shape = boxes[i];
  }
}

tvk::app::DocumentSource sourceOf(tvk::model::Document& document) {
  return {[&document]() -> tvk::model::Document& { return document; }, [] { return QString(); },
          [] { return 0.0; }};
}

void BM_SceneRebuildFirst(benchmark::State& state) {
  const std::unique_ptr<Viewer> viewer = shownViewer();
  tvk::model::Document document;
  for (auto _ : state) {
    state.PauseTiming();
    fillState(document, makeBoxes(int(state.range(0))));
    auto scene = std::make_unique<Scene>(viewer.get(), sourceOf(document));
    state.ResumeTiming();
    scene->rebuild();
    state.PauseTiming();
    scene.reset();
    viewer->context->RemoveAll(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneRebuildFirst)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SceneRebuildUnchanged(benchmark::State& state) {
  const std::unique_ptr<Viewer> viewer = shownViewer();
  tvk::model::Document document;
  fillState(document, makeBoxes(int(state.range(0))));
  Scene scene(viewer.get(), sourceOf(document));
  scene.rebuild();
  const Handle(AIS_InteractiveObject) first = scene.bodyObjects().begin()->second;
  for (auto _ : state) scene.rebuild();
  if (scene.bodyObjects().begin()->second != first) state.SkipWithError("presentation not reused");
}
BENCHMARK(BM_SceneRebuildUnchanged)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kernel alone: a shaded presentation per shape with the face and edge
// selection modes active, as the default filter has them.
void BM_KernelDisplayFirst(benchmark::State& state) {
  const std::unique_ptr<Viewer> viewer = shownViewer();
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<TopoDS_Shape> boxes = makeBoxes(int(state.range(0)));
    state.ResumeTiming();
    for (const TopoDS_Shape& box : boxes) {
      Handle(AIS_Shape) object = new AIS_Shape(box);
      viewer->context->Display(object, AIS_Shaded, 4, false);
      viewer->context->Activate(object, 2);
    }
    state.PauseTiming();
    viewer->context->RemoveAll(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KernelDisplayFirst)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kernel alone on unchanged presentations: one redisplay each.
void BM_KernelRedisplay(benchmark::State& state) {
  const std::unique_ptr<Viewer> viewer = shownViewer();
  std::vector<Handle(AIS_Shape)> objects;
  for (const TopoDS_Shape& box : makeBoxes(int(state.range(0)))) {
    objects.push_back(new AIS_Shape(box));
    viewer->context->Display(objects.back(), AIS_Shaded, 4, false);
    viewer->context->Activate(objects.back(), 2);
  }
  for (auto _ : state)
    for (const Handle(AIS_Shape) & object : objects) viewer->context->Redisplay(object, false, false);
}
BENCHMARK(BM_KernelRedisplay)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
