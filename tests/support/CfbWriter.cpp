#include "tests/support/CfbWriter.h"

#include "tests/support/XtWriter.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>

namespace tvk::test {

namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kCutoff = 4096;
constexpr int kMiniSector = 64;

void appendU16(QByteArray& out, std::uint16_t v) {
  char b[2];
  qToLittleEndian<quint16>(v, b);
  out.append(b, 2);
}
void appendU32(QByteArray& out, std::uint32_t v) {
  char b[4];
  qToLittleEndian<quint32>(v, b);
  out.append(b, 4);
}
void appendU64(QByteArray& out, std::uint64_t v) {
  char b[8];
  qToLittleEndian<quint64>(v, b);
  out.append(b, 8);
}
void appendF64(QByteArray& out, double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  appendU64(out, bits);
}

QByteArray padded(QByteArray bytes, int unit) {
  if (bytes.size() % unit) bytes.append(unit - bytes.size() % unit, '\0');
  return bytes;
}

// Directory order of siblings: shorter names first, then by upper case.
bool siblingLess(const QString& a, const QString& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a.toUpper() < b.toUpper();
}

}  // namespace

CfbWriter::CfbWriter(int sectorShift) : sectorShift_(sectorShift) {}

int CfbWriter::storageAt(const QStringList& names) {
  int at = 0;
  for (const QString& name : names) {
    int found = -1;
    for (int child : nodes_[static_cast<std::size_t>(at)].children)
      if (nodes_[static_cast<std::size_t>(child)].name == name) found = child;
    if (found < 0) {
      found = static_cast<int>(nodes_.size());
      nodes_.push_back({name, 1, {}, {}, true});
      nodes_[static_cast<std::size_t>(at)].children.push_back(found);
    }
    at = found;
  }
  return at;
}

void CfbWriter::addStorage(const QString& path) {
  storageAt(path.split(QLatin1Char('/')));
}

void CfbWriter::addStream(const QString& path, const QByteArray& bytes, bool linked) {
  QStringList names = path.split(QLatin1Char('/'));
  const QString name = names.takeLast();
  const int parent = storageAt(names);
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back({name, 2, bytes, {}, linked});
  if (linked) nodes_[static_cast<std::size_t>(parent)].children.push_back(index);
}

QByteArray CfbWriter::finish() const {
  const int sectorSize = 1 << sectorShift_;
  const int perSector = sectorSize / 4;

  // The mini stream and the regular streams' sectors, relative to their runs.
  QByteArray mini;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::uint32_t> start(nodes_.size(), kEnd);
  std::vector<QByteArray> regular;  // padded stream bytes, in node order
  std::vector<int> regularNode;
  for (std::size_t i = 1; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.type != 2 || node.bytes.isEmpty()) continue;
    if (std::uint32_t(node.bytes.size()) < kCutoff) {
      const auto first = static_cast<std::uint32_t>(mini.size() / kMiniSector);
      const QByteArray bytes = padded(node.bytes, kMiniSector);
      const auto count = static_cast<std::uint32_t>(bytes.size() / kMiniSector);
      for (std::uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
      start[i] = first;
      mini.append(bytes);
    } else {
      regular.push_back(padded(node.bytes, sectorSize));
      regularNode.push_back(static_cast<int>(i));
    }
  }

  // Directory records; sibling trees balanced by the directory order.
  std::vector<std::int32_t> left(nodes_.size(), -1), right(nodes_.size(), -1), child(nodes_.size(), -1);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    std::vector<int> kids = nodes_[i].children;
    std::sort(kids.begin(), kids.end(), [&](int a, int b) {
      return siblingLess(nodes_[static_cast<std::size_t>(a)].name, nodes_[static_cast<std::size_t>(b)].name);
    });
    std::function<int(int, int)> tree = [&](int lo, int hi) -> int {
      if (lo >= hi) return -1;
      const int mid = (lo + hi) / 2;
      const int node = kids[static_cast<std::size_t>(mid)];
      left[static_cast<std::size_t>(node)] = tree(lo, mid);
      right[static_cast<std::size_t>(node)] = tree(mid + 1, hi);
      return node;
    };
    child[i] = tree(0, static_cast<int>(kids.size()));
  }

  const QByteArray miniFatBytes = [&] {
    QByteArray out;
    for (std::uint32_t v : miniFat) appendU32(out, v);
    return padded(out, sectorSize);
  }();
  const QByteArray miniBytes = padded(mini, sectorSize);
  const int directorySectors = static_cast<int>((nodes_.size() * 128 + sectorSize - 1) / sectorSize);
  int dataSectors = directorySectors + static_cast<int>(miniFatBytes.size() / sectorSize) +
                    static_cast<int>(miniBytes.size() / sectorSize);
  for (const QByteArray& bytes : regular) dataSectors += static_cast<int>(bytes.size() / sectorSize);

  // FAT and DIFAT sizes depend on each other and on the total.
  int fatSectors = std::max(1, minimumFatSectors_);
  int difatSectors = 0;
  for (;;) {
    const int total = fatSectors + difatSectors + dataSectors;
    const int neededFat = std::max((total + perSector - 1) / perSector, minimumFatSectors_);
    const int neededDifat = neededFat > 109 ? (neededFat - 109 + perSector - 2) / (perSector - 1) : 0;
    if (neededFat == fatSectors && neededDifat == difatSectors) break;
    fatSectors = std::max(fatSectors, neededFat);
    difatSectors = neededDifat;
  }

  // Sector numbers: FAT, DIFAT, directory, mini FAT, mini stream, streams.
  std::vector<std::uint32_t> fat(static_cast<std::size_t>(fatSectors * perSector), kFree);
  std::uint32_t next = 0;
  std::vector<std::uint32_t> fatList, difatList;
  for (int k = 0; k < fatSectors; ++k) {
    fat[next] = kFatSector;
    fatList.push_back(next++);
  }
  for (int k = 0; k < difatSectors; ++k) {
    fat[next] = kDifatSector;
    difatList.push_back(next++);
  }
  const auto chain = [&](int sectors) {
    if (sectors == 0) return kEnd;
    const std::uint32_t first = next;
    for (int k = 0; k < sectors; ++k, ++next) fat[next] = k + 1 < sectors ? next + 1 : kEnd;
    return first;
  };
  const std::uint32_t directoryStart = chain(directorySectors);
  const std::uint32_t miniFatStart = chain(static_cast<int>(miniFatBytes.size() / sectorSize));
  const std::uint32_t miniStart = chain(static_cast<int>(miniBytes.size() / sectorSize));
  for (std::size_t r = 0; r < regular.size(); ++r)
    start[static_cast<std::size_t>(regularNode[r])] = chain(static_cast<int>(regular[r].size() / sectorSize));

  QByteArray out;
  out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.append(16, '\0');  // class id
  appendU16(out, 0x3E);
  appendU16(out, sectorShift_ == 12 ? 4 : 3);
  appendU16(out, 0xFFFE);
  appendU16(out, static_cast<std::uint16_t>(sectorShift_));
  appendU16(out, 6);
  out.append(6, '\0');
  appendU32(out, sectorShift_ == 12 ? std::uint32_t(directorySectors) : 0);
  appendU32(out, std::uint32_t(fatSectors));
  appendU32(out, directoryStart);
  appendU32(out, 0);  // transaction signature
  appendU32(out, kCutoff);
  appendU32(out, miniFatStart);
  appendU32(out, std::uint32_t(miniFatBytes.size() / sectorSize));
  appendU32(out, difatList.empty() ? kEnd : difatList.front());
  appendU32(out, std::uint32_t(difatList.size()));
  for (int k = 0; k < 109; ++k) appendU32(out, k < fatSectors ? fatList[static_cast<std::size_t>(k)] : kFree);
  out = padded(out, sectorSize);

  for (std::uint32_t v : fat) appendU32(out, v);
  std::size_t listed = 109;
  for (std::size_t d = 0; d < difatList.size(); ++d) {
    for (int k = 0; k < perSector - 1; ++k, ++listed)
      appendU32(out, listed < fatList.size() ? fatList[listed] : kFree);
    appendU32(out, d + 1 < difatList.size() ? difatList[d + 1] : kEnd);
  }

  QByteArray directory;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    QByteArray entry(128, '\0');
    const QString name = node.name.left(31);
    std::memcpy(entry.data(), name.utf16(), static_cast<std::size_t>(name.size()) * 2);
    qToLittleEndian<quint16>(static_cast<quint16>((name.size() + 1) * 2), entry.data() + 64);
    entry[66] = static_cast<char>(node.type);
    entry[67] = 1;  // black
    qToLittleEndian<qint32>(left[i], entry.data() + 68);
    qToLittleEndian<qint32>(right[i], entry.data() + 72);
    qToLittleEndian<qint32>(node.type == 2 ? -1 : child[i], entry.data() + 76);
    if (i == 0) std::memcpy(entry.data() + 80, rootClassId_.data(), 16);
    const std::uint32_t first = i == 0 ? (mini.isEmpty() ? kEnd : miniStart) : start[i];
    qToLittleEndian<quint32>(first, entry.data() + 116);
    const std::uint64_t size = i == 0 ? std::uint64_t(mini.size()) : std::uint64_t(node.bytes.size());
    qToLittleEndian<quint64>(size, entry.data() + 120);
    directory.append(entry);
  }
  out.append(padded(directory, sectorSize));
  out.append(miniFatBytes);
  out.append(miniBytes);
  for (const QByteArray& bytes : regular) out.append(bytes);
  return out;
}

void putU32(QByteArray& bytes, qint64 at, std::uint32_t value) {
  qToLittleEndian<quint32>(value, bytes.data() + at);
}

std::uint32_t getU32(const QByteArray& bytes, qint64 at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}

qint64 cfbEntryOffset(const QByteArray& file, int entry) {
  const qint64 sectorSize = qint64(1) << (static_cast<unsigned char>(file[30]) & 31);
  return (qint64(getU32(file, 48)) + 1) * sectorSize + 128 * entry;
}

namespace {

CfbProperty typed(std::uint32_t id, std::uint16_t type, const QByteArray& value) {
  QByteArray bytes;
  appendU16(bytes, type);
  appendU16(bytes, 0);
  bytes.append(value);
  return {id, bytes};
}

}  // namespace

CfbProperty vtI2(std::uint32_t id, std::int16_t value) {
  QByteArray v;
  appendU16(v, static_cast<std::uint16_t>(value));
  appendU16(v, 0);
  return typed(id, 2, v);
}

CfbProperty vtI4(std::uint32_t id, std::int32_t value) {
  QByteArray v;
  appendU32(v, static_cast<std::uint32_t>(value));
  return typed(id, 3, v);
}

CfbProperty vtLpstr(std::uint32_t id, const QByteArray& bytes) {
  QByteArray v;
  appendU32(v, std::uint32_t(bytes.size() + 1));
  v.append(bytes).append('\0');
  return typed(id, 30, padded(v, 4));
}

CfbProperty vtLpwstr(std::uint32_t id, const QString& text) {
  QByteArray v;
  appendU32(v, std::uint32_t(text.size() + 1));
  v.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).append(2, '\0');
  return typed(id, 31, padded(v, 4));
}

CfbProperty vtFiletime(std::uint32_t id, std::uint64_t ticks) {
  QByteArray v;
  appendU64(v, ticks);
  return typed(id, 64, v);
}

CfbProperty vtClipboard(std::uint32_t id, std::uint32_t format, const QByteArray& data) {
  QByteArray v;
  appendU32(v, std::uint32_t(data.size() + 8));
  appendU32(v, 0xFFFFFFFF);
  appendU32(v, format);
  v.append(data);
  return typed(id, 71, padded(v, 4));
}

std::uint64_t fileTime(qint64 msecsSinceEpoch) {
  return std::uint64_t(msecsSinceEpoch + 11644473600000LL) * 10000;
}

QByteArray propertySet(const std::vector<CfbProperty>& properties) {
  QByteArray section;
  const std::uint32_t tableBytes = 8 + 8 * std::uint32_t(properties.size());
  QByteArray values;
  QByteArray table;
  for (const CfbProperty& p : properties) {
    appendU32(table, p.id);
    appendU32(table, tableBytes + std::uint32_t(values.size()));
    values.append(p.typedValue);
  }
  appendU32(section, tableBytes + std::uint32_t(values.size()));
  appendU32(section, std::uint32_t(properties.size()));
  section.append(table).append(values);

  QByteArray out;
  appendU16(out, 0xFFFE);  // byte order
  appendU16(out, 0);       // version
  appendU32(out, 0x00020005);
  out.append(16, '\0');  // class id
  appendU32(out, 1);     // sections
  // FMTID_SummaryInformation
  out.append("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  appendU32(out, 48);
  return out.append(section);
}

QByteArray dib8(int width, int height) {
  QByteArray out;
  appendU32(out, 40);
  appendU32(out, std::uint32_t(width));
  appendU32(out, std::uint32_t(height));
  appendU16(out, 1);
  appendU16(out, 8);
  appendU32(out, 0);  // BI_RGB
  const int stride = (width + 3) / 4 * 4;
  appendU32(out, std::uint32_t(stride * height));
  appendU32(out, 2835);
  appendU32(out, 2835);
  appendU32(out, 0);  // colours used: all 256
  appendU32(out, 0);
  for (int i = 0; i < 256; ++i) {
    const char grey = static_cast<char>(i);
    out.append(grey).append(grey).append(grey).append('\0');
  }
  for (int y = 0; y < height; ++y) {
    QByteArray row(stride, '\0');
    for (int x = 0; x < width; ++x) row[x] = static_cast<char>((x * 255) / std::max(1, width - 1));
    out.append(row);
  }
  return out;
}

QByteArray zlibBehind(const QByteArray& data, int header) {
  QByteArray out(header, '\x11');
  // qCompress puts the length before the zlib stream: cut it off.
  out.append(qCompress(data, 6).mid(4));
  return out;
}

QByteArray solidEdgePartFile(const SolidEdgePart& part) {
  std::vector<CfbProperty> properties{vtI2(1, 1252)};
  if (!part.title.isNull()) properties.push_back(vtLpstr(2, part.title.toLatin1()));
  properties.push_back(vtLpstr(3, QByteArray()));  // an empty subject gives no line
  if (!part.author.isNull()) properties.push_back(vtLpstr(4, part.author.toLatin1()));
  if (part.created) properties.push_back(vtFiletime(12, fileTime(part.created)));
  if (part.lastSaved) properties.push_back(vtFiletime(13, fileTime(part.lastSaved)));
  if (part.thumbnail) properties.push_back(vtClipboard(17, 8, dib8(32, 24)));
  CfbWriter w;
  w.addStream(QChar(5) + QStringLiteral("SummaryInformation"), propertySet(properties));
  w.addStream(QStringLiteral("Rootstg/Attributes"), QByteArray(200, '\x42'));
  if (!part.parasolid.isEmpty()) {
    if (part.parasolidPath.startsWith(QLatin1String("PARASOLID/"))) {
      w.addStream(part.parasolidPath, part.parasolid);
    } else {
      w.addStream(part.parasolidPath, zlibBehind(part.parasolid, 12));
    }
  }
  return w.finish();
}

AttachmentItem attachmentText(const QString& text) {
  AttachmentItem item;
  item.text = text;
  return item;
}

AttachmentItem attachmentMatrix(const std::array<double, 9>& rows, double tx, double ty, double tz) {
  AttachmentItem item;
  item.isMatrix = true;
  item.matrix = {rows[0], rows[1], rows[2], 0, rows[3], rows[4], rows[5], 0,
                 rows[6], rows[7], rows[8], 0, tx,      ty,      tz,      1};
  return item;
}

QByteArray attachmentsStream(const std::vector<AttachmentItem>& items) {
  QByteArray out("\x01\x00\x07\x00", 4);
  for (const AttachmentItem& item : items) {
    out.append("\x00\x00\x05\x10\x00\x00", 6);  // record junk that is no text
    if (item.isMatrix) {
      for (double v : item.matrix) appendF64(out, v);
    } else {
      out.append(reinterpret_cast<const char*>(item.text.utf16()), item.text.size() * 2);
    }
  }
  out.append("\x00\x00\x00\x00", 4);
  return out;
}

QByteArray solidEdgeAssemblyFile(const QByteArray& attachments) {
  CfbWriter w;
  w.addStream(QChar(5) + QStringLiteral("SummaryInformation"),
              propertySet({vtI2(1, 1252), vtLpstr(2, "Getriebe")}));
  w.addStream(QStringLiteral("Attachments"), attachments);
  return w.finish();
}

std::vector<std::pair<QString, QByteArray>> solidEdgeFixtureSet() {
  XtWriter box;
  writeXtBox(box, 0, 0, 0, 0.02, 0.03, 0.04);
  XtWriter cylinder;
  writeXtCylinder(cylinder, 0, 0, 0, 0.01, 0.025);
  SolidEdgePart getriebe;
  getriebe.created = QDateTime(QDate(2020, 11, 2), QTime(8, 15), QTimeZone::utc()).toMSecsSinceEpoch();
  getriebe.lastSaved = QDateTime(QDate(2021, 3, 5), QTime(14, 7, 30), QTimeZone::utc()).toMSecsSinceEpoch();
  getriebe.parasolid = box.finish();
  SolidEdgePart kasten;
  kasten.title = QStringLiteral("Kasten");
  kasten.parasolid = getriebe.parasolid;
  kasten.parasolidPath = QStringLiteral("PARASOLID/STREAM1.P_B");
  SolidEdgePart zylinder;
  zylinder.title = QStringLiteral("Zylinder");
  zylinder.parasolid = cylinder.finish();
  zylinder.parasolidPath = QStringLiteral("PARASOLID/STREAM1.P_B");
  SolidEdgePart blech;
  blech.title = QStringLiteral("Blech");
  const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> quarterTurn{0, 1, 0, -1, 0, 0, 0, 0, 1};  // 90° about z
  const QByteArray attachments = attachmentsStream({
      attachmentText(QStringLiteral("D:\\Konstruktion\\Kasten.par")),
      attachmentMatrix(identity, 0, 0, 0),
      attachmentText(QStringLiteral("Kasten.par:1")),
      attachmentMatrix(quarterTurn, 0.1, 0, 0),
      attachmentText(QStringLiteral("Kasten.par:2")),
      attachmentText(QStringLiteral("D:\\Konstruktion\\Zylinder.par")),
      attachmentMatrix(identity, 0, 0.1, 0),
      attachmentText(QStringLiteral("Zylinder.par:1")),
  });
  QByteArray selfListing;
  {
    std::vector<AttachmentItem> items{attachmentText(QStringLiteral("C:\\Baugruppen\\Kreis.asm"))};
    for (int k = 1; k <= 10; ++k) {
      items.push_back(attachmentMatrix(identity, 0.01 * k, 0, 0));
      items.push_back(attachmentText(QStringLiteral("Kreis.asm:%1").arg(k)));
    }
    selfListing = solidEdgeAssemblyFile(attachmentsStream(items));
  }
  QByteArray badShift = solidEdgePartFile(blech);
  badShift[30] = 10;
  QByteArray fatPastEnd = solidEdgePartFile(blech);
  putU32(fatPastEnd, 76, 0x00FFFFFF);
  QByteArray loopingDirectory = solidEdgePartFile(blech);
  // The directory's first sector is its own successor.
  const std::uint32_t directory = getU32(loopingDirectory, 48);
  putU32(loopingDirectory, 512 * (qint64(getU32(loopingDirectory, 76)) + 1) + 4 * qint64(directory),
         directory);
  return {
      {QStringLiteral("Getriebe.par"), solidEdgePartFile(getriebe)},
      {QStringLiteral("baugruppe/Kasten.par"), solidEdgePartFile(kasten)},
      {QStringLiteral("baugruppe/Zylinder.par"), solidEdgePartFile(zylinder)},
      {QStringLiteral("Blech.psm"), solidEdgePartFile(blech)},
      {QStringLiteral("baugruppe/Getriebe.asm"), solidEdgeAssemblyFile(attachments)},
      {QStringLiteral("kreis/Kreis.asm"), selfListing},
      {QStringLiteral("Sektorgroesse.par"), badShift},
      {QStringLiteral("FAT-ausserhalb.par"), fatPastEnd},
      {QStringLiteral("Verzeichnisschleife.par"), loopingDirectory},
      {QStringLiteral("Text.par"), QByteArray("Dies ist keine Solid-Edge-Datei.\n")},
  };
}

}  // namespace tvk::test
