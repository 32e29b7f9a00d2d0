// Reads GIF files block by block for tests that check what a writer put
// where, and decodes image data independently of Qt's reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tvk::test {

struct GifImage {
  qsizetype controlOffset = -1;  // graphic control extension, −1 when absent
  qsizetype descriptorOffset = 0;
  int packed = -1;  // packed byte of the graphic control extension
  int delay = -1;
  int left = 0, top = 0, width = 0, height = 0;
  int minCodeSize = 0;
  QByteArray data;  // the sub-blocks' contents joined
};

struct GifFile {
  QString error;  // empty when the whole file was walked up to its trailer
  int width = 0, height = 0;
  int flags = 0;
  QByteArray palette;  // the global colour table
  qsizetype loopOffset = -1;
  int loopCount = -1;
  std::vector<GifImage> images;
};

GifFile readGif(const QByteArray& bytes);

// One code as an ordinary decoder reads it.
struct LzwCode {
  int code = 0;
  int width = 0;
};

struct LzwDecoded {
  QString error;
  std::vector<std::uint8_t> indices;
  std::vector<LzwCode> codes;  // up to and including the end code
};

// Decodes the data the way the format's reference decoder does: the width
// grows as soon as the next free code reaches a power of two.
LzwDecoded decodeLzw(const QByteArray& data, int minCodeSize);

}  // namespace tvk::test
