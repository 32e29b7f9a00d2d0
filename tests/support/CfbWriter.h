// Writes OLE compound files, property sets and Solid Edge part and assembly
// files byte by byte from the formats' layouts, for the reader's tests, fuzz
// seeds, benchmarks and the fixture set.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvk::test {

class CfbWriter {
 public:
  // sectorShift 9 (512-byte sectors) or 12 (4096).
  explicit CfbWriter(int sectorShift = 9);

  // A stream at a "/"-separated path; the storages on the way are made as
  // needed. An unlinked stream has its directory entry but no storage refers
  // to it.
  void addStream(const QString& path, const QByteArray& bytes, bool linked = true);
  void addStorage(const QString& path);
  void setRootClassId(const std::array<unsigned char, 16>& id) { rootClassId_ = id; }
  // The FAT gets at least this many sectors (free entries beyond the used
  // ones), to make files whose FAT sector list runs on into the DIFAT.
  void setMinimumFatSectors(int sectors) { minimumFatSectors_ = sectors; }

  QByteArray finish() const;

 private:
  struct Node {
    QString name;
    int type;  // 1 storage, 2 stream, 5 root
    QByteArray bytes;
    std::vector<int> children;
    bool linked = true;
  };
  int storageAt(const QStringList& names);

  int sectorShift_;
  std::vector<Node> nodes_{{QStringLiteral("Root Entry"), 5, {}, {}, true}};
  std::array<unsigned char, 16> rootClassId_{};
  int minimumFatSectors_ = 0;
};

// Little-endian numbers into an existing byte array, for tests that damage
// what the writer made.
void putU32(QByteArray& bytes, qint64 at, std::uint32_t value);
std::uint32_t getU32(const QByteArray& bytes, qint64 at);
// The offset of directory entry i in a file from CfbWriter (its directory is
// one run of sectors).
qint64 cfbEntryOffset(const QByteArray& file, int entry);

// One property of a property set: identifier and its typed value bytes
// (type word and value).
struct CfbProperty {
  std::uint32_t id;
  QByteArray typedValue;
};
CfbProperty vtI2(std::uint32_t id, std::int16_t value);
CfbProperty vtI4(std::uint32_t id, std::int32_t value);
CfbProperty vtLpstr(std::uint32_t id, const QByteArray& bytes);  // the zero is added
CfbProperty vtLpwstr(std::uint32_t id, const QString& text);
CfbProperty vtFiletime(std::uint32_t id, std::uint64_t ticks);
// A clipboard thumbnail: tag -1 and the clipboard format (8: CF_DIB).
CfbProperty vtClipboard(std::uint32_t id, std::uint32_t format, const QByteArray& data);
// The FILETIME of a UTC time given in milliseconds since 1970.
std::uint64_t fileTime(qint64 msecsSinceEpoch);
// A property-set stream of one section.
QByteArray propertySet(const std::vector<CfbProperty>& properties);
// A packed 8-bit device-independent bitmap (40-byte header, 0 colours used:
// a grey palette of 256 entries), width x height pixels in a gradient.
QByteArray dib8(int width, int height);

// What a Solid Edge part holds besides its streams of junk.
struct SolidEdgePart {
  QString title = QStringLiteral("Getriebe");
  QString author = QStringLiteral("Konstrukteur");
  qint64 created = 0;    // ms since 1970 UTC; 0: none
  qint64 lastSaved = 0;  // ms since 1970 UTC; 0: none
  bool thumbnail = true;
  QByteArray parasolid;  // the stream, empty: none
  // Where the stream goes: "JDATA" zlib-compressed behind 12 bytes of header,
  // or a path under PARASOLID/ written raw.
  QString parasolidPath = QStringLiteral("JDATA");
};
QByteArray solidEdgePartFile(const SolidEdgePart& part);
// The bytes behind which a zlib stream of data starts at header.
QByteArray zlibBehind(const QByteArray& data, int header);

// An "Attachments" stream item: a UTF-16 text or a placement (rotation rows
// and translation in metres).
struct AttachmentItem {
  QString text;
  std::array<double, 16> matrix{};
  bool isMatrix = false;
};
AttachmentItem attachmentText(const QString& text);
// p' = p · M: rows are the images of the axes, translation in metres.
AttachmentItem attachmentMatrix(const std::array<double, 9>& rows, double tx, double ty, double tz);
// The stream with a little junk between the items, as a real one holds records.
QByteArray attachmentsStream(const std::vector<AttachmentItem>& items);
QByteArray solidEdgeAssemblyFile(const QByteArray& attachments);

// The fixture set: relative file name and bytes. Getriebe.par (title, author,
// dates, thumbnail, the box zlib-compressed), Blech.psm without Parasolid
// data, damaged compound files; in baugruppe/ Getriebe.asm placing Kasten.par
// twice and Zylinder.par once (raw under PARASOLID/); in kreis/ Kreis.asm,
// which lists itself ten times.
std::vector<std::pair<QString, QByteArray>> solidEdgeFixtureSet();

}  // namespace tvk::test
