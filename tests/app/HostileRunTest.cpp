// The program run on hostile files, under limits, on a full disk and after a
// killed export: it ends with a German message and harms no file.
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FusionFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TetBoxMesh.h"

#include "app/simulation/StudyWorker.h"
#include "io/Export.h"
#include "model/Document.h"
#include "sim/StudyRun.h"
#include "tests/TestPaths.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <TopExp_Explorer.hxx>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tvk::test {
namespace {

// Far above what the program needs for small files, far below what the
// hostile files would have it take.
constexpr qint64 kAddressSpace = qint64(4) << 30;
constexpr long kPeakKilobytes = 800 * 1024;

// Assemblies are converted by the batch run, which reads whole folders.
QString craftedAssembly(const TempDir& dir) {
  model::Document document;
  model::Component component;
  component.id = 1;
  component.name = QStringLiteral("Boese");
  component.embedded = blobClaimingPoles(60'000'000);
  document.components.push_back(component);
  if (!QDir(dir.path()).mkpath(QStringLiteral("baugruppe"))) return {};
  const QString path = dir.file(QStringLiteral("baugruppe/boese.tvasm"));
  return document.saveDocument(path) ? path : QString();
}

TEST(HostileRun, CraftedFilesEndWithGermanMessageInBoundedMemory) {
  TempDir dir;
  // Exactly the program's own lines: no kernel report, no notice of Qt.
  struct Case {
    QStringList args;
    const char* out;
    const char* err;
  };
  const auto convert = [&](const QString& input) {
    return QStringList{QStringLiteral("--convert"),
                       input + QStringLiteral(":") + dir.file(QStringLiteral("aus.stl"))};
  };
  ASSERT_FALSE(craftedAssembly(dir).isEmpty());
  const QString batch =
      dir.file(QStringLiteral("baugruppe")) + QStringLiteral(":") + dir.path() + QStringLiteral(":stl");
  const Case cases[] = {
      {{QStringLiteral("--batch"), batch},
       "FEHL boese.tvasm – Komponente „Boese“ – Eingebettete Geometrie beschädigt\n0 von 1 Dateien "
       "umgewandelt\n",
       ""},
      {convert(dir.write(QStringLiteral("riesig.stl"), stlClaimingFacets(577'000'000))), "",
       "Fehler: Die STL-Datei ist beschädigt: sie kündigt 577000000 Dreiecke an, hat aber nur Platz für "
       "80\n"},
      {convert(dir.write(QStringLiteral("zyklisch.step"), cyclicStep())), "",
       "Fehler: Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 "
       "Ebenen)\n"},
  };
  for (const Case& c : cases) {
    TarvikCall call;
    call.args = c.args;
    call.addressSpaceLimit = kAddressSpace;
    // Qt reports a missing runtime folder when it starts.
    call.env = {QStringLiteral("XDG_RUNTIME_DIR=")};
    QElapsedTimer clock;
    clock.start();
    const TarvikRun run = runTarvik(call);
    EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs) << c.args.join(' ').toStdString();
    EXPECT_EQ(run.code, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(run.out, QString::fromUtf8(c.out));
    EXPECT_EQ(run.err, QString::fromUtf8(c.err));
  }
  EXPECT_LT(peakChildKilobytes(), kPeakKilobytes);
}

// A macro that builds a plate and saves it over the part file given.
QString savingMacro(const TempDir& dir, const QString& target) {
  return dir.write(
      QStringLiteral("speichern.tvmacro"),
      QStringLiteral("feature Quader Länge=60 Breite=40 Höhe=8\nspeichere \"%1\"\n").arg(target).toUtf8());
}

const QByteArray kPrevious = "{\"vorher\": true}\n";

TEST(HostileRun, SaveOverFileSizeLimitNamesTheCauseAndKeepsTheFile) {
  TempDir dir;
  const QString target = dir.write(QStringLiteral("teil.tvpart"), kPrevious);
  TarvikCall call;
  call.args = {QStringLiteral("--macro"), savingMacro(dir, target)};
  call.fileSizeLimit = 512;
  const TarvikRun run = runTarvik(call);
  EXPECT_NE(run.code, 0);
  EXPECT_TRUE(run.err.contains(QStringLiteral("die Datei überschreitet die erlaubte Dateigröße")))
      << run.err.toStdString();
  EXPECT_EQ(readAll(target), kPrevious);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no scratch file left

  // The kernel's writers, staged beside the target, fail the same way.
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), makeBox(10, 20, 30)));
  const QString stl = dir.write(QStringLiteral("box.stl"), kPrevious);
  call.args = {QStringLiteral("--convert"), QStringLiteral("box.brep:box.stl")};
  call.workDir = dir.path();
  const TarvikRun export_ = runTarvik(call);
  EXPECT_EQ(export_.code, 1);
  EXPECT_EQ(export_.err,
            QStringLiteral("Fehler: STL-Datei konnte nicht geschrieben werden: die Datei überschreitet die "
                           "erlaubte Dateigröße\n"));
  EXPECT_EQ(readAll(stl), kPrevious);
  EXPECT_TRUE(
      QDir(dir.path()).entryList({QStringLiteral(".tarvik-export-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

// The full file system is a small one of its own, mounted in a namespace of
// the run; where the system allows no such namespace the test cannot run.
TEST(HostileRun, SaveOnFullDiskNamesTheCauseAndKeepsTheFile) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) GTEST_SKIP() << "unshare fehlt";
  TempDir dir;
  const QString mount = dir.file(QStringLiteral("voll"));
  ASSERT_TRUE(QDir().mkpath(mount));
  const QString previous = dir.write(QStringLiteral("vorher.tvpart"), kPrevious);
  const QString target = mount + QStringLiteral("/teil.tvpart");
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), makeBox(10, 20, 30)));
  const QString script = QStringLiteral(
      "mount -t tmpfs -o size=128k none \"$1\" || exit 77\n"
      "cp \"$2\" \"$1/teil.tvpart\"\n"
      "cat /dev/zero > \"$1/fuell\" 2>/dev/null\n"
      "\"$3\" --macro \"$4\"\n"
      "echo \"code $?\"\n"
      "cmp -s \"$2\" \"$1/teil.tvpart\" && echo gleich\n"
      "\"$3\" --convert \"$5:$1/box.stl\"\n"
      "test -e \"$1/box.stl\" || echo \"kein box.stl\"\n");
  TarvikCall call;
  call.program = unshare;
  call.args =
      ownMountNamespace(script) + QStringList{mount, previous, QStringLiteral(TVK_TARVIK_EXE),
                                              savingMacro(dir, target), dir.file(QStringLiteral("box.brep"))};
  const TarvikRun run = runTarvik(call);
  if (run.code == 77 || run.code == 1)
    GTEST_SKIP() << "kein eigenes Dateisystem möglich: " << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("der Datenträger ist voll"))) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("code 3"))) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("gleich"))) << run.out.toStdString();
  EXPECT_TRUE(
      run.err.contains(QStringLiteral("STL-Datei konnte nicht geschrieben werden: der Datenträger ist voll")))
      << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("kein box.stl"))) << run.out.toStdString();
}

// Each cause the system gives on a full and on a read-only file system is
// named once, in German: a batch whose files find the disk full, a batch and
// a conversion into a file system that cannot be written, and the frames of a
// turntable whose temporary folder is full.
TEST(HostileRun, FullAndReadOnlyDisksNameTheirCause) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) GTEST_SKIP() << "unshare fehlt";
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display for the turntable";
  TempDir dir;
  const QString full = dir.file(QStringLiteral("voll"));
  const QString readOnly = dir.file(QStringLiteral("nurlesen"));
  ASSERT_TRUE(QDir().mkpath(full) && QDir().mkpath(readOnly) &&
              QDir().mkpath(dir.file(QStringLiteral("stapel"))));
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("stapel/a.brep")), makeBox(10, 20, 30)));
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("stapel/b.brep")), makeBox(30, 20, 10)));
  const QString script = QStringLiteral(
      "voll=$1; nurlesen=$2; tarvik=$3; stapel=$4; bild=$5\n"
      "mount -t tmpfs -o size=128k none \"$voll\" || exit 77\n"
      "mount -t tmpfs -o size=128k,ro none \"$nurlesen\" || exit 77\n"
      "mkdir \"$voll/ziel\"\n"
      "cat /dev/zero > \"$voll/fuell\" 2>/dev/null\n"
      "\"$tarvik\" --batch \"$stapel:$voll/ziel:step\"\n"
      "\"$tarvik\" --batch \"$stapel:$nurlesen/ziel:step\"\n"
      "\"$tarvik\" --convert \"$stapel/a.brep:$nurlesen/a.step\"\n"
      "TMPDIR=\"$voll\" \"$tarvik\" --demo bracket --turntable \"$bild\"\n"
      "exit 0\n");
  TarvikCall call;
  call.program = unshare;
  call.env = {QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
              QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")};
  call.args = ownMountNamespace(script) + QStringList{full, readOnly, QStringLiteral(TVK_TARVIK_EXE),
                                                      dir.file(QStringLiteral("stapel")),
                                                      dir.file(QStringLiteral("dreh.gif"))};
  const TarvikRun run = runTarvik(call);
  if (run.code == 77 || run.code == 1)
    GTEST_SKIP() << "kein eigenes Dateisystem möglich: " << run.err.toStdString();
  for (const char* name : {"a.brep", "b.brep"}) {
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("FEHL %1 – STEP-Datei konnte nicht geschrieben werden: der Datenträger ist voll\n")
            .arg(QLatin1String(name))))
        << run.out.toStdString();
  }
  EXPECT_TRUE(run.err.contains(
      QStringLiteral("Fehler: der Ordner „%1/ziel“ kann nicht angelegt werden: das Dateisystem ist "
                     "schreibgeschützt\n")
          .arg(readOnly)))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(
      QStringLiteral("Fehler: STEP-Datei konnte nicht geschrieben werden: der Ordner „%1“ liegt auf einem "
                     "schreibgeschützten Dateisystem\n")
          .arg(readOnly)))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(
      QStringLiteral("Drehteller: Bilder konnten nicht gespeichert werden: der Datenträger ist voll\n")))
      << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("dreh.gif"))));
}

// A simulation's working folder on a disk without room, and its folder for
// runs on one without free file entries: both failures name the full disk.
// The test runs once more inside a mount namespace of its own with the two
// small file systems filled.
TEST(HostileRun, StudyFoldersOnAFullDiskNameTheCause) {
  const QString diskFull = QStringLiteral("der Datenträger ist voll");
  if (inChildRun()) {
    const QString noRoom = qEnvironmentVariable("TVK_NO_ROOM");
    const QString noEntries = qEnvironmentVariable("TVK_NO_ENTRIES");
    ASSERT_FALSE(noRoom.isEmpty() || noEntries.isEmpty());
    // No free entry: the folder for runs cannot be made below the scratch folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(noEntries));
    QString error;
    EXPECT_TRUE(app::newRunFolder(error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Arbeitsordner „%1/").arg(noEntries))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("/simulation“ kann nicht angelegt werden: ") + diskFull))
        << error.toStdString();
    // No room: the run cannot write the model for the mesher, nor (with a
    // mesh given) the solver's deck.
    sim::Study study;
    study.type = sim::Study::Static;
    study.body = makeBox(20, 10, 10);
    sim::Load support;
    for (TopExp_Explorer it(study.body, TopAbs_FACE); it.More(); it.Next())
      support.faces.push_back(it.Current());
    study.loads = {support};
    const sim::Mesh mesh = tetBoxMesh(20, 10, 10, 2, 1, 1);
    const QString lauf = QDir(noRoom).filePath(QStringLiteral("lauf"));
    const sim::Result meshed = sim::run(study, lauf, {}, nullptr, nullptr);
    EXPECT_FALSE(meshed.ok);
    EXPECT_TRUE(meshed.message.endsWith(QStringLiteral(": ") + diskFull)) << meshed.message.toStdString();
    EXPECT_EQ(sim::run(study, lauf, {}, &mesh, nullptr).message,
              QStringLiteral("Arbeitsordner nicht beschreibbar: ") + diskFull);
    // Room for the model but not for a fine mesh: the mesh file is cut short,
    // which says nothing about the body.
    const QString littleRoom = qEnvironmentVariable("TVK_LITTLE_ROOM");
    ASSERT_FALSE(littleRoom.isEmpty());
    study.elementSize = 1;
    const sim::Result cut =
        sim::run(study, QDir(littleRoom).filePath(QStringLiteral("lauf")), {}, nullptr, nullptr);
    EXPECT_FALSE(cut.ok);
    const QString head = cut.message.section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(head.endsWith(QStringLiteral(": ") + diskFull)) << cut.message.toStdString();
    EXPECT_FALSE(head.contains(QStringLiteral("Volumenelemente"))) << cut.message.toStdString();
    return;
  }
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) GTEST_SKIP() << "unshare fehlt";
  TempDir dir;
  const QString noRoom = dir.file(QStringLiteral("ohne-platz"));
  const QString noEntries = dir.file(QStringLiteral("ohne-eintraege"));
  const QString littleRoom = dir.file(QStringLiteral("wenig-platz"));
  ASSERT_TRUE(QDir().mkpath(noRoom) && QDir().mkpath(noEntries) && QDir().mkpath(littleRoom));
  const QString script = QStringLiteral(
      "platz=$1; eintraege=$2; test=$3; filter=$4; wenig=$5\n"
      "mount -t tmpfs -o size=64k none \"$platz\" || exit 77\n"
      "mount -t tmpfs -o size=4m,nr_inodes=8 none \"$eintraege\" || exit 77\n"
      "mount -t tmpfs -o size=2m none \"$wenig\" || exit 77\n"
      "head -c 900k /dev/zero > \"$wenig/fuell\"\n"
      "mkdir \"$platz/lauf\"\n"
      "cat /dev/zero > \"$platz/fuell\" 2>/dev/null\n"
      "i=0; while touch \"$eintraege/f$i\" 2>/dev/null; do i=$((i+1)); done\n"
      "exec \"$test\" \"$filter\"\n");
  TarvikCall call;
  call.program = unshare;
  call.env = {QStringLiteral("TVK_CHILD_RUN=1"), QStringLiteral("TVK_NO_ROOM=") + noRoom,
              QStringLiteral("TVK_NO_ENTRIES=") + noEntries, QStringLiteral("TVK_LITTLE_ROOM=") + littleRoom};
  call.args = ownMountNamespace(script) +
              QStringList{noRoom, noEntries, QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=HostileRun.StudyFoldersOnAFullDiskNameTheCause"),
                          littleRoom};
  const TarvikRun run = runTarvik(call);
  if (run.code == 77) GTEST_SKIP() << "kein eigenes Dateisystem möglich: " << run.err.toStdString();
  EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.out.toStdString();
}

// What a killed export leaves is the scratch folder of a process that has
// ended, whose lock the system let go; the next export into the folder removes
// it, and keeps the folders of exports that still run (their lock is held).
TEST(HostileRun, NextExportRemovesTheScratchFolderOfAKilledOne) {
  TempDir dir;
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), makeBox(10, 20, 30)));
  const QString stale = QStringLiteral(".~tarvik-ab12cd34-box.obj");
  dir.write(stale + QStringLiteral("/box.obj"), "v 0 0 0\nv 1 0");
  const QString live = QStringLiteral(".~tarvik-ef56gh78-box.obj");
  dir.write(live + QStringLiteral("/box.obj"), "v 0 0 0\n");
  const int lock = ::open(QFile::encodeName(dir.file(live)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  const TarvikRun run =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("box.brep:box.obj")}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("box.obj"))));
  EXPECT_FALSE(QFileInfo::exists(dir.file(stale)));
  EXPECT_TRUE(QFileInfo::exists(dir.file(live)));
  ::close(lock);
}

// glTF node graphs that would send the kernel's reader into endless
// recursion end every kind of run with the German cause: the conversion and
// the batch with status 1, a window run driven to a picture with the
// command-line actions' status for a missing precondition (2).
TEST(HostileRun, GltfNodeCyclesEndEveryRunWithTheCause) {
  TempDir dir;
  const QString cyclic = QStringLiteral(
      "Die glTF-Datei enthält Knoten, die sich selbst enthalten oder zu tief verschachtelt sind (mehr als "
      "1000 Ebenen)");
  const QString missing =
      QStringLiteral("Die glTF-Datei verweist auf Knoten, die sie nicht enthält; sie ist beschädigt");
  struct Case {
    const char* name;
    QByteArray bytes;
    QString error;
  };
  const Case cases[] = {
      {"selbst.gltf", gltfWithNodes({{0}}), cyclic},
      {"paar.glb", gltfWithNodes({{}, {2}, {1}}, true), cyclic},
      {"netz-zyklus.gltf", gltfWithNodes({{1}, {0}}), cyclic},
      {"kette-20000.glb", gltfChain(20'000, true), cyclic},
      {"kette-200000.gltf", gltfChain(200'000), cyclic},
      {"ausserhalb.glb", gltfWithNodes({{1}, {7}}, true), missing},
  };
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("stapel")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString input = dir.write(QString::fromLatin1(c.name), c.bytes);
    const TarvikRun convert = runTarvik(
        {QStringLiteral("--convert"), input + QStringLiteral(":") + dir.file(QStringLiteral("aus.stl"))});
    EXPECT_EQ(convert.code, 1);
    EXPECT_EQ(convert.err, QStringLiteral("Fehler: ") + c.error + QLatin1Char('\n'));
    dir.write(QStringLiteral("stapel/") + QString::fromLatin1(c.name), c.bytes);
  }
  const TarvikRun batch =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("stapel")) + QStringLiteral(":") +
                                                dir.path() + QStringLiteral(":stl")});
  EXPECT_EQ(batch.code, 1);
  for (const Case& c : cases) {
    EXPECT_TRUE(batch.out.contains(QStringLiteral("FEHL %1 – %2").arg(QLatin1String(c.name), c.error)))
        << batch.out.toStdString();
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display for the window run";
  const TarvikRun window =
      runWithWindow(dir.path(), {dir.file(QStringLiteral("paar.glb")), QStringLiteral("--screenshot"),
                                 dir.file(QStringLiteral("bild.png"))});
  EXPECT_EQ(window.code, 2);
  EXPECT_TRUE(window.err.contains(QStringLiteral("Fehler: ")) && window.err.contains(cyclic))
      << window.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("bild.png"))));
}

// A glTF file of one triangle whose buffer (or, with image set, whose one
// image) lies at the URI given.
QByteArray gltfReferring(const QString& uri, bool image = false) {
  const QString triangle = QStringLiteral(
      "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIA");
  QJsonObject gltf{
      {"asset", QJsonObject{{"version", "2.0"}}},
      {"buffers", QJsonArray{QJsonObject{{"byteLength", 42}, {"uri", image ? triangle : uri}}}},
      {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
                                 QJsonObject{{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
      {"accessors",
       QJsonArray{QJsonObject{{"bufferView", 0},
                              {"componentType", 5126},
                              {"count", 3},
                              {"type", "VEC3"},
                              {"min", QJsonArray{0, 0, 0}},
                              {"max", QJsonArray{1, 1, 0}}},
                  QJsonObject{{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
      {"meshes", QJsonArray{QJsonObject{
                     {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}},
                                                           {"indices", 1}}}}}}},
      {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
      {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
      {"scene", 0}};
  if (image) gltf.insert("images", QJsonArray{QJsonObject{{"uri", uri}}});
  return QJsonDocument(gltf).toJson();
}

// A Fusion archive of entries body entries, each a blob of bodies records.
QByteArray fusionOfManyBodies(int entries, int bodies, bool empty) {
  const QByteArray blob = sabSharedBodies(bodies, empty);
  ArchiveEntries archive;
  for (int i = 0; i < entries; ++i)
    archive.emplace_back(QStringLiteral("FusionAssetName[Active]/Breps.BlobParts/body%1.smb").arg(i), blob);
  return zipArchive(archive);
}

QString regression(const char* target, const char* name) {
  return QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/%1/%2")
      .arg(QLatin1String(target), QLatin1String(name));
}

// Foreign files that lost data, refer outside their folder or ask without end,
// converted alone and in a batch: the line the run prints and its status. A
// file read in part says what it lost; the bodies it reports are the bodies
// written.
TEST(HostileRun, ForeignFilesSayWhatTheyLoseOrAreRefused) {
  TempDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("modell")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("stapel")));
  // The bytes of a triangle beside the folder of the glTF files that name it.
  const QString secret =
      dir.write(QStringLiteral("geheim.bin"),
                QByteArray::fromBase64("AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIA"));
  ASSERT_TRUE(QFile::link(secret, dir.file(QStringLiteral("modell/verweis.bin"))));
  const auto refers = [](const QString& uri) {
    return QStringLiteral(
               "Fehler: Die glTF-Datei verweist auf „%1“: gelesen werden nur Dateien in ihrem eigenen Ordner "
               "und eingebettete Daten")
        .arg(uri);
  };

  struct Case {
    QString input;
    int code;
    QString line;    // in the output or the error stream
    int meshes = 0;  // meshes in the written glTF file, where one is written
    QString note;    // the "Hinweis" line of a file read in part; none when empty
  };
  const QString model = dir.file(QStringLiteral("modell/"));
  // A box as the kernel writes it, its top beyond what a double holds.
  const QString box = dir.file(QStringLiteral("quader.step"));
  ASSERT_TRUE(io::exportShapes(box, {{"Quader", BRepPrimAPI_MakeBox(10, 20, 30).Shape()}}, {}, nullptr));
  const QByteArray boxBeyondRange = readAll(box).replace(",30.)", ",1.0E999)");
  ASSERT_TRUE(boxBeyondRange.contains(",1.0E999)"));
  const QString beyondRange =
      QStringLiteral("Fehler: Die %1-Datei enthält Zahlen außerhalb des darstellbaren Bereichs");
  const Case cases[] = {
      {regression("import_iges", "zahl-mit-exponent-715.igs"), 1, beyondRange.arg("IGES")},
      {dir.write("quader-unendlich.step", boxBeyondRange), 1, beyondRange.arg("STEP")},
      // One byte of a sound plate changed: an arc's start unreadable, or on
      // its centre; the kernel's healing of either never ended.
      {regression("import_iges", "kreisbogen-mit-steuerzeichen.igs"), 1,
       QStringLiteral("Fehler: Die IGES-Datei ist beschädigt: „0\\x0E“ in Zeile 223 ist keine Zahl")},
      {regression("import_iges", "kreisbogen-ohne-radius.igs"), 1,
       QStringLiteral("Fehler: Die IGES-Datei ist beschädigt: der Kreisbogen im Verzeichniseintrag 59 hat "
                      "keinen Radius")},
      {regression("import_obj", "flaeche-mit-2500-ecken.obj"), 1,
       QStringLiteral(
           "Fehler: Die OBJ-Datei enthält in Zeile 2501 eine Fläche mit 2500 Ecken; gelesen werden "
           "Flächen mit höchstens 1024 Ecken")},
      {regression("import_obj", "zahl-mit-komma.obj"), 1,
       QStringLiteral("Fehler: Die OBJ-Datei ist beschädigt: „10,5“ in Zeile 2 ist keine Zahl")},
      // The damage left bytes where a number was, or an arc without its radius.
      {regression("import_iges", "iges-kaputtes-verzeichnis.igs"), 1,
       QStringLiteral(
           "Fehler: Die IGES-Datei ist beschädigt: „37\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x1D“ in "
           "Zeile 83 ist keine Zahl")},
      {regression("import_iges", "iges-kaputt-2.igs"), 1,
       QStringLiteral("Fehler: Die IGES-Datei ist beschädigt: der Kreisbogen im Verzeichniseintrag 25 hat "
                      "keinen Radius")},
      {regression("import_iges", "iges-kaputt-3.igs"), 1,
       QStringLiteral("Fehler: Die IGES-Datei ist beschädigt: der Kreisbogen im Verzeichniseintrag 41 hat "
                      "keinen Radius")},
      // The cylinder whose top plane has a zero normal: that face alone is lost.
      {regression("import_iges", "iges-deckel-ohne-normale.igs"), 0, QStringLiteral("IGES: 1 Körper"), 1,
       QStringLiteral("Hinweis: 1 von 3 Flächen ließ sich nicht übertragen")},
      {regression("import_gltf", "gltf-quantisiert-gemischt.gltf"), 0, QStringLiteral("glTF: 2 Körper"), 2},
      {regression("import_glb", "gltf-quantisiert-schraube.glb"), 0, QStringLiteral("glTF: 1 Körper"), 1},
      {regression("import_glb", "gltf-meshopt-schraube.glb"), 1,
       QStringLiteral("Fehler: Die glTF-Datei verlangt die Erweiterung „EXT_meshopt_compression“, die Tarvik "
                      "nicht lesen "
                      "kann")},
      {dir.write("modell/eltern.gltf", gltfReferring("../geheim.bin")), 1, refers("../geheim.bin")},
      {dir.write("modell/prozent.gltf", gltfReferring("%2E%2E/geheim.bin")), 1, refers("%2E%2E/geheim.bin")},
      {dir.write("modell/absolut.gltf", gltfReferring(secret)), 1, refers(secret)},
      {dir.write("modell/geraet.gltf", gltfReferring("/dev/zero")), 1, refers("/dev/zero")},
      {dir.write("modell/schema.gltf", gltfReferring("file://" + secret)), 1, refers("file://" + secret)},
      {dir.write("modell/verweis.gltf", gltfReferring("verweis.bin")), 1, refers("verweis.bin")},
      {dir.write("modell/bild.gltf", gltfReferring(secret, true)), 1, refers(secret)},
      // Far more bodies than any design holds, sharing one box each, and many
      // entries of bodies that hold nothing.
      {dir.write("viele-koerper.f3d", fusionOfManyBodies(12, 2500, false)), 1,
       QStringLiteral("Fehler: Die Fusion-Datei wird nicht gelesen: der Eintrag "
                      "„FusionAssetName[Active]/Breps.BlobParts/body0.smb“ enthält 2500 Körper, mehr als die "
                      "höchstens 2000 je Eintrag")},
      {dir.write("viele-eintraege.f3d", fusionOfManyBodies(6, 2000, true)), 1,
       QStringLiteral("Fehler: Die Fusion-Datei wird nicht gelesen: sie enthält mehr als die höchstens 10000 "
                      "Körper je Datei")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    const QString output = dir.file(QStringLiteral("aus.gltf"));
    QFile::remove(output);
    QElapsedTimer clock;
    clock.start();
    const TarvikRun run = runTarvik({QStringLiteral("--convert"), c.input + QStringLiteral(":") + output});
    EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    const QString printed = run.out + run.err;
    EXPECT_TRUE(printed.contains(c.line)) << printed.toStdString();
    if (c.note.isEmpty())
      EXPECT_FALSE(run.out.contains(QStringLiteral("Hinweis"))) << run.out.toStdString();
    else
      EXPECT_TRUE(run.out.contains(c.note + QStringLiteral("\n"))) << run.out.toStdString();
    if (c.code != 0) {
      EXPECT_FALSE(QFileInfo::exists(output));
      if (!c.input.startsWith(model))
        QFile::copy(c.input, dir.file(QStringLiteral("stapel/") + QFileInfo(c.input).fileName()));
      continue;
    }
    const QJsonObject written = QJsonDocument::fromJson(readAll(output)).object();
    EXPECT_EQ(written.value("meshes").toArray().size(), c.meshes);
  }
  // The batch reads each refused file as the conversion does (the glTF files
  // are left out: copied, they refer to other places).
  const TarvikRun batch =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("stapel")) + QStringLiteral(":") +
                                                dir.path() + QStringLiteral(":stl")});
  EXPECT_EQ(batch.code, 1);
  for (const Case& c : cases) {
    if (c.code == 0 || c.input.startsWith(model)) continue;
    EXPECT_TRUE(batch.out.contains(
        QStringLiteral("FEHL %1 – %2")
            .arg(QFileInfo(c.input).fileName(), c.line.mid(QStringLiteral("Fehler: ").size()))))
        << batch.out.toStdString();
  }
  // The sound file the damaged ones were made from: one body, its three faces, nothing lost.
  const TarvikRun sound =
      runTarvik({QStringLiteral("--convert"),
                 QStringLiteral(TVK_SOURCE_DIR "/fuzz/seeds/import_iges/iges-zylinder-heil.igs:") +
                     dir.file(QStringLiteral("heil.step"))});
  EXPECT_EQ(sound.code, 0) << sound.err.toStdString();
  EXPECT_TRUE(sound.out.contains(QStringLiteral("IGES: 1 Körper"))) << sound.out.toStdString();
  EXPECT_TRUE(sound.out.contains(QStringLiteral(": 3 Flächen"))) << sound.out.toStdString();
  EXPECT_FALSE(sound.out.contains(QStringLiteral("Hinweis"))) << sound.out.toStdString();
}

// A mesh export that would need more triangles than the meshing budget holds
// is refused within seconds, in bounded memory, with the remedy named.
TEST(HostileRun, TooFineMeshEndsWithTheRemedy) {
  TempDir dir;
  QStringList inputs = {dir.write(QStringLiteral("welle.brep"), wavyFaceBrep())};
  const QString terrain = QStringLiteral("/usr/share/opencascade/data/occ/terrain.brep");
  if (QFileInfo::exists(terrain)) inputs.append(terrain);
  for (const QString& input : inputs) {
    SCOPED_TRACE(input.toStdString());
    TarvikCall call;
    call.args = {QStringLiteral("--convert"),
                 input + QStringLiteral(":") + dir.file(QStringLiteral("netz.stl"))};
    call.addressSpaceLimit = kAddressSpace;
    QElapsedTimer clock;
    clock.start();
    const TarvikRun run = runTarvik(call);
    EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: Netz zu fein für dieses Modell (etwa ")))
        << run.err.toStdString();
    // The conversion cannot choose a quality: the remedy is what can be done.
    EXPECT_TRUE(run.err.endsWith(QStringLiteral(
        " – die Umwandlung auf der Kommandozeile vernetzt mit fester, feiner Qualität; bitte das "
        "Modell im Fenster öffnen und mit gröberer Netzqualität exportieren\n")))
        << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("netz.stl"))));
  }
  EXPECT_LT(peakChildKilobytes(), kPeakKilobytes);
}

// A start of the window where there is nothing to draw in ends at once with
// one German line, never with an abort.
TEST(HostileRun, WindowWithoutDisplayEndsWithOneGermanLine) {
  const QString line = QStringLiteral(
      "Tarvik: Keine grafische Anzeige erreichbar – das Programmfenster kann nicht geöffnet werden "
      "(Umwandlungen ohne Fenster: --convert, --batch)\n");
  TempDir dir;
  const QStringList environments[] = {
      {},
      {QStringLiteral("QT_QPA_PLATFORM=offscreen")},
      {QStringLiteral("DISPLAY=:4711"), QStringLiteral("QT_QPA_PLATFORM=xcb")}};
  for (const QStringList& env : environments) {
    SCOPED_TRACE(env.join(QLatin1Char(' ')).toStdString());
    TarvikCall call;
    call.args = {QStringLiteral("--screenshot"), dir.file(QStringLiteral("bild.png"))};
    call.configHome = dir.file(QStringLiteral("config"));
    call.env = env;
    const TarvikRun run = runTarvik(call);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, line);
  }
}

}  // namespace
}  // namespace tvk::test
