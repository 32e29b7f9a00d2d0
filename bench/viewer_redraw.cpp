// One redraw of a 1280 × 800 view with 1, 100 and 1000 boxes, and an
// offscreen image of 1920 × 1080, each beside the bare kernel call doing the
// same drawing. Needs an X server: xvfb-run -a build/bench/bench_viewer_redraw
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"

#include <AIS_Shape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Image_PixMap.hxx>
#include <V3d_ImageDumpOptions.hxx>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tvk::app::Viewer;

// Paints one frame the way Qt does, without Qt's composition around it.
class BenchViewer : public Viewer {
 public:
  using Viewer::paintGL;
};

std::unique_ptr<BenchViewer> shownViewer(int boxes) {
  auto viewer = std::make_unique<BenchViewer>();
  for (int i = 0; i < boxes; ++i) {
    const gp_Pnt corner(15.0 * (i % 32), 15.0 * (i / 32), 0);
    viewer->context->Display(new AIS_Shape(BRepPrimAPI_MakeBox(corner, 10, 10, 10).Shape()), AIS_Shaded, 0,
                             false);
  }
  viewer->setStandardView(V3d_XposYnegZpos, false);
  tvk::bench::showViewer(*viewer);
  return viewer;
}

void BM_ViewerRedraw(benchmark::State& state) {
  const std::unique_ptr<BenchViewer> viewer = shownViewer(static_cast<int>(state.range(0)));
  viewer->makeCurrent();
  QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
  for (auto _ : state) {
    viewer->requestRedraw();
    viewer->paintGL();
    gl->glFinish();
  }
  viewer->doneCurrent();
}
BENCHMARK(BM_ViewerRedraw)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kernel's own redraw into the same framebuffer, finished on the GPU side.
void BM_KernelRedraw(benchmark::State& state) {
  const std::unique_ptr<BenchViewer> viewer = shownViewer(static_cast<int>(state.range(0)));
  viewer->makeCurrent();
  QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
  for (auto _ : state) {
    viewer->view->Invalidate();
    viewer->view->Redraw();
    gl->glFinish();
  }
  viewer->doneCurrent();
}
BENCHMARK(BM_KernelRedraw)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RenderImage1920(benchmark::State& state) {
  const std::unique_ptr<BenchViewer> viewer = shownViewer(100);
  for (auto _ : state) benchmark::DoNotOptimize(viewer->renderImage(1920, 1080).constBits());
}
BENCHMARK(BM_RenderImage1920)->Unit(benchmark::kMillisecond);

// The kernel's dump alone: no cube handling, no copy into a QImage.
void BM_KernelToPixMap1920(benchmark::State& state) {
  const std::unique_ptr<BenchViewer> viewer = shownViewer(100);
  viewer->makeCurrent();
  V3d_ImageDumpOptions options;
  options.Width = 1920;
  options.Height = 1080;
  for (auto _ : state) {
    Image_PixMap pixels;
    benchmark::DoNotOptimize(viewer->view->ToPixMap(pixels, options));
  }
  viewer->doneCurrent();
}
BENCHMARK(BM_KernelToPixMap1920)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
