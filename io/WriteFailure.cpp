#include "io/WriteFailure.h"

#include "io/GermanCauses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <csignal>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <sys/statvfs.h>
#endif

namespace tvk::io {
namespace {

// A writer that fails without an error number of its own on a disk with
// less room than this left most likely ran out of it: what it had written
// before is gone with its temporary, so its size tells nothing.
constexpr qint64 kNearlyFullBytes = qint64(1) << 20;

QString diskFull() {
  return germanSystemCause(ENOSPC);
}

QString fileTooLarge() {
  return germanSystemCause(EFBIG);
}

QString readOnlyFolder(const QString& folder) {
  return QStringLiteral("der Ordner „%1“ liegt auf einem schreibgeschützten Dateisystem").arg(folder);
}

QString isFolder(const QString& path) {
  return QStringLiteral("„%1“ ist ein Ordner").arg(QDir::toNativeSeparators(path));
}

QString noFolder(const QString& folder) {
  return QStringLiteral("der Ordner „%1“ existiert nicht").arg(folder);
}

QString noPermission(const QString& folder) {
  return QStringLiteral("keine Schreibberechtigung für den Ordner „%1“").arg(folder);
}

// Whether the file system holding folder has no room for bytes more, or no
// free entry for a new file or folder (a full inode table fails like a full
// disk).
bool noRoom(const QString& folder, qint64 bytes) {
  const QStorageInfo storage(folder);
  // Not for the system's own folders (/dev, /proc), which tell no room at all.
  if (storage.isValid() && storage.bytesTotal() > 0 &&
      storage.bytesAvailable() <= std::max<qint64>(bytes, 0) + kNearlyFullBytes)
    return true;
#if defined(Q_OS_UNIX)
  struct statvfs stats {};
  if (::statvfs(QFile::encodeName(folder).constData(), &stats) == 0 && stats.f_files > 0 &&
      stats.f_favail == 0)
    return true;
#endif
  return false;
}

bool overSizeLimit(qint64 bytes) {
#if defined(Q_OS_UNIX)
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         rlim_t(std::max<qint64>(bytes, 0)) >= limit.rlim_cur;
#else
  Q_UNUSED(bytes);
  return false;
#endif
}

}  // namespace

QString writeFailureCause(int error, const QString& path, qint64 bytes) {
  const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return diskFull();
    case EFBIG:
      return fileTooLarge();
    case EROFS:
      return readOnlyFolder(folder);
    case EACCES:
    case EPERM:
      return noPermission(folder);
    case ENAMETOOLONG:
      return QStringLiteral("der Dateiname ist zu lang");
    case EISDIR:
      return isFolder(path);
    default:
      break;
  }
  if (QFileInfo(path).isDir()) return isFolder(path);
  if (!QFileInfo(folder).isDir()) {
    // A file where the path needs a folder is the cause, not a missing folder.
    for (QFileInfo above(folder); !above.isRoot() && above.filePath() != above.path();
         above = QFileInfo(above.path())) {
      if (above.exists()) {
        if (!above.isDir())
          return QStringLiteral("„%1“ ist eine Datei, kein Ordner")
              .arg(QDir::toNativeSeparators(above.filePath()));
        break;
      }
    }
    return noFolder(folder);
  }
  const QStorageInfo storage(folder);
  if (storage.isValid() && storage.isReadOnly()) return readOnlyFolder(folder);
  if (!QFileInfo(folder).isWritable()) return noPermission(folder);
  if (overSizeLimit(bytes)) return fileTooLarge();
  if (noRoom(folder, bytes)) return diskFull();
  // A folder that exists and still has no place for a new file is one of the
  // system's own (/dev/fd, /proc), which hold no files of users.
  if (error == ENOENT) return QStringLiteral("im Ordner „%1“ lassen sich keine Dateien anlegen").arg(folder);
  return germanSystemCause(error);
}

QString fullDiskCause(const QString& folder) {
  return noRoom(folder, 0) ? diskFull() : QString();
}

bool lostWriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EIO:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return true;
    default:
      return false;
  }
}

void reportOversizeWritesAsErrors() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace tvk::io
