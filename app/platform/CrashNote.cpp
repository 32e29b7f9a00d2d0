#include "app/platform/CrashNote.h"

#include "io/ProgramEnd.h"

#include <Standard_ErrorHandler.hxx>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <unistd.h>

namespace tvk::app::diagnostics {

namespace {

char notePath[1024] = "";
char step[128] = "Start";
std::atomic<bool> noteWritten{false};
std::terminate_handler previousTerminate = nullptr;

struct FatalSignal {
  int number;
  const char* cause;
  struct sigaction previous;
};

FatalSignal fatalSignals[] = {
    {SIGSEGV, "Signal SIGSEGV", {}}, {SIGBUS, "Signal SIGBUS", {}},   {SIGILL, "Signal SIGILL", {}},
    {SIGFPE, "Signal SIGFPE", {}},   {SIGABRT, "Signal SIGABRT", {}},
};

void writeAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= std::size_t(n);
  }
}

// Only async-signal-safe calls from here on; the first caller wins.
void writeNote(const char* cause) {
  if (notePath[0] == 0 || noteWritten.exchange(true)) return;
  const int fd = ::open(notePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  writeAll(fd, step, ::strnlen(step, sizeof step - 1));
  writeAll(fd, "\n", 1);
  writeAll(fd, cause, std::strlen(cause));
  writeAll(fd, "\n", 1);
  ::close(fd);
}

// Copies at most size - 1 bytes and always ends the text.
void copyCut(char* target, std::size_t size, const char* source) {
  std::size_t n = 0;
  for (; n + 1 < size && source[n] != 0; ++n) target[n] = source[n];
  target[n] = 0;
}

bool isFunction(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void onFatalSignal(int number, siginfo_t* info, void* context) {
  FatalSignal* signal = nullptr;
  for (FatalSignal& s : fatalSignals)
    if (s.number == number) signal = &s;
  if (!signal) return;
  const struct sigaction previous = signal->previous;
  // Inside a guarded block the kernel's handler turns the fault into an
  // exception and the program goes on.
  if (!(isFunction(previous) && Standard_ErrorHandler::IsInTryBlock())) writeNote(signal->cause);
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(number, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler != SIG_DFL) {
    previous.sa_handler(number);
    return;
  }
  io::endBySignalDefault(number);
}

[[noreturn]] void onTerminate() {
  writeNote("std::terminate");
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

void armCrashNote(const char* path) {
  copyCut(notePath, sizeof notePath, path);
  for (FatalSignal& signal : fatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal.number, &action, &signal.previous);
  }
  previousTerminate = std::set_terminate(onTerminate);
}

void setCrashStep(const char* name) {
  copyCut(step, sizeof step, name);
}

const char* crashStep() {
  return step;
}

}  // namespace tvk::app::diagnostics
