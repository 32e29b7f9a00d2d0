#include "io/AtomicFile.h"

#include "io/WriteFailure.h"

#include <QSaveFile>

#include <cerrno>

namespace tvk::io {

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* cause) {
  QSaveFile file(path);
  errno = 0;
  const auto fail = [&] {
    if (cause) {
      // The system's own text where nothing tells a cause of ours.
      *cause = writeFailureCause(errno, path, bytes.size());
      if (cause->isEmpty()) *cause = file.errorString();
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
