// A ceiling on the memory that reading data from outside may take. The
// kernel's readers size arrays from counts inside the data and fill them before
// they read a single element; under overcommit such an allocation succeeds and
// the fill takes the machine's memory. Under the ceiling the allocation itself
// fails, which the kernel reports as a failure the reader can catch.
#pragma once

#include <QtGlobal>

namespace tvk::io {

// What a reader of inputBytes of outside data may take on top of what the
// process holds: a fixed allowance for the reader's thread, its allocator
// arena and the kernel's tables, plus a multiple of the data that covers what
// sound files need (STEP models take about 20 times their text).
qint64 readerBudget(qint64 inputBytes);

// The address space the process holds now, in bytes; -1 where the system
// does not say.
qint64 addressSpaceInUse();

// While an object lives, the process's address space may grow by at most its
// bytes (on top of the budgets of other readers running at the same time).
// The ceiling is the process's own, so an allocation on another thread can fail
// while a damaged file runs its reader into it; that window lasts as long as
// such a reader takes to fail. Where the system has no such ceiling, or where
// a lower one is already set, nothing changes.
class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 bytes);
  ~MemoryBudget();
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

 private:
  qint64 bytes_;
};

}  // namespace tvk::io
