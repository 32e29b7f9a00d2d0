// tarvik --batch QUELLE:ZIEL:FORMAT, run as a process without any display.
#include "io/Import.h"
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/FusionFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// The folder is passed along with the arguments, so that the relative source and target in value
// refer to it.
TarvikRun runBatch(const TempDir& dir, const QString& value) {
  return runTarvik({QStringLiteral("--batch"), value}, dir.path());
}

TEST(BatchCommand, ConvertsReadableFilesInCodeUnitOrderWithSubfolders) {
  TempDir dir;
  // The upper-case suffix of Teil.STEP has to be recognised, while .x.step, whose name starts with
  // a dot, must not turn up in the result.
  for (const char* name : {"src/Teil.STEP", "src/a.step", "src/B.step", "src/.x.step"})
    ASSERT_TRUE(writeBoxFile(dir.file(QString::fromUtf8(name))));
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/sub/c.igs"))));
  // A file that is accepted by its type but cannot be converted. Unlike notes.txt, which is
  // ignored, it counts towards the total.
  ASSERT_TRUE(writeFailingPart(dir.file(QStringLiteral("src/b.tvpart"))));
  dir.write(QStringLiteral("src/notes.txt"), "keine Geometrie");
  // A reader whose reason comes as a cause and a paragraph of advice.
  dir.write(QStringLiteral("src/leer.f3d"), zipArchive({{QStringLiteral("Manifest.dat"), "x"}}));
  dir.write(QStringLiteral("src/.versteckt/d.step"), readAll(dir.file(QStringLiteral("src/a.step"))));

  // The target is two folders deep and does not exist yet, so the run has to create it.
  const TarvikRun r = runBatch(dir, QStringLiteral("src:out/neu:stl"));
  // One failed file is enough for exit code 1, although the other files are still converted.
  EXPECT_EQ(r.code, 1);
  // Upper-case letters have smaller code units than lower-case ones, hence B and Teil before a.
  // The total of 6 leaves out the text file, the dot file and the hidden folder.
  EXPECT_EQ(r.outLines(),
            QStringList({
                QStringLiteral("OK   B.step"),
                QStringLiteral("OK   Teil.STEP"),
                QStringLiteral("OK   a.step"),
                QStringLiteral(
                    "FEHL b.tvpart – Feature „Extrusion1“ – Das Profil enthält keinen geschlossenen Bereich"),
                QStringLiteral("FEHL leer.f3d – Die Fusion-Datei enthält keine Körperdaten. In Fusion "
                               "„Datei → Exportieren → STEP“ wählen und die STEP-Datei in Tarvik öffnen "
                               "– Komponenten, Namen und Farben bleiben erhalten."),
                QStringLiteral("OK   sub/c.igs"),
                QStringLiteral("4 von 6 Dateien umgewandelt"),
            }));
  QDir out(dir.file(QStringLiteral("out/neu")));
  for (const char* name : {"B.stl", "Teil.stl", "a.stl", "sub/c.stl"})
    EXPECT_TRUE(io::importShapes(out.filePath(QString::fromUtf8(name))).ok) << name;
  EXPECT_FALSE(out.exists(QStringLiteral("b.stl")));
  // Counts hidden files as well, so leftovers of the failed or skipped inputs would show. c.stl
  // lies in the subfolder and is not among the three.
  EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(BatchCommand, FormatSuffixIsTakenAsGiven) {
  struct Case {
    const char* format;
    const char* output;
    const char* start;  // how the written file begins; empty when none is written
    const char* line;
  };
  const Case cases[] = {
      {"STEP", "a.STEP", "ISO-10303-21", "OK   a.step"},
      {"ply", "a.ply", "ply", "OK   a.step"},
      {"xyz", "a.xyz", "", "FEHL a.step – Unbekanntes Exportformat .xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/a.step"))));
    const TarvikRun r = runBatch(dir, QStringLiteral("src:out:") + QString::fromUtf8(c.format));
    // An empty start marks a case without output, and the exit code, the summary and the check of
    // the file all follow from it.
    const bool written = *c.start != 0;
    EXPECT_EQ(r.code, written ? 0 : 1);
    // value() yields an empty string when the process printed fewer lines, so a failed run shows
    // up as a mismatch instead of an index out of range.
    EXPECT_EQ(r.outLines().value(0), QString::fromUtf8(c.line));
    EXPECT_EQ(r.outLines().value(1), written ? QStringLiteral("1 von 1 Dateien umgewandelt")
                                             : QStringLiteral("0 von 1 Dateien umgewandelt"));
    const QByteArray bytes = readAll(dir.file(QStringLiteral("out/") + QString::fromUtf8(c.output)));
    if (written)
      EXPECT_TRUE(bytes.startsWith(c.start));
    else
      EXPECT_TRUE(bytes.isEmpty());
  }
}

TEST(BatchCommand, UsageAndEmptySource) {
  struct Case {
    const char* value;
    int code;
    const char* out;
    const char* err;
  };
  // The argument must split into exactly three parts at the colons. "in:out" has two, and the
  // drive letters raise the second case to five. Wrong usage goes to the error output with code 2,
  // whereas an empty or absent source folder is a successful run over 0 files.
  const Case cases[] = {
      {"in:out", 2, "", "Aufruf: --batch QUELLE:ZIEL:FORMAT\n"},
      {"C:\\in:D:\\out:step", 2, "", "Aufruf: --batch QUELLE:ZIEL:FORMAT\n"},
      {"leer:out:step", 0, "0 von 0 Dateien umgewandelt\n", ""},
      {"fehlt:out:step", 0, "0 von 0 Dateien umgewandelt\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("leer"));
    const TarvikRun r = runBatch(dir, QString::fromUtf8(c.value));
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    EXPECT_EQ(r.err, QString::fromUtf8(c.err));
  }
}

TEST(BatchCommand, NameslessBodyTakesCompleteBaseName) {
  TempDir dir;
  ASSERT_TRUE(writeNamelessStep(dir.file(QStringLiteral("src/teil.alt.step"))));
  // Makes sure the input really has no body name; otherwise the name found at the end could have
  // come from the file.
  ASSERT_TRUE(io::importShapes(dir.file(QStringLiteral("src/teil.alt.step"))).bodies.value(0).name.isEmpty());
  const TarvikRun r = runBatch(dir, QStringLiteral("src:out:step"));
  ASSERT_EQ(r.code, 0) << r.out.toStdString();
  const io::ImportResult back = io::importShapes(dir.file(QStringLiteral("out/teil.alt.step")));
  ASSERT_EQ(back.bodies.size(), 1);
  // Only the last suffix is dropped: teil.alt.step gives teil.alt, not teil.
  EXPECT_EQ(back.bodies[0].name, QStringLiteral("teil.alt"));
}

// Outputs that would collide, or land on a source, are refused instead of
// silently replacing a file.
TEST(BatchCommand, CollidingOutputsAndSourcesAreNeverOverwritten) {
  TempDir dir;
  // Both files map to the same output name, and the different body names tell later which of them
  // was written.
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/a.igs")), QStringLiteral("aus IGES")));
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/a.step")), QStringLiteral("aus STEP")));
  const QByteArray stepBefore = readAll(dir.file(QStringLiteral("src/a.step")));

  TarvikRun r = runBatch(dir, QStringLiteral("src:out:step"));
  EXPECT_EQ(r.code, 1);
  const QString collided = QDir::toNativeSeparators(QStringLiteral("out/a.step"));
  // a.igs sorts before a.step and so claims out/a.step first; the second file is reported as
  // failed.
  EXPECT_EQ(r.outLines(),
            QStringList({
                QStringLiteral("OK   a.igs"),
                QStringLiteral("FEHL a.step – Die Ausgabe %1 entsteht schon aus a.igs").arg(collided),
                QStringLiteral("1 von 2 Dateien umgewandelt"),
            }));
  const io::ImportResult written = io::importShapes(dir.file(QStringLiteral("out/a.step")));
  ASSERT_EQ(written.bodies.size(), 1);
  EXPECT_EQ(written.bodies[0].name, QStringLiteral("aus IGES"));

  // Converting a folder into itself would replace a.step twice over.
  r = runBatch(dir, QStringLiteral("src:src:step"));
  EXPECT_EQ(r.code, 1);
  const QString self = QDir::toNativeSeparators(QStringLiteral("src/a.step"));
  EXPECT_EQ(
      r.outLines(),
      QStringList({
          QStringLiteral("FEHL a.igs – Die Ausgabe %1 würde die Quelldatei a.step überschreiben").arg(self),
          QStringLiteral("FEHL a.step – Die Ausgabe %1 würde die Quelldatei a.step überschreiben").arg(self),
          QStringLiteral("0 von 2 Dateien umgewandelt"),
      }));
  EXPECT_EQ(readAll(dir.file(QStringLiteral("src/a.step"))), stepBefore);
}

}  // namespace
}  // namespace tvk::test
