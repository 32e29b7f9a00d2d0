// The post-processor on a program of 1 M moves beside the least the program
// needs from the library: the same number of lines, each written with
// QString::number(v, 'f', 3) alone. Both run in alternating pairs.
#include <benchmark/benchmark.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <QString>

#include <cmath>
#include <vector>

#include "bench/PairedTiming.h"
#include "cam/PostProcess.h"

namespace {

using namespace tvk;

constexpr int moveCount = 1'000'000;

struct Program {
  cam::Setup setup;
  std::vector<cam::Operation> ops;
  std::vector<cam::Toolpath> paths;
  TopoDS_Shape body;
};

// A zigzag with a changing depth, so that most lines carry two or three axes.
const Program& program() {
  static const Program p = [] {
    Program p;
    p.body = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 400, 300, 50).Shape();
    p.ops.resize(1);
    cam::Toolpath tp;
    tp.ok = true;
    tp.moves.reserve(moveCount);
    for (int i = 0; i < moveCount; ++i) {
      const double t = i * 0.001;
      tp.moves.push_back({i % 50 == 0 ? 0 : 1, 200 + 150 * std::sin(t * 7.1), 150 + 120 * std::cos(t * 3.3),
                          40 - 10 * std::sin(t), i % 50 == 0 ? 0.0 : 800.0});
    }
    p.paths.push_back(std::move(tp));
    return p;
  }();
  return p;
}

void ours() {
  const Program& p = program();
  const QString text = cam::postProcess(p.setup, p.ops, p.paths, p.body, QStringLiteral("Bench"));
  benchmark::DoNotOptimize(text.constData());
}

// One line per move: "G1 X… Y… Z…" from the bare number conversion.
void bare() {
  const Program& p = program();
  QString text;
  for (const cam::Move& m : p.paths[0].moves) {
    text += QLatin1String("G1 X");
    text += QString::number(m.x, 'f', 3);
    text += QLatin1String(" Y");
    text += QString::number(m.y, 'f', 3);
    text += QLatin1String(" Z");
    text += QString::number(m.z, 'f', 3);
    text += QLatin1Char('\n');
  }
  benchmark::DoNotOptimize(text.constData());
}

void BM_postProcess(benchmark::State& state) {
  program();
  bench::paired(state, ours, bare);
  state.counters["moves"] = moveCount;
}

BENCHMARK(BM_postProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
