// The example models: filling a fresh document (with its recomputes) beside
// opening the same model from its saved file and recomputing it, per key; and
// the whole menu action in a shown main window (new document, fill, commit,
// tree, scene and fit). Needs an X server for the last one:
//   xvfb-run -a build/bench/bench_example_models
#include "app/WindowModules.h"
#include "app/automation/ExampleModels.h"
#include "app/shell/Examples.h"
#include "app/shell/MainWindow.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

using tvk::model::Document;

QString keyOf(const benchmark::State& state) {
  return tvk::app::exampleKeys().at(int(state.range(0)));
}

void BM_FillExample(benchmark::State& state) {
  const QString key = keyOf(state);
  state.SetLabel(key.toStdString());
  for (auto _ : state) {
    Document doc;
    tvk::app::fillExample(doc, key, [&doc] { doc.recompute(); });
    benchmark::DoNotOptimize(doc.finalState.bodies.size());
  }
}

// The same model read from its .tvpart and recomputed from scratch.
void BM_OpenSavedExample(benchmark::State& state) {
  const QString key = keyOf(state);
  state.SetLabel(key.toStdString());
  QTemporaryDir dir;
  const QString path = dir.filePath(key + QStringLiteral(".tvpart"));
  {
    Document doc;
    tvk::app::fillExample(doc, key, [&doc] { doc.recompute(); });
    if (!doc.saveDocument(path)) state.SkipWithError("cannot save");
  }
  for (auto _ : state) {
    Document doc;
    doc.loadDocument(path);
    doc.recompute();
    benchmark::DoNotOptimize(doc.finalState.bodies.size());
  }
}

void BM_MenuActionInWindow(benchmark::State& state) {
  const QString key = keyOf(state);
  state.SetLabel(key.toStdString());
  auto window = std::make_unique<tvk::app::MainWindow>();
  window->resize(1600, 980);
  window->show();
  for (int i = 0; i < 40; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
  for (auto _ : state) {
    tvk::app::buildExample(window->context(), key);
    QApplication::processEvents();
  }
}

void keys(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < 7; ++i) b->Arg(i);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FillExample)->Apply(keys);
BENCHMARK(BM_OpenSavedExample)->Apply(keys);
BENCHMARK(BM_MenuActionInWindow)->Apply(keys);

int main(int argc, char** argv) {
  // The window is built as the program builds it, with all its modules.
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
