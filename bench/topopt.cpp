// Topology optimisation of a 100 mm cube, fixed on x = 0 and loaded on
// x = 100, at resolutions 30, 48, 64 and 80 with the program's solve
// (matrix-free conjugate gradients with a multigrid V-cycle), and at 30 and
// 48 with the plain method beside it (triplets assembled every iteration,
// Eigen's conjugate gradients with the diagonal preconditioner). Every case
// runs in a process of its own (this program with --case=…) so that its
// peak memory is its own.
//
// Cantilever/48: the command line's --topopt-demo as one optimizeTopology call.
//
// Run: build/bench/bench_topopt [--benchmark_filter=Multigrid/80]
// Counters: s_per_iteration (median of iterations 2–6), first_iteration_s,
// model_s (grid, classification, nodes), peak_MiB, cg_iterations (median),
// body_s (surface, smoothing and solid after the last iteration, smoothed as
// the dialog asks by default); Agreement/30: the largest relative difference
// of the two methods' compliances over the first 10 iterations.
#include "bench/TopOptFaces.h"
#include "sim/TopOptSimp.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

using tvk::bench::faceAtX;

using namespace tvk::sim;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One case in this process: prints "key value…" lines for the parent.
int runCase(bool plain, int resolution, int iterations) {
  TopOptParams params;
  params.designSpace = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
  params.fixedFaces = faceAtX(params.designSpace, 0);
  params.loads = {{faceAtX(params.designSpace, 100), {0, -1000, 0}}};
  params.resolution = resolution;
  params.iterations = iterations;
  params.volumeFraction = 0.3;

  const Clock::time_point start = Clock::now();
  VoxelModel model;
  TopOptResult result;
  if (!buildVoxelModel(params, model, result)) {
    std::printf("error %s\n", result.message.toUtf8().constData());
    return 1;
  }
  const Clock::time_point built = Clock::now();
  const std::unique_ptr<TopOptSolver> solver =
      plain ? makeTripletSolver(model, nullptr) : makeMultigridSolver(model, nullptr);
  std::vector<double> times, cg;
  Clock::time_point last = built;
  params.progress = [&](std::int32_t, double, double) {
    const Clock::time_point now = Clock::now();
    times.push_back(seconds(last, now));
    cg.push_back(solver->lastIterations);
    last = now;
    return true;
  };
  if (!runSimp(model, params, *solver, result)) {
    std::printf("error %s\n", result.message.toUtf8().constData());
    return 1;
  }
  double body = 0;
  if (!plain) {
    const Clock::time_point bodyStart = Clock::now();
    buildResultBody(model, params, result);
    body = seconds(bodyStart, Clock::now());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("model %.6f\n", seconds(start, built));
  std::printf("peak %.3f\n", double(usage.ru_maxrss) / 1024.0);
  std::printf("body %.6f\n", body);
  std::printf("times");
  for (double t : times) std::printf(" %.6f", t);
  std::printf("\ncg");
  for (double c : cg) std::printf(" %.0f", c);
  std::printf("\ncompliance");
  for (double c : result.compliance) std::printf(" %.17g", c);
  std::printf("\n");
  return 0;
}

std::map<std::string, std::vector<double>>& histories() {
  static std::map<std::string, std::vector<double>> h;
  return h;
}

void caseBenchmark(benchmark::State& state, bool plain, int resolution, int iterations) {
  for (auto _ : state) {
    QProcess process;
    process.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--case=%1/%2/%3").arg(plain ? "plain" : "mg").arg(resolution).arg(iterations)});
    process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    std::map<QString, std::vector<double>> values;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
      QStringList parts = line.split(' ', Qt::SkipEmptyParts);
      const QString key = parts.takeFirst();
      if (key == QLatin1String("error")) {
        state.SkipWithError(line.toStdString().c_str());
        return;
      }
      for (const QString& p : parts) values[key].push_back(p.toDouble());
    }
    const std::vector<double>& times = values["times"];
    const std::vector<double> steady(
        times.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(times.size())),
        times.begin() + std::min<std::ptrdiff_t>(6, std::ptrdiff_t(times.size())));
    state.SetIterationTime(median(steady));
    state.counters["s_per_iteration"] = median(steady);
    state.counters["first_iteration_s"] = times.empty() ? 0 : times.front();
    state.counters["model_s"] = values["model"].empty() ? 0 : values["model"][0];
    state.counters["peak_MiB"] = values["peak"].empty() ? 0 : values["peak"][0];
    state.counters["cg_iterations"] = median(values["cg"]);
    if (!plain) {
      state.counters["body_s"] = values["body"].empty() ? 0 : values["body"][0];
      const std::size_t n = times.size();
      state.counters["last3_iterations_s"] = n >= 3 ? times[n - 1] + times[n - 2] + times[n - 3] : 0;
    }
    histories()[std::string(plain ? "plain/" : "mg/") + std::to_string(resolution)] = values["compliance"];
  }
}

void agreement(benchmark::State& state) {
  for (auto _ : state) {
    const auto& plain = histories()["plain/30"];
    const auto& mg = histories()["mg/30"];
    double worst = 0;
    for (std::size_t i = 0; i < std::min({plain.size(), mg.size(), std::size_t(10)}); ++i)
      worst = std::max(worst, std::abs(mg[i] - plain[i]) / std::abs(plain[i]));
    state.counters["max_rel_difference"] = worst;
    state.counters["compared"] = double(std::min({plain.size(), mg.size(), std::size_t(10)}));
  }
}

// The whole run of the command line's cantilever demo, as one library call.
void cantilever(benchmark::State& state) {
  const TopOptParams params = tvk::bench::cantileverParams();
  for (auto _ : state) {
    const TopOptResult result = optimizeTopology(params);
    if (!result.ok) state.SkipWithError(result.message.toStdString().c_str());
    state.counters["iterations"] = double(result.compliance.size());
    state.counters["fraction"] = result.fraction;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--case=", 7) == 0) {
      char method[16] = {};
      int resolution = 0, iterations = 0;
      if (std::sscanf(argv[i] + 7, "%15[a-z]/%d/%d", method, &resolution, &iterations) != 3) return 2;
      return runCase(std::strcmp(method, "plain") == 0, resolution, iterations);
    }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const auto add = [](const char* name, bool plain, int resolution, int iterations) {
    benchmark::RegisterBenchmark(name, caseBenchmark, plain, resolution, iterations)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  };
  add("Plain/30", true, 30, 10);
  add("Multigrid/30", false, 30, 10);
  benchmark::RegisterBenchmark("Agreement/30", agreement)->Iterations(1);
  add("Plain/48", true, 48, 6);
  add("Multigrid/48", false, 48, 6);
  add("Multigrid/64", false, 64, 6);
  add("Multigrid/80", false, 80, 6);
  benchmark::RegisterBenchmark("Cantilever/48", cantilever)
      ->Iterations(1)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
