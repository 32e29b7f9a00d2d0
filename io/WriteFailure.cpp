#include "io/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace tvk::io {
namespace {

QString diskFull() {
  return QStringLiteral("der Datenträger ist voll");
}

QString fileTooLarge() {
  return QStringLiteral("die Datei überschreitet die erlaubte Dateigröße");
}

QString noFolder(const QString& folder) {
  return QStringLiteral("der Ordner „%1“ existiert nicht").arg(folder);
}

QString noPermission(const QString& folder) {
  return QStringLiteral("keine Schreibberechtigung für den Ordner „%1“").arg(folder);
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
    case EACCES:
    case EPERM:
    case EROFS:
      return noPermission(folder);
    case ENAMETOOLONG:
      return QStringLiteral("der Dateiname ist zu lang");
    default:
      break;
  }
  if (!QFileInfo(folder).isDir()) return noFolder(folder);
  if (!QFileInfo(folder).isWritable()) return noPermission(folder);
  if (overSizeLimit(bytes)) return fileTooLarge();
  const QStorageInfo storage(folder);
  if (storage.isValid() && storage.bytesAvailable() <= std::max<qint64>(bytes, 0)) return diskFull();
  if (error != 0) return QString::fromLocal8Bit(std::strerror(error));
  return {};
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
