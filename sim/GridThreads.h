// A small pool of worker threads for the loops of the voxel solver. Work is
// cut into fixed chunks whose boundaries do not depend on the thread count,
// and every chunk writes only its own outputs, so results are the same
// whether one thread or eight run them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tvk::sim {

// The cores the machine has idle now (its one-minute load taken off), at
// least 1; OMP_NUM_THREADS, when set, decides instead.
int idleCores();

class GridThreads {
 public:
  // 0 threads: as many as the machine has idle cores (OMP_NUM_THREADS, when
  // set, decides instead).
  explicit GridThreads(int threads = 0);
  ~GridThreads();
  GridThreads(const GridThreads&) = delete;
  GridThreads& operator=(const GridThreads&) = delete;

  int threads() const { return int(workers_.size()) + 1; }
  // Runs task(t) for t in [0, tasks), spread over the pool and the caller.
  // The first exception a task throws reaches the caller after the others
  // have stopped.
  void run(std::int64_t tasks, const std::function<void(std::int64_t)>& task);
  // Runs body(begin, end) over [0, n) in chunks of `chunk`.
  void forRange(std::int64_t n, std::int64_t chunk,
                const std::function<void(std::int64_t, std::int64_t)>& body);
  // Σ term(begin, end) over fixed chunks, added in chunk order.
  double sum(std::int64_t n, const std::function<double(std::int64_t, std::int64_t)>& term);

 private:
  void work();
  void drain();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::int64_t)>* task_ = nullptr;
  std::int64_t tasks_ = 0;
  // Handed out without the lock: tasks are small and many.
  std::atomic<std::int64_t> next_{0};
  int active_ = 0;  // threads inside the current run
  std::exception_ptr failure_;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace tvk::sim
