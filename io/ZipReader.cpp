#include "io/ZipReader.h"

#include "io/BoundedRead.h"

#include <QDir>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace tvk {
namespace {

constexpr qint64 kInflateStep = 65536;
// No ZIP without ZIP64 can address more than 4 GiB, plus its end record.
constexpr qint64 kMaxArchiveSize = (qint64(1) << 32) + 65557;
// Deflate expands at most about 1032:1, so an honest stream never needs more
// output room than this; it caps the reservation a forged size could ask for.
constexpr qint64 kMaxDeflateRatio = 1032;

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;

quint16 le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

enum class InflateEnd { Complete, Truncated, TooLarge, Corrupt };

// Inflates in steps of at most 64 KiB straight into the output, never letting
// it grow past maxSize + 1 bytes, and says how the stream ended.
QByteArray inflateStream(const char* data, qint64 size, int windowBits, qint64 expectedSize, qint64 maxSize,
                         InflateEnd& end) {
  end = InflateEnd::Corrupt;
  if (!data || size < 0 || maxSize < 0) return {};
  maxSize = std::min(maxSize, LLONG_MAX / 2);
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return {};

  QByteArray out;
  const qint64 honestBound = size > (LLONG_MAX - kInflateStep) / kMaxDeflateRatio
                                 ? LLONG_MAX
                                 : size * kMaxDeflateRatio + kInflateStep;
  out.reserve(std::min({expectedSize > 0 ? expectedSize : 3 * size, maxSize + 1, honestBound}));

  const char* next = data;
  qint64 left = size;
  for (;;) {
    if (zs.avail_in == 0 && left > 0) {
      const qint64 chunk = std::min<qint64>(left, UINT_MAX);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
      zs.avail_in = uInt(chunk);
      next += chunk;
      left -= chunk;
    }
    const qint64 have = out.size();
    const qint64 room = std::min(kInflateStep, maxSize + 1 - have);
    out.resize(have + room);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    zs.avail_out = uInt(room);
    const int ret = inflate(&zs, Z_NO_FLUSH);
    out.resize(have + room - zs.avail_out);
    const bool inputUsedUp = zs.avail_in == 0 && left == 0;
    if (ret == Z_STREAM_END) {
      end = InflateEnd::Complete;
    } else if (ret == Z_BUF_ERROR && inputUsedUp) {
      end = InflateEnd::Truncated;  // the last step filled its room exactly
    } else if (ret != Z_OK) {
      end = InflateEnd::Corrupt;
    } else if (out.size() > maxSize) {
      end = InflateEnd::TooLarge;
    } else if (inputUsedUp && zs.avail_out != 0) {
      end = InflateEnd::Truncated;
    } else {
      continue;
    }
    break;
  }
  inflateEnd(&zs);
  if (out.size() > maxSize) end = InflateEnd::TooLarge;
  if (end == InflateEnd::TooLarge || end == InflateEnd::Corrupt) return {};
  return out;
}

QString entryMessage(const char* text, const QString& name) {
  return QString::fromUtf8(text).arg(name);
}

}  // namespace

QByteArray inflateData(const char* data, qint64 size, int windowBits, qint64 expectedSize, qint64 maxSize) {
  InflateEnd end;
  return inflateStream(data, size, windowBits, expectedSize, maxSize, end);
}

QByteArray inflateRaw(const char* data, qint64 size, qint64 expectedSize) {
  return inflateData(data, size, -15, expectedSize, expectedSize > 0 ? expectedSize + 1 : 0x80000000ll);
}

QByteArray inflateZlib(const char* data, qint64 size, qint64 maxSize) {
  return inflateData(data, size, 15, -1, maxSize);
}

bool ZipReader::open(const QString& path, QString* error) {
  QFile file(path);
  const QString shown = QDir::toNativeSeparators(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = entryMessage("Die Datei „%1“ kann nicht geöffnet werden.", shown);
    return false;
  }
  QByteArray bytes;
  switch (io::readBounded(file, kMaxArchiveSize, bytes)) {
    case io::BoundedRead::Ok:
      return parse(bytes, error);
    case io::BoundedRead::TooLarge:
      if (error) *error = entryMessage("Die Datei „%1“ ist zu groß für ein ZIP-Archiv.", shown);
      return false;
    case io::BoundedRead::Failed:
      break;
  }
  if (error) *error = entryMessage("Die Datei „%1“ kann nicht gelesen werden.", shown);
  return false;
}

bool ZipReader::openNested(const ZipReader& outer, const Entry& entry, qint64 maxSize, QString* error) {
  if (outer.depth_ >= kMaxNesting) {
    if (error)
      *error = QStringLiteral("Die ZIP-Archive sind zu tief ineinander verschachtelt (mehr als %1 Ebenen).")
                   .arg(kMaxNesting);
    return false;
  }
  const QByteArray bytes = outer.readEntry(entry, maxSize, error);
  if (bytes.isEmpty() && entry.uncompressedSize != 0) return false;
  const bool parsed = parse(bytes, error);
  inflated_ = outer.inflated_;
  depth_ = outer.depth_ + 1;
  return parsed;
}

bool ZipReader::parse(const QByteArray& bytes, QString* error) {
  bytes_ = bytes;
  entries.clear();
  inflated_ = std::make_shared<std::atomic<qint64>>(0);
  depth_ = 0;
  overlapping_ = false;
  const auto fail = [&](const char* message) {
    entries.clear();
    if (error) *error = QString::fromUtf8(message);
    return false;
  };
  const qint64 n = bytes_.size();
  const char* p = bytes_.constData();
  if (n < kEndSize) return fail("Keine ZIP-Datei: die Datei ist zu kurz.");

  // The end record sits behind the central directory, followed only by a
  // comment of at most 65535 bytes; the hit nearest the end wins.
  qint64 endPos = -1;
  for (qint64 pos = n - kEndSize, last = std::max<qint64>(0, n - 65557); pos >= last; --pos) {
    if (le32(p + pos) == kEndSignature) {
      endPos = pos;
      break;
    }
  }
  if (endPos < 0) return fail("Keine ZIP-Datei: das Inhaltsverzeichnis fehlt.");

  const int count = le16(p + endPos + 10);
  const qint64 dirOffset = le32(p + endPos + 16);
  if (count == 0) return true;
  // The directory lies wholly before the end record; this bounds the count by
  // the bytes actually present before anything is reserved.
  if (dirOffset + count * kCentralSize > endPos)
    return fail("Das Inhaltsverzeichnis des ZIP-Archivs ist beschädigt.");
  entries.reserve(count);
  qint64 pos = dirOffset;
  for (int i = 0; i < count; ++i) {
    if (pos + kCentralSize > endPos || le32(p + pos) != kCentralSignature)
      return fail("Das Inhaltsverzeichnis des ZIP-Archivs ist beschädigt.");
    const char* rec = p + pos;
    const qint64 nameLength = le16(rec + 28);
    const qint64 recordSize = kCentralSize + nameLength + le16(rec + 30) + le16(rec + 32);
    if (pos + recordSize > endPos) return fail("Das Inhaltsverzeichnis des ZIP-Archivs ist beschädigt.");
    Entry entry;
    entry.name = QString::fromUtf8(rec + kCentralSize, nameLength);
    entry.method = le16(rec + 10);
    entry.crc32 = le32(rec + 16);
    entry.compressedSize = le32(rec + 20);
    entry.uncompressedSize = le32(rec + 24);
    entry.localHeaderOffset = le32(rec + 42);
    entries.append(std::move(entry));
    pos += recordSize;
  }
  return !refuseOverlaps(error);
}

bool ZipReader::refuseOverlaps(QString* error) {
  // Each entry takes its local header, name, extra field and data; a header
  // outside the bytes takes its fixed part only, and readEntry calls it damaged.
  struct Span {
    qint64 from, to;
    int entry;
  };
  const qint64 n = bytes_.size();
  const char* p = bytes_.constData();
  std::vector<Span> spans;
  spans.reserve(entries.size());
  for (int i = 0; i < entries.size(); ++i) {
    const qint64 header = entries[i].localHeaderOffset;
    qint64 to = header + kLocalSize;
    if (to <= n) to += le16(p + header + 26) + le16(p + header + 28) + qint64(entries[i].compressedSize);
    spans.push_back({header, to, i});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return std::tie(a.from, a.entry) < std::tie(b.from, b.entry);
  });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].from >= spans[i - 1].to) continue;
    overlapping_ = true;
    if (error)
      *error = QString::fromUtf8(
                   "Die Einträge „%1“ und „%2“ des ZIP-Archivs überlappen sich – das Archiv ist beschädigt "
                   "oder manipuliert.")
                   .arg(entries[spans[i - 1].entry].name, entries[spans[i].entry].name);
    entries.clear();
    return true;
  }
  return false;
}

QStringList ZipReader::names() const {
  QStringList out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.append(e.name);
  return out;
}

bool ZipReader::contains(const QString& name) const {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
}

QByteArray ZipReader::read(const QString& name, qint64 maxSize, QString* error) const {
  for (const Entry& e : entries)
    if (e.name == name) return readEntry(e, maxSize, error);
  if (error) *error = entryMessage("Das ZIP-Archiv enthält keinen Eintrag „%1“.", name);
  return {};
}

QByteArray ZipReader::readEntry(const Entry& entry, qint64 maxSize, QString* error) const {
  const auto fail = [&](const char* message) {
    if (error) *error = entryMessage(message, entry.name);
    return QByteArray();
  };
  if (qint64(entry.uncompressedSize) > maxSize) return fail("Der ZIP-Eintrag „%1“ ist größer als erlaubt.");
  const qint64 budgetLeft = kInflateBudget - inflated_->load();
  const auto overBudget = [&] {
    if (error)
      *error =
          QStringLiteral("Das ZIP-Archiv entpackt zu mehr als %1 GiB; beim Eintrag „%2“ wurde abgebrochen.")
              .arg(kInflateBudget >> 30)
              .arg(entry.name);
    return QByteArray();
  };
  if (qint64(entry.uncompressedSize) > budgetLeft) return overBudget();

  const qint64 n = bytes_.size();
  const char* p = bytes_.constData();
  const qint64 header = entry.localHeaderOffset;
  if (header + kLocalSize > n || le32(p + header) != kLocalSignature)
    return fail("Der ZIP-Eintrag „%1“ ist beschädigt.");
  const qint64 start = header + kLocalSize + le16(p + header + 26) + le16(p + header + 28);
  if (start + qint64(entry.compressedSize) > n) return fail("Der ZIP-Eintrag „%1“ ist unvollständig.");

  QByteArray out;
  if (entry.method == 0) {
    if (entry.compressedSize != entry.uncompressedSize) return fail("Der ZIP-Eintrag „%1“ ist beschädigt.");
    out = QByteArray(p + start, entry.compressedSize);
  } else if (entry.method == 8) {
    // A sound entry inflates to exactly its declared size; one that declares
    // nothing still gets a fixed bound.
    const qint64 limit = entry.uncompressedSize > 0 ? qint64(entry.uncompressedSize)
                                                    : std::min({maxSize, kUndeclaredSizeLimit, budgetLeft});
    InflateEnd end;
    out = inflateStream(p + start, entry.compressedSize, -15, entry.uncompressedSize, limit, end);
    switch (end) {
      case InflateEnd::Complete:
        break;
      case InflateEnd::Truncated:
        return fail("Der ZIP-Eintrag „%1“ ist unvollständig.");
      case InflateEnd::TooLarge:
        if (entry.uncompressedSize == 0 && limit == budgetLeft) return overBudget();
        if (entry.uncompressedSize == 0) return fail("Der ZIP-Eintrag „%1“ ist größer als erlaubt.");
        return fail("Der ZIP-Eintrag „%1“ ist beschädigt.");
      case InflateEnd::Corrupt:
        return fail("Der ZIP-Eintrag „%1“ ist beschädigt.");
    }
    if (entry.uncompressedSize > 0 && out.size() != qint64(entry.uncompressedSize))
      return fail("Der ZIP-Eintrag „%1“ ist unvollständig.");
  } else {
    if (error)
      *error =
          QString::fromUtf8("Der ZIP-Eintrag „%1“ nutzt ein nicht unterstütztes Kompressionsverfahren (%2).")
              .arg(entry.name, QString::number(entry.method));
    return {};
  }
  if (crc32_z(0, reinterpret_cast<const Bytef*>(out.constData()), size_t(out.size())) != entry.crc32)
    return fail("Der ZIP-Eintrag „%1“ hat eine falsche Prüfsumme.");
  *inflated_ += out.size();
  return out;
}

}  // namespace tvk
