// OLE compound files (structured storage) read from memory, and OLE property
// sets (the summary information of a document), for the readers of Solid
// Edge files.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace tvk::io {

class CompoundFile {
 public:
  struct Entry {
    QString name;
    int type = 0;  // 0 unallocated, 1 storage, 2 stream, 5 root storage
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t child = -1;
    std::uint32_t startSector = 0xFFFFFFFE;
    std::uint64_t size = 0;
    std::array<unsigned char, 16> classId{};
    // -1 not reached by the directory walk, -2 the root, else the storage
    // holding the entry (0 directly under the root).
    std::int32_t parent = -1;
  };

  // All stream bytes one file hands out stay within this multiple of its size
  // (plus a small allowance): streams whose chains share sectors cannot make
  // a small file read as a huge one.
  static constexpr qint64 kReadFactor = 4;
  static constexpr qint64 kReadAllowance = 1 << 20;

  // False with the German reason in *error (when given) for data that is no
  // compound file or whose tables lie outside it.
  bool open(const QByteArray& data, QString* error);

  // The chain from start (in the mini stream when mini), cut to limit bytes
  // (0: no limit). Stops at the first sector met twice.
  QByteArray readChain(std::uint32_t start, std::uint64_t limit, bool mini);
  // The contents of a stream entry; empty for other entries or numbers.
  QByteArray stream(int entry);
  QString entryPath(int entry) const;
  int findEntry(const QString& path) const;
  QString rootClassId() const;
  std::uint32_t nextSector(std::uint32_t sector) const;

  const std::vector<Entry>& entries() const { return entries_; }
  std::uint32_t sectorSize() const { return sectorSize_; }
  std::uint32_t miniSectorSize() const { return miniSectorSize_; }
  std::uint32_t miniStreamCutoff() const { return miniStreamCutoff_; }
  const std::vector<std::uint32_t>& fat() const { return fat_; }
  const std::vector<std::uint32_t>& miniFat() const { return miniFat_; }

 private:
  bool sectorInside(std::uint32_t sector) const;

  QByteArray data_;
  std::uint32_t sectorSize_ = 512;
  std::uint32_t miniSectorSize_ = 64;
  std::uint32_t miniStreamCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::vector<Entry> entries_;
  QByteArray miniStream_;
  qint64 readBudget_ = 0;  // stream bytes still to be handed out
};

// The first section of a property-set stream: identifier to int, QString or
// UTC QDateTime. A CF_DIB thumbnail goes into *preview (when given) as a BMP
// file image.
QMap<int, QVariant> readPropertySet(const QByteArray& stream, QByteArray* preview);

}  // namespace tvk::io
