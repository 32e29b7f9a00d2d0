// A single long library call (an ordering, an incomplete factorisation) that
// cannot read a cancel flag itself, run so that a cancel still ends the wait
// for it at once.
#pragma once

#include <atomic>
#include <functional>

namespace tvk::sim {

// Runs `work` on a thread of its own and waits for it, reading `cancel`
// every 50 ms. A set flag ends the wait at once and leaves the work to finish
// on its own: it must own, or share the ownership of, everything it touches,
// and the caller must never read what it writes once it was left. Without a
// flag (or without a thread to run it on) the work runs on the calling
// thread. True when the work ran to its end; what it throws is thrown here.
bool callUnlessCancelled(std::function<void()> work, const std::atomic<bool>* cancel);

// Works run by callUnlessCancelled that have not ended yet, left ones
// included.
int workerCallsRunning();

// For tests: called on the worker thread before each work (empty: none).
void setWorkerCallHook(std::function<void()> hook);

}  // namespace tvk::sim
