// Compound files and property sets from the generator, intact and damaged at
// the offsets the format's layout gives.
#include "io/CompoundFile.h"
#include "tests/support/CfbWriter.h"

#include <QDateTime>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace tvk::io;
using namespace tvk::test;

namespace {

QByteArray pattern(int size, int seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

int entryNamed(const CompoundFile& file, const QString& name) {
  for (std::size_t i = 0; i < file.entries().size(); ++i)
    if (file.entries()[i].name == name) return static_cast<int>(i);
  return -1;
}

// Sector number s's offset in a file of 512-byte sectors.
qint64 sectorOffset(qint64 s) {
  return (s + 1) * 512;
}

}  // namespace

TEST(CompoundFile, OpenFailures) {
  CfbWriter plain;
  plain.addStream(QStringLiteral("Daten"), pattern(5000, 1));
  const QByteArray good = plain.finish();
  CfbWriter many;
  many.setMinimumFatSectors(120);  // the FAT sector list runs on into the DIFAT
  many.addStream(QStringLiteral("Daten"), pattern(100, 2));
  const QByteArray withDifat = many.finish();
  ASSERT_NE(getU32(withDifat, 72), 0u);

  auto patched = [](QByteArray bytes, const std::function<void(QByteArray&)>& change) {
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* label;
    QByteArray bytes;
    const char* error;
  };
  const Case cases[] = {
      {"511 Bytes", good.left(511), "Kein OLE-Verbunddokument"},
      {"Signatur", patched(good, [](QByteArray& b) { b[0] = 'X'; }), "Kein OLE-Verbunddokument"},
      {"Sektorgröße 1024", patched(good, [](QByteArray& b) { b[30] = 10; }), "Ungültige Sektorgröße"},
      {"Minisektor größer als Sektor", patched(good, [](QByteArray& b) { b[32] = 10; }),
       "Ungültige Sektorgröße"},
      {"FAT hinter dem Ende", patched(good, [](QByteArray& b) { putU32(b, 76, 5000); }), "Beschädigte FAT"},
      {"DIFAT hinter dem Ende", patched(withDifat, [](QByteArray& b) { putU32(b, 68, 0x00FFFFFF); }),
       "Beschädigte DIFAT"},
      {"Speicher als erster Eintrag", patched(good, [](QByteArray& b) { b[cfbEntryOffset(b, 0) + 66] = 1; }),
       "Kein Wurzelverzeichnis"},
  };
  for (const Case& c : cases) {
    CompoundFile file;
    QString error = QStringLiteral("unberührt");
    EXPECT_FALSE(file.open(c.bytes, &error)) << c.label;
    EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.label;
  }
  CompoundFile file;
  QString error = QStringLiteral("unberührt");
  EXPECT_TRUE(file.open(withDifat, &error));
  EXPECT_EQ(error, QStringLiteral("unberührt"));
  EXPECT_EQ(file.fat().size(), 120u * 128);
  EXPECT_EQ(file.stream(entryNamed(file, QStringLiteral("Daten"))), pattern(100, 2));
}

TEST(CompoundFile, StreamsInBothSectorSizesAndTheMiniStream) {
  for (const int shift : {9, 12}) {
    CfbWriter w(shift);
    w.addStream(QStringLiteral("Klein"), pattern(4095, 3));
    w.addStream(QStringLiteral("Grenze"), pattern(4096, 4));
    w.addStream(QStringLiteral("Model/Data"), pattern(9000, 5));
    w.addStream(QStringLiteral("Model/Leer"), QByteArray());
    std::array<unsigned char, 16> id;
    for (int i = 0; i < 16; ++i) id[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    w.setRootClassId(id);
    CompoundFile file;
    ASSERT_TRUE(file.open(w.finish(), nullptr)) << shift;
    EXPECT_EQ(file.sectorSize(), 1u << shift);
    EXPECT_EQ(file.stream(entryNamed(file, QStringLiteral("Klein"))), pattern(4095, 3));
    EXPECT_EQ(file.stream(entryNamed(file, QStringLiteral("Grenze"))), pattern(4096, 4));
    EXPECT_TRUE(file.stream(entryNamed(file, QStringLiteral("Leer"))).isEmpty());
    const int data = file.findEntry(QStringLiteral("Model/Data"));
    ASSERT_GT(data, 0);
    EXPECT_EQ(file.entryPath(data), QStringLiteral("Model/Data"));
    EXPECT_EQ(file.stream(data), pattern(9000, 5));
    EXPECT_EQ(file.findEntry(QStringLiteral("model/data")), -1);
    EXPECT_EQ(file.findEntry(QString()), 0);
    EXPECT_TRUE(file.stream(file.findEntry(QStringLiteral("Model"))).isEmpty());
    EXPECT_EQ(file.rootClassId(), QStringLiteral("03020100-0504-0706-0809-0A0B0C0D0E0F"));
  }
}

TEST(CompoundFile, DamagedButReadable) {
  CfbWriter w;
  w.addStream(QStringLiteral("Groß"), pattern(5000, 6));
  w.addStream(QStringLiteral("Waise"), pattern(100, 7), false);
  QByteArray bytes = w.finish();
  const int big = 1;
  // With 512-byte sectors the high half of a size is not read.
  putU32(bytes, cfbEntryOffset(bytes, big) + 124, 0xDEADBEEF);
  // The stream is the right sibling of itself.
  putU32(bytes, cfbEntryOffset(bytes, big) + 72, big);
  // Three FAT sectors announced, the header lists one.
  putU32(bytes, 44, 3);
  CompoundFile file;
  ASSERT_TRUE(file.open(bytes, nullptr));
  EXPECT_EQ(file.fat().size(), 128u);
  ASSERT_EQ(file.entries()[big].name, QStringLiteral("Groß"));
  EXPECT_EQ(file.stream(big), pattern(5000, 6));
  EXPECT_EQ(file.entryPath(big), QStringLiteral("Groß"));
  const int orphan = entryNamed(file, QStringLiteral("Waise"));
  EXPECT_EQ(file.entries()[static_cast<std::size_t>(orphan)].parent, -1);
  EXPECT_EQ(file.entryPath(orphan), QStringLiteral("Waise"));
  EXPECT_EQ(file.findEntry(QStringLiteral("Waise")), orphan);
  EXPECT_EQ(file.stream(orphan), pattern(100, 7));
}

// Loops and counts from the file end at once and take memory by the file's
// size, not by the numbers it states.
TEST(CompoundFile, LoopsAndHugeCountsEndAtOnce) {
  CfbWriter w;
  w.addStream(QStringLiteral("A"), pattern(6000, 8));
  const QByteArray good = w.finish();
  const qint64 fatAt = sectorOffset(getU32(good, 76));
  const std::uint32_t directory = getU32(good, 48);

  QByteArray loops = good;
  // The directory's sector follows itself, the stream's last sector leads
  // back to its first.
  putU32(loops, fatAt + 4 * directory, directory);
  const std::uint32_t first = getU32(loops, cfbEntryOffset(loops, 1) + 116);
  const std::uint32_t last = first + 6000 / 512;
  putU32(loops, fatAt + 4 * last, first);
  putU32(loops, cfbEntryOffset(loops, 1) + 120, 0xFFFFFFFF);  // and the size asks for 4 GiB
  CompoundFile file;
  ASSERT_TRUE(file.open(loops, nullptr));
  EXPECT_EQ(file.entries().size(), 4u);  // one directory sector: the root, A and two free records
  const QByteArray a = file.stream(1);
  EXPECT_EQ(a.size(), (last - first + 1) * 512);
  EXPECT_EQ(a.left(6000), pattern(6000, 8));

  CfbWriter many;
  many.setMinimumFatSectors(120);
  const QByteArray withDifat = many.finish();
  QByteArray difatCycle = withDifat;
  putU32(difatCycle, sectorOffset(getU32(difatCycle, 68)) + 508, getU32(difatCycle, 68));
  putU32(difatCycle, 72, 0xFFFFFFFF);
  QByteArray announced = good;
  putU32(announced, 44, 0xFFFFFFFF);
  for (const QByteArray& bytes : {difatCycle, announced}) {
    CompoundFile f;
    ASSERT_TRUE(f.open(bytes, nullptr));
    EXPECT_LE(f.fat().size() * 4, std::size_t(bytes.size()));
  }
}

// Streams whose chains share their sectors read no more than the stated
// multiple of the file in all.
TEST(CompoundFile, CrossLinkedStreamsStayWithinTheReadBudget) {
  CfbWriter w;
  w.addStream(QStringLiteral("A"), pattern(200000, 9));
  for (int k = 0; k < 60; ++k) w.addStream(QStringLiteral("B%1").arg(k), pattern(5000, k));
  QByteArray bytes = w.finish();
  const qint64 a = cfbEntryOffset(bytes, 1);
  for (int k = 0; k < 60; ++k) {
    const qint64 entry = cfbEntryOffset(bytes, 2 + k);
    putU32(bytes, entry + 116, getU32(bytes, a + 116));
    putU32(bytes, entry + 120, 200000);
  }
  CompoundFile file;
  ASSERT_TRUE(file.open(bytes, nullptr));
  qint64 total = 0;
  for (std::size_t i = 0; i < file.entries().size(); ++i) total += file.stream(static_cast<int>(i)).size();
  EXPECT_GT(total, 200000);
  EXPECT_LE(total, CompoundFile::kReadFactor * bytes.size() + CompoundFile::kReadAllowance);
}

TEST(PropertySet, ValuesCodePagesAndDates) {
  const QByteArray utf8 = QStringLiteral("Grüße").toUtf8();
  const QByteArray set = propertySet({
      vtLpstr(2, utf8),
      vtI2(1, static_cast<std::int16_t>(65001)),
      vtLpstr(4, utf8),
      vtLpwstr(6, QStringLiteral("Ω-Lager")),
      vtI4(14, -7),
      vtFiletime(12, 0),
      vtFiletime(13, 116444736000000000ULL),
  });
  const QMap<int, QVariant> p = readPropertySet(set, nullptr);
  EXPECT_EQ(p.value(1).toInt(), static_cast<std::int16_t>(65001));
  EXPECT_EQ(p.value(2).toString(), QString::fromLatin1(utf8));
  EXPECT_EQ(p.value(4).toString(), QStringLiteral("Grüße"));
  EXPECT_EQ(p.value(6).toString(), QStringLiteral("Ω-Lager"));
  EXPECT_EQ(p.value(14).toInt(), -7);
  EXPECT_FALSE(p.contains(12));
  const QDateTime epoch = p.value(13).toDateTime();
  EXPECT_EQ(epoch, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()));
  EXPECT_EQ(epoch.toMSecsSinceEpoch(), 0);
  EXPECT_EQ(epoch.offsetFromUtc(), 0);
  // Cut anywhere, the set still decodes what lies before the cut.
  for (qsizetype size = 0; size < set.size(); ++size) (void)readPropertySet(set.left(size), nullptr);
}

TEST(PropertySet, ThumbnailAsBmp) {
  auto withCompression = [](QByteArray dib, std::uint32_t compression) {
    putU32(dib, 16, compression);
    return dib;
  };
  struct Case {
    const char* label;
    std::uint32_t format;
    QByteArray dib;
    qint64 pixelOffset;  // -1: no preview
  };
  const Case cases[] = {
      {"8 Bit", 8, dib8(4, 2), 14 + 40 + 1024},
      {"BI_BITFIELDS", 8, withCompression(dib8(4, 2), 3), 14 + 40 + 1024 + 12},
      {"Metafile", 3, dib8(4, 2), -1},
      {"zu kurz", 8, dib8(4, 2).left(39), -1},
  };
  for (const Case& c : cases) {
    QByteArray preview;
    readPropertySet(propertySet({vtClipboard(17, c.format, c.dib)}), &preview);
    if (c.pixelOffset < 0) {
      EXPECT_TRUE(preview.isEmpty()) << c.label;
      continue;
    }
    ASSERT_EQ(preview.size(), c.dib.size() + 14) << c.label;
    EXPECT_TRUE(preview.startsWith("BM"));
    EXPECT_EQ(getU32(preview, 2), std::uint32_t(c.dib.size() + 14));
    EXPECT_EQ(getU32(preview, 10), std::uint32_t(c.pixelOffset)) << c.label;
    EXPECT_EQ(preview.mid(14), c.dib);
  }
}
