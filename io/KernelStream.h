// Feeding bytes from outside to the kernel's B-rep readers (the binary format
// of shape blobs and the text format of BREP files). Those readers recurse once
// per nesting level of trimmed and offset geometry, and read on through counts
// that the data does not hold; a small file could thus overflow the stack or
// keep them busy for minutes.
#pragma once

#include <QByteArray>

#include <functional>
#include <istream>

namespace tvk::io {

enum class KernelRead {
  Done,
  // Its nesting used more of the stack than any sound file needs, it read past
  // the end of the bytes or found something else than it asked for.
  Stopped,
  // It asked for more memory than readerBudget grants data of its size.
  OverBudget,
};

// Runs read on a stream over the bytes, on a thread of its own with a large
// stack and under the memory budget of the bytes' size. Failures of the reader
// and faults inside it reach the caller as the kernel's Standard_Failure.
KernelRead readKernelStream(const QByteArray& bytes, const std::function<void(std::istream&)>& read);

// Runs a kernel reader that opens its file itself the same way: on the large
// stack, under the budget of inputBytes and the signal guard. The caller's
// thread calls whileWaiting every few milliseconds until the reader ends, so
// that progress reaches it there. Other failures than the budget's reach the
// caller as they were thrown.
KernelRead runKernelReader(qint64 inputBytes, const std::function<void()>& read,
                           const std::function<void()>& whileWaiting = {});

// The same for kernel work that a parameter can make huge (meshing), under a
// budget of budgetBytes in place of a reader's. beforeBudget runs first on the
// task's thread, outside the guard, and what it leaves in the address space
// counts as the process's, not the task's.
KernelRead runKernelTask(qint64 budgetBytes, const std::function<void()>& work,
                         const std::function<void()>& whileWaiting = {},
                         const std::function<void()>& beforeBudget = {});

}  // namespace tvk::io
