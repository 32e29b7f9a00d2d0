#include "app/sketcher/ReferenceImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

constexpr qsizetype kKeyCharacters = 64;

// The allocation limit is the reader's one global setting: raised for this
// read and given back afterwards, so other readers keep theirs.
class AllocationLimit {
 public:
  explicit AllocationLimit(int mb) : saved_(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(mb);
  }
  ~AllocationLimit() { QImageReader::setAllocationLimit(saved_); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  int saved_;
};

}  // namespace

QImage readReferenceImage(QIODevice& device, QString* error) {
  const AllocationLimit limit(kReferenceImageAllocationMb);
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  // What the decoder holds before it scales: the whole picture, except for a
  // JPEG, which is decoded at down to an eighth of its size on each side.
  const qint64 pixels = qint64(size.width()) * size.height();
  const qint64 decodedPixels = reader.format() == "jpeg" ? pixels / 64 : pixels;
  const qint64 mostPixels = qint64(kReferenceImageAllocationMb) * 1024 * 1024 / 4;
  if (decodedPixels > mostPixels) {
    if (error) {
      const QLocale german(QLocale::German, QLocale::Germany);
      *error = QStringLiteral("Bild zu groß: %1 × %2 Pixel, höchstens %3 Pixel")
                   .arg(german.toString(size.width()), german.toString(size.height()),
                        german.toString(reader.format() == "jpeg" ? mostPixels * 64 : mostPixels));
    }
    return {};
  }
  // The fit keeps the aspect ratio, so fitting the stored orientation fits the upright one too.
  const int longer = std::max(size.width(), size.height());
  if (longer > kReferenceImageMaxSide) {
    const double f = double(kReferenceImageMaxSide) / longer;
    reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * f))),
                               std::max(1, int(std::lround(size.height() * f)))));
    // The scaled JPEG is filtered smoothly, not sampled.
    reader.setQuality(100);
  }
  QImage image = reader.read();
  if (image.isNull() || image.width() < 1 || image.height() < 1) return {};
  return image;
}

QImage readReferenceImageFile(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return readReferenceImage(file, error);
}

QString encodeReferenceImage(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kReferenceImageJpegQuality);
  if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
  return QString::fromLatin1(bytes.toBase64());
}

QImage decodeReferenceImage(const QString& data) {
  auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return {};
  QBuffer buffer(&decoded.decoded);
  buffer.open(QIODevice::ReadOnly);
  return readReferenceImage(buffer);
}

QByteArray referenceImageKey(const QString& data) {
  return data.left(kKeyCharacters).toLatin1() + QByteArray::number(data.size());
}

}  // namespace tvk::app
