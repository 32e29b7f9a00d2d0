// Runs a fuzz target over files given on the command line, so that the
// regression files of each reader are replayed by every normal build.
#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVK_REPLAY_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVK_REPLAY_SANITIZED 1
#endif

#if defined(__unix__) && !defined(TVK_REPLAY_SANITIZED)
#include <sys/resource.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
#if defined(__unix__) && !defined(TVK_REPLAY_SANITIZED)
  // A reader that runs away with memory ends the replay with a failure
  // instead of taking the machine's memory (the sanitizers reserve far more).
  const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
  setrlimit(RLIMIT_AS, &limit);
#endif
  for (int i = 1; i < argc; ++i) {
    QFile file(QString::fromLocal8Bit(argv[i]));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s kann nicht gelesen werden\n", argv[i]);
      return 1;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()));
  }
  return 0;
}
