#include "io/AtomicFile.h"
#include "io/GermanCauses.h"

#include "io/OwnedTemporary.h"
#include "io/WriteFailure.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tvk::io {

namespace {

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
// The name a dangling link (or a chain of links) points to: the file is made there.
QString danglingLinkEnd(const QString& path) {
  QString at = path;
  for (int depth = 0; depth < 40; ++depth) {
    const QFileInfo link(at);
    if (!link.isSymLink()) return at;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(at).constData(), target.data(), target.size());
    if (length <= 0 || length >= target.size()) return at;
    target.truncate(length);
    at = QDir(link.absolutePath()).absoluteFilePath(QFile::decodeName(target));
  }
  return at;
}
#endif

}  // namespace

OutputTarget outputTarget(const QString& path) {
  OutputTarget target;
  target.path = path;
#if defined(Q_OS_WIN)
  const QFileInfo info(path);
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) target.path = info.canonicalFilePath();
  if (info.isDir())
    target.kind = OutputTarget::Kind::Folder;
  else if (info.isFile())
    target.kind = OutputTarget::Kind::File;
#else
  const QByteArray native = QFile::encodeName(path);
  struct stat status {};
  if (::stat(native.constData(), &status) != 0) {
    if (errno == ENOENT) target.path = danglingLinkEnd(path);
    return target;
  }
  if (S_ISREG(status.st_mode)) {
    target.kind = OutputTarget::Kind::File;
    target.mode = int(status.st_mode & 07777);
    // The file a link names (also /dev/stdout redirected into a file) is replaced in its own folder.
    if (QFileInfo(path).isSymLink()) {
      if (char* real = ::realpath(native.constData(), nullptr)) {
        target.path = QFile::decodeName(real);
        std::free(real);
      }
    }
  } else if (S_ISDIR(status.st_mode)) {
    target.kind = OutputTarget::Kind::Folder;
  } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
    target.kind = OutputTarget::Kind::Stream;
  } else {
    target.kind = OutputTarget::Kind::Other;
  }
  target.mode = int(status.st_mode & 07777);
#endif
  return target;
}

QString notAFileRefusal(const OutputTarget& target, const QString& given) {
  if (target.kind == OutputTarget::Kind::Folder) return writeFailureCause(EISDIR, given, 0);
  if (target.kind != OutputTarget::Kind::Stream && target.kind != OutputTarget::Kind::Other) return {};
  QString what = specialFileKind(target.path);
  if (what.isEmpty()) what = QStringLiteral("ein Socket");
  return QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern %2, und wird nicht ersetzt")
      .arg(QDir::toNativeSeparators(given), what);
}

AtomicFile::AtomicFile(const QString& path, SpecialTargets specials) : given_(path), specials_(specials) {}

AtomicFile::~AtomicFile() {
  discard();
}

QString AtomicFile::temporaryPath() const {
  return temporary_ ? temporary_->path() : QString();
}

bool AtomicFile::fail(QString* error, int code) {
  if (error) {
    *error = writeFailureCause(code, target_.path, written_);
    // The system's own text where nothing tells a cause of ours.
    if (error->isEmpty()) *error = file_.errorString();
  }
  discard();
  return false;
}

bool AtomicFile::open(QString* error) {
  discard();
  target_ = outputTarget(given_);
  const QString refusal = notAFileRefusal(target_, given_);
#if !defined(Q_OS_WIN)
  if (target_.kind == OutputTarget::Kind::Stream && specials_ == SpecialTargets::WrittenInto) {
    // A pipe nobody reads would block the writer for good; it says so instead.
    const int fd =
        ::open(QFile::encodeName(target_.path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
      if (error)
        *error = QStringLiteral("aus der Pipe „%1“ liest niemand").arg(QDir::toNativeSeparators(given_));
      return false;
    }
    if (fd < 0) return fail(error, errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    stream_ = true;
    return true;
  }
#endif
  if (!refusal.isEmpty()) {
    if (error) *error = refusal;
    return false;
  }
  const QFileInfo target(target_.path);
  int code = 0;
  temporary_ =
      OwnedTemporary::create(OwnedTemporary::Kind::File, target.absolutePath(), target.fileName(), &code);
  if (!temporary_) return fail(error, code);
  errno = 0;
  if (!file_.open(temporary_->handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
    return fail(error, errno);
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
  if (stream_) {
    errno = 0;
    if (!file_.flush()) return fail(error, errno);
    finished_ = true;
    return true;
  }
  if (!temporary_) return fail(error, ENOENT);
  errno = 0;
  // The flush matters: a short write of buffered data (a full disk) shows
  // only here, and the sync's own failure is the last word on the bytes.
  if (file_.isOpen() && !file_.flush()) return fail(error, errno);
  file_.close();
#if !defined(Q_OS_WIN)
  // The replaced file's permission bits, set only now so that another program
  // can write the temporary by name even where the target is read-only.
  if (target_.kind == OutputTarget::Kind::File && ::fchmod(temporary_->handle(), mode_t(target_.mode)) != 0)
    return fail(error, errno);
#endif
  if (syncToDisk(temporary_->handle()) != 0) return fail(error, errno);
  finished_ = true;
  return true;
}

bool AtomicFile::commit(QString* error, bool syncFolder) {
  if (!finish(error)) return false;
  if (stream_) {
    file_.close();
    stream_ = false;
    finished_ = false;
    return true;
  }
  std::error_code code;
  std::filesystem::rename(nativePath(temporary_->path()), nativePath(target_.path), code);
  if (code) return fail(error, code.value());
  temporary_->release();
  temporary_.reset();
  finished_ = false;
  if (syncFolder) syncFolderOf(target_.path);
  return true;
}

void AtomicFile::discard() {
  if (file_.isOpen()) file_.close();
  temporary_.reset();
  finished_ = false;
  stream_ = false;
  written_ = 0;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error, SpecialTargets specials) {
  AtomicFile file(path, specials);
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
