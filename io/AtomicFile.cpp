#include "io/AtomicFile.h"

#include <QSaveFile>

namespace tvk::io {

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // The explicit flush matters: commit() ignores a short write of buffered
  // data (a full disk) and would replace the file with a truncated one.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
    return true;
  if (error) *error = file.errorString();
  file.cancelWriting();
  return false;
}

}  // namespace tvk::io
