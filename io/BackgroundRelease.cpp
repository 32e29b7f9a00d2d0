#include "io/BackgroundRelease.h"

#include <system_error>
#include <utility>

namespace tvk::io {
namespace {

thread_local BackgroundRelease* current = nullptr;

}  // namespace

BackgroundRelease::BackgroundRelease() : outer_(current) {
  current = this;
}

BackgroundRelease::~BackgroundRelease() {
  for (std::thread& thread : threads_) thread.join();
  current = outer_;
}

void BackgroundRelease::drop(std::shared_ptr<void> leftover) {
  if (!current || !leftover) return;
  try {
    current->threads_.emplace_back([leftover = std::move(leftover)]() mutable { leftover.reset(); });
  } catch (const std::system_error&) {
    // No thread to be had: the leftover goes here, with the argument.
  }
}

}  // namespace tvk::io
