#include "app/view/ImageFile.h"

#include "io/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace tvk::app {

// Encoded in memory first: the image writer empties an existing file before it
// finds out that it cannot write the format, and reports success when the disk
// fills up, because the file's buffer is flushed only after its checks.
bool writeImageFile(const QImage& image, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  return !format.isEmpty() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format.constData()) &&
         io::writeFileAtomic(path, bytes);
}

}  // namespace tvk::app
