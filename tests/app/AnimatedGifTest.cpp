// The animated GIF writer: file layout, frame delays, colour reduction, the
// LZW coder as a standard decoder and Qt's reader see it, and failed writes.
#include "app/view/AnimatedGif.h"
#include "tests/support/GifFile.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace tvk::test {
namespace {

using app::writeAnimatedGif;

// Writes small synthetic frames with writeAnimatedGif and checks the resulting file as raw bytes,
// as the blocks and LZW codes that readGif and decodeLzw extract, or as the pixels Qt's reader
// shows. Tests of the content go through writeAndRead; those on failures and fetched frames call
// the writer directly, because they look at its result and at the files left behind. Expected
// colours are five-bit values spread back to eight bits, and noiseFrame builds its images from
// such colours alone, so that a round trip can be compared exactly.
QImage filled(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The colour a 15-bit palette entry shows: channels cut to five bits and
// spread over 0 … 255 again.
QRgb reduced(QRgb c) {
  // 200 becomes 25 and then 25 * 255 / 31 = 205, 40 becomes 5 and then 41. The integer division
  // rounds down, and the expected entries in the tests depend on that.
  auto expand = [](int v) { return (v >> 3) * 255 / 31; };
  return qRgb(expand(qRed(c)), expand(qGreen(c)), expand(qBlue(c)));
}

QRgb paletteEntry(const GifFile& gif, int k) {
  // Read as unsigned, because a plain char may be signed and would turn 205 into a negative
  // channel.
  const auto* p = reinterpret_cast<const std::uint8_t*>(gif.palette.constData()) + 3 * k;
  return qRgb(p[0], p[1], p[2]);
}

std::vector<QImage> decodeWithQt(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "gif");
  std::vector<QImage> frames;
  // Ends at the first failed read, whether the file is over or a frame is broken, so callers check
  // the frame count before indexing.
  for (QImage frame; reader.read(&frame);) frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
  return frames;
}

QByteArray writeAndRead(const std::vector<QImage>& frames, int fps) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("a.gif"));
  // EXPECT, since ASSERT needs a function returning void; after a failure the read below still
  // runs.
  EXPECT_TRUE(writeAnimatedGif(path, frames, fps));
  return readAll(path);
}

TEST(AnimatedGif, LayoutOfThreeSmallFrames) {
  const std::vector<QImage> frames(3, filled(3, 2, qRgb(200, 40, 40)));
  const QByteArray bytes = writeAndRead(frames, 10);
  // Header 13, palette 768 and loop block 19 bytes make 800; the slices below need them all to be
  // there.
  ASSERT_GT(bytes.size(), 800);

  // The length is spelled out because the literal holds zero bytes, which would otherwise end it
  // early.
  EXPECT_EQ(bytes.left(13), QByteArray("GIF89a\x03\x00\x02\x00\xF7\x00\x00", 13));
  EXPECT_EQ(bytes.mid(13, 3), QByteArray("\xCD\x29\x29"));
  EXPECT_EQ(bytes.mid(16, 765), QByteArray(765, '\0'));
  EXPECT_EQ(bytes.mid(781, 19), QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));

  const GifFile gif = readGif(bytes);
  ASSERT_EQ(gif.error, QString());
  EXPECT_EQ(gif.loopOffset, 781);
  EXPECT_EQ(gif.loopCount, 0);
  ASSERT_EQ(gif.images.size(), 3u);
  for (const GifImage& image : gif.images) {
    EXPECT_EQ(bytes.mid(image.controlOffset, 8), QByteArray("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8));
    EXPECT_EQ(bytes.mid(image.descriptorOffset, 11),
              QByteArray("\x2C\x00\x00\x00\x00\x03\x00\x02\x00\x00\x08", 11));
  }
  EXPECT_EQ(bytes.back(), '\x3B');

  const std::vector<QImage> decoded = decodeWithQt(bytes);
  ASSERT_EQ(decoded.size(), 3u);
  for (const QImage& frame : decoded) {
    ASSERT_EQ(frame.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(frame.pixel(x, y), qRgb(205, 41, 41));
  }
}

TEST(AnimatedGif, FrameDelayFollowsTheFrameRate) {
  const struct {
    // Hundredths of a second, 100 / fps rounded down: 34 gives 2.94 and so 2, not 3. Zero and
    // negative rates behave like one frame per second.
    int fps, delay;
  } cases[] = {{10, 10}, {24, 4}, {25, 4}, {30, 3}, {33, 3}, {34, 2}, {50, 2}, {1, 100}, {0, 100}, {-5, 100}};
  for (const auto& c : cases) {
    const GifFile gif = readGif(writeAndRead({filled(1, 1, qRgb(0, 0, 0)), filled(1, 1, 0)}, c.fps));
    ASSERT_EQ(gif.images.size(), 2u);
    for (const GifImage& image : gif.images) EXPECT_EQ(image.delay, c.delay) << "fps " << c.fps;
  }
}

TEST(AnimatedGif, EmptyListWritesNothing) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("leer.gif"));
  EXPECT_FALSE(writeAnimatedGif(path, {}, 20));
  EXPECT_FALSE(QFile::exists(path));
}

TEST(AnimatedGif, SingleColourBecomesEntryZero) {
  const struct {
    QRgb in, entry;
  } cases[] = {{qRgb(255, 0, 0), qRgb(255, 0, 0)},
               {qRgb(100, 100, 100), qRgb(98, 98, 98)},
               {qRgb(0, 0, 0), qRgb(0, 0, 0)},
               {qRgb(200, 40, 40), qRgb(205, 41, 41)}};
  for (const auto& c : cases) {
    const GifFile gif = readGif(writeAndRead({filled(4, 4, c.in)}, 20));
    ASSERT_EQ(gif.palette.size(), 768);
    EXPECT_EQ(paletteEntry(gif, 0), c.entry);
    for (int k = 1; k < 256; ++k) ASSERT_EQ(paletteEntry(gif, k), qRgb(0, 0, 0));
  }
}

TEST(AnimatedGif, ColoursDifferingInTheLowBitsShareOneEntry) {
  QImage frame = filled(4, 4, qRgb(200, 40, 40));
  // 207 >> 3 is 25 and 47 >> 3 is 5, the same as for 200 and 40. Row 2 is even, so two of these
  // pixels are among the sampled ones and would show up as a second entry if the low bits counted.
  for (int x = 0; x < 4; ++x) frame.setPixel(x, 2, qRgb(207, 47, 47));
  const QByteArray bytes = writeAndRead({frame}, 20);
  const GifFile gif = readGif(bytes);
  EXPECT_EQ(paletteEntry(gif, 0), qRgb(205, 41, 41));
  EXPECT_EQ(paletteEntry(gif, 1), qRgb(0, 0, 0));
  const LzwDecoded decoded = decodeLzw(gif.images.at(0).data, 8);
  EXPECT_EQ(decoded.indices, std::vector<std::uint8_t>(16, 0));
}

// 256 frequent colours far from grey, two of them near it, and one rare
// grey that must map to the nearer of the two under the weights 2, 4, 3
// (by plain distance the other one is nearer).
TEST(AnimatedGif, RareColoursMapToTheNearestFrequentOneByWeight) {
  // Takes five-bit levels: 16 becomes 131, 21 becomes 172, 20 becomes 164. Cutting such a value to
  // five bits and spreading it again gives the same value, so palette entries can be compared with
  // it directly.
  auto grid = [](int r, int g, int b) { return qRgb(r * 255 / 31, g * 255 / 31, b * 255 / 31); };
  const QRgb rare = grid(16, 16, 16);
  const QRgb redder = grid(21, 16, 16);   // red 41 away: weighted 3362, plain 1681
  const QRgb greener = grid(16, 20, 16);  // green 33 away: weighted 4356, plain 1089
  std::vector<QRgb> frequent = {redder, greener};
  // The fillers have blue 255, 124 away from the rare grey; under the weight 3 that alone is
  // 46128, so they cannot win against redder or greener.
  for (int r = 0; frequent.size() < 256; ++r)
    for (int g = 0; g < 16 && frequent.size() < 256; ++g) frequent.push_back(grid(r, g, 31));

  // Sampled pixels (even x and y) hold the frequent colours three or four
  // times each and the rare one once; all other pixels are rare too.
  QImage frame = filled(64, 64, rare);
  // There are 32 × 32 sampled positions. Number 0 stays rare, the other 1023 go round the 256
  // colours, which gives 255 of them four samples and the last one three.
  int sample = 0;
  for (int y = 0; y < 64; y += 2)
    for (int x = 0; x < 64; x += 2, ++sample)
      if (sample > 0) frame.setPixel(x, y, frequent[std::size_t(sample - 1) % 256]);

  const QByteArray bytes = writeAndRead({frame}, 20);
  const GifFile gif = readGif(bytes);
  std::set<QRgb> palette;
  for (int k = 0; k < 256; ++k) palette.insert(paletteEntry(gif, k));
  // Equal sets of 256 colours also show that no entry is wasted on a duplicate; the order of the
  // entries is left open.
  EXPECT_EQ(palette, std::set<QRgb>(frequent.begin(), frequent.end()));

  const std::vector<QImage> decoded = decodeWithQt(bytes);
  ASSERT_EQ(decoded.size(), 1u);
  // (0, 0) is the one sampled rare pixel, (1, 0) an unsampled one; both have to be mapped alike.
  EXPECT_EQ(decoded[0].pixel(0, 0), redder);
  EXPECT_EQ(decoded[0].pixel(1, 0), redder);
  EXPECT_EQ(decoded[0].pixel(2, 0), frequent[0]);
  EXPECT_EQ(decoded[0].pixel(4, 0), frequent[1]);
}

// Random pixels of exactly 256 colours, every one in the palette, give more
// new strings than the table holds.
QImage noiseFrame(int w, int h) {
  std::vector<QRgb> colors;
  for (int i = 0; i < 256; ++i) colors.push_back(reduced(qRgb(i * 37 % 256, i * 11 % 256, i)));
  EXPECT_EQ(std::set<QRgb>(colors.begin(), colors.end()).size(), 256u);
  // The fixed seed makes calls repeatable: equal sizes give equal images.
  std::mt19937 random(7);
  QImage frame(w, h, QImage::Format_RGB32);
  int sample = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled positions walk through the colours in turn, so each colour is counted once there
      // are at least 256 such positions; 128 × 128 pixels have 4096, 16 per colour.
      const bool sampled = x % 2 == 0 && y % 2 == 0;
      frame.setPixel(x, y, colors[sampled ? std::size_t(sample++ % 256) : random() % 256]);
    }
  return frame;
}

TEST(AnimatedGif, CoderClearsAFullTableAndWidensAfterCode512) {
  const QImage frame = noiseFrame(128, 128);
  const QByteArray bytes = writeAndRead({frame}, 20);
  const GifFile gif = readGif(bytes);
  ASSERT_EQ(gif.error, QString());
  const LzwDecoded decoded = decodeLzw(gif.images.at(0).data, 8);
  ASSERT_EQ(decoded.error, QString());
  ASSERT_EQ(decoded.indices.size(), 128u * 128u);

  // Clear code in 9 bits, codes 0 … 254 of the first table (the one before
  // the width grows assigns code 512) in 9 bits, then 10 bits.
  const std::vector<LzwCode>& codes = decoded.codes;
  ASSERT_GT(codes.size(), 4096u);
  EXPECT_EQ(codes[0].code, 256);
  // Code i adds table entry 257 + i, so code 255 adds entry 512 and code 256 is the first with 10
  // bits.
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(codes[i].width, 9) << i;
  EXPECT_EQ(codes[256].width, 10);

  std::size_t clears = 0;
  // Skips the opening clear and the last code, which also keeps codes[i + 1] in range.
  for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
    if (codes[i].code != 256) continue;
    ++clears;
    EXPECT_EQ(codes[i].width, 12);
    EXPECT_EQ(codes[i + 1].width, 9);
    // New strings take entries 258 … 4095, which are 3838; with the clear before them and one code
    // after them a round is 3840 codes long.
    EXPECT_EQ(i, clears * 3840);  // clear, 3838 codes with new strings, the code before the clear
  }
  // Without this check the loop above would also pass for a coder that never clears.
  EXPECT_GE(clears, 1u);
  EXPECT_EQ(codes.back().code, 257);

  const std::vector<QImage> qt = decodeWithQt(bytes);
  ASSERT_EQ(qt.size(), 1u);
  ASSERT_EQ(qt[0].size(), frame.size());
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      ASSERT_EQ(qt[0].pixel(x, y), frame.pixel(x, y)) << x << ", " << y;
      ASSERT_EQ(paletteEntry(gif, decoded.indices[std::size_t(y * 128 + x)]), frame.pixel(x, y));
    }
}

TEST(AnimatedGif, LaterFramesAreScaledToTheFirst) {
  QImage small = filled(2, 2, qRgb(0, 0, 255));
  small.setPixel(1, 0, qRgb(255, 0, 0));
  const std::vector<QImage> decoded =
      decodeWithQt(writeAndRead({filled(4, 4, qRgb(0, 255, 0)), small, filled(8, 1, qRgb(255, 0, 0))}, 20));
  ASSERT_EQ(decoded.size(), 3u);
  for (const QImage& frame : decoded) EXPECT_EQ(frame.size(), QSize(4, 4));
  EXPECT_EQ(decoded[1].pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(decoded[1].pixel(3, 0), qRgb(255, 0, 0));
  EXPECT_EQ(decoded[1].pixel(3, 3), qRgb(0, 0, 255));
  // 8 × 1 is stretched to 4 × 4 without keeping its proportions, so red reaches the bottom row
  // too.
  EXPECT_EQ(decoded[2].pixel(2, 3), qRgb(255, 0, 0));
}

TEST(AnimatedGif, FailedWritesKeepTheOldFile) {
  TempDir dir;
  const QString path = dir.write(QStringLiteral("alt.gif"), "alte Datei");
  const std::vector<QImage> frames(4, noiseFrame(64, 64));
  EXPECT_FALSE(withFullDisk([&] { return writeAnimatedGif(path, frames, 20); }));
  EXPECT_EQ(readAll(path), QByteArray("alte Datei"));
  // A failed write must not leave a partial or temporary file beside the old one either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("alt.gif")});

  EXPECT_FALSE(writeAnimatedGif(dir.file(QStringLiteral("fehlt/a.gif")), frames, 20));
  // The null image comes second, so a usable first frame is not enough for success.
  EXPECT_FALSE(writeAnimatedGif(path, {frames[0], QImage()}, 20));
  EXPECT_EQ(readAll(path), QByteArray("alte Datei"));
}

TEST(AnimatedGif, FramesFetchedOneAtATimeGiveTheSameBytes) {
  TempDir dir;
  std::vector<QImage> frames;
  QStringList files;
  for (int i = 0; i < 5; ++i) {
    QImage frame = noiseFrame(48, 32);
    // noiseFrame returns the same image each time. The line, at another height and in another
    // shade per frame, makes a wrong order visible in the bytes.
    for (int x = 0; x < 48; ++x) frame.setPixel(x, i * 5, qRgb(255, 255, 40 * i));
    frames.push_back(frame);
    files << dir.file(QStringLiteral("bild_%1.png").arg(i));
    // PNG is lossless, so the frames read back have the same pixels as those in the list.
    ASSERT_TRUE(frame.save(files.back()));
  }
  const QString fromList = dir.file(QStringLiteral("liste.gif"));
  const QString fromFiles = dir.file(QStringLiteral("dateien.gif"));
  ASSERT_TRUE(writeAnimatedGif(fromList, frames, 20));
  std::vector<int> fetched;
  ASSERT_TRUE(writeAnimatedGif(
      fromFiles, 5,
      [&](int i) {
        fetched.push_back(i);
        return QImage(files[i]);
      },
      20));
  EXPECT_EQ(readAll(fromFiles), readAll(fromList));
  // Two complete passes in order, so the callback has to deliver the same picture for an index
  // both times.
  EXPECT_EQ(fetched, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));

  // A frame that cannot be read fails the write without leaving a file.
  const QString broken = dir.file(QStringLiteral("kaputt.gif"));
  // Six frames are announced but only bild_0 to bild_4 exist, so the fetch of index 5 yields a
  // null image.
  EXPECT_FALSE(writeAnimatedGif(
      broken, 6, [&](int i) { return QImage(dir.file(QStringLiteral("bild_%1.png").arg(i))); }, 20));
  EXPECT_FALSE(QFile::exists(broken));
}

}  // namespace
}  // namespace tvk::test
