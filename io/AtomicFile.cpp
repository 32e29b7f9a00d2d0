#include "io/AtomicFile.h"

#include "io/WriteFailure.h"

#include <QSaveFile>

#include <cerrno>

namespace tvk::io {

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* cause) {
  QSaveFile file(path);
  errno = 0;
  const auto fail = [&] {
    if (cause) *cause = writeFailureCause(errno, path, bytes.size());
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return fail();
  if (file.write(bytes) != bytes.size() || !file.flush()) return fail();
  if (!file.commit()) return fail();
  return true;
}

}  // namespace tvk::io
