// Work inside a recompute that can run for a long time (a large mesh turned
// into a solid) asks whoever started the recompute whether to go on; the
// window answers from a progress dialog with a cancel button. The answer is
// installed per thread, so worker threads and windowless runs, which install
// none, always go on.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace tvk::model {

// Hears what runs and the share done (0 to 100); false stops the work.
using LongWorkAnswer = std::function<bool(const QString& what, int percent)>;

// Installs an answer on this thread for its lifetime, the one before it
// returning afterwards.
class LongWorkScope {
 public:
  explicit LongWorkScope(LongWorkAnswer answer);
  ~LongWorkScope();
  LongWorkScope(const LongWorkScope&) = delete;
  LongWorkScope& operator=(const LongWorkScope&) = delete;

 private:
  LongWorkAnswer previous_;
};

// Asks the answer installed on this thread; true when there is none.
bool longWorkGoesOn(const QString& what, int percent);

// How many times work on this thread was stopped so far: a recompute compares
// it before and after a feature to learn that the feature was cancelled, not
// failed, and must neither be kept as its result nor stand as the document.
std::uint64_t longWorkStops();

}  // namespace tvk::model
