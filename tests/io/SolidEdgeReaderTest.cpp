// Solid Edge parts and assemblies built by the generator around the
// Parasolid generator's streams: bodies checked against what the generator
// meant, lines and texts against the formats' rules.
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "io/SolidEdgeAssembly.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tvk::io;
using namespace tvk::test;

namespace {

QByteArray boxStream() {
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  return w.finish();
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

qint64 utcMs(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The process's time zone for the life of the object.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      qputenv("TZ", before_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray before_;
  bool had_;
};

}  // namespace

TEST(SolidEdgeReader, PartWithPropertiesThumbnailAndCompressedBox) {
  TempDir dir;
  SolidEdgePart part;
  part.created = utcMs(2020, 11, 2, 8, 15, 0);
  part.lastSaved = utcMs(2021, 3, 5, 14, 7, 30);
  part.parasolid = boxStream();
  const QString path = dir.write(QStringLiteral("Getriebe.par"), solidEdgePartFile(part));
  for (const char* zone : {"UTC", "Pacific/Auckland"}) {
    const TimeZone tz(zone);
    std::vector<std::pair<int, QString>> steps;
    const ImportResult r = readSolidEdge(path, [&](int p, const QString& t) { steps.emplace_back(p, t); });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.format, QStringLiteral("Solid Edge Bauteil"));
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(r.bodies[0].name, QStringLiteral("Getriebe"));
    EXPECT_NEAR(volumeOf(r.bodies[0].shape), 24000, 24000 * 1e-9);
    EXPECT_EQ(r.details,
              QStringList({QStringLiteral("Titel: Getriebe"), QStringLiteral("Autor: Konstrukteur"),
                           QStringLiteral("Erstellt: 02.11.2020 08:15"),
                           QStringLiteral("Gespeichert: 05.03.2021 14:07")}))
        << zone;
    EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
    // Qt's own BMP reader takes the preview: 32 x 24 grey pixels, dark left.
    const QImage preview = QImage::fromData(r.preview, "BMP");
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(32, 24));
    EXPECT_LT(qGray(preview.pixel(0, 5)), 10);
    EXPECT_GT(qGray(preview.pixel(31, 5)), 245);
    EXPECT_EQ(steps, (std::vector<std::pair<int, QString>>{{10, QStringLiteral("Eigenschaften")},
                                                           {30, QStringLiteral("Geometrie suchen")},
                                                           {60, QStringLiteral("Geometrie übersetzen")}}));
  }
}

TEST(SolidEdgeReader, FormatLabelsBySuffix) {
  TempDir dir;
  const QByteArray blech = solidEdgePartFile({});
  EXPECT_EQ(readSolidEdge(dir.write(QStringLiteral("Foo.PSM"), blech), {}).format,
            QStringLiteral("Solid Edge Blechteil"));
  EXPECT_EQ(readSolidEdge(dir.write(QStringLiteral("foo.pRt"), blech), {}).format,
            QStringLiteral("Solid Edge Bauteil"));
  // Through the front end, on its reader thread.
  const ImportResult asm_ = importShapes(dir.write(QStringLiteral("g.asm"), blech));
  EXPECT_EQ(asm_.format, QStringLiteral("Solid Edge Baugruppe"));
  EXPECT_FALSE(asm_.ok);
}

TEST(SolidEdgeReader, WhichStreamsAreExamined) {
  const QByteArray box = boxStream();
  QByteArray damaged = QByteArray("PS\0\0", 4) + QByteArray(60, '\x7F');  // 64 bytes
  const QString noData = QStringLiteral(
      "Diese Solid-Edge-Datei enthält keine lesbaren Parasolid-Geometriedaten (Siemens verschlüsselt bzw. "
      "komprimiert sie proprietär). Eigenschaften und Vorschaubild wurden gelesen.\n\n"
      "Für die Geometrie in Solid Edge „Speichern unter → STEP (*.stp)“ wählen und die STEP-Datei in Tarvik "
      "öffnen – Namen, Farben und Baugruppenstruktur bleiben dabei erhalten.");
  struct Case {
    const char* label;
    QString streamPath;
    QByteArray bytes;
    int bodies;
    QString error;
  };
  const Case cases[] = {
      {"STREAM1", QStringLiteral("PARASOLID/STREAM1.P_B"), box, 1, {}},
      {"PARTITION", QStringLiteral("PARASOLID/PARTITION.P_B"), box, 0, noData},
      {"zlib hinter 12 Bytes", QStringLiteral("JDATA"), zlibBehind(box, 12), 1, {}},
      {"zlib hinter 64 Bytes", QStringLiteral("JDATA"), zlibBehind(box, 64), 0, noData},
      {"beschädigt, 64 Bytes", QStringLiteral("JDATA"), damaged, 0,
       QStringLiteral("Die Parasolid-Daten dieser Datei konnten nicht übersetzt werden: Datenstrom endet "
                      "vorzeitig\n\nBitte in Solid Edge als STEP speichern und die STEP-Datei öffnen.")},
      {"63 Bytes", QStringLiteral("JDATA"), damaged.left(63), 0, noData},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CfbWriter w;
    w.addStream(QChar(5) + QStringLiteral("SummaryInformation"),
                propertySet({vtLpstr(4, "Autorin"), vtClipboard(17, 8, dib8(8, 8))}));
    w.addStream(c.streamPath, c.bytes);
    const ImportResult r = readSolidEdge(dir.write(QStringLiteral("teil.par"), w.finish()), {});
    EXPECT_EQ(r.bodies.size(), c.bodies) << c.label;
    EXPECT_EQ(r.ok, c.bodies > 0) << c.label;
    EXPECT_EQ(r.error, c.error) << c.label;
    // Lines and preview stay whether or not the geometry could be read.
    EXPECT_EQ(r.details, QStringList{QStringLiteral("Autor: Autorin")}) << c.label;
    EXPECT_FALSE(QImage::fromData(r.preview, "BMP").isNull()) << c.label;
  }
}

// Notes of the streams that gave bodies form the note; what a stream that
// gave nothing says stays beside them.
TEST(SolidEdgeReader, SeveralCandidates) {
  XtWriter faulty;
  XtBoxFaults faults;
  faults.peSurfFaces = 1;
  writeXtBox(faulty, 0, 0, 0, 0.02, 0.03, 0.04, faults);
  CfbWriter w;
  w.addStream(QStringLiteral("PARASOLID/STREAM1.P_B"), boxStream());
  w.addStream(QStringLiteral("PARASOLID/STREAM2.P_B"), faulty.finish());
  w.addStream(QStringLiteral("JDATA"), zlibBehind(xtTextTransmitFile(), 12));
  w.addStream(QStringLiteral("PARASOLID/STREAM3.P_B"), QByteArray("PS\0\0", 4) + QByteArray(60, '\x7F'));
  TempDir dir;
  const ImportResult r = readSolidEdge(dir.write(QStringLiteral("Mehrfach.par"), w.finish()), {});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 2);
  EXPECT_EQ(r.bodies[0].name, QStringLiteral("Mehrfach"));
  EXPECT_EQ(r.bodies[1].name, QStringLiteral("Mehrfach"));
  EXPECT_EQ(r.note, QStringLiteral("1 von 6 Flächen ausgelassen (1× Flächentyp PE_SURF nicht unterstützt)"));
  EXPECT_EQ(
      r.details,
      QStringList({QStringLiteral("Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b oder "
                                  "STEP speichern"),
                   QStringLiteral("Datenstrom endet vorzeitig")}));
}

TEST(SolidEdgeReader, NotACompoundFile) {
  TempDir dir;
  const ImportResult r = importShapes(dir.write(QStringLiteral("text.par"), "Dies ist Text.\n"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.format, QStringLiteral("Solid Edge Bauteil"));
  EXPECT_EQ(r.error, QStringLiteral("Keine gültige Solid-Edge-Datei: Kein OLE-Verbunddokument"));
}

TEST(SolidEdgeAssembly, OccurrencesFromTheAttachments) {
  const std::array<double, 9> quarterTurn{0, 1, 0, -1, 0, 0, 0, 0, 1};
  const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> doubled{2, 0, 0, 0, 2, 0, 0, 0, 2};
  TempDir dir;
  const QString path = dir.write(
      QStringLiteral("gruppe/Lager.asm"),
      solidEdgeAssemblyFile(attachmentsStream({
          attachmentText(QStringLiteral("D:\\Konstruktion\\Lager.par")),
          attachmentMatrix(quarterTurn, 0.05, 0.02, 0), attachmentText(QStringLiteral("Lager.par:1")),
          attachmentMatrix(identity, 0, 0, 0.1), attachmentText(QStringLiteral("lager.PAR:2")),
          attachmentText(QStringLiteral("Lager.par:3")),  // no matrix since the last name
          attachmentText(QStringLiteral("C:/Teile/Welle.psm")), attachmentMatrix(doubled, 0, 0, 0),
          attachmentText(QStringLiteral("Welle.psm:1")),  // its only matrix is scaled
          attachmentText(QStringLiteral("X:\\Teile\\D:Welle.par")), attachmentMatrix(identity, 0, 0, 0),
          attachmentText(QStringLiteral("Welle.par:1")),  // a drive in the file name
      })));
  QString error = QStringLiteral("unberührt");
  const std::vector<SolidEdgeOccurrence> found = readSolidEdgeAssembly(path, &error);
  EXPECT_EQ(error, QStringLiteral("unberührt"));
  ASSERT_EQ(found.size(), 2u);
  const QString folder = QFileInfo(path).absolutePath();
  EXPECT_EQ(found[0].name, QStringLiteral("Lager.par:1"));
  EXPECT_EQ(found[0].path, folder + QStringLiteral("/Lager.par"));
  EXPECT_EQ(found[0].storedPath, QStringLiteral("D:\\Konstruktion\\Lager.par"));
  const std::array<double, 12> expected{0, -1, 0, 50, 1, 0, 0, 20, 0, 0, 1, 0};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(found[0].placement[i], expected[i], 1e-12) << i;
  EXPECT_EQ(found[1].name, QStringLiteral("lager.PAR:2"));
  EXPECT_NEAR(found[1].placement[11], 100, 1e-12);
}

TEST(SolidEdgeAssembly, Failures) {
  TempDir dir;
  CfbWriter without;
  without.addStream(QStringLiteral("Andere"), QByteArray(100, 'x'));
  struct Case {
    QString name;
    QByteArray bytes;
    QString error;
  };
  const Case cases[] = {
      {QStringLiteral("ohne.asm"), without.finish(),
       QStringLiteral("Die Baugruppe enthält keine Verknüpfungsliste")},
      {QStringLiteral("leer.asm"),
       solidEdgeAssemblyFile(attachmentsStream({attachmentText(QStringLiteral("nichts"))})),
       QStringLiteral("Keine Bauteil-Vorkommen in der Baugruppe gefunden")},
      {QStringLiteral("text.asm"), "kein Verbund", QStringLiteral("Kein OLE-Verbunddokument")},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_TRUE(readSolidEdgeAssembly(dir.write(c.name, c.bytes), &error).empty()) << c.name.toStdString();
    EXPECT_EQ(error, c.error);
  }
  QString error;
  EXPECT_TRUE(readSolidEdgeAssembly(dir.file(QStringLiteral("fehlt.asm")), &error).empty());
  EXPECT_FALSE(error.isEmpty());
}

// Names and matrices repeated without end: the list stops at its bound, and
// the scan stays linear on long texts of separators.
TEST(SolidEdgeAssembly, BoundedOnCraftedStreams) {
  std::vector<AttachmentItem> items{attachmentText(QStringLiteral("C:\\A\\Teil.par"))};
  for (int k = 0; k < 12000; ++k) {
    items.push_back(attachmentMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0));
    items.push_back(attachmentText(QStringLiteral("Teil.par:%1").arg(k)));
  }
  items.push_back(attachmentText(QString(200000, QLatin1Char('/')) + QStringLiteral("x")));
  TempDir dir;
  const QString path = dir.write(QStringLiteral("viel.asm"), solidEdgeAssemblyFile(attachmentsStream(items)));
  QElapsedTimer clock;
  clock.start();
  const std::vector<SolidEdgeOccurrence> found = readSolidEdgeAssembly(path, nullptr);
  EXPECT_EQ(found.size(), 10000u);
  EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
}
