#include "io/AtomicFile.h"

#include "io/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tvk::io {

namespace {

QString replacedPath(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return path;
  const QString target = info.canonicalFilePath();
  return target.isEmpty() ? path : target;
}

QString randomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString suffix;
  for (int i = 0; i < 6; ++i)
    suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
  return suffix;
}

int syncToDisk(int handle) {
#if defined(Q_OS_WIN)
  return _commit(handle);
#else
  return ::fsync(handle);
#endif
}

// A renamed file's new name reaches the disk with its folder's entry.
void syncFolderOf(const QString& path) {
#if !defined(Q_OS_WIN)
  const QString folder = QFileInfo(path).absolutePath();
  const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
#else
  Q_UNUSED(path);
#endif
}

std::filesystem::path nativePath(const QString& path) {
#if defined(Q_OS_WIN)
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

#if !defined(Q_OS_WIN)
// A closed terminal, Ctrl-C or a plain `kill` between two renames would leave
// a mix of old and new files; these signals wait until the last rename and
// then take their usual course. A SIGKILL or a power cut cannot be held off:
// against those the window stays as short as the renames themselves.
class TerminationHeld {
 public:
  TerminationHeld() : lock_(mutex()) {
    held_ = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction hold {};
      hold.sa_handler = &note;
      sigemptyset(&hold.sa_mask);
      ::sigaction(kSignals[i], &hold, &previous_[i]);
    }
  }
  ~TerminationHeld() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    // With the earlier disposition back: the default ends the process, an
    // ignored signal (nohup) stays ignored, a handler of the program runs.
    if (const int number = held_) ::raise(number);
  }
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  static void note(int number) { held_ = number; }
  // The dispositions are the process's: two sets written by two threads at
  // once must not restore each other's.
  static std::mutex& mutex() {
    static std::mutex shared;
    return shared;
  }
  static inline volatile std::sig_atomic_t held_ = 0;
  std::lock_guard<std::mutex> lock_;
  std::array<struct sigaction, kSignals.size()> previous_{};
};
#else
struct TerminationHeld {};
#endif

}  // namespace

AtomicFile::AtomicFile(const QString& path) : path_(replacedPath(path)) {}

AtomicFile::~AtomicFile() {
  discard();
}

bool AtomicFile::fail(QString* error, int code) {
  if (error) {
    *error = writeFailureCause(code, path_, written_);
    // The system's own text where nothing tells a cause of ours.
    if (error->isEmpty()) *error = file_.errorString();
  }
  discard();
  return false;
}

bool AtomicFile::open(QString* error) {
  discard();
  const QFileInfo target(path_);
  const QDir folder = target.absoluteDir();
  // A name taken by another writer's temporary is tried again with another.
  for (int attempt = 0; attempt < 16 && !file_.isOpen(); ++attempt) {
    file_.setFileName(folder.filePath(QStringLiteral(".%1.%2").arg(target.fileName(), randomSuffix())));
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly) && errno != EEXIST) return fail(error, errno);
  }
  if (!file_.isOpen()) return fail(error, EEXIST);
  temporary_ = file_.fileName();
  if (target.exists()) file_.setPermissions(target.permissions());
  return true;
}

bool AtomicFile::write(const QByteArray& bytes, QString* error) {
  errno = 0;
  if (!file_.isOpen() || file_.write(bytes) != bytes.size()) return fail(error, errno);
  written_ += bytes.size();
  return true;
}

bool AtomicFile::finish(QString* error) {
  if (finished_) return true;
  if (temporary_.isEmpty()) return fail(error, ENOENT);
  errno = 0;
  // A file that another program wrote is opened again only to be synced.
  if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly)) return fail(error, errno);
  // The flush matters: a short write of buffered data (a full disk) shows
  // only here, and the sync's own failure is the last word on the bytes.
  if ((file_.openMode() & QIODevice::WriteOnly) && !file_.flush()) return fail(error, errno);
  if (syncToDisk(file_.handle()) != 0) return fail(error, errno);
  file_.close();
  finished_ = true;
  return true;
}

bool AtomicFile::commit(QString* error, bool syncFolder) {
  if (!finish(error)) return false;
  std::error_code code;
  std::filesystem::rename(nativePath(temporary_), nativePath(path_), code);
  if (code) return fail(error, code.value());
  temporary_.clear();
  finished_ = false;
  if (syncFolder) syncFolderOf(path_);
  return true;
}

void AtomicFile::discard() {
  if (file_.isOpen()) file_.close();
  if (!temporary_.isEmpty()) QFile::remove(temporary_);
  temporary_.clear();
  finished_ = false;
  written_ = 0;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  AtomicFile file(path);
  return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool writeFilesAtomic(const std::vector<FileBytes>& files, QString* error) {
  // Every temporary still here when this returns early is removed with it.
  std::vector<std::unique_ptr<AtomicFile>> written;
  QString cause;
  const auto fail = [&](const QString& path) {
    if (error)
      *error =
          QStringLiteral("%1 konnte nicht geschrieben werden: %2").arg(QFileInfo(path).fileName(), cause);
    return false;
  };
  for (const FileBytes& entry : files) {
    auto file = std::make_unique<AtomicFile>(entry.path);
    if (!file->open(&cause) || !file->write(entry.bytes, &cause) || !file->finish(&cause))
      return fail(entry.path);
    written.push_back(std::move(file));
  }
  // The renames follow one another directly: they are the only moment a mix
  // of old and new files exists.
  {
    const TerminationHeld held;
    for (std::size_t i = 0; i < written.size(); ++i)
      if (!written[i]->commit(&cause, false)) return fail(files[i].path);
  }
  for (const FileBytes& entry : files) syncFolderOf(entry.path);
  return true;
}

}  // namespace tvk::io
