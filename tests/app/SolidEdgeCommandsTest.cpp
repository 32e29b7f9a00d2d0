// Solid Edge files through --batch and --convert, run as processes without
// any display; results read back through the kernel's STEP reader.
#include "io/Import.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

// A failing ASSERT leaves only this helper; the calling test goes on.
void writeFixtureSet(const TempDir& dir, const QString& folder) {
  for (const auto& [name, bytes] : solidEdgeFixtureSet()) {
    // The names may contain subfolders, which must exist before the file is written.
    ASSERT_TRUE(QFileInfo(dir.file(folder + QLatin1Char('/') + name)).dir().mkpath(QStringLiteral(".")));
    dir.write(folder + QLatin1Char('/') + name, bytes);
  }
}

TEST(SolidEdgeCommands, BatchAndConvertPlaceTheAssemblysOccurrences) {
  TempDir dir;
  writeFixtureSet(dir, QStringLiteral("quelle"));
  const TarvikRun batch = runTarvik(
      {QStringLiteral("--batch"), dir.file(QStringLiteral("quelle/baugruppe")) + QStringLiteral(":") +
                                      dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_EQ(batch.code, 0) << batch.err.toStdString();
  // Compares the whole output, order included. The two parts count as files of their own although
  // the assembly contains them too.
  EXPECT_EQ(
      batch.outLines(),
      QStringList({QStringLiteral("OK   Getriebe.asm"), QStringLiteral("OK   Kasten.par"),
                   QStringLiteral("OK   Zylinder.par"), QStringLiteral("3 von 3 Dateien umgewandelt")}));
  // The conversion of the assembly alone loads its parts as the batch does.
  const QString converted = dir.file(QStringLiteral("Getriebe.step"));
  const TarvikRun convert =
      runTarvik({QStringLiteral("--convert"),
                 dir.file(QStringLiteral("quelle/baugruppe/Getriebe.asm")) + ':' + converted});
  EXPECT_EQ(convert.code, 0) << convert.err.toStdString();
  // value(0) yields an empty string when nothing was printed, so the comparison fails without an
  // index out of range. The three bodies are the occurrences, not the two part files.
  EXPECT_EQ(convert.outLines().value(0), QStringLiteral("Solid Edge Baugruppe: 3 Körper → ") + converted);

  for (const QString& file : {dir.file(QStringLiteral("ziel/Getriebe.step")), converted}) {
    SCOPED_TRACE(file.toStdString());
    const io::ImportResult back = io::importShapes(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    // Has to be an ASSERT, as the loop below indexes three bodies.
    ASSERT_EQ(back.bodies.size(), 3);
    // Kasten.par:1 unmoved, Kasten.par:2 turned 90° about z and moved 100 mm
    // along x, Zylinder.par:1 moved 100 mm along y.
    struct Expected {
      double volume;
      gp_Pnt centre;
    };
    // The box measures 20 × 30 × 40 mm, so its volume is 24000 and its centre (10, 15, 20). The
    // quarter turn takes (10, 15) to (-15, 10), and the shift by 100 makes that (85, 10). The
    // cylinder has radius 10 and height 25, with its centre at half the height.
    const Expected expected[] = {
        {24000, gp_Pnt(10, 15, 20)}, {24000, gp_Pnt(85, 10, 20)}, {M_PI * 100 * 25, gp_Pnt(0, 100, 12.5)}};
    // Bodies are matched by index, so this also checks that the order of the occurrences survives
    // the STEP file.
    for (int i = 0; i < 3; ++i) {
      GProp_GProps props;
      BRepGProp::VolumeProperties(back.bodies[i].shape, props);
      // Mass is the volume here, as no density is given. The tolerance is relative: 0.024 mm³ for
      // the box.
      EXPECT_NEAR(props.Mass(), expected[i].volume, expected[i].volume * 1e-6) << i;
      EXPECT_LT(props.CentreOfMass().Distance(expected[i].centre), 1e-6) << i;
    }
  }
}

TEST(SolidEdgeCommands, BadFilesFromOutside) {
  TempDir dir;
  writeFixtureSet(dir, QStringLiteral("quelle"));
  // The batch run loads assemblies through the component loader, which
  // refuses the self-listing one at its first repetition.
  QElapsedTimer clock;
  clock.start();
  const TarvikRun batch =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("quelle")) + QStringLiteral(":") +
                                                dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
  // One failed file is enough for code 1, yet the run goes on: the list below also expects a file
  // that succeeded.
  EXPECT_EQ(batch.code, 1);
  const QStringList lines = batch.outLines();
  // Only these lines must occur, in any order; the output may hold others.
  for (const QString& line : {
           QStringLiteral("FEHL FAT-ausserhalb.par – Keine gültige Solid-Edge-Datei: Beschädigte FAT"),
           QStringLiteral("FEHL Sektorgroesse.par – Keine gültige Solid-Edge-Datei: Ungültige Sektorgröße"),
           QStringLiteral("FEHL Text.par – Keine gültige Solid-Edge-Datei: Kein OLE-Verbunddokument"),
           QStringLiteral("OK   Getriebe.par"),
           QStringLiteral("FEHL kreis/Kreis.asm – Baugruppe verweist zu tief auf sich selbst"),
       })
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << batch.out.toStdString();
  // Looks for part of a line, so more text may follow the message, but exactly one line may carry
  // it.
  EXPECT_TRUE(lines
                  .filter(QStringLiteral("FEHL Blech.psm – Diese Solid-Edge-Datei enthält keine lesbaren "
                                         "Parasolid-Geometriedaten"))
                  .size() == 1)
      << batch.out.toStdString();
}

// A compound file put together byte by byte from the published layout, not
// by the generator: 512-byte sectors, one FAT sector (0), the directory (1),
// the mini FAT (2) and the mini stream (from 3). The root holds one stream,
// which lies in the mini stream (it must stay below 4096 bytes).
struct HandMadeCfb {
  QByteArray stream;
  QString streamName = QStringLiteral("JDATA");
  // Changes only what the header claims: bytes() lays out sectors of 512 bytes (1 << 9) whatever
  // stands here.
  int sectorShift = 9;
  int rootType = 5;
  quint32 fatSectors = 1;  // more than the one listed in the header send the reader to the DIFAT
  quint32 difatSectors = 0;
  // The end-of-chain mark, meaning that there is no DIFAT sector.
  quint32 firstDifat = 0xFFFFFFFE;

  QByteArray bytes() const {
    // From the cutoff in the header upwards, a reader would look for the stream in ordinary
    // sectors, and none are written for it. The limit also keeps the mini stream to at most 8
    // sectors, so one FAT sector and one mini FAT sector suffice.
    EXPECT_LT(stream.size(), 4096);
    const auto put32 = [](QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    // Both counts round up: 100 bytes take 2 mini sectors of 64 bytes, and those 128 bytes take 1
    // sector of 512.
    const int miniSectors = int((stream.size() + 63) / 64);
    const int containerSectors = (miniSectors * 64 + 511) / 512;
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    header[24] = 0x3E;
    header[26] = 3;
    header[28] = char(0xFE);
    header[29] = char(0xFF);
    header[30] = char(sectorShift);
    // Mini sectors of 1 << 6 = 64 bytes, the size miniSectors is computed with.
    header[32] = 6;
    put32(header, 44, fatSectors);
    put32(header, 48, 1);           // first directory sector
    put32(header, 56, 4096);        // mini stream cutoff
    put32(header, 60, 2);           // first mini FAT sector
    put32(header, 64, 1);           // mini FAT sectors
    put32(header, 68, firstDifat);  // first DIFAT sector
    put32(header, 72, difatSectors);
    // Slot 0 names sector 0 as the FAT, the others are marked free. The 109 slots fill the header
    // exactly: 76 + 4 * 109 = 512.
    for (int i = 0; i < 109; ++i) put32(header, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);

    // Filling with 0xFF marks every entry as free; only sectors in use are overwritten.
    QByteArray fat(512, char(0xFF));
    put32(fat, 0, 0xFFFFFFFD);  // the FAT's own sector
    put32(fat, 4, 0xFFFFFFFE);  // directory
    put32(fat, 8, 0xFFFFFFFE);  // mini FAT
    // Chains the mini stream from sector 3 on. With two sectors, entry 3 points to 4 and entry 4
    // ends the chain.
    for (int s = 0; s < containerSectors; ++s)
      put32(fat, 4 * (3 + s), s + 1 < containerSectors ? quint32(4 + s) : 0xFFFFFFFE);

    QByteArray directory(512, '\0');
    // Writes directory entry n, 128 bytes long, so four fit into the sector. A name must stay
    // below 32 characters to leave room for its terminator before offset 64.
    const auto entry = [&](int n, const QString& name, int type, qint32 child, quint32 start, quint32 size) {
      const int at = 128 * n;
      for (int i = 0; i < name.size(); ++i)
        qToLittleEndian(name.at(i).unicode(), directory.data() + at + 2 * i);
      // The length is in bytes and includes the terminator, which the zero fill supplies: "JDATA"
      // gives 12.
      qToLittleEndian(quint16(2 * (name.size() + 1)), directory.data() + at + 64);
      directory[at + 66] = char(type);
      put32(directory, at + 68, 0xFFFFFFFF);
      put32(directory, at + 72, 0xFFFFFFFF);
      put32(directory, at + 76, quint32(child));
      put32(directory, at + 116, start);
      put32(directory, at + 120, size);
    };
    // The root's start is an ordinary sector, where the mini stream begins. The start 0 of the
    // stream below is a mini sector, because its size lies under the cutoff.
    entry(0, QStringLiteral("Root Entry"), rootType, 1, 3, quint32(miniSectors * 64));
    entry(1, streamName, 2, -1, 0, quint32(stream.size()));
    // Unused entries need their links set to none as well, since a zero would point to entry 0.
    for (int n = 2; n < 4; ++n) {
      put32(directory, 128 * n + 68, 0xFFFFFFFF);
      put32(directory, 128 * n + 72, 0xFFFFFFFF);
      put32(directory, 128 * n + 76, 0xFFFFFFFF);
    }

    QByteArray miniFat(512, char(0xFF));
    for (int m = 0; m < miniSectors; ++m)
      put32(miniFat, 4 * m, m + 1 < miniSectors ? quint32(m + 1) : 0xFFFFFFFE);

    QByteArray container = stream;
    // Pads to whole sectors; the directory still holds the stream's true length.
    container.append(QByteArray(containerSectors * 512 - stream.size(), '\0'));
    // This order gives the sector numbers used above: sector n starts at byte 512 * (n + 1), so
    // the mini stream's sector 3 starts at 2048.
    return header + fat + directory + miniFat + container;
  }
};

TEST(SolidEdgeCommands, HandMadeCompoundFilesFromOutside) {
  XtWriter box;
  // Lengths are in metres here and come back in millimetres: 0.02 × 0.03 × 0.04 becomes the volume
  // of 24000 checked below.
  writeXtBox(box, 0, 0, 0, 0.02, 0.03, 0.04);
  TempDir dir;
  HandMadeCfb part;
  part.stream = box.finish();
  HandMadeCfb empty;
  // A well-formed container whose stream holds no geometry, so the file must fail after the
  // container has been read.
  empty.stream = QByteArray(100, 'x');
  // This and the next two start as copies of the good part and change header or directory values
  // only, so each error message can be traced to that change.
  HandMadeCfb noRoot = part;
  noRoot.rootType = 1;
  HandMadeCfb bigSectors = part;
  bigSectors.sectorShift = 10;
  HandMadeCfb lostDifat = part;
  // Two FAT sectors are claimed but the header lists one, which sends the reader to the DIFAT at
  // sector 50. The file ends at sector 10 at the latest.
  lostDifat.fatSectors = 2;
  lostDifat.difatSectors = 1;
  lostDifat.firstDifat = 50;
  const std::pair<QString, const HandMadeCfb*> files[] = {
      {QStringLiteral("Kasten.par"), &part},     {QStringLiteral("Leer.psm"), &empty},
      {QStringLiteral("Wurzel.par"), &noRoot},   {QStringLiteral("Sektor.par"), &bigSectors},
      {QStringLiteral("Difat.par"), &lostDifat},
  };
  for (const auto& [name, file] : files) dir.write(QStringLiteral("quelle/") + name, file->bytes());

  // Converting the unchanged part first shows that the hand-made layout is readable, so the
  // failures below come from the altered values.
  const TarvikRun convert = runTarvik(
      {QStringLiteral("--convert"), dir.file(QStringLiteral("quelle/Kasten.par")) + QStringLiteral(":") +
                                        dir.file(QStringLiteral("Kasten.step"))});
  EXPECT_EQ(convert.code, 0) << convert.err.toStdString();
  EXPECT_TRUE(convert.outLines().contains(QStringLiteral("Solid Edge Bauteil: 1 Körper → ") +
                                          dir.file(QStringLiteral("Kasten.step"))))
      << convert.out.toStdString();
  const io::ImportResult back = io::importShapes(dir.file(QStringLiteral("Kasten.step")));
  ASSERT_TRUE(back.ok) << back.error.toStdString();
  ASSERT_EQ(back.bodies.size(), 1);
  GProp_GProps props;
  BRepGProp::VolumeProperties(back.bodies[0].shape, props);
  EXPECT_NEAR(props.Mass(), 24000, 24000 * 1e-6);

  const TarvikRun batch =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("quelle")) + QStringLiteral(":") +
                                                dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_EQ(batch.code, 1);
  const QStringList lines = batch.outLines();
  for (const QString& line : {
           QStringLiteral("OK   Kasten.par"),
           QStringLiteral("FEHL Wurzel.par – Keine gültige Solid-Edge-Datei: Kein Wurzelverzeichnis"),
           QStringLiteral("FEHL Sektor.par – Keine gültige Solid-Edge-Datei: Ungültige Sektorgröße"),
           QStringLiteral("FEHL Difat.par – Keine gültige Solid-Edge-Datei: Beschädigte DIFAT"),
       })
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << batch.out.toStdString();
  EXPECT_EQ(lines
                .filter(QStringLiteral("FEHL Leer.psm – Diese Solid-Edge-Datei enthält keine lesbaren "
                                       "Parasolid-Geometriedaten"))
                .size(),
            1)
      << batch.out.toStdString();
}

}  // namespace
}  // namespace tvk::test
