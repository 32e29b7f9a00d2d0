// Reading ZIP archives held whole in memory (no ZIP64, no encryption), and the
// inflate functions for raw deflate and zlib streams it is built on. Archives
// come from outside, so every size is checked before memory is taken for it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace tvk {

// Inflates size bytes at data with zlib (windowBits -15: raw deflate, 15: zlib
// stream). expectedSize (<= 0: unknown) only sizes the first reservation. Empty
// on corrupt data or when the output grows beyond maxSize; data cut short gives
// what could be inflated from it.
QByteArray inflateData(const char* data, qint64 size, int windowBits, qint64 expectedSize, qint64 maxSize);

// Raw deflate data, limited to expectedSize + 1 bytes (2 GiB when unknown).
QByteArray inflateRaw(const char* data, qint64 size, qint64 expectedSize);

// A zlib-wrapped stream, limited to maxSize bytes.
QByteArray inflateZlib(const char* data, qint64 size, qint64 maxSize);

class ZipReader {
 public:
  // One record of the central directory.
  struct Entry {
    QString name;  // always decoded as UTF-8
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint32 localHeaderOffset = 0;
    quint32 crc32 = 0;
  };

  // Entries in central-directory order; callers walk them and pass single
  // entries to readEntry.
  QList<Entry> entries;

  // Reads the whole file and parses it. On failure error (when given) receives
  // a German message.
  bool open(const QString& path, QString* error = nullptr);
  // Takes bytes as the archive (also the bytes of a nested archive) and lists
  // its central directory; an archive whose entries overlap in the bytes is
  // refused. A new archive starts a new inflate budget.
  bool parse(const QByteArray& bytes, QString* error = nullptr);
  // Opens the entry of outer as an archive nested in it. Its entries draw on
  // the inflate budget of the outermost archive, and no more than
  // kMaxNesting archives may be opened inside each other.
  bool openNested(const ZipReader& outer, const Entry& entry, qint64 maxSize, QString* error = nullptr);

  // Whether the last parse refused the archive because two entries take the
  // same bytes: a sound writer never does that, and entries sharing their data
  // would let a small archive inflate to its bounds once per entry.
  bool entriesOverlap() const { return overlapping_; }

  QStringList names() const;
  // Case-sensitive, whole-name comparison.
  bool contains(const QString& name) const;

  // The data of the first entry with exactly this name; empty when there is
  // none or it cannot be read.
  QByteArray read(const QString& name, qint64 maxSize, QString* error = nullptr) const;
  // The data of one entry, or empty with a German message when the entry is
  // larger than maxSize, uses another method than stored or deflated, is cut
  // short, inflates to another size than declared or fails its CRC-32.
  QByteArray readEntry(const Entry& entry, qint64 maxSize, QString* error = nullptr) const;

  // Inflated size allowed for a deflated entry that declares size 0 (which no
  // sound writer produces, but which must not cost unbounded memory).
  static constexpr qint64 kUndeclaredSizeLimit = 256ll << 20;
  // All bytes read from the entries of one archive and the archives nested in
  // it: entries may share their compressed data, so a small archive could
  // otherwise inflate to its entry bound many thousand times over.
  static constexpr qint64 kInflateBudget = 2ll << 30;
  static constexpr int kMaxNesting = 4;

 private:
  QByteArray bytes_;
  std::shared_ptr<std::atomic<qint64>> inflated_ = std::make_shared<std::atomic<qint64>>(0);
  int depth_ = 0;  // archives this one is nested in
  bool overlapping_ = false;

  bool refuseOverlaps(QString* error);
};

}  // namespace tvk
