#include "io/KernelStream.h"

#include "io/KernelGuard.h"
#include "io/MemoryBudget.h"

#include <OSD.hxx>
#include <Standard_OutOfMemory.hxx>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <ios>
#include <memory>
#include <new>
#include <streambuf>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace tvk::io {
namespace {

// The reader's thread gets this much stack and may use the part below the
// limit; sound geometry nests a few levels deep, which needs a few kilobytes.
constexpr unsigned kThreadStack = 64u << 20;
constexpr std::uintptr_t kStackLimit = 16u << 20;
constexpr std::uintptr_t kFallbackStackLimit = 256u << 10;
// Bytes handed over per step; between two checks the reader can nest at most a
// few hundred levels, which stays far inside the margin above.
constexpr std::ptrdiff_t kWindow = 1024;

// How often the waiting caller hears of the reader.
constexpr int kWaitStep = 50;

// Thrown through the reader's frames, which catch only the kernel's failures.
struct Stop {};

// The frame itself, not a local, which sanitizers may move off the stack.
std::uintptr_t stackPosition() {
#if defined(_MSC_VER)
  return reinterpret_cast<std::uintptr_t>(_AddressOfReturnAddress());
#else
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
}

// Hands the bytes over in small windows, so that every step of the reader
// passes through here, and watches how deep the reader's stack has grown.
class GuardedBuffer : public std::streambuf {
 public:
  GuardedBuffer(const char* begin, const char* end, std::uintptr_t stackTop, std::uintptr_t stackLimit)
      : begin_(const_cast<char*>(begin)),
        end_(const_cast<char*>(end)),
        stackTop_(stackTop),
        stackLimit_(stackLimit) {
    setg(begin_, begin_, begin_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    checkStack();
    // A complete B-rep is read to its last byte and no further.
    if (egptr() == end_) throw Stop{};
    char* next = egptr();
    setg(begin_, next, next + std::min(kWindow, end_ - next));
    return traits_type::to_int_type(*gptr());
  }

  std::streamsize xsgetn(char* out, std::streamsize count) override {
    checkStack();
    return std::streambuf::xsgetn(out, count);
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    const char* base = dir == std::ios_base::beg ? begin_ : dir == std::ios_base::end ? end_ : gptr();
    return seekpos(pos_type(off_type(base - begin_) + offset), which);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in) || position < 0 || off_type(position) > end_ - begin_)
      return pos_type(off_type(-1));
    char* at = begin_ + off_type(position);
    setg(begin_, at, at);
    return position;
  }

 private:
  void checkStack() const {
    // Stacks grow downwards on every platform the program runs on.
    if (stackTop_ - stackPosition() > stackLimit_) throw Stop{};
  }

  char* begin_;
  char* end_;
  std::uintptr_t stackTop_;
  std::uintptr_t stackLimit_;
};

// Runs read (given the frame where the thread's stack starts and how far below
// it the reader may go) on a thread with the large stack, under the budget.
KernelRead runGuarded(qint64 budgetBytes, const std::function<void(std::uintptr_t, std::uintptr_t)>& read,
                      const std::function<void()>& whileWaiting,
                      const std::function<void()>& beforeBudget = {}) {
  std::exception_ptr failure;
  KernelRead outcome = KernelRead::Done;
  bool ran = false;
  const auto run = [&](std::uintptr_t stackLimit) {
    ran = true;
    if (beforeBudget) beforeBudget();
    const MemoryBudget budget(budgetBytes);
    try {
      guarded([&] { read(stackPosition(), stackLimit); });
    } catch (const Standard_OutOfMemory&) {
      outcome = KernelRead::OverBudget;
    } catch (const std::bad_alloc&) {
      outcome = KernelRead::OverBudget;
    } catch (const Stop&) {
      outcome = KernelRead::Stopped;
    } catch (const std::ios_base::failure&) {
      outcome = KernelRead::Stopped;
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::unique_ptr<QThread> thread(QThread::create([&] {
    // Handlers already installed stay (the crash note chains to the
    // kernel's); only signals nobody handles yet get the kernel's handler.
    OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
    run(kStackLimit);
  }));
  thread->setStackSize(kThreadStack);
  thread->start();
  while (!thread->wait(QDeadlineTimer(kWaitStep))) {
    if (whileWaiting) whileWaiting();
  }
  if (whileWaiting) whileWaiting();
  // Where no such thread can be made, the caller's own stack serves, with
  // the room every thread has.
  if (!ran) run(kFallbackStackLimit);
  if (failure) std::rethrow_exception(failure);
  return outcome;
}

}  // namespace

KernelRead readKernelStream(const QByteArray& bytes, const std::function<void(std::istream&)>& read) {
  try {
    return runGuarded(readerBudget(bytes.size()),
                      [&](std::uintptr_t stackTop, std::uintptr_t stackLimit) {
                        GuardedBuffer buffer(bytes.constData(), bytes.constData() + bytes.size(), stackTop,
                                             stackLimit);
                        std::istream stream(&buffer);
                        // A failed read ends the reading here: the text readers would read
                        // on through counts with a stream that yields nothing, for minutes,
                        // and fill what they allocated for them. What the buffer throws
                        // passes, too.
                        stream.exceptions(std::ios_base::badbit | std::ios_base::failbit);
                        read(stream);
                      },
                      {});
  } catch (const Standard_Failure&) {
    throw;
  } catch (...) {
    // The stream's failure of the other library ABI.
    return KernelRead::Stopped;
  }
}

KernelRead runKernelReader(qint64 inputBytes, const std::function<void()>& read,
                           const std::function<void()>& whileWaiting) {
  return runGuarded(
      readerBudget(inputBytes), [&](std::uintptr_t, std::uintptr_t) { read(); }, whileWaiting);
}

KernelRead runKernelTask(qint64 budgetBytes, const std::function<void()>& work,
                         const std::function<void()>& whileWaiting,
                         const std::function<void()>& beforeBudget) {
  return runGuarded(
      budgetBytes, [&](std::uintptr_t, std::uintptr_t) { work(); }, whileWaiting, beforeBudget);
}

}  // namespace tvk::io
