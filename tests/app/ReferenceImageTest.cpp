// The reference pictures a sketch traces: a picture that claims more pixels
// than the decoder may hold is refused with its size, not dropped unsaid.
#include "app/sketcher/ReferenceImage.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// CRC-32 as PNG chunks carry it (ISO 3309, the PNG specification's annex).
quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  const QByteArray body = QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(crc32(body), crc.data());
  return out + body + crc;
}

// The head of an RGBA PNG of that size: what a reader sizes the picture by.
QByteArray pngHead(quint32 width, quint32 height) {
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(width, header.data());
  qToBigEndian<quint32>(height, header.data() + 4);
  header[8] = 8;  // bits per sample
  header[9] = 6;  // RGBA
  // The reader wants the first data chunk before it tells the size: an empty
  // zlib stream.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

TEST(ReferenceImage, PictureBombsAreRefusedWithTheirSize) {
  struct Case {
    quint32 side;
    QString error;
  };
  const Case cases[] = {
      {20000, QStringLiteral("Bild zu groß: 20.000 × 20.000 Pixel, höchstens 134.217.728 Pixel")},
      {30000, QStringLiteral("Bild zu groß: 30.000 × 30.000 Pixel, höchstens 134.217.728 Pixel")},
      // Within the bound the head alone is no picture: unreadable, no size named.
      {100, QString()},
  };
  for (const Case& c : cases) {
    QByteArray bytes = pngHead(c.side, c.side);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_TRUE(app::readReferenceImage(buffer, &error).isNull()) << c.side;
    EXPECT_EQ(error, c.error) << c.side;
  }
}

}  // namespace
}  // namespace tvk::test
