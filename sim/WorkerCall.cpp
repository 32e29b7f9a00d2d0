#include "sim/WorkerCall.h"

#include "io/ProgramEnd.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tvk::sim {
namespace {

std::atomic<int> running{0};

// Never destroyed: a left worker may still read it while the program ends.
struct Hook {
  std::mutex mutex;
  std::function<void()> call;
};
Hook& hook() {
  static Hook* h = new Hook;
  return *h;
}

struct Waiter {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
};

// A left worker may still be inside CHOLMOD, METIS or the BLAS when the
// program ends; the libraries' exit handlers must not tear down what it uses.
void guardTheProgramsEnd() {
  static const bool registered = (io::endBeforeTheLibrariesWhileRunning(running), true);
  (void)registered;
}

}  // namespace

bool callUnlessCancelled(std::function<void()> work, const std::atomic<bool>* cancel) {
  if (!cancel) {
    work();
    return true;
  }
  if (cancel->load()) return false;
  guardTheProgramsEnd();
  auto waiter = std::make_shared<Waiter>();
  ++running;
  try {
    std::thread([waiter, work]() mutable {
      std::exception_ptr error;
      try {
        std::function<void()> before;
        {
          const std::lock_guard<std::mutex> lock(hook().mutex);
          before = hook().call;
        }
        if (before) before();
        work();
      } catch (...) {
        error = std::current_exception();
      }
      // What the work holds is freed here, on this thread, also when its
      // caller has left it.
      work = nullptr;
      {
        const std::lock_guard<std::mutex> lock(waiter->mutex);
        waiter->done = true;
        waiter->error = error;
      }
      waiter->ended.notify_all();
      --running;
    }).detach();
  } catch (const std::system_error&) {
    --running;
    work();
    return true;
  }
  std::unique_lock<std::mutex> lock(waiter->mutex);
  while (!waiter->ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return waiter->done; }))
    if (cancel->load()) return false;
  if (waiter->error) std::rethrow_exception(waiter->error);
  return true;
}

int workerCallsRunning() {
  return running.load();
}

void setWorkerCallHook(std::function<void()> call) {
  const std::lock_guard<std::mutex> lock(hook().mutex);
  hook().call = std::move(call);
}

}  // namespace tvk::sim
