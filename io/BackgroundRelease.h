// Freeing what a finished kernel job leaves behind on a thread of its own: the
// reader's model of a large STEP file takes tens of milliseconds to free, and
// the caller has its result long before that.
#pragma once

#include <memory>
#include <thread>
#include <vector>

namespace tvk::io {

// While an object lives on a thread, leftovers handed over on that thread
// are freed on threads of their own; the object's end waits for all of them,
// so that nothing outlives the work it belonged to. Without such an object
// a leftover is freed at once, as before.
class BackgroundRelease {
 public:
  BackgroundRelease();
  ~BackgroundRelease();
  BackgroundRelease(const BackgroundRelease&) = delete;
  BackgroundRelease& operator=(const BackgroundRelease&) = delete;

  // Takes the last reference to the leftover.
  static void drop(std::shared_ptr<void> leftover);

 private:
  BackgroundRelease* outer_;
  std::vector<std::thread> threads_;
};

}  // namespace tvk::io
