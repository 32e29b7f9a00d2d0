// Region finding of plates with many holes: general fuse, face builder and one
// mesh per region; and sketches of closed loops that keep apart, whose regions
// are built directly, beside the general way on the same sketch (paired
// alternating runs: ours_ms is the direct way, bare_ms the general one).
// Run by hand: build/bench/bench_ProfileRegions
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <gp_Ax3.hxx>

#include "bench/PairedTiming.h"
#include "sketch/ProfileRegions.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

namespace {

using tvk::sketch::RegionSearch;
using tvk::sketch::Sketch;
using tvk::sketch::Vec2;

// A square plate with an n × n grid of holes, the columns cut by slots when asked.
Sketch plate(int n, bool slots) {
  Sketch s;
  const double size = 20.0 * n + 10;
  tvk::test::addRectangle(s, {0, 0}, {size, size});
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s.addCircle({15.0 + 20 * i, 15.0 + 20 * j}, 4);
    if (slots) s.addLine(Vec2{15.0 + 20 * i, 5}, Vec2{15.0 + 20 * i, size - 5});  // crosses a column of holes
  }
  return s;
}

void BM_ProfileRegions(benchmark::State& state) {
  const Sketch s = plate(static_cast<int>(state.range(0)), true);
  std::size_t regions = 0;
  for (auto _ : state) regions = tvk::sketch::profileRegions(s, gp_Ax3()).size();
  state.counters["curves"] = static_cast<double>(std::count_if(
      s.entities.begin(), s.entities.end(), [](const auto& e) { return e.kind != tvk::sketch::Point; }));
  state.counters["regions"] = static_cast<double>(regions);
}

// Same regions, areas and fill flags both ways before anything is timed.
void directBesideGeneral(benchmark::State& state, const Sketch& s) {
  const gp_Ax3 plane;
  auto direct = tvk::sketch::profileRegions(s, plane, RegionSearch::DisjointLoopsOnly);
  auto general = tvk::sketch::profileRegions(s, plane, RegionSearch::General);
  const auto byArea = [](const auto& a, const auto& b) { return a.area < b.area; };
  std::sort(direct.begin(), direct.end(), byArea);
  std::sort(general.begin(), general.end(), byArea);
  bool same = !direct.empty() && direct.size() == general.size();
  for (std::size_t i = 0; same && i < direct.size(); ++i)
    same = std::abs(direct[i].area - general[i].area) <= 1e-7 * (1 + general[i].area) &&
           direct[i].filled == general[i].filled;
  if (!same) {
    state.SkipWithError("the direct regions differ from the general ones");
    return;
  }
  tvk::bench::paired(
      state, [&] { benchmark::DoNotOptimize(tvk::sketch::profileRegions(s, plane)); },
      [&] { benchmark::DoNotOptimize(tvk::sketch::profileRegions(s, plane, RegionSearch::General)); });
  state.counters["regions"] = double(direct.size());
}

void BM_RectangleDirectBesideGeneral(benchmark::State& state) {
  Sketch s;
  tvk::test::addRectangle(s, {-10, -10}, {10, 10});
  directBesideGeneral(state, s);
}

void BM_CircleDirectBesideGeneral(benchmark::State& state) {
  Sketch s;
  s.addCircle({0, 0}, 10);
  directBesideGeneral(state, s);
}

void BM_HolesDirectBesideGeneral(benchmark::State& state) {
  directBesideGeneral(state, plate(int(state.range(0)), false));
}

}  // namespace

BENCHMARK(BM_ProfileRegions)->Arg(5)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleDirectBesideGeneral)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircleDirectBesideGeneral)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HolesDirectBesideGeneral)
    ->Arg(5)
    ->Arg(15)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
