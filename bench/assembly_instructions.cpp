// The parts list and the assembly instructions, side by side with the bare
// work they cannot avoid:
// - the parts-list dialog of 2 000 components (ten part files, one body
//   each) against the bare Document::bomRows over the same assembly;
// - the instructions of 20 components as DOCX against the bare renders of the
//   same steps at 1200 × 860 plus saveDocx of the same pictures, in
//   alternating pairs (--pairs=N, 9 by default).
// Needs an X server: xvfb-run -a build/bench/bench_assembly_instructions
#include "app/WindowModules.h"
#include "app/assembly/AssemblyInstructions.h"
#include "app/assembly/BomDialog.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/PairedTiming.h"
#include "bench/ViewerBench.h"
#include "io/DocxWriter.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

using tvk::app::MainWindow;
using tvk::model::Component;
using tvk::model::Document;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// n embedded boxes in a row along X, of kinds different parts, each mated to
// the one before.
void fillAssembly(Document& document, int n, int kinds) {
  std::vector<QString> blobs;
  for (int k = 0; k < kinds; ++k)
    blobs.push_back(tvk::io::shapeToBlob(BRepPrimAPI_MakeBox(20 + k, 20, 10).Shape()));
  for (int i = 0; i < n; ++i) {
    Component c;
    c.id = ++document.nextId;
    c.name = QStringLiteral("Teil%1:%2").arg(i % kinds).arg(i / kinds + 1);
    c.path = QStringLiteral("teil%1.tvpart").arg(i % kinds);
    c.embedded = blobs[std::size_t(i % kinds)];
    c.m[3] = 40.0 * i;
    c.grounded = i == 0;
    document.components.push_back(c);
  }
  for (int i = 1; i < n; ++i) {
    tvk::model::Mate m;
    m.id = ++document.nextId;
    m.a.comp = document.components[std::size_t(i)].id;
    m.b.comp = document.components[std::size_t(i - 1)].id;
    m.type = QStringLiteral("flush");
    m.suppressed = true;  // their faces are not chosen; the order follows the list
    document.mates.push_back(m);
  }
}

// The windows stay until the process ends: the application object is gone
// before static objects would be destroyed.
MainWindow& assemblyWindow() {
  static MainWindow* const window = [] {
    auto shown = std::make_unique<MainWindow>();
    shown->resize(1280, 800);
    shown->show();
    QElapsedTimer clock;
    clock.start();
    while (!shown->context().viewer()->firstFrameDone && clock.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    fillAssembly(shown->context().document()->document(), 20, 20);
    shown->context().document()->commit(QStringLiteral("Baugruppe"));
    return shown.release();
  }();
  return *window;
}

tvk::app::DocumentController& bigAssembly() {
  static tvk::app::DocumentController* const controller = [] {
    auto* c = new tvk::app::DocumentController;
    Document& document = c->document();
    fillAssembly(document, 2000, 10);
    // The bodies the components placed, as a recompute leaves them.
    const TopoDS_Shape shape = BRepPrimAPI_MakeBox(20, 20, 10).Shape();
    for (const Component& component : document.components) {
      tvk::model::Body body;
      body.id = tvk::model::kComponentBodyBase + 1000 * component.id;
      body.shape = shape;
      document.finalState.bodies[body.id] = body;
    }
    return c;
  }();
  return *controller;
}

void BM_BomDialog2000(benchmark::State& state) {
  tvk::app::DocumentController& controller = bigAssembly();
  for (auto _ : state) {
    tvk::app::BomDialog dialog(&controller, nullptr);
    benchmark::DoNotOptimize(&dialog);
  }
}

void BM_BareBomRows2000(benchmark::State& state) {
  tvk::app::DocumentController& controller = bigAssembly();
  for (auto _ : state) benchmark::DoNotOptimize(controller.document().bomRows());
}

// The same steps drawn and written without the instructions: show the
// components placed so far, render, then one DOCX of the pictures.
void bareRendersAndDocx(MainWindow& window, const QString& path) {
  Document& document = window.context().document()->document();
  const std::map<int, bool> hidden = document.hidden;
  std::vector<tvk::io::DocxBlock> blocks;
  for (std::size_t n = 0; n < document.components.size(); ++n) {
    for (const auto& [id, body] : document.finalState.bodies)
      document.hidden[id] = (id - tvk::model::kComponentBodyBase) / 1000 > document.components[n].id;
    window.context().scene()->markDirty(tvk::app::SceneLayer::Visibility);
    window.context().scene()->flush();
    window.context().viewer()->setStandardView(V3d_XposYnegZpos, false);
    window.context().viewer()->fitAll(false);
    const QImage image = window.context().viewer()->renderImage(1200, 860);
    tvk::io::DocxBlock block;
    block.kind = tvk::io::DocxBlock::Image;
    QBuffer png(&block.image);
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    block.pixelWidth = image.width();
    block.pixelHeight = image.height();
    blocks.push_back(block);
  }
  document.hidden = hidden;
  window.context().scene()->markDirty(tvk::app::SceneLayer::Visibility);
  window.context().scene()->flush();
  if (!tvk::io::saveDocx(path, QStringLiteral("Montageanleitung"), blocks)) std::abort();
}

// Ours and the bare work in alternating pairs (the machine's load drifts
// alike on both). The bare side draws nothing on screen; the instructions
// show every step in the window once.
void BM_InstructionsDocx20(benchmark::State& state) {
  MainWindow& window = assemblyWindow();
  const QString ours = QDir(folder().path()).filePath(QStringLiteral("montage.docx"));
  const QString bare = QDir(folder().path()).filePath(QStringLiteral("bare.docx"));
  const quint64 framesBefore = window.context().viewer()->framesDrawn;
  int runs = 0;
  tvk::bench::paired(
      state,
      [&] {
        ++runs;
        if (!tvk::app::writeAssemblyInstructions(&window, ours).isEmpty()) std::abort();
      },
      [&] { bareRendersAndDocx(window, bare); });
  state.counters["frames_per_run"] = double(window.context().viewer()->framesDrawn - framesBefore) / runs;
}

BENCHMARK(BM_BomDialog2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareBomRows2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InstructionsDocx20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  tvk::app::registerWindowModules();
  tvk::bench::takePairCount(argc, argv);
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
