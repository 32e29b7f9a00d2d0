// One mouse move of a point drag in the sketch editor: the drag step (the
// sketch moves the point and solves) and painting the overlay into a
// 1600 × 980 image, on grids of rectangles like the solver benchmark's with
// about 1 000 and 5 000 constraints. Each rectangle is placed by two
// dimensions from a fixed origin, except the dragged one, which is free to move.
// Run under an X server: xvfb-run -a build/bench/bench_sketch_drag_paint
// (TVK_DRAG_PAINT_IMAGE=/tmp/drag saves the picture of one move, see BM_DragPaint).
#include "PairedTiming.h"
#include "ViewerBench.h"

#include "app/WindowModules.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "sketch/Solver.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSettings>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using namespace tvk;
using sketch::Vec2;

constexpr int kPerRectangle =
    12;  // four coincidences, two horizontals, two verticals, two lengths, two placements
constexpr int kImageWidth = 1600;
constexpr int kImageHeight = 980;
constexpr int kSettleMilliseconds = 1500;
constexpr int kComparedStep = 7;

// The grid's dragged corner is the bottom-left corner of its first rectangle.
struct Grid {
  sketch::Sketch sketch;
  std::int32_t dragged = -1;
};

Grid rectangleGrid(int constraints) {
  Grid grid;
  sketch::Sketch& s = grid.sketch;
  const std::int32_t origin = s.addPoint({0, 0});
  s.addConstraint(sketch::Fixed, origin);
  const int count = std::max(1, (constraints - 1) / kPerRectangle);
  const int columns = std::max(1, int(std::sqrt(double(count))));
  for (int i = 0; i < count; ++i) {
    const double x = 5 + 20.0 * (i % columns), y = 5 + 15.0 * (i / columns), w = 12, h = 8;
    const std::int32_t bottom = s.addLine(Vec2{x, y}, Vec2{x + w, y});
    const std::int32_t right = s.addLine(Vec2{x + w, y}, Vec2{x + w, y + h});
    const std::int32_t top = s.addLine(Vec2{x + w, y + h}, Vec2{x, y + h});
    const std::int32_t left = s.addLine(Vec2{x, y + h}, Vec2{x, y});
    s.addConstraint(sketch::Coincident, s.endPoint(bottom), s.startPoint(right));
    s.addConstraint(sketch::Coincident, s.endPoint(right), s.startPoint(top));
    s.addConstraint(sketch::Coincident, s.endPoint(top), s.startPoint(left));
    s.addConstraint(sketch::Coincident, s.endPoint(left), s.startPoint(bottom));
    s.addConstraint(sketch::Horizontal, bottom);
    s.addConstraint(sketch::Horizontal, top);
    s.addConstraint(sketch::Vertical, left);
    s.addConstraint(sketch::Vertical, right);
    s.addConstraint(sketch::Distance, bottom, -1, -1, w);
    s.addConstraint(sketch::Distance, left, -1, -1, h);
    if (i == 0) {
      grid.dragged = s.startPoint(bottom);
      continue;
    }
    s.addConstraint(sketch::HorizontalDistance, origin, s.startPoint(bottom), -1, x);
    s.addConstraint(sketch::VerticalDistance, origin, s.startPoint(bottom), -1, y);
  }
  sketch::solveSketch(s);
  return grid;
}

// The main window editing the grid, fitted into the view, with a point drag pending on the corner.
class DragScene {
 public:
  explicit DragScene(int constraints) {
    app::Theme::instance().apply(*qApp);
    QSettings().clear();
    window = std::make_unique<app::MainWindow>();
    window->resize(1900, 1200);
    window->show();
    bench::showViewer(*window->context().viewer());
    window->startSketch(model::datumRef(model::OriginXY));
    // Entering the sketch turns the view onto its plane: let that come to
    // rest, so that every run paints from the same camera.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSettleMilliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
    editor = window->context().sketchEditor();
    Grid grid = rectangleGrid(constraints);
    dragged = grid.dragged;
    *editor->sketch() = std::move(grid.sketch);
    editor->refresh();
    window->context().viewer()->fitAll(false);
    start = editor->sketch()->pointPos(dragged);
    image = QImage(kImageWidth, kImageHeight, QImage::Format_ARGB32_Premultiplied);
    paint();  // the regions of the drag's start
    editor->drag() = true;
    editor->dragPoint() = dragged;
  }

  // The next mouse position: a small circle around the corner, so that every move solves anew.
  Vec2 next() {
    ++step;
    return start + Vec2{std::cos(step * 0.3), std::sin(step * 0.3)} * 2.0;
  }

  void drag() { editor->sketch()->dragPoint(dragged, next()); }

  void paint() {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    editor->paint(&painter);
  }

  std::unique_ptr<app::MainWindow> window;
  app::SketchEditor* editor = nullptr;
  std::int32_t dragged = -1;
  Vec2 start;
  QImage image;
  int step = 0;
};

DragScene& scene(int constraints) {
  // Kept to the end of the process: the windows must not outlive the application object's teardown.
  static auto* scenes = new std::map<int, std::unique_ptr<DragScene>>;
  auto& made = (*scenes)[constraints];
  if (!made) made = std::make_unique<DragScene>(constraints);
  return *made;
}

void setCounters(benchmark::State& state, const DragScene& s) {
  state.counters["constraints"] = double(s.editor->sketch()->constraints.size());
  state.counters["entities"] = double(s.editor->sketch()->entities.size());
}

// The whole mouse move of a drag under way: drag step and painting.
void BM_DragMove(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  for (auto _ : state) {
    s.drag();
    s.paint();
  }
  setCounters(state, s);
}

// The drag step alone: Sketch::dragPoint moves the corner and solves.
void BM_DragSolve(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  for (auto _ : state) s.drag();
  setCounters(state, s);
}

// The first two moves of a drag: the first paints everything, the second
// also the picture of what the drag leaves in place, which the later moves
// reuse (BM_DragMove).
void BM_DragFirstMoves(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.editor->dragPicture().reset();
    state.ResumeTiming();
    for (int move = 0; move < 2; ++move) {
      s.drag();
      s.paint();
    }
  }
  setCounters(state, s);
}

// Painting alone, after a drag step outside the timing.
void BM_DragPaint(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.drag();
    state.ResumeTiming();
    s.paint();
  }
  // With TVK_DRAG_PAINT_IMAGE=prefix the picture of one fixed move is saved as prefix<size>.png, so
  // that two builds can be compared pixel by pixel.
  if (const char* prefix = std::getenv("TVK_DRAG_PAINT_IMAGE")) {
    s.step = kComparedStep;
    s.drag();
    s.paint();
    s.image.save(QString::fromLocal8Bit(prefix) + QString::number(state.range(0)) + QStringLiteral(".png"));
  }
  setCounters(state, s);
}

// One layer of the overlay after a drag step: 0 curves, points and regions, 1 dimensions, 2 glyphs.
void BM_PaintLayer(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  const auto layer = std::array{&app::SketchEditor::paintSketch, &app::SketchEditor::paintDimensions,
                                &app::SketchEditor::paintGlyphs}[size_t(state.range(1))];
  for (auto _ : state) {
    state.PauseTiming();
    s.drag();
    s.image.fill(Qt::transparent);
    QPainter painter(&s.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    state.ResumeTiming();
    (s.editor->*layer)(&painter);
  }
  setCounters(state, s);
}

// The screen layout that painting and hit testing share (positions, curve
// boxes, glyph and label boxes), laid out anew after a drag step.
void BM_DragLayout(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.drag();
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.editor->glyphRects());
  }
  setCounters(state, s);
}

// The bare solver on the scene's sketch: the corner set to the next mouse position and held there.
class BareSolve {
 public:
  explicit BareSolve(DragScene& s) : s_(s), sketch_(*s.editor->sketch()) {
    const sketch::Entity* corner = sketch_.findEntity(s.dragged);
    x_ = corner->param0;
    y_ = corner->param1;
    options_.held = {x_, y_};
  }
  sketch::SolveResult operator()() {
    const Vec2 to = s_.next();
    sketch_.params[x_] = to.x;
    sketch_.params[y_] = to.y;
    return sketch::solveSketch(sketch_, options_);
  }

 private:
  DragScene& s_;
  sketch::Sketch& sketch_;
  std::int32_t x_ = -1, y_ = -1;
  sketch::SolveOptions options_;
};

// The bare solver on the same sketch with the corner held, for comparison with the drag step.
void BM_BareSolve(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  BareSolve bareSolve(s);
  for (auto _ : state) benchmark::DoNotOptimize(bareSolve());
  setCounters(state, s);
}

// A whole mouse move beside the bare solver holding the corner at the next
// position, in alternating pairs (--pairs=N), with the load printed. Before
// timing, the drag step must leave the sketch exactly as the bare solve does.
void BM_DragMovePaired(benchmark::State& state) {
  DragScene& s = scene(int(state.range(0)));
  sketch::Sketch& sk = *s.editor->sketch();
  BareSolve bareSolve(s);
  const std::vector<double> from = sk.params;
  const int step = s.step;
  s.drag();
  const std::vector<double> dragged = sk.params;
  sk.params = from;
  s.step = step;
  const sketch::SolveResult bare = bareSolve();
  if (!bare.ok || sk.params != dragged) {
    state.SkipWithError("the drag step does not end where the bare solve does");
    return;
  }
  bench::paired(
      state,
      [&] {
        s.drag();
        s.paint();
      },
      [&] { benchmark::DoNotOptimize(bareSolve()); });
  setCounters(state, s);
  state.counters["residual"] = bare.maxResidual;
}

BENCHMARK(BM_DragMove)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragMovePaired)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFirstMoves)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragSolve)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPaint)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLayer)->ArgsProduct({{1000, 5000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragLayout)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSolve)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The window is built as the program builds it, with all its modules.
  tvk::app::registerWindowModules();
  tvk::bench::takePairCount(argc, argv);
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
