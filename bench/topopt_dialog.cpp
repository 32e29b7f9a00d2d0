// One run of the topology dialog on the 100 mm cube of bench_topopt (fixed on
// x = 0, 1000 N along −y on x = 100, 30 % material, resolution 30, 40
// iterations): the deep copies, the worker thread, the relay with a progress
// label per iteration and the import feature with its commit, against the
// bare optimizeTopology of the same parameters; and the command line's
// --topopt-demo step (box, dialog run, result shown) against the bare
// cantilever of bench_topopt. Each side runs alternately beside its bare work
// (bench/PairedTiming.h). Opening and filling the dialog and undoing the
// result are timed with the dialog side: a few milliseconds of a minute.
//
// Both sides run on the same fixed number of grid threads (--threads=N, 2
// unless given): left alone, each run takes the cores idle at its start,
// which on a shared machine makes two runs a minute apart incomparable.
// Needs an X server: xvfb-run -a build/bench/bench_topopt_dialog [--pairs=3]
#include "app/WindowModules.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/simulation/TopOptDialog.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/OutputSteps.h"
#include "app/view/Viewer.h"
#include "bench/PairedTiming.h"
#include "bench/TopOptFaces.h"
#include "bench/ViewerBench.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "sim/TopOpt.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include <QComboBox>
#include <QCommandLineParser>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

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

// The cube's parameters as the dialog hands them to the optimiser.
tvk::sim::TopOptParams cubeParams(const TopoDS_Shape& shape) {
  tvk::sim::TopOptParams params;
  params.designSpace = shape;
  params.fixedFaces = faceAtX(shape, 0);
  params.loads = {{faceAtX(shape, 100), {0, kForceY, 0}}};
  params.volumeFraction = kMaterialPercent / 100;
  params.resolution = kResolution;
  params.iterations = kIterations;
  return params;
}

// A run of the bare optimiser; a failure spoils the figures.
void bareRun(const tvk::sim::TopOptParams& params) {
  const tvk::sim::TopOptResult result = tvk::sim::optimizeTopology(params);
  if (!result.ok) {
    std::fprintf(stderr, "optimizeTopology: %s\n", result.message.toUtf8().constData());
    std::abort();
  }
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
  const tvk::sim::TopOptParams bare = cubeParams(BRepPrimAPI_MakeBox(100, 100, 100).Shape());
  tvk::bench::paired(
      state,
      [&] {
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
        dialog->start();
        if (dialog->isOptimizing()) wait.exec();
        delete dialog;
        if (!ok) std::abort();
        // The next run starts on the cube alone again.
        controller.undo();
      },
      [&] { bareRun(bare); });
}
BENCHMARK(BM_DialogRun)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// The demo's result body (the second) as a share of its 160 × 20 × 60 box.
double optimisedShare(const tvk::model::Document& document) {
  const auto& bodies = document.finalState.bodies;
  if (bodies.size() != 2) return 0;
  GProp_GProps volume;
  BRepGProp::VolumeProperties(std::next(bodies.begin())->second.shape, volume);
  return volume.Mass() / (160.0 * 20 * 60);
}

// --topopt-demo on an empty document, undone after each run, beside the
// bare cantilever of bench_topopt.
void BM_TopologyDemo(benchmark::State& state) {
  MainWindow& window = cubeWindow();
  tvk::app::DocumentController& controller = *window.context().document();
  QCommandLineParser parser;
  tvk::app::setupCommandLine(parser);
  if (!parser.parse({QStringLiteral("tarvik"), QStringLiteral("--topopt-demo")})) {
    state.SkipWithError("command line");
    return;
  }
  // The demo starts on an empty document.
  while (controller.canUndo()) controller.undo();
  const tvk::app::CommandLineActions cli(parser, &window);
  const tvk::sim::TopOptParams bare = tvk::bench::cantileverParams();
  double share = 0;
  tvk::bench::paired(
      state,
      [&] {
        tvk::app::runTopologyDemoStep(cli);
        if (controller.undoLabel() != QStringLiteral("Bauraum ausblenden")) std::abort();
        share = optimisedShare(controller.document());
        while (controller.canUndo()) controller.undo();
      },
      [&] { bareRun(bare); });
  // The window test runs the step on a coarser grid, whose smoothed body
  // keeps less: at the demo's own grid it holds about its quarter.
  if (share < 0.15 || share > 0.35) state.SkipWithError("the optimised body's volume is off");
  state.counters["volume_share"] = share;
}
BENCHMARK(BM_TopologyDemo)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  int threads = 2;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threads = std::max(1, std::atoi(argv[i] + 10));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  // The grid threads' own rule: OMP_NUM_THREADS, when set, is their count.
  setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  std::printf("grid threads: %d, load %.2f\n", threads, tvk::bench::loadAverage());
  tvk::bench::takePairCount(argc, argv);
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
