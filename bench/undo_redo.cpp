// Undo and redo of a parameter edit in the window, on the bearing bracket
// example (8 features) and on the bracket followed by 92 boxes (100
// features): the edit deepens the last counterbore. Side by side: the
// recompute of the edit itself (a new depth each round, so the changed
// feature is built anew while the rest comes from the cache) and one scene
// rebuild after such a change. Undo and redo find both depths in the cache,
// so each should cost no more than that recompute plus one scene rebuild.
// Needs an X server: xvfb-run -a build/bench/bench_undo_redo
#include "app/WindowModules.h"
#include "app/automation/ExampleModels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <memory>

namespace {

using tvk::app::MainWindow;
using tvk::model::Document;
using tvk::model::Feature;

constexpr int kBracketFeatures = 8;

// A shown window holding the part, with the edit committed once, so that
// the history ends "…, Bohrung bearbeiten".
std::unique_ptr<MainWindow> windowWithPart(int features) {
  auto window = std::make_unique<MainWindow>();
  window->resize(1280, 800);
  window->show();
  QElapsedTimer clock;
  clock.start();
  while (!window->context().viewer()->firstFrameDone && clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  tvk::app::DocumentController& controller = *window->context().document();
  Document& document = controller.document();
  tvk::app::fillExample(document, QStringLiteral("bracket"), [] {});
  for (int i = kBracketFeatures; i < features; ++i)
    document.addFeature(QStringLiteral("box"),
                        QJsonObject{{QStringLiteral("length"), QStringLiteral("%1 mm").arg(5 + i % 7)}}, -1);
  controller.commit(QStringLiteral("Beispiel"));
  return window;
}

Feature* hole(Document& document) {
  for (const auto& feature : document.features)
    if (feature->type == QLatin1String("hole")) return feature.get();
  return nullptr;
}

void setDepth(Document& document, double mm) {
  hole(document)->params.insert(QStringLiteral("cboreDepth"), QStringLiteral("%1 mm").arg(mm));
}

void BM_UndoRedoParameterEdit(benchmark::State& state) {
  auto window = windowWithPart(int(state.range(0)));
  tvk::app::DocumentController& controller = *window->context().document();
  setDepth(controller.document(), 5);
  controller.commit(QStringLiteral("Bohrung bearbeiten"));
  for (auto _ : state) {
    controller.undo();  // the window rebuilds its scene on the signal
    controller.redo();
  }
  if (!hole(controller.document())->error.isEmpty()) state.SkipWithError("the hole failed");
  state.SetLabel("per undo + redo");
}

void BM_RecomputeOfTheEdit(benchmark::State& state) {
  auto window = windowWithPart(int(state.range(0)));
  Document& document = window->context().document()->document();
  int round = 0;
  for (auto _ : state) {
    setDepth(document, 4 + 0.001 * ++round);
    benchmark::DoNotOptimize(document.recompute());
  }
}

void BM_SceneRebuildAfterTheEdit(benchmark::State& state) {
  auto window = windowWithPart(int(state.range(0)));
  Document& document = window->context().document()->document();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    setDepth(document, ++round % 2 ? 5 : 4);
    document.recompute();
    state.ResumeTiming();
    window->context().scene()->rebuild();
  }
}

}  // namespace

BENCHMARK(BM_UndoRedoParameterEdit)->Arg(kBracketFeatures)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeOfTheEdit)->Arg(kBracketFeatures)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneRebuildAfterTheEdit)->Arg(kBracketFeatures)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
