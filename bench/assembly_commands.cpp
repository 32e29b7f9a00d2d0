// The assembly commands of the window on an assembly of 200 components (five
// part files, 40 of each, all in the component cache), side by side with the
// bare work they cannot avoid:
// - inserting the 201st component (name, placement beside the assembly,
//   commit, tree, toast) against appending the same record and committing it;
// - opening a Solid Edge assembly of 500 occurrences (reader replaced by the
//   ready list) against opening the same assembly saved as .tvasm.
// Needs an X server: xvfb-run -a build/bench/bench_assembly_commands
#include "app/WindowModules.h"
#include "app/assembly/AssemblyModule.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

using tvk::app::MainWindow;
using tvk::model::Component;
using tvk::model::Document;

constexpr int kFiles = 5;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// Five part files, each one box of another length.
const QStringList& partFiles() {
  static const QStringList files = [] {
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
      Document part;
      part.addFeature(QStringLiteral("box"),
                      QJsonObject{{QStringLiteral("op"), QStringLiteral("new")},
                                  {QStringLiteral("length"), QStringLiteral("%1 mm").arg(20 + 10 * i)}},
                      -1);
      part.recompute();
      const QString path = QDir(folder().path()).filePath(QStringLiteral("Teil%1.tvpart").arg(i));
      part.saveDocument(path);
      paths << path;
    }
    return paths;
  }();
  return files;
}

std::unique_ptr<MainWindow> shownWindow() {
  auto window = std::make_unique<MainWindow>();
  window->resize(1280, 800);
  window->show();
  QElapsedTimer clock;
  clock.start();
  while (!window->context().viewer()->firstFrameDone && clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  return window;
}

// n components in a row along X, all fixed.
void fillAssembly(Document& document, int n) {
  for (int i = 0; i < n; ++i) {
    Component c;
    c.id = ++document.nextId;
    c.name = QStringLiteral("Teil%1:%2").arg(i % kFiles).arg(i / kFiles + 1);
    c.path = partFiles()[i % kFiles];
    c.m[3] = 80.0 * i;
    c.grounded = true;
    document.components.push_back(c);
  }
}

// The windows stay until the process ends: the application object is gone
// before static objects would be destroyed.
MainWindow& assemblyWindow() {
  static MainWindow* const window = [] {
    auto shown = shownWindow();
    fillAssembly(shown->context().document()->document(), 200);
    shown->context().document()->commit(QStringLiteral("Baugruppe"));
    return shown.release();
  }();
  return *window;
}

void BM_InsertComponent201(benchmark::State& state) {
  MainWindow& window = assemblyWindow();
  for (auto _ : state) {
    window.insertComponent(partFiles()[2]);
    state.PauseTiming();
    window.context().document()->undo();
    state.ResumeTiming();
  }
}

void BM_BareCommitComponent201(benchmark::State& state) {
  MainWindow& window = assemblyWindow();
  Document& document = window.context().document()->document();
  Component c;
  c.name = QStringLiteral("Teil2:41");
  c.path = partFiles()[2];
  c.m[3] = 80.0 * 200;
  for (auto _ : state) {
    c.id = document.nextId + 1;
    document.nextId = c.id;
    document.components.push_back(c);
    window.context().document()->commit(QStringLiteral("Komponente einfügen"));
    state.PauseTiming();
    window.context().document()->undo();
    state.ResumeTiming();
  }
}

std::vector<tvk::io::SolidEdgeOccurrence> occurrences500() {
  std::vector<tvk::io::SolidEdgeOccurrence> list;
  for (int i = 0; i < 500; ++i) {
    tvk::io::SolidEdgeOccurrence o;
    o.path = partFiles()[i % kFiles];
    o.name = QStringLiteral("Teil%1.par:%2").arg(i % kFiles).arg(i / kFiles + 1);
    o.placement = {1, 0, 0, 80.0 * i, 0, 1, 0, 0, 0, 0, 1, 0};
    list.push_back(o);
  }
  return list;
}

MainWindow& openingWindow() {
  static MainWindow* const window = shownWindow().release();
  return *window;
}

void BM_OpenSolidEdgeAssembly500(benchmark::State& state) {
  const auto list = occurrences500();
  tvk::app::setSolidEdgeAssemblyReader([&list](const QString&, QString*) { return list; });
  const QString path = QDir(folder().path()).filePath(QStringLiteral("Getriebe.asm"));
  MainWindow& window = openingWindow();
  for (auto _ : state) window.openSolidEdgeAssembly(path);
  tvk::app::setSolidEdgeAssemblyReader({});
}

void BM_OpenSameAssemblyAsTvasm500(benchmark::State& state) {
  const QString path = QDir(folder().path()).filePath(QStringLiteral("Getriebe.tvasm"));
  {
    Document document;
    document.folder = folder().path();
    for (const auto& o : occurrences500()) {
      Component c;
      c.id = ++document.nextId;
      c.name = o.name;
      c.path = QDir(document.folder).relativeFilePath(o.path);
      c.m = o.placement;
      c.grounded = true;
      document.components.push_back(c);
    }
    document.saveDocument(path);
  }
  MainWindow& window = openingWindow();
  for (auto _ : state) window.openFile(path);
}

BENCHMARK(BM_InsertComponent201)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareCommitComponent201)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSolidEdgeAssembly500)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OpenSameAssemblyAsTvasm500)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
