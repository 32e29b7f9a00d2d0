// Time per solve of large sketches: a grid of rectangles, each drawn slightly
// off and held by coincidences at its corners, horizontals, verticals and its
// width and height. "Placed" rectangles are dimensioned from a fixed origin
// (many small coupled groups); "Chained" ones hang corner to corner from the
// previous one (a single group coupling the whole sketch).
#include <benchmark/benchmark.h>

#include <cmath>

#include "sketch/Sketch.h"
#include "sketch/Solver.h"

using namespace tvk::sketch;

namespace {

constexpr int kPerRectangle = 11;  // constraints of one rectangle, besides its placement

struct Rectangle {
  std::int32_t bottomLeft = -1;   // start point of the bottom line
  std::int32_t bottomRight = -1;  // start point of the right line
  std::int32_t topLeft = -1;      // start point of the left line
};

// Four lines with their own endpoints, joined at the corners; the drawing is
// off by up to 0.4 mm so that every solve has work to do.
Rectangle addRectangle(Sketch& s, double x, double y, double w, double h, int seed) {
  const double e = 0.1 * (seed % 5);
  const std::int32_t bottom = s.addLine({x + e, y - e}, {x + w, y + e});
  const std::int32_t right = s.addLine({x + w - e, y}, {x + w + e, y + h});
  const std::int32_t top = s.addLine({x + w, y + h - e}, {x - e, y + h});
  const std::int32_t left = s.addLine({x, y + h + e}, {x + e, y});
  s.addConstraint(Coincident, s.endPoint(bottom), s.startPoint(right));
  s.addConstraint(Coincident, s.endPoint(right), s.startPoint(top));
  s.addConstraint(Coincident, s.endPoint(top), s.startPoint(left));
  s.addConstraint(Coincident, s.endPoint(left), s.startPoint(bottom));
  s.addConstraint(Horizontal, bottom);
  s.addConstraint(Horizontal, top);
  s.addConstraint(Vertical, left);
  s.addConstraint(Vertical, right);
  s.addConstraint(Distance, bottom, -1, -1, w);
  s.addConstraint(Distance, left, -1, -1, h);
  return {s.startPoint(bottom), s.startPoint(right), s.startPoint(left)};
}

int columnsFor(int rectangles) {
  return std::max(1, int(std::sqrt(double(rectangles))));
}

Sketch placedGrid(int constraints) {
  Sketch s;
  const std::int32_t origin = s.addPoint({0, 0});
  s.addConstraint(Fixed, origin);
  const int count = std::max(1, (constraints - 1) / (kPerRectangle + 1));
  const int columns = columnsFor(count);
  for (int i = 0; i < count; ++i) {
    const double x = 5 + 20.0 * (i % columns), y = 5 + 15.0 * (i / columns);
    const Rectangle r = addRectangle(s, x, y, 12, 8, i);
    s.addConstraint(HorizontalDistance, origin, r.bottomLeft, -1, x);
    s.addConstraint(VerticalDistance, origin, r.bottomLeft, -1, y);
  }
  return s;
}

Sketch chainedGrid(int constraints) {
  Sketch s;
  const std::int32_t origin = s.addPoint({0, 0});
  s.addConstraint(Fixed, origin);
  const int count = std::max(1, (constraints - 1) / kPerRectangle);
  const int columns = columnsFor(count);
  std::vector<Rectangle> placed;
  for (int i = 0; i < count; ++i) {
    const int col = i % columns, row = i / columns;
    const Rectangle r = addRectangle(s, 12.0 * col, 8.0 * row, 12, 8, i);
    // Corner to corner: along a row from the previous rectangle, a new row from the one below.
    const std::int32_t anchor = i == 0    ? origin
                                : col > 0 ? placed.back().bottomRight
                                          : placed[i - columns].topLeft;
    s.addConstraint(Coincident, anchor, r.bottomLeft);
    placed.push_back(r);
  }
  return s;
}

void runSolves(benchmark::State& state, Sketch sketch) {
  const std::vector<double> drawn = sketch.params;
  SolveResult last;
  for (auto _ : state) {
    sketch.params = drawn;
    last = solveSketch(sketch);
    benchmark::DoNotOptimize(last);
  }
  if (!last.ok) state.SkipWithError("sketch did not solve");
  state.counters["constraints"] = double(sketch.constraints.size());
  state.counters["iterations"] = last.iterations;
  state.counters["dof"] = last.dof;
}

// As runSolves, but every round the first dimension takes a value not used
// before, so that no solve ends where an earlier one did.
void runFreshSolves(benchmark::State& state, Sketch sketch) {
  const std::vector<double> drawn = sketch.params;
  Constraint* width = nullptr;
  for (Constraint& c : sketch.constraints)
    if (c.type == Distance && !width) width = &c;
  const double value = width->value;
  SolveResult last;
  int round = 0;
  for (auto _ : state) {
    sketch.params = drawn;
    width->value = value + 1e-6 * ++round;
    last = solveSketch(sketch);
    benchmark::DoNotOptimize(last);
  }
  if (!last.ok) state.SkipWithError("sketch did not solve");
}

// The degrees-of-freedom analysis alone, on the solved sketch: what a solve
// spent on it when it built everything again.
void runAnalyses(benchmark::State& state, Sketch sketch) {
  if (!solveSketch(sketch).ok) state.SkipWithError("sketch did not solve");
  for (auto _ : state) benchmark::DoNotOptimize(analyzeDof(sketch));
}

void BM_SolvePlacedRectangles(benchmark::State& state) {
  runSolves(state, placedGrid(int(state.range(0))));
}
void BM_SolveChainedRectangles(benchmark::State& state) {
  runSolves(state, chainedGrid(int(state.range(0))));
}

void BM_FreshSolvePlacedRectangles(benchmark::State& state) {
  runFreshSolves(state, placedGrid(int(state.range(0))));
}
void BM_FreshSolveChainedRectangles(benchmark::State& state) {
  runFreshSolves(state, chainedGrid(int(state.range(0))));
}
void BM_AnalyzePlacedRectangles(benchmark::State& state) {
  runAnalyses(state, placedGrid(int(state.range(0))));
}
void BM_AnalyzeChainedRectangles(benchmark::State& state) {
  runAnalyses(state, chainedGrid(int(state.range(0))));
}

}  // namespace

BENCHMARK(BM_SolvePlacedRectangles)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveChainedRectangles)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshSolvePlacedRectangles)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshSolveChainedRectangles)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzePlacedRectangles)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeChainedRectangles)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
