#include "io/AtomicFile.h"

#include "io/WriteFailure.h"

#include <QSaveFile>

#include <cerrno>

namespace tvk::io {

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  errno = 0;
  const auto fail = [&] {
    if (error) {
      // The system's own text where nothing tells a cause of ours.
      *error = writeFailureCause(errno, path, bytes.size());
      if (error->isEmpty()) *error = file.errorString();
    }
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return fail();
  if (file.write(bytes) != bytes.size() || !file.flush()) return fail();
  if (!file.commit()) return fail();
  return true;
}

}  // namespace tvk::io
