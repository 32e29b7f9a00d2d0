#include "io/MemoryBudget.h"

#include <limits>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tvk::io {
namespace {

constexpr qint64 kBaseAllowance = qint64(512) << 20;
constexpr qint64 kPerInputByte = 64;

#if defined(Q_OS_UNIX)
struct Ceiling {
  std::mutex mutex;
  int active = 0;
  qint64 budgets = 0;
  rlimit original{};
};

Ceiling& ceiling() {
  static Ceiling instance;
  return instance;
}

// The address space the process holds now; -1 where the system does not say.
// Read with plain system calls: every blob of a part file passes here.
qint64 addressSpaceNow() {
  const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  char text[64];
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0) return -1;
  qint64 pages = 0;
  for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    pages = pages * 10 + (text[i] - '0');
  return pages * qint64(sysconf(_SC_PAGESIZE));
}

void applyCeiling(Ceiling& c) {
  const qint64 inUse = addressSpaceNow();
  if (inUse < 0) return;
  rlimit limit = c.original;
  const rlim_t wanted = rlim_t(inUse) + rlim_t(c.budgets);
  if (c.original.rlim_cur == RLIM_INFINITY || wanted < c.original.rlim_cur) limit.rlim_cur = wanted;
  setrlimit(RLIMIT_AS, &limit);
}
#endif

}  // namespace

qint64 addressSpaceInUse() {
#if defined(Q_OS_UNIX)
  return addressSpaceNow();
#else
  return -1;
#endif
}

qint64 readerBudget(qint64 inputBytes) {
  const qint64 cap = (std::numeric_limits<qint64>::max() - kBaseAllowance) / kPerInputByte;
  return kBaseAllowance + std::min(std::max<qint64>(inputBytes, 0), cap) * kPerInputByte;
}

MemoryBudget::MemoryBudget(qint64 bytes) : bytes_(bytes) {
#if defined(Q_OS_UNIX)
  Ceiling& c = ceiling();
  const std::lock_guard<std::mutex> lock(c.mutex);
  if (c.active++ == 0 && getrlimit(RLIMIT_AS, &c.original) != 0) c.original.rlim_cur = RLIM_INFINITY;
  c.budgets += bytes_;
  applyCeiling(c);
#endif
}

MemoryBudget::~MemoryBudget() {
#if defined(Q_OS_UNIX)
  Ceiling& c = ceiling();
  const std::lock_guard<std::mutex> lock(c.mutex);
  c.budgets -= bytes_;
  // The last reader gives the process its own ceiling back; while others
  // still read, theirs stays as it was set.
  if (--c.active == 0) setrlimit(RLIMIT_AS, &c.original);
#endif
}

}  // namespace tvk::io
