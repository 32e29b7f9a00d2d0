// What a kernel job leaves behind is freed beside the caller only while the
// caller's thread holds a BackgroundRelease, whose end waits for it.
#include "io/BackgroundRelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using tvk::io::BackgroundRelease;

// Notes the thread that frees it, after taking a while as a large model does.
struct Leftover {
  explicit Leftover(std::atomic<std::thread::id>& freedOn) : freedOn_(freedOn) {}
  ~Leftover() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    freedOn_ = std::this_thread::get_id();
  }
  std::atomic<std::thread::id>& freedOn_;
};

TEST(BackgroundRelease, FreesBesideTheHandingThreadOnlyWithinItsScope) {
  const std::thread::id here = std::this_thread::get_id();
  std::atomic<std::thread::id> freedOn{};
  BackgroundRelease::drop(std::make_shared<Leftover>(freedOn));
  EXPECT_EQ(freedOn.load(), here) << "without a scope the leftover goes at once";

  std::atomic<std::thread::id> first{}, second{}, elsewhere{};
  {
    const BackgroundRelease release;
    BackgroundRelease::drop(std::make_shared<Leftover>(first));
    BackgroundRelease::drop(std::make_shared<Leftover>(second));
    // A thread without a scope of its own frees at once, whatever this one holds.
    std::thread other([&] {
      BackgroundRelease::drop(std::make_shared<Leftover>(elsewhere));
      EXPECT_EQ(elsewhere.load(), std::this_thread::get_id());
    });
    other.join();
  }
  // The scope's end waited for both, freed on threads of their own.
  for (const std::atomic<std::thread::id>* freed : {&first, &second}) {
    EXPECT_NE(freed->load(), std::thread::id());
    EXPECT_NE(freed->load(), here);
  }

  freedOn = std::thread::id();
  BackgroundRelease::drop(std::make_shared<Leftover>(freedOn));
  EXPECT_EQ(freedOn.load(), here) << "the scope's end restores freeing at once";
}

}  // namespace
