// Compound files are read with every number from the file treated as
// hostile: sector numbers are checked against the file before a sector is
// touched, every chain ends at its first repeated sector, and the bytes
// handed out for one file are bounded by its size.
#include "io/CompoundFile.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tvk::io {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr int kMaxChainSectors = 10000000;
constexpr int kMaxPathDepth = 64;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::uint32_t u32At(const QByteArray& data, qint64 at) {
  return qFromLittleEndian<quint32>(data.constData() + at);
}
std::uint16_t u16At(const QByteArray& data, qint64 at) {
  return qFromLittleEndian<quint16>(data.constData() + at);
}
std::uint64_t u64At(const QByteArray& data, qint64 at) {
  return qFromLittleEndian<quint64>(data.constData() + at);
}

void fail(QString* error, const char* reason) {
  if (error) *error = QString::fromUtf8(reason);
}

// The sectors a chain has passed, to end it where it runs into itself.
class Visited {
 public:
  bool firstVisit(std::uint32_t sector) {
    if (sector >= seen_.size()) seen_.resize(std::max<std::size_t>(sector + 1, seen_.size() * 2), false);
    if (seen_[sector]) return false;
    seen_[sector] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

}  // namespace

bool CompoundFile::sectorInside(std::uint32_t sector) const {
  return (std::uint64_t(sector) + 2) * sectorSize_ <= std::uint64_t(data_.size());
}

bool CompoundFile::open(const QByteArray& data, QString* error) {
  data_ = data;
  if (data_.size() < 512 || std::memcmp(data_.constData(), kSignature, 8) != 0) {
    fail(error, "Kein OLE-Verbunddokument");
    return false;
  }
  const int sectorShift = static_cast<unsigned char>(data_[30]) & 31;
  const int miniShift = static_cast<unsigned char>(data_[32]) & 31;
  sectorSize_ = 1u << sectorShift;
  // Mini sectors larger than sectors make no sense and would let one mini
  // chain read far past its stream.
  if ((sectorSize_ != 512 && sectorSize_ != 4096) || miniShift > sectorShift) {
    fail(error, "Ungültige Sektorgröße");
    return false;
  }
  miniSectorSize_ = 1u << miniShift;
  miniStreamCutoff_ = u32At(data_, 56);
  readBudget_ = kReadFactor * data_.size() + kReadAllowance;

  // Never more FAT sectors than the file has sectors.
  const std::uint64_t fileSectors = std::uint64_t(data_.size()) / sectorSize_;
  const std::uint64_t fatSectors = std::min<std::uint64_t>(u32At(data_, 44), fileSectors);
  std::vector<std::uint32_t> fatList;
  for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) {
    const std::uint32_t s = u32At(data_, 76 + 4 * i);
    if (s == kFree) break;
    fatList.push_back(s);
  }

  const std::uint32_t difatSectors = u32At(data_, 72);
  if (difatSectors != 0) {
    Visited visited;
    std::uint32_t s = u32At(data_, 68);
    const std::uint32_t perSector = sectorSize_ / 4 - 1;
    for (std::uint32_t followed = 0;
         s < kEndOfChain && followed < difatSectors && fatList.size() < fatSectors; ++followed) {
      if (!sectorInside(s)) {
        fail(error, "Beschädigte DIFAT");
        return false;
      }
      if (!visited.firstVisit(s)) break;
      const qint64 at = (qint64(s) + 1) * sectorSize_;
      for (std::uint32_t k = 0; k < perSector && fatList.size() < fatSectors; ++k)
        fatList.push_back(u32At(data_, at + 4 * k));
      s = u32At(data_, at + 4 * perSector);
    }
  }

  fat_.clear();
  fat_.reserve(fatList.size() * (sectorSize_ / 4));
  for (const std::uint32_t s : fatList) {
    if (!sectorInside(s)) {
      fail(error, "Beschädigte FAT");
      return false;
    }
    const qint64 at = (qint64(s) + 1) * sectorSize_;
    for (std::uint32_t k = 0; k < sectorSize_ / 4; ++k) fat_.push_back(u32At(data_, at + 4 * k));
  }

  const QByteArray directory = readChain(u32At(data_, 48), 0, false);
  entries_.clear();
  entries_.reserve(static_cast<std::size_t>(directory.size() / 128));
  for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
    Entry entry;
    const int nameBytes = u16At(directory, at + 64);
    if (nameBytes >= 2 && nameBytes <= 64) {
      entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                      nameBytes / 2 - 1);
    }
    entry.type = static_cast<unsigned char>(directory[at + 66]);
    entry.left = static_cast<std::int32_t>(u32At(directory, at + 68));
    entry.right = static_cast<std::int32_t>(u32At(directory, at + 72));
    entry.child = static_cast<std::int32_t>(u32At(directory, at + 76));
    std::memcpy(entry.classId.data(), directory.constData() + at + 80, 16);
    entry.startSector = u32At(directory, at + 116);
    entry.size = sectorSize_ == 512 ? u32At(directory, at + 120) : u64At(directory, at + 120);
    entries_.push_back(std::move(entry));
  }
  if (entries_.empty() || entries_[0].type != 5) {
    fail(error, "Kein Wurzelverzeichnis");
    return false;
  }

  // Each entry is visited at most once, so loops in the tree end.
  entries_[0].parent = -2;
  std::vector<std::pair<std::int32_t, std::int32_t>> pending{{entries_[0].child, 0}};
  while (!pending.empty()) {
    const auto [index, parent] = pending.back();
    pending.pop_back();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) continue;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.parent != -1) continue;
    entry.parent = parent;
    // Visited in the order left, right, child.
    if (entry.type == 1 || entry.type == 5) pending.emplace_back(entry.child, index);
    pending.emplace_back(entry.right, parent);
    pending.emplace_back(entry.left, parent);
  }

  const std::uint64_t miniFatBytes = std::uint64_t(u32At(data_, 64)) * sectorSize_;
  miniFat_.clear();
  if (miniFatBytes > 0) {
    const QByteArray miniFatData = readChain(u32At(data_, 60), miniFatBytes, false);
    miniFat_.reserve(static_cast<std::size_t>(miniFatData.size() / 4));
    for (qint64 at = 0; at + 4 <= miniFatData.size(); at += 4) miniFat_.push_back(u32At(miniFatData, at));
  }
  miniStream_ =
      entries_[0].size > 0 ? readChain(entries_[0].startSector, entries_[0].size, false) : QByteArray();
  return true;
}

QByteArray CompoundFile::readChain(std::uint32_t start, std::uint64_t limit, bool mini) {
  QByteArray out;
  if (start >= kEndOfChain) return out;
  const auto full = [&] { return limit > 0 && std::uint64_t(out.size()) >= limit; };
  Visited visited;
  std::uint32_t s = start;
  for (int step = 0; step < kMaxChainSectors; ++step) {
    // Checked against the file before it is marked: the mark's table grows
    // with the sector number.
    if (mini) {
      if (s >= miniFat_.size()) break;
      const std::uint64_t at = std::uint64_t(s) * miniSectorSize_;
      if (at + miniSectorSize_ > std::uint64_t(miniStream_.size()) || !visited.firstVisit(s)) break;
      out.append(miniStream_.constData() + at, miniSectorSize_);
      if (full()) break;
      s = miniFat_[s];
    } else {
      if (!sectorInside(s) || !visited.firstVisit(s)) break;
      out.append(data_.constData() + (qint64(s) + 1) * sectorSize_, sectorSize_);
      if (full() || s >= fat_.size()) break;
      s = fat_[s];
    }
    if (s >= kEndOfChain) break;
  }
  if (limit > 0 && std::uint64_t(out.size()) > limit) out.truncate(static_cast<qsizetype>(limit));
  return out;
}

QByteArray CompoundFile::stream(int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) return {};
  const Entry& e = entries_[static_cast<std::size_t>(entry)];
  if (e.type != 2 || e.size == 0 || readBudget_ <= 0) return {};
  const std::uint64_t limit = std::min<std::uint64_t>(e.size, std::uint64_t(readBudget_));
  const QByteArray bytes = readChain(e.startSector, limit, e.size < miniStreamCutoff_);
  readBudget_ -= bytes.size();
  return bytes;
}

QString CompoundFile::entryPath(int entry) const {
  QStringList names;
  int index = entry;
  while (index >= 1 && static_cast<std::size_t>(index) < entries_.size() && names.size() < kMaxPathDepth) {
    const Entry& e = entries_[static_cast<std::size_t>(index)];
    names.prepend(e.name);
    if (e.parent == -1) break;  // never reached: its bare name
    index = e.parent;
  }
  return names.join(QLatin1Char('/'));
}

int CompoundFile::findEntry(const QString& path) const {
  if (path.isEmpty()) return entries_.empty() ? -1 : 0;
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    // The path ends with the entry's own name: a cheap test first.
    if (!path.endsWith(entries_[i].name)) continue;
    if (entryPath(static_cast<int>(i)) == path) return static_cast<int>(i);
  }
  return -1;
}

QString CompoundFile::rootClassId() const {
  if (entries_.empty()) return {};
  const auto& id = entries_[0].classId;
  QString tail;
  for (int i = 10; i < 16; ++i) tail += QStringLiteral("%1").arg(id[i], 2, 16, QLatin1Char('0'));
  const quint32 first = qFromLittleEndian<quint32>(id.data());
  const quint16 second = qFromLittleEndian<quint16>(id.data() + 4);
  const quint16 third = qFromLittleEndian<quint16>(id.data() + 6);
  return QStringLiteral("%1-%2-%3-%4%5-%6")
      .arg(first, 8, 16, QLatin1Char('0'))
      .arg(second, 4, 16, QLatin1Char('0'))
      .arg(third, 4, 16, QLatin1Char('0'))
      .arg(id[8], 2, 16, QLatin1Char('0'))
      .arg(id[9], 2, 16, QLatin1Char('0'))
      .arg(tail)
      .toUpper();
}

std::uint32_t CompoundFile::nextSector(std::uint32_t sector) const {
  return sector < fat_.size() ? fat_[sector] : kEndOfChain;
}

namespace {

QByteArray bmpFromDib(const QByteArray& dib) {
  if (dib.size() < 40) return {};
  const quint32 headerSize = u32At(dib, 0);
  const quint16 bitCount = u16At(dib, 14);
  const quint32 compression = u32At(dib, 16);
  const quint32 coloursUsed = u32At(dib, 32);
  const quint64 palette = coloursUsed != 0 ? 4ull * coloursUsed : bitCount <= 8 ? 4ull << bitCount : 0;
  const quint64 offset = 14ull + headerSize + palette + (compression == 3 ? 12 : 0);
  QByteArray bmp("BM");
  char word[4];
  qToLittleEndian<quint32>(static_cast<quint32>(dib.size() + 14), word);
  bmp.append(word, 4);
  bmp.append(4, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(offset), word);
  bmp.append(word, 4);
  bmp.append(dib);
  return bmp;
}

}  // namespace

QMap<int, QVariant> readPropertySet(const QByteArray& stream, QByteArray* preview) {
  QMap<int, QVariant> properties;
  const std::uint64_t size = std::uint64_t(stream.size());
  if (size <= 47) return properties;
  const std::uint64_t section = u32At(stream, 44);
  if (size < section + 8) return properties;
  const std::uint64_t sectionSize = u32At(stream, qint64(section));
  const std::uint64_t count = u32At(stream, qint64(section + 4));
  if (count == 0) return properties;
  const std::uint64_t usable = section + sectionSize > size ? size - section : sectionSize;
  // Everything below is relative to the section and lies within usable bytes.
  const auto at = [&](std::uint64_t offset) { return qint64(section + offset); };
  int codePage = 1252;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (8 + 8 * i + 8 > usable) break;
    const int id = static_cast<int>(u32At(stream, at(8 + 8 * i)));
    const std::uint64_t offset = u32At(stream, at(12 + 8 * i));
    if (offset + 8 > usable) continue;
    const std::uint16_t type = u16At(stream, at(offset));
    const std::uint64_t value = offset + 4;
    switch (type) {
      case 2: {
        const auto v = static_cast<std::int16_t>(u16At(stream, at(value)));
        properties[id] = int(v);
        if (id == 1) codePage = static_cast<std::uint16_t>(v);
        break;
      }
      case 3:
        properties[id] = static_cast<int>(static_cast<std::int32_t>(u32At(stream, at(value))));
        break;
      case 30: {
        const std::uint64_t n = u32At(stream, at(value));
        if (value + 4 + n > usable) break;
        QByteArray bytes = stream.mid(at(value + 4), qsizetype(n));
        while (bytes.endsWith('\0')) bytes.chop(1);
        properties[id] = codePage == 65001 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        break;
      }
      case 31: {
        const std::uint64_t n = u32At(stream, at(value));
        if (value + 4 + 2 * n > usable) break;
        QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(stream.constData() + at(value + 4)), qsizetype(n));
        while (text.endsWith(QChar(0))) text.chop(1);
        properties[id] = text;
        break;
      }
      case 64: {
        if (value + 8 > usable) break;
        const std::uint64_t ticks = u64At(stream, at(value));
        if (ticks == 0) break;
        const qint64 ms = qint64(ticks / 10000) - 11644473600000LL;
        properties[id] = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        break;
      }
      case 71: {
        if (!preview || value + 4 > usable) break;
        const std::uint64_t n = u32At(stream, at(value));
        if (n <= 7 || value + 4 + n > usable) break;
        const auto tag = static_cast<std::int32_t>(u32At(stream, at(value + 4)));
        const std::uint32_t format = u32At(stream, at(value + 8));
        if (tag != -1 || format != 8) break;
        const QByteArray bmp = bmpFromDib(stream.mid(at(value + 12), qsizetype(n - 8)));
        if (!bmp.isEmpty()) *preview = bmp;
        break;
      }
      default:
        break;
    }
  }
  return properties;
}

}  // namespace tvk::io
