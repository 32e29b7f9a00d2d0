// Fusion archives built by our own ZIP writer around generated SAB bodies,
// read through the import front end as a user opens them.
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "tests/io/ZipTestSupport.h"
#include "tests/support/FusionFixtures.h"
#include "tests/support/SabFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <cmath>

#include <sys/resource.h>

namespace tvk::io {
namespace {

using test::ArchiveEntries;
using test::fusionDesign;
using test::sabBoxesAndSheets;
using test::zipArchive;

const QString kStepHint = QStringLiteral(
    "\n\nIn Fusion „Datei → Exportieren → STEP“ wählen und die STEP-Datei in Tarvik öffnen – "
    "Komponenten, Namen und Farben bleiben erhalten.");

QStringList namesOf(const ImportResult& result) {
  QStringList names;
  for (const ImportedBody& body : result.bodies) names.append(body.name);
  return names;
}

TEST(FusionArchive, SolidsAreNamedAfterTheFileAndSheetsGoWhenSolidsExist) {
  const test::TempDir dir;
  const struct {
    int solids, sheets;
    QStringList names;
    QString detail;  // a detail line expected besides the entry count
  } cases[] = {
      {1, 2, {QStringLiteral("Halter")}, QStringLiteral("Flächenkörper ausgelassen: 2")},
      {3,
       0,
       {QStringLiteral("Halter – Körper 1"), QStringLiteral("Halter – Körper 2"),
        QStringLiteral("Halter – Körper 3")},
       {}},
      {0, 2, {QStringLiteral("Halter – Körper 1"), QStringLiteral("Halter – Körper 2")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.solids * 10 + c.sheets);
    const ImportResult r =
        importShapes(dir.write("Halter.f3d", fusionDesign(sabBoxesAndSheets(c.solids, c.sheets))));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.format, QStringLiteral("Autodesk Fusion"));
    EXPECT_EQ(namesOf(r), c.names);
    EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
    EXPECT_TRUE(r.preview.startsWith("\x89PNG"));
    EXPECT_EQ(r.details.value(0), QStringLiteral("Archiv-Einträge: 3"));
    if (!c.detail.isEmpty()) {
      EXPECT_TRUE(r.details.contains(c.detail)) << r.details.join('|').toStdString();
    }
  }
  // The solids come out as built: a box of 10, one of 20 and one of 30.
  const ImportResult three = importShapes(dir.write("Halter.f3d", fusionDesign(sabBoxesAndSheets(3, 0))));
  ASSERT_EQ(three.bodies.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const test::ShapeMeasure m = test::measure(three.bodies[i].shape);
    EXPECT_TRUE(m.valid);
    EXPECT_NEAR(m.volume, std::pow(10.0 * (i + 1), 3), 1e-6 * std::pow(10.0 * (i + 1), 3));
  }
}

TEST(FusionArchive, EntriesAreFoundByLowerCaseNameAndTheFirstPngIsThePreview) {
  const test::TempDir dir;
  const QByteArray first = test::previewPng(40, 30);
  const QByteArray second = test::previewPng(50, 30);
  const ImportResult r =
      readFusion(dir.write("gross.f3d", zipArchive({{QStringLiteral("Preview.PNG"), first},
                                                    {QStringLiteral("BODY1.SMB"), sabBoxesAndSheets(1, 0)},
                                                    {QStringLiteral("zweites.png"), second}})),
                 {});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.preview, first);
  EXPECT_EQ(namesOf(r), QStringList{QStringLiteral("gross")});
}

TEST(FusionArchive, NestedDesignsAreReadThreeLevelsDeep) {
  const test::TempDir dir;
  // Each level holds one box and the next level; level 4 is not opened.
  const ImportResult r = readFusion(dir.write("tief.f3d", test::fusionNested(4)), {});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 4);
  for (int level = 0; level < 4; ++level)
    EXPECT_NEAR(test::measure(r.bodies[level].shape).volume, std::pow(10.0 * (level + 1), 3), 1e-3) << level;
  // Only the outer archive's two entries are counted.
  EXPECT_EQ(r.details.value(0), QStringLiteral("Archiv-Einträge: 2"));
}

TEST(FusionArchive, FailuresKeepPreviewDetailsAndTheStepHint) {
  const test::TempDir dir;
  const QByteArray png = test::previewPng();
  // A blob whose only body fails: its reason goes into the detail lines.
  const QByteArray sheared = [] {
    test::SabModel m;
    test::sabSolid(m, test::sabBoxFaces(m, {0, 0, 0}, {1, 1, 1}),
                   m.transform({1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {}, 1));
    return m.write();
  }();
  const struct {
    const char* what;
    QByteArray archive;
    QString error;
    QStringList details;
  } cases[] = {
      {"no zip",
       QByteArrayLiteral("kein ZIP"),
       QStringLiteral("Keine gültige Fusion-Datei (ZIP-Archiv erwartet)"),
       {}},
      {"no body entry",
       zipArchive({{QStringLiteral("preview.png"), png}, {QStringLiteral("Manifest.dat"), "x"}}),
       QStringLiteral("Die Fusion-Datei enthält keine Körperdaten.") + kStepHint,
       {QStringLiteral("Archiv-Einträge: 2")}},
      {"cut blob",
       fusionDesign(sabBoxesAndSheets(1, 0).left(40)),
       QStringLiteral(
           "Die Körper dieser Fusion-Datei liegen im geschlossenen Autodesk-ShapeManager-Format vor: "
           "SAB-Daten enden vorzeitig") +
           kStepHint,
       {QStringLiteral("Archiv-Einträge: 3"), QStringLiteral("SAB-Daten enden vorzeitig")}},
      {"only body fails",
       fusionDesign(sheared),
       QStringLiteral(
           "Die Körper dieser Fusion-Datei liegen im geschlossenen Autodesk-ShapeManager-Format vor: "
           "Keine Volumenkörper gefunden") +
           kStepHint,
       {QStringLiteral("Archiv-Einträge: 3"),
        QStringLiteral("Körper ausgelassen: Ungültige Lage (Scherung oder ungleiche Skalierung)")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, QString>> steps;
    const ImportResult r =
        importShapes(dir.write("teil.f3d", c.archive),
                     [&](int percent, const QString& text) { steps.emplace_back(percent, text); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bodies.isEmpty());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.details, c.details);
    EXPECT_EQ(r.format, QStringLiteral("Autodesk Fusion"));
    if (c.details.isEmpty()) {
      EXPECT_TRUE(steps.empty());
      continue;
    }
    EXPECT_TRUE(r.preview.startsWith("\x89PNG"));
    // The reader's steps reach the caller's thread with their texts.
    const std::vector<std::pair<int, QString>> expected = {{10, QStringLiteral("Archiv lesen")},
                                                           {40, QStringLiteral("Geometrie übersetzen")}};
    EXPECT_EQ(steps, expected);
  }
}

// The archive's only entry listed copies times in its directory, every record
// pointing at the same data.
QByteArray listedTimes(const QByteArray& zip, int copies) {
  const qint64 end = zip.size() - 22;
  const qint64 directory = test::le32(zip.constData() + end + 16);
  const QByteArray record = zip.mid(directory, end - directory);
  QByteArray endRecord = zip.mid(end);
  test::setLe16(endRecord, 8, quint16(copies));
  test::setLe16(endRecord, 10, quint16(copies));
  test::setLe32(endRecord, 12, quint32(record.size() * copies));
  return zip.left(directory) + record.repeated(copies) + endRecord;
}

// The peak resident size of the process, in kB.
long peakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Hostile archives end in a reason, and bounds met while walking the
// directories end the read before any body is inflated or built (the
// translation step is never reached).
TEST(FusionArchive, HostileArchivesEndWithAReasonBeforeTheBodies) {
  const test::TempDir dir;
  // Ten thousand body entries sharing one cut blob.
  ArchiveEntries many;
  for (int i = 0; i < 10000; ++i) many.emplace_back(QStringLiteral("b%1.smb").arg(i), QByteArray(40, 'A'));
  ArchiveEntries tooMany = many;
  tooMany.emplace_back(QStringLiteral("b10000.smb"), QByteArray(40, 'A'));
  // An entry declaring size 0 that inflates past the limit for undeclared sizes.
  QByteArray undeclared = zipArchive({{QStringLiteral("body.smb"), QByteArray(300 << 20, '\x0f')}});
  const qsizetype central = undeclared.lastIndexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(central, 0);
  test::setLe32(undeclared, central + 24, 0);
  const qsizetype local = undeclared.indexOf(QByteArray("PK\x03\x04", 4));
  test::setLe32(undeclared, local + 22, 0);
  // An entry declaring 1 GiB, past the bound of an entry.
  QByteArray declaredHuge = zipArchive({{QStringLiteral("body.smb"), QByteArray(4096, '\0')}});
  test::setLe32(declaredHuge, declaredHuge.lastIndexOf(QByteArray("PK\x01\x02", 4)) + 24, 1u << 30);
  test::setLe32(declaredHuge, declaredHuge.indexOf(QByteArray("PK\x03\x04", 4)) + 22, 1u << 30);
  // Designs nested 16 wide and 4 deep: the bodies lie one level too deep.
  // (Each level repeats one small archive, which deflates to little more.)
  QByteArray nested = fusionDesign(sabBoxesAndSheets(1, 0));
  for (int level = 0; level < 4; ++level) {
    ArchiveEntries wide;
    for (int i = 0; i < 16; ++i) wide.emplace_back(QStringLiteral("n%1.f3d").arg(i), nested);
    nested = zipArchive(wide);
  }
  // A design of 2001 body entries, nested in copies of its own: each copy is
  // within the bounds, six of them are not.
  ArchiveEntries bodies2001(many.begin(), many.begin() + 2001);
  const QByteArray design2001 = zipArchive(bodies2001);
  ArchiveEntries copies;
  for (int i = 0; i < 6; ++i) copies.emplace_back(QStringLiteral("kopie%1.f3d").arg(i), design2001);
  // Directories of 20 000 entries nested in copies: no body, but more entries
  // than any design lists.
  ArchiveEntries manifests;
  for (int i = 0; i < 20000; ++i) manifests.emplace_back(QStringLiteral("m%1.dat").arg(i), QByteArray("x"));
  const QByteArray manifestDesign = zipArchive(manifests);
  ArchiveEntries manifestCopies;
  for (int i = 0; i < 6; ++i) manifestCopies.emplace_back(QStringLiteral("m%1.f3d").arg(i), manifestDesign);
  const QString tooManyBodies = QStringLiteral(
      "Die Fusion-Datei wird nicht gelesen: sie enthält mehr als die höchstens 10000 Körper je Datei");
  const QString overlap = QStringLiteral(
      "die Einträge „%1“ und „%1“ des ZIP-Archivs überlappen sich – das Archiv ist beschädigt oder "
      "manipuliert.");
  const struct {
    const char* what;
    QByteArray archive;
    QString reason;        // in the error
    bool beforeTheBodies;  // the read ends in the walk
  } cases[] = {
      {"10 000 body entries", zipArchive(many), QStringLiteral("Kein ACIS/ShapeManager-Binärformat"), false},
      {"10 001 body entries", zipArchive(tooMany), tooManyBodies, true},
      {"undeclared size", undeclared,
       QStringLiteral("Die Fusion-Datei wird nicht gelesen: der Eintrag „body.smb“ gibt keine Größe an und "
                      "entpackt zu mehr als die höchstens 256 MB, die dann gelten"),
       false},
      {"declared 1 GiB", declaredHuge,
       QStringLiteral(
           "Die Fusion-Datei wird nicht gelesen: der Eintrag „body.smb“ ist mit 1024 MB größer als "
           "die höchstens 512 MB je Eintrag"),
       false},
      {"16 wide, 4 deep", nested, QStringLiteral("Die Fusion-Datei enthält keine Körperdaten."), false},
      {"nested copies over the body bound", zipArchive(copies), tooManyBodies, true},
      {"nested copies over the entry bound", zipArchive(manifestCopies),
       QStringLiteral(
           "Die Fusion-Datei wird nicht gelesen: sie enthält mit ihren eingebetteten Entwürfen mehr "
           "als die höchstens 100000 Archiv-Einträge"),
       true},
      // 65 535 directory records of one nested design, itself of 65 535
      // records of one body: refused before the nested design is inflated.
      {"entries sharing a nested design",
       listedTimes(zipArchive({{QStringLiteral("n.f3d"),
                                listedTimes(zipArchive({{QStringLiteral("b.smb"), sabBoxesAndSheets(1, 0)}}),
                                            65535)}}),
                   65535),
       QStringLiteral("Die Fusion-Datei wird nicht gelesen: ") + overlap.arg(QStringLiteral("n.f3d")), true},
      {"a nested design of entries sharing one body",
       zipArchive({{QStringLiteral("n.f3d"),
                    listedTimes(zipArchive({{QStringLiteral("b.smb"), sabBoxesAndSheets(1, 0)}}), 1000)}}),
       QStringLiteral("Die Fusion-Datei wird nicht gelesen: eingebetteter Entwurf „n.f3d“: ") +
           overlap.arg(QStringLiteral("b.smb")),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> steps;
    const long peakBefore = peakKb();
    const ImportResult r = importShapes(dir.write("feind.f3d", c.archive),
                                        [&](int percent, const QString&) { steps.push_back(percent); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bodies.isEmpty());
    EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
    if (!c.beforeTheBodies) continue;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 40), 0);
    // Refused in the walk, the read held little more than the file (at most
    // 6 × 2001 entries of it); the peak grew by less than 64 MB.
    EXPECT_LT(peakKb() - peakBefore, 64 * 1024);
  }
}

// Just under the bounds: five entries of 1999 body records that all name one
// box. The box is built once per entry and handed out for every record, so
// all 9995 bodies come back, and the kernel's work is that of five boxes.
TEST(FusionArchive, BodiesRepeatedInAnEntryAreBuiltOnce) {
  const test::TempDir dir;
  const QByteArray blob = test::sabSharedBodies(1999, false);
  ArchiveEntries entries;
  for (int i = 0; i < 5; ++i) entries.emplace_back(QStringLiteral("b%1.smb").arg(i), blob);
  std::vector<std::pair<int, QString>> steps;
  const ImportResult r =
      importShapes(dir.write("wiederholt.f3d", zipArchive(entries)),
                   [&](int percent, const QString& text) { steps.emplace_back(percent, text); });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 5 * 1999);
  QSet<const void*> built;
  for (const ImportedBody& body : r.bodies) built.insert(body.shape.TShape().get());
  EXPECT_EQ(built.size(), 5);
  EXPECT_NEAR(test::measure(r.bodies.back().shape).volume, 1000, 1e-6);
  EXPECT_EQ(r.bodies.back().name, QStringLiteral("wiederholt – Körper 9995"));
  // The translation is told as it goes, in whole percents up to 99.
  ASSERT_GT(steps.size(), 3u);
  EXPECT_EQ(steps[1], (std::pair<int, QString>{40, QStringLiteral("Geometrie übersetzen")}));
  for (std::size_t i = 2; i < steps.size(); ++i) {
    EXPECT_GT(steps[i].first, steps[i - 1].first);
    EXPECT_LE(steps[i].first, 99);
    EXPECT_TRUE(steps[i].second.isEmpty());
  }
}

// A design of many distinct bodies takes the kernel its time: stopping ends
// the read at the next body, with no bodies and the reason.
TEST(FusionArchive, StoppingEndsTheReadAtTheNextBody) {
  const test::TempDir dir;
  ArchiveEntries entries;
  for (int i = 0; i < 1000; ++i)
    entries.emplace_back(QStringLiteral("b%1.smb").arg(i), sabBoxesAndSheets(1, 0));
  const QString path = dir.write("lang.f3d", zipArchive(entries));
  int asked = 0;
  const ImportResult r = importShapes(
      path, [](int, const QString&) {}, [&] { return ++asked > 20; });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.bodies.isEmpty());
  EXPECT_EQ(r.error, kImportStopped);
  // Asked before each body, and once more by the front end when the reader
  // returned: twenty were built, the 21st was not begun.
  EXPECT_EQ(asked, 22);
}

// Bodies over the bound of one file, spread over entries that each keep
// theirs: counted before any is built, so the refusal takes the time of
// reading the records and little memory, not the building of ten thousand.
TEST(FusionArchive, TooManyBodiesAreRefusedBeforeAnyIsBuilt) {
  const test::TempDir dir;
  const QByteArray blob = test::sabSharedBodies(40, false);
  ArchiveEntries entries;
  for (int i = 0; i < 300; ++i) entries.emplace_back(QStringLiteral("b%1.smb").arg(i), blob);
  const QString path = dir.write("viele.f3d", zipArchive(entries));
  const long peakBefore = peakKb();
  std::vector<int> steps;
  const ImportResult r = importShapes(path, [&](int percent, const QString&) { steps.push_back(percent); });
  // No body was built (the translation reported nothing beyond its start),
  // and the peak grew by less than 64 MB (kilobytes here).
  EXPECT_EQ(steps.back(), 40);
  EXPECT_LT(peakKb() - peakBefore, 64 * 1024);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.bodies.isEmpty());
  EXPECT_EQ(
      r.error,
      QStringLiteral("Die Fusion-Datei wird nicht gelesen: sie enthält mehr als die höchstens 10000 Körper "
                     "je Datei"));
}

}  // namespace
}  // namespace tvk::io
