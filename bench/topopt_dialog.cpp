// One run of the topology dialog on the 100 mm cube of bench_topopt (fixed on
// x = 0, 1000 N along −y on x = 100, 30 % material, resolution 30, 40
// iterations): the deep copies, the worker thread, the relay with a progress
// label per iteration and the import feature with its commit, against the
// bare optimizeTopology of the same parameters in the same program. Opening
// the dialog and filling its form is not timed; undoing the feature neither.
// Needs an X server: xvfb-run -a build/bench/bench_topopt_dialog
#include "app/WindowModules.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/simulation/TopOptDialog.h"
#include "app/view/Viewer.h"
#include "bench/TopOptFaces.h"
#include "bench/ViewerBench.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "sim/TopOpt.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSpinBox>

#include <memory>

namespace {

using tvk::bench::faceAtX;

using tvk::app::MainWindow;
using tvk::app::TopOptDialog;

constexpr int kResolution = 30;
constexpr int kIterations = 40;
constexpr double kMaterialPercent = 30;
constexpr double kForceY = -1000;

// The cube as the document's only body, imported as a user's part would be.
MainWindow& cubeWindow() {
  static MainWindow* const window = [] {
    auto* w = new MainWindow;
    tvk::bench::showWindowWithViewer(*w, *w->context().viewer());
    tvk::app::DocumentController& controller = *w->context().document();
    controller.document().addFeature(
        QStringLiteral("import"),
        QJsonObject{
            {QStringLiteral("file"), QStringLiteral("wuerfel")},
            {QStringLiteral("brep"), tvk::io::shapeToBlob(BRepPrimAPI_MakeBox(100, 100, 100).Shape())},
            {QStringLiteral("names"), QJsonArray{QStringLiteral("Würfel")}}},
        -1);
    controller.commit(QStringLiteral("Würfel"));
    return w;
  }();
  return *window;
}

void BM_DialogRun(benchmark::State& state) {
  MainWindow& window = cubeWindow();
  tvk::app::DocumentController& controller = *window.context().document();
  const auto& bodies = controller.document().finalState.bodies;
  if (bodies.empty()) {
    state.SkipWithError("no cube");
    return;
  }
  const int cube = bodies.begin()->first;
  const TopoDS_Shape shape = bodies.begin()->second.shape;
  for (auto _ : state) {
    state.PauseTiming();
    auto* dialog = new TopOptDialog(window.context(), &window);
    dialog->designCombo->setCurrentIndex(dialog->designCombo->findData(cube));
    dialog->fixedFaces = faceAtX(shape, 0);
    dialog->loadFaces = faceAtX(shape, 100);
    dialog->forceXSpin->setValue(0);
    dialog->forceYSpin->setValue(kForceY);
    dialog->forceZSpin->setValue(0);
    dialog->materialSpin->setValue(kMaterialPercent);
    dialog->resolutionSpin->setValue(kResolution);
    dialog->iterationsSpin->setValue(kIterations);
    QEventLoop wait;
    bool ok = false;
    dialog->finished = [&](const tvk::sim::TopOptResult& r) {
      ok = r.ok;
      wait.quit();
    };
    state.ResumeTiming();
    dialog->start();
    if (dialog->isOptimizing()) wait.exec();
    state.PauseTiming();
    delete dialog;
    if (!ok) state.SkipWithError("the run failed");
    // The next run starts on the cube alone again.
    controller.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DialogRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();

void BM_BareOptimizeTopology(benchmark::State& state) {
  const TopoDS_Shape shape = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
  tvk::sim::TopOptParams params;
  params.designSpace = shape;
  params.fixedFaces = faceAtX(shape, 0);
  params.loads = {{faceAtX(shape, 100), {0, kForceY, 0}}};
  params.volumeFraction = kMaterialPercent / 100;
  params.resolution = kResolution;
  params.iterations = kIterations;
  for (auto _ : state) {
    const tvk::sim::TopOptResult result = tvk::sim::optimizeTopology(params);
    if (!result.ok) state.SkipWithError(result.message.toStdString().c_str());
  }
}
BENCHMARK(BM_BareOptimizeTopology)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
