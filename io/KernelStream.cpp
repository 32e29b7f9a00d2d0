#include "io/KernelStream.h"

#include "io/KernelGuard.h"

#include <OSD.hxx>

#include <QThread>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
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

}  // namespace

bool readKernelStream(const QByteArray& bytes, const std::function<void(std::istream&)>& read) {
  std::exception_ptr failure;
  bool stopped = false;
  bool ran = false;
  const auto run = [&](std::uintptr_t stackLimit) {
    ran = true;
    try {
      GuardedBuffer buffer(bytes.constData(), bytes.constData() + bytes.size(), stackPosition(), stackLimit);
      std::istream stream(&buffer);
      // A failed read ends the reading here: the text readers would read on
      // through counts with a stream that yields nothing, for minutes, and
      // fill what they allocated for them. What the buffer throws passes, too.
      stream.exceptions(std::ios_base::badbit | std::ios_base::failbit);
      guarded([&] { read(stream); });
    } catch (const Standard_Failure&) {
      failure = std::current_exception();
    } catch (...) {
      // Stop, the stream's failure (of either library ABI) or memory refused.
      stopped = true;
    }
  };
  std::unique_ptr<QThread> thread(QThread::create([&] {
    // The process-wide handlers stay as start-up set them (the crash note
    // chains to them); only this thread's floating-point traps are set.
    OSD::SetThreadLocalSignal(OSD_SignalMode_Set, false);
    run(kStackLimit);
  }));
  thread->setStackSize(kThreadStack);
  thread->start();
  thread->wait();
  // Where no such thread can be made, the caller's own stack serves, with
  // the room every thread has.
  if (!ran) run(kFallbackStackLimit);
  if (failure) std::rethrow_exception(failure);
  return !stopped;
}

}  // namespace tvk::io
