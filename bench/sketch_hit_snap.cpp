// One hit test and one snap of the sketch editor per iteration, as every mouse
// move runs them, on sketches of 1000 and 10000 entities (lines, circles,
// arcs, ellipses, splines and points, with constraint glyphs and dimension
// labels) seen whole from above. "Moved" keeps sketch and camera, as a plain
// mouse move does; "Edited" changes one coordinate first, as every move of a
// drag does, so the screen layout is rebuilt. Beside them the bare kernel
// projection of every point the layout projects.
// Needs an X server: xvfb-run -a build/bench/bench_sketch_hit_snap
#include "app/WindowModules.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"

#include <AIS_AnimationCamera.hxx>
#include <Graphic3d_Camera.hxx>

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using tvk::sketch::Vec2;

constexpr double kCell = 12;  // mm per entity cell

// Entities cycle through the six kinds on a square grid of cells; every line
// is horizontal, every circle has a radius, every tenth line a length.
void fillSketch(tvk::sketch::Sketch& s, int count) {
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  for (int i = 0; i < count; ++i) {
    const Vec2 o{kCell * (i % side), kCell * (i / side)};
    switch (i % 6) {
      case 0: {
        const int line = s.addLine(o, o + Vec2{8, 0});
        s.addConstraint(tvk::sketch::Horizontal, line);
        if (i % 60 == 0) s.addConstraint(tvk::sketch::Distance, line, -1, -1, 8);
        break;
      }
      case 1: {
        const int circle = s.addCircle(o + Vec2{4, 4}, 3);
        s.addConstraint(tvk::sketch::Radius, circle, -1, -1, 3);
        break;
      }
      case 2:
        s.addArc(o + Vec2{4, 4}, o + Vec2{8, 4}, o + Vec2{4, 8});
        break;
      case 3:
        s.addEllipse(o + Vec2{4, 4}, o + Vec2{8, 4}, 2);
        break;
      case 4:
        s.addSpline({o, o + Vec2{3, 6}, o + Vec2{6, 2}, o + Vec2{9, 7}}, false);
        break;
      default:
        s.addConstraint(tvk::sketch::Fixed, s.addPoint(o + Vec2{4, 4}));
        break;
    }
  }
}

struct EditedSketch {
  std::unique_ptr<tvk::app::MainWindow> window;
  tvk::app::SketchEditor* editor = nullptr;
  int side = 0;
};

EditedSketch editedSketch(int count) {
  EditedSketch e;
  e.window = std::make_unique<tvk::app::MainWindow>();
  e.window->resize(1500, 920);
  e.window->show();
  tvk::bench::showViewer(*e.window->context().viewer());
  tvk::model::Document& document = e.window->context().document()->document();
  tvk::model::Feature* feature = document.addSketch(tvk::model::datumRef(tvk::model::OriginXY), -1);
  fillSketch(*feature->sketch, count);
  e.window->context().document()->commit(QStringLiteral("Skizze"));
  e.window->editSketch(feature->id);
  e.editor = e.window->context().sketchEditor();
  e.side = static_cast<int>(std::ceil(std::sqrt(count)));
  // The whole sketch from above.
  tvk::app::Viewer& viewer = *e.window->context().viewer();
  viewer.ViewAnimation()->Stop();
  const double half = kCell * e.side / 2;
  viewer.cameraFromJson(QJsonObject{{"eye", QJsonArray{half, half, 1000}},
                                    {"center", QJsonArray{half, half, 0}},
                                    {"up", QJsonArray{0, 1, 0}},
                                    {"scale", 2.1 * half}},
                        false);
  return e;
}

// Cursor positions spread over the sketch, so that both hits and misses occur.
QPoint cursorAt(const EditedSketch& e, int i) {
  const int n = e.side * e.side;
  const int k = (i * 7919) % n;
  const Vec2 p{kCell * (k % e.side) + 4.2 * (i % 3), kCell * (k / e.side) + 1.7 * (i % 5)};
  return e.editor->toScreen(p).toPoint();
}

void BM_HitTestAndSnapMoved(benchmark::State& state) {
  const EditedSketch e = editedSketch(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const QPoint p = cursorAt(e, i++);
    e.editor->mouse() = p;
    benchmark::DoNotOptimize(e.editor->hitTest(p, true));
    benchmark::DoNotOptimize(e.editor->snap(p, Vec2{1, 1}, true));
  }
}
BENCHMARK(BM_HitTestAndSnapMoved)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HitTestAndSnapEdited(benchmark::State& state) {
  const EditedSketch e = editedSketch(static_cast<int>(state.range(0)));
  tvk::sketch::Sketch& s = *e.editor->sketch();
  int i = 0;
  for (auto _ : state) {
    s.params[0] += (i % 2 ? 1e-6 : -1e-6);
    const QPoint p = cursorAt(e, i++);
    e.editor->mouse() = p;
    benchmark::DoNotOptimize(e.editor->hitTest(p, true));
    benchmark::DoNotOptimize(e.editor->snap(p, Vec2{1, 1}, true));
  }
}
BENCHMARK(BM_HitTestAndSnapEdited)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The kernel's projection (Graphic3d_Camera::Project) of as many points as the
// layout projects: every point entity and 97 per circle and arc, 30 per
// ellipse and spline, one per line end.
void BM_KernelProjectLayoutPoints(benchmark::State& state) {
  const EditedSketch e = editedSketch(static_cast<int>(state.range(0)));
  const Handle(Graphic3d_Camera)& camera = e.window->context().viewer()->view->Camera();
  const tvk::sketch::Sketch& s = *e.editor->sketch();
  size_t points = 0;
  for (const tvk::sketch::Entity& entity : s.entities)
    points += entity.kind == tvk::sketch::Point                                       ? 1
              : entity.kind == tvk::sketch::Line                                      ? 2
              : entity.kind == tvk::sketch::Circle || entity.kind == tvk::sketch::Arc ? 97
                                                                                      : 30;
  for (auto _ : state) {
    double sum = 0;
    for (size_t k = 0; k < points; ++k)
      sum += camera->Project(gp_Pnt(double(k % 1000), double(k / 1000), 0)).X();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_KernelProjectLayoutPoints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The window is built as the program builds it, with all its modules.
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
