// Tests judge the work a step does (entries read, bodies built, memory held),
// never the time it takes: beside other work a machine may take any time.
// Where a step could hang instead of ending, it gets this long before the test
// says so; a wait for something that must happen waits as long.
#pragma once

#include <chrono>

namespace tvk::test {

inline constexpr int kHangGuardMs = 120000;
inline constexpr std::chrono::milliseconds kHangGuard{kHangGuardMs};

}  // namespace tvk::test
