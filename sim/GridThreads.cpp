#include "sim/GridThreads.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tvk::sim {

namespace {

constexpr std::int64_t kSumChunk = 8192;

#if defined(__x86_64__) && defined(__GNUC__)
// The C library's AVX-512 string functions (memcpy, strlen, … as Qt and the
// kernel call them) leave non-zero upper halves in zmm16–31, which vzeroupper
// does not reach. Until they are cleared every SSE instruction of the grid
// loops carries a false dependency: the same solve ran 2.5 times as long in
// the window's worker thread as in a fresh process. A new thread inherits
// the state of the one that started it, so each loop starts clean.
__attribute__((target("avx512f"), noinline)) void clearWideRegistersAvx512() {
  asm volatile(
      "vpxord %%xmm16, %%xmm16, %%xmm16\n\tvpxord %%xmm17, %%xmm17, %%xmm17\n\t"
      "vpxord %%xmm18, %%xmm18, %%xmm18\n\tvpxord %%xmm19, %%xmm19, %%xmm19\n\t"
      "vpxord %%xmm20, %%xmm20, %%xmm20\n\tvpxord %%xmm21, %%xmm21, %%xmm21\n\t"
      "vpxord %%xmm22, %%xmm22, %%xmm22\n\tvpxord %%xmm23, %%xmm23, %%xmm23\n\t"
      "vpxord %%xmm24, %%xmm24, %%xmm24\n\tvpxord %%xmm25, %%xmm25, %%xmm25\n\t"
      "vpxord %%xmm26, %%xmm26, %%xmm26\n\tvpxord %%xmm27, %%xmm27, %%xmm27\n\t"
      "vpxord %%xmm28, %%xmm28, %%xmm28\n\tvpxord %%xmm29, %%xmm29, %%xmm29\n\t"
      "vpxord %%xmm30, %%xmm30, %%xmm30\n\tvpxord %%xmm31, %%xmm31, %%xmm31\n\t"
      "vzeroupper" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
            "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22",
            "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

__attribute__((target("avx"), noinline)) void clearWideRegistersAvx() {
  asm volatile("vzeroupper" ::
                   : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                     "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

void clearWideRegisters() {
  static const int kind = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
  if (kind == 2)
    clearWideRegistersAvx512();
  else if (kind == 1)
    clearWideRegistersAvx();
}
#else
void clearWideRegisters() {}
#endif

}  // namespace

int idleCores() {
  const int cores = std::max(1, QThread::idealThreadCount());
  if (const char* omp = std::getenv("OMP_NUM_THREADS"); omp && std::atoi(omp) > 0)
    return std::min(std::atoi(omp), cores);
  double load = 0;
  int idle = cores;
#ifdef Q_OS_UNIX
  if (getloadavg(&load, 1) == 1) idle = cores - static_cast<int>(std::lround(load));
#endif
  return std::clamp(idle, 1, cores);
}

GridThreads::GridThreads(int threads) {
  const int count = threads > 0 ? threads : idleCores();
  for (int t = 1; t < count; ++t) workers_.emplace_back([this] { work(); });
}

GridThreads::~GridThreads() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void GridThreads::drain() {
  const std::function<void(std::int64_t)>* task;
  std::int64_t tasks;
  {
    std::lock_guard lock(mutex_);
    task = task_;
    tasks = tasks_;
    if (!task) return;
    ++active_;
  }
  clearWideRegisters();
  for (std::int64_t t = next_.fetch_add(1); t < tasks; t = next_.fetch_add(1)) {
    try {
      (*task)(t);
    } catch (...) {
      // Thrown on a worker it would end the program: the caller rethrows
      // it, and the tasks not yet taken are skipped.
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_ = tasks;
    }
  }
  // The run ends when no thread holds its task any more, so that a late
  // worker never takes a task number of the next run for this one.
  std::lock_guard lock(mutex_);
  if (--active_ == 0) done_.notify_all();
}

void GridThreads::work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    drain();
  }
}

void GridThreads::run(std::int64_t tasks, const std::function<void(std::int64_t)>& task) {
  if (tasks <= 0) return;
  if (workers_.empty() || tasks == 1) {
    clearWideRegisters();
    for (std::int64_t t = 0; t < tasks; ++t) task(t);
    return;
  }
  failure_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  drain();
  std::unique_lock lock(mutex_);
  // Every task is taken once the caller's own drain returns; what is left
  // is waiting for the workers still running theirs.
  done_.wait(lock, [&] { return active_ == 0; });
  task_ = nullptr;
  tasks_ = 0;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void GridThreads::forRange(std::int64_t n, std::int64_t chunk,
                           const std::function<void(std::int64_t, std::int64_t)>& body) {
  chunk = std::max<std::int64_t>(1, chunk);
  run((n + chunk - 1) / chunk, [&](std::int64_t t) { body(t * chunk, std::min(n, (t + 1) * chunk)); });
}

double GridThreads::sum(std::int64_t n, const std::function<double(std::int64_t, std::int64_t)>& term) {
  const std::int64_t chunks = (n + kSumChunk - 1) / kSumChunk;
  std::vector<double> parts(std::size_t(std::max<std::int64_t>(chunks, 0)), 0.0);
  run(chunks,
      [&](std::int64_t t) { parts[std::size_t(t)] = term(t * kSumChunk, std::min(n, (t + 1) * kSumChunk)); });
  double total = 0;
  for (double p : parts) total += p;
  return total;
}

}  // namespace tvk::sim
