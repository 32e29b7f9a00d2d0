#include "tests/support/GifFile.h"

#include <string>

namespace tvk::test {

namespace {

int word(const QByteArray& b, qsizetype at) {
  return std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8);
}

// Joins the sub-blocks starting at `at`; `at` ends behind the terminator.
bool subBlocks(const QByteArray& b, qsizetype& at, QByteArray* joined) {
  while (at < b.size()) {
    const int length = std::uint8_t(b[at++]);
    if (length == 0) return true;
    if (at + length > b.size()) return false;
    if (joined) joined->append(b.constData() + at, length);
    at += length;
  }
  return false;
}

}  // namespace

GifFile readGif(const QByteArray& b) {
  GifFile gif;
  if (b.size() < 13 || !b.startsWith("GIF89a")) {
    gif.error = QStringLiteral("no GIF89a header");
    return gif;
  }
  gif.width = word(b, 6);
  gif.height = word(b, 8);
  gif.flags = std::uint8_t(b[10]);
  qsizetype at = 13;
  if (gif.flags & 0x80) {
    const qsizetype size = 3 * (qsizetype(1) << ((gif.flags & 7) + 1));
    gif.palette = b.mid(at, size);
    at += size;
  }
  GifImage pending;
  while (at < b.size()) {
    const int introducer = std::uint8_t(b[at]);
    if (introducer == 0x3B) return gif;
    if (introducer == 0x21 && at + 2 < b.size()) {
      const int label = std::uint8_t(b[at + 1]);
      const qsizetype start = at;
      at += 2;
      if (label == 0xF9 && at + 5 < b.size() && b[at] == 4) {
        pending.controlOffset = start;
        pending.packed = std::uint8_t(b[at + 1]);
        pending.delay = word(b, at + 2);
      }
      if (label == 0xFF && b.mid(at, 12) == QByteArray("\x0BNETSCAPE2.0", 12) && at + 16 < b.size()) {
        gif.loopOffset = start;
        gif.loopCount = word(b, at + 14);
      }
      if (!subBlocks(b, at, nullptr)) break;
      continue;
    }
    if (introducer == 0x2C && at + 11 < b.size()) {
      GifImage image = pending;
      pending = GifImage{};
      image.descriptorOffset = at;
      image.left = word(b, at + 1);
      image.top = word(b, at + 3);
      image.width = word(b, at + 5);
      image.height = word(b, at + 7);
      image.minCodeSize = std::uint8_t(b[at + 10]);
      at += 11;
      if (!subBlocks(b, at, &image.data)) break;
      gif.images.push_back(image);
      continue;
    }
    gif.error = QStringLiteral("unexpected byte %1 at %2").arg(introducer).arg(at);
    return gif;
  }
  gif.error = QStringLiteral("file ends before its trailer");
  return gif;
}

LzwDecoded decodeLzw(const QByteArray& data, int minCodeSize) {
  LzwDecoded out;
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    table.assign(std::size_t(end + 1), {});
    for (int i = 0; i < clear; ++i) table[std::size_t(i)] = {std::uint8_t(i)};
  };
  reset();
  int width = minCodeSize + 1;
  qsizetype bit = 0;
  int previous = -1;
  const qsizetype bits = data.size() * 8;
  while (bit + width <= bits) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      if (std::uint8_t(data[bit / 8]) >> (bit % 8) & 1) code |= 1 << i;
    out.codes.push_back({code, width});
    if (code == clear) {
      reset();
      width = minCodeSize + 1;
      previous = -1;
      continue;
    }
    if (code == end) return out;
    std::vector<std::uint8_t> entry;
    if (code < int(table.size()) && !table[std::size_t(code)].empty()) {
      entry = table[std::size_t(code)];
    } else if (code == int(table.size()) && previous >= 0) {
      entry = table[std::size_t(previous)];
      entry.push_back(entry.front());
    } else {
      out.error = QStringLiteral("code %1 not in the table").arg(code);
      return out;
    }
    if (previous >= 0 && table.size() < 4096) {
      std::vector<std::uint8_t> added = table[std::size_t(previous)];
      added.push_back(entry.front());
      table.push_back(std::move(added));
      if (int(table.size()) == (1 << width) && width < 12) ++width;
    }
    out.indices.insert(out.indices.end(), entry.begin(), entry.end());
    previous = code;
  }
  out.error = QStringLiteral("data ends without an end code");
  return out;
}

}  // namespace tvk::test
