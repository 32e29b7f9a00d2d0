#include "io/OwnedTemporary.h"

#include "io/ProgramEnd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#endif

namespace tvk::io {

namespace {

// A temporary in use carries the first prefix; the second marks one in the
// moment between its creation and its lock, which is only removed once it is
// an hour old.
const QString kLivePrefix = QStringLiteral(".~tarvik-");
const QString kNewPrefix = QStringLiteral(".~tarvik~");
constexpr int kRandomLength = 8;
constexpr qint64 kUnlockedAgeMs = 3600 * 1000;

QString randomPart() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString part;
  for (int i = 0; i < kRandomLength; ++i)
    part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
  return part;
}

// The longest start of name whose bytes fit into `bytes`, cut between characters.
QString fittingStart(const QString& name, qsizetype bytes) {
  QString start = name;
  while (!start.isEmpty() && QFile::encodeName(start).size() > bytes) {
    start.chop(1);
    if (!start.isEmpty() && start.back().isHighSurrogate()) start.chop(1);
  }
  return start;
}

// The process's dispositions are changed by the set writer's hold and by the
// first temporary's handlers; both go through this.
std::mutex& dispositionMutex() {
  static std::mutex shared;
  return shared;
}

#if defined(Q_OS_UNIX)

constexpr std::array<int, 3> kTerminations = {SIGHUP, SIGINT, SIGTERM};

// The temporaries a termination signal removes. A slot is filled and emptied
// by atomic steps only, so that the handler, which may interrupt either, reads
// a path only while it is whole.
enum SlotState { kFree, kFilling, kReady, kRemoving };
struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[4096] = {};
};
std::array<Slot, 32> slots;
std::array<struct sigaction, kTerminations.size()> previousDispositions{};

#if defined(Q_OS_LINUX)
// The entries of a folder by the system call itself: the library's folder
// functions allocate memory, which a signal handler must not.
void removeFolderContentNow(int folder) {
  struct Entry {
    quint64 inode;
    qint64 offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[4096];
  for (;;) {
    const long read = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (read <= 0) return;
    for (long at = 0; at < read;) {
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      const char* name = buffer + at + offsetof(Entry, name);
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(folder, name, 0);
      at += entry->length;
    }
  }
}
#else
void removeFolderContentNow(int) {}
#endif

void removeNow(const Slot& slot) {
  if (!slot.folder) {
    ::unlink(slot.path);
    return;
  }
  const int folder = ::open(slot.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    removeFolderContentNow(folder);
    ::close(folder);
  }
  ::rmdir(slot.path);
}

// Only async-signal-safe calls. With temporaries to remove, the signal ends
// the process as it would without a handler, whatever handler the program
// had: a run whose temporaries are gone cannot go on writing. Without, the
// earlier handler takes it as before.
void onTermination(int number, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  bool removed = false;
  for (Slot& slot : slots) {
    int ready = kReady;
    if (slot.state.compare_exchange_strong(ready, kRemoving)) {
      removeNow(slot);
      removed = true;
    }
  }
  std::size_t i = 0;
  while (i < kTerminations.size() && kTerminations[i] != number) ++i;
  struct sigaction previous {};
  if (i < kTerminations.size()) previous = previousDispositions[i];
  const bool function = (previous.sa_flags & SA_SIGINFO)
                            ? previous.sa_sigaction != nullptr
                            : previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
  if (!removed && function) {
    if (previous.sa_flags & SA_SIGINFO)
      previous.sa_sigaction(number, info, context);
    else
      previous.sa_handler(number);
    errno = savedErrno;
    return;
  }
  endBySignalDefault(number);
  errno = savedErrno;
}

// Once, when the first temporary is made; an ignored signal (nohup) stays ignored.
void installTerminationHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::lock_guard<std::mutex> lock(dispositionMutex());
    for (std::size_t i = 0; i < kTerminations.size(); ++i) {
      struct sigaction current {};
      ::sigaction(kTerminations[i], nullptr, &current);
      if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
      previousDispositions[i] = current;
      struct sigaction handler {};
      handler.sa_sigaction = &onTermination;
      handler.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&handler.sa_mask);
      for (const int other : kTerminations) sigaddset(&handler.sa_mask, other);
      ::sigaction(kTerminations[i], &handler, nullptr);
    }
  });
}

int enlist(const QString& path, bool folder) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= qsizetype(sizeof(Slot::path))) return -1;
  installTerminationHandlers();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slots[i].path, native.constData(), std::size_t(native.size()) + 1);
    slots[i].folder = folder;
    slots[i].state.store(kReady);
    return int(i);
  }
  return -1;
}

void delist(int slot) {
  if (slot < 0) return;
  int ready = kReady;
  // A handler already removing it ends the process anyway.
  slots[std::size_t(slot)].state.compare_exchange_strong(ready, kFree);
}

// Moves without replacing: another process's temporary of the same name stays.
int renameNew(const QByteArray& from, const QByteArray& to) {
#if defined(Q_OS_LINUX)
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  struct stat existing {};
  if (::lstat(to.constData(), &existing) == 0) return EEXIST;
  return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Whether the entry is a temporary of an ended process; on true, *handle is
// the descriptor that holds its lock until the entry is gone.
bool abandoned(const QString& path, bool unlockedMark, int* handle) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat locked {};
  struct stat named {};
  const bool ours = ::fstat(fd, &locked) == 0 && (S_ISREG(locked.st_mode) || S_ISDIR(locked.st_mode)) &&
                    locked.st_uid == ::geteuid();
  // A lock held by another handle, of this process too, means it is in use.
  const bool ended = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     (!unlockedMark || QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()) >
                                           kUnlockedAgeMs) &&
                     ::lstat(native.constData(), &named) == 0 && named.st_ino == locked.st_ino &&
                     named.st_dev == locked.st_dev;
  if (!ended) {
    ::close(fd);
    return false;
  }
  *handle = fd;
  return true;
}

#endif  // Q_OS_UNIX

}  // namespace

void removeLeftoverTemporaries(const QString& folder) {
  const QString absolute = QFileInfo(folder).absoluteFilePath();
  if (!QFileInfo(absolute).isDir()) return;
  {
    // A bounded memory of the folders already looked at.
    static std::mutex mutex;
    static std::set<QString> seen;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!seen.insert(absolute).second) return;
    if (seen.size() > 4096) seen.clear();
  }
#if defined(Q_OS_UNIX)
  const QDir dir(absolute);
  const QStringList names =
      dir.entryList({kLivePrefix + QLatin1Char('*'), kNewPrefix + QLatin1Char('*')},
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QString path = dir.filePath(name);
    int handle = -1;
    if (!abandoned(path, name.startsWith(kNewPrefix), &handle)) continue;
    if (QFileInfo(path).isDir())
      QDir(path).removeRecursively();
    else
      QFile::remove(path);
    ::close(handle);
  }
#endif
}

std::unique_ptr<OwnedTemporary> OwnedTemporary::create(Kind kind, const QString& folder, const QString& name,
                                                       int* error) {
  const auto failed = [error](int code) {
    if (error) *error = code;
    return nullptr;
  };
  removeLeftoverTemporaries(folder);
  const QDir dir(folder);
#if defined(Q_OS_UNIX)
  const long nameMax = ::pathconf(QFile::encodeName(dir.absolutePath()).constData(), _PC_NAME_MAX);
  // What does not fit here as a name would fail only at the rename.
  if (QFile::encodeName(name).size() > (nameMax > 0 ? nameMax : 255)) return failed(ENAMETOOLONG);
  const qsizetype room = (nameMax > 0 ? nameMax : 255) - kLivePrefix.size() - kRandomLength - 1;
  const QString stem = fittingStart(name, std::max<qsizetype>(room, 0));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString random = randomPart();
    const QByteArray unlocked = QFile::encodeName(dir.absoluteFilePath(kNewPrefix + random + '-' + stem));
    const QString live = dir.absoluteFilePath(kLivePrefix + random + '-' + stem);
    int fd = -1;
    if (kind == Kind::File) {
      fd = ::open(unlocked.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return failed(errno);
    } else {
      if (::mkdir(unlocked.constData(), 0700) != 0) {
        if (errno == EEXIST) continue;
        return failed(errno);
      }
      fd = ::open(unlocked.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        const int code = errno;
        ::rmdir(unlocked.constData());
        return failed(code);
      }
    }
    const auto undo = [&] {
      const int code = errno;
      if (kind == Kind::File)
        ::unlink(unlocked.constData());
      else
        ::rmdir(unlocked.constData());
      ::close(fd);
      return code;
    };
    // Locked before it gets the name that others clear away.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      undo();
      continue;
    }
    const int moved = renameNew(unlocked, QFile::encodeName(live));
    if (moved == EEXIST) {
      undo();
      continue;
    }
    if (moved != 0) {
      errno = moved;
      return failed(undo());
    }
    const int slot = enlist(live, kind == Kind::Folder);
    return std::unique_ptr<OwnedTemporary>(new OwnedTemporary(kind, live, fd, slot));
  }
  return failed(EEXIST);
#else
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString path = dir.absoluteFilePath(kLivePrefix + randomPart() + '-' + fittingStart(name, 200));
    if (kind == Kind::Folder) {
      if (QDir().mkdir(path)) return std::unique_ptr<OwnedTemporary>(new OwnedTemporary(kind, path, -1, -1));
    } else {
      QFile file(path);
      if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unique_ptr<OwnedTemporary>(new OwnedTemporary(kind, path, -1, -1));
    }
  }
  return failed(EEXIST);
#endif
}

OwnedTemporary::OwnedTemporary(Kind kind, QString path, int handle, int slot)
    : kind_(kind), path_(std::move(path)), handle_(handle), slot_(slot) {}

OwnedTemporary::~OwnedTemporary() {
  if (!path_.isEmpty()) {
    if (kind_ == Kind::Folder)
      QDir(path_).removeRecursively();
    else
      QFile::remove(path_);
  }
  release();
}

void OwnedTemporary::release() {
#if defined(Q_OS_UNIX)
  delist(slot_);
  if (handle_ >= 0) ::close(handle_);
#endif
  slot_ = -1;
  handle_ = -1;
  path_.clear();
}

#if defined(Q_OS_UNIX)
namespace {
volatile std::sig_atomic_t heldSignal = 0;
void noteHeld(int number) {
  heldSignal = number;
}
constexpr std::array<int, 4> kHeld = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
}  // namespace

struct TerminationHeld::Saved {
  std::array<struct sigaction, kHeld.size()> previous{};
};

TerminationHeld::TerminationHeld() : lock_(dispositionMutex()), saved_(std::make_unique<Saved>()) {
  heldSignal = 0;
  for (std::size_t i = 0; i < kHeld.size(); ++i) {
    struct sigaction hold {};
    hold.sa_handler = &noteHeld;
    sigemptyset(&hold.sa_mask);
    ::sigaction(kHeld[i], &hold, &saved_->previous[i]);
  }
}

TerminationHeld::~TerminationHeld() {
  for (std::size_t i = 0; i < kHeld.size(); ++i) ::sigaction(kHeld[i], &saved_->previous[i], nullptr);
  // With the earlier disposition back: the default ends the process, an
  // ignored signal (nohup) stays ignored, a handler of the program runs.
  if (const int number = heldSignal) ::raise(number);
}
#else
struct TerminationHeld::Saved {};
TerminationHeld::TerminationHeld() : lock_(dispositionMutex()) {}
TerminationHeld::~TerminationHeld() = default;
#endif

}  // namespace tvk::io
