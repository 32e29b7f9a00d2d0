// One preview cycle of the feature panel on the last of 200 boxes: a new
// length stored through the panel, then its preview (recompute from the warm
// cache, hint), once without a 3D view and once with the scene rebuilt as the
// window does it. Side by side: the bare kernel box that the edit rebuilds,
// and its presentation alone.
// Needs an X server: xvfb-run -a build/bench/bench_panel_preview
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"

#include <AIS_Shape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include <memory>

namespace {

using tvk::app::CommandPanel;
using tvk::app::DocumentController;
using tvk::app::PanelHost;
using tvk::app::Scene;
using tvk::app::Viewer;

void fillBoxes(DocumentController& c) {
  c.newDocument();
  for (int i = 0; i < 200; ++i)
    c.document().addFeature(QStringLiteral("box"),
                            QJsonObject{{"length", QStringLiteral("%1 mm").arg(10 + i % 7)}}, -1);
  c.commit(QStringLiteral("Quader erstellen"));
}

PanelHost documentHost(DocumentController& c) {
  PanelHost host;
  host.document = [&c]() -> tvk::model::Document& { return c.document(); };
  host.rebuild = [&c] { c.rebuild(); };
  host.commit = [&c](const QString& label) { c.commit(label); };
  host.revert = [&c] { c.revert(); };
  return host;
}

void runCycles(benchmark::State& state, DocumentController& c, CommandPanel& panel) {
  panel.edit(c.document().features.back()->id, false);
  int round = 0;
  for (auto _ : state) {
    panel.setParam(QStringLiteral("length"), QStringLiteral("%1 mm").arg(20 + 0.001 * ++round));
    panel.preview();
  }
  panel.previewTimer.stop();
  if (!c.document().features.back()->error.isEmpty()) state.SkipWithError("the box failed");
}

void BM_PanelPreviewLastOf200(benchmark::State& state) {
  DocumentController c;
  fillBoxes(c);
  CommandPanel panel(documentHost(c));
  runCycles(state, c, panel);
}

// The same cycle with the scene on a shown 3D view: the changed box gets a new
// presentation, the 199 others keep theirs.
void BM_PanelPreviewWithSceneLastOf200(benchmark::State& state) {
  auto viewer = std::make_unique<Viewer>();
  tvk::bench::showViewer(*viewer);
  DocumentController c;
  fillBoxes(c);
  Scene scene(viewer.get(), tvk::app::DocumentSource::of(&c));
  scene.rebuild();
  PanelHost host = documentHost(c);
  host.sceneRebuild = [&scene] { scene.rebuild(); };
  host.clearBooleanPreview = [&scene] { scene.clearBooleanPreview(); };
  host.redraw = [&viewer] { viewer->requestRedraw(); };
  CommandPanel panel(std::move(host));
  runCycles(state, c, panel);
  if (scene.bodyObjects().size() != 200) state.SkipWithError("bodies missing from the scene");
}

void BM_KernelBox(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) benchmark::DoNotOptimize(BRepPrimAPI_MakeBox(20 + 0.001 * ++round, 30, 20).Shape());
}

// The kernel alone: the new box and one shaded presentation of it in place of
// the old one.
void BM_KernelBoxDisplayed(benchmark::State& state) {
  auto viewer = std::make_unique<Viewer>();
  tvk::bench::showViewer(*viewer);
  Handle(AIS_Shape) shown;
  int round = 0;
  for (auto _ : state) {
    if (!shown.IsNull()) viewer->context->Remove(shown, false);
    shown = new AIS_Shape(BRepPrimAPI_MakeBox(20 + 0.001 * ++round, 30, 20).Shape());
    viewer->context->Display(shown, AIS_Shaded, 4, false);
    viewer->context->Activate(shown, 2);
  }
}

BENCHMARK(BM_PanelPreviewLastOf200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelPreviewWithSceneLastOf200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelBoxDisplayed)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
