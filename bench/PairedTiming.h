// Ours beside the bare library work in alternating pairs within one process,
// so that drift of the machine's load falls on both alike: a warm-up pair
// that is dropped, then the pairs, every other one with the bare side first.
// The counters hold the medians of both sides and of the pairs' own ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <OSD.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace tvk::bench {

// Measured pairs beside the warm-up pair; --pairs=N sets it.
inline int& pairCount() {
  static int count = 9;
  return count;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double timeMs(const std::function<void()>& run) {
  const auto started = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The machine's one-minute load, printed beside the figures it bends.
inline double loadAverage() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

inline void paired(benchmark::State& state, const std::function<void()>& ours,
                   const std::function<void()>& bare) {
  std::vector<double> oursMs, bareMs, ratio;
  for (auto _ : state) {
    timeMs(ours);
    timeMs(bare);
    for (int i = 0; i < pairCount(); ++i) {
      double a, b;
      if (i % 2 == 0) {
        a = timeMs(ours);
        b = timeMs(bare);
      } else {
        b = timeMs(bare);
        a = timeMs(ours);
      }
      oursMs.push_back(a);
      bareMs.push_back(b);
      ratio.push_back(a / b);
    }
    state.SetIterationTime(median(oursMs) / 1e3);
  }
  state.counters["ours_ms"] = median(oursMs);
  state.counters["bare_ms"] = median(bareMs);
  state.counters["ratio"] = median(ratio);
  state.counters["load1"] = loadAverage();
}

// Our own --pairs=N is taken out before the library sees the arguments.
inline void takePairCount(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
      pairCount() = std::max(1, std::atoi(argv[i] + 8));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
}

// Kernel faults become exceptions, as in the program.
inline int runPairedBenchmarks(int argc, char** argv) {
  OSD::SetSignal(false);
  takePairCount(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tvk::bench
