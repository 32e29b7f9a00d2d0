#include "app/view/ImageFile.h"

#include "io/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace tvk::app {

// Encoded in memory first: the image writer empties an existing file before it
// finds out that it cannot write the format, and reports success when the disk
// fills up, because the file's buffer is flushed only after its checks.
bool writeImageFile(const QImage& image, const QString& path, QString* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  if (image.isNull() || format.isEmpty() || !buffer.open(QIODevice::WriteOnly) ||
      !image.save(&buffer, format.constData())) {
    if (error)
      *error = image.isNull()
                   ? QStringLiteral("es gibt kein Bild")
                   : QStringLiteral("das Bildformat „%1“ ist unbekannt").arg(QString::fromLatin1(format));
    return false;
  }
  return io::writeFileAtomic(path, bytes, error);
}

}  // namespace tvk::app
