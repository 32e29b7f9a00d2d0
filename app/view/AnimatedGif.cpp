#include "app/view/AnimatedGif.h"

#include "app/view/GifLzw.h"
#include "app/view/GifPalette.h"

#include "io/AtomicFile.h"

namespace tvk::app {

namespace {

constexpr int kMaxSide = 65535;  // the 16-bit size fields of the format

void putWord(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

// Hundredths of a second per frame; viewers treat shorter delays as slow.
int frameDelay(int fps) {
  const int d = 100 / (fps >= 2 ? fps : 1);
  return d >= 3 ? d : 2;
}

// Opaque 32-bit RGB at exactly the animation's size. Scaling comes first, so
// that a smaller frame is never read past its end.
QImage normalised(const QImage& frame, const QSize& size) {
  QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  if (rgb.size() != size) {
    rgb =
        rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
  }
  return rgb;
}

QByteArray fileHeader(const QSize& size, const GifPalette& palette) {
  QByteArray out("GIF89a");
  putWord(out, size.width());
  putWord(out, size.height());
  out.append(char(0xF7));  // global colour table of 256 entries, 8-bit colour resolution
  out.append('\0');        // background colour index
  out.append('\0');        // pixel aspect ratio
  for (QRgb color : palette.colors) {
    out.append(char(qRed(color)));
    out.append(char(qGreen(color)));
    out.append(char(qBlue(color)));
  }
  // Loop endlessly.
  out.append(
      "\x21\xFF\x0B"
      "NETSCAPE2.0"
      "\x03\x01",
      16);
  putWord(out, 0);
  out.append('\0');
  return out;
}

QByteArray frameRecord(const QImage& frame, const GifPalette& palette, int delay) {
  QByteArray out("\x21\xF9\x04\x04", 4);  // graphic control: leave the frame in place
  putWord(out, delay);
  out.append('\0');  // transparent colour index (unused)
  out.append('\0');
  out.append(char(0x2C));  // image descriptor at 0, 0, no local colour table
  putWord(out, 0);
  putWord(out, 0);
  putWord(out, frame.width());
  putWord(out, frame.height());
  out.append('\0');
  out.append(char(8));  // minimum code size

  std::vector<std::uint8_t> indices(std::size_t(frame.width()) * std::size_t(frame.height()));
  std::uint8_t* index = indices.data();
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); ++x) *index++ = palette.nearest[gifColorIndex(row[x])];
  }
  out.append(gifLzwCode(indices.data(), indices.size()));
  return out;
}

}  // namespace

bool writeAnimatedGif(const QString& path, const std::vector<QImage>& frames, int fps, QString* error) {
  return writeAnimatedGif(
      path, int(frames.size()), [&](int i) { return frames[std::size_t(i)]; }, fps, error);
}

bool writeAnimatedGif(const QString& path, int count, const GifFrameSource& frameAt, int fps,
                      QString* error) {
  if (count <= 0 || !frameAt) return false;
  QImage frame = frameAt(0);
  const QSize size = frame.size();
  if (frame.isNull() || size.width() > kMaxSide || size.height() > kMaxSide) return false;

  GifHistogram histogram;
  for (int i = 0; i < count; ++i) {
    if (i > 0) frame = frameAt(i);
    if (frame.isNull()) return false;
    histogram.add(normalised(frame, size));
  }
  const GifPalette palette = histogram.palette();
  const int delay = frameDelay(fps);

  io::AtomicFile file(path);
  if (!file.open(error) || !file.write(fileHeader(size, palette), error)) return false;
  for (int i = 0; i < count; ++i) {
    frame = frameAt(i);
    // The temporary file goes with the writer when it is left uncommitted.
    if (frame.isNull() || !file.write(frameRecord(normalised(frame, size), palette, delay), error))
      return false;
  }
  return file.write(QByteArray(1, char(0x3B)), error) && file.commit(error);
}

}  // namespace tvk::app
