#include "io/ProgramEnd.h"

#if defined(__GLIBC__)
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#endif

namespace tvk::io {

#if defined(__GLIBC__)
namespace {

void endWhileRunning(int status, void* counter) {
  if (static_cast<const std::atomic<int>*>(counter)->load() == 0) return;
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace
#endif

void endBeforeTheLibrariesWhileRunning(const std::atomic<int>& running) {
#if defined(__GLIBC__)
  on_exit(endWhileRunning, const_cast<std::atomic<int>*>(&running));
#else
  (void)running;
#endif
}

}  // namespace tvk::io
