// The program run on hostile files, under limits, on a full disk and after a
// killed export: it ends with a German message and harms no file.
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include "model/Document.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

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
       "FEHL boese.tvasm – Keine Geometrie\n0 von 1 Dateien umgewandelt\n",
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
    EXPECT_LT(clock.elapsed(), 20000) << c.args.join(' ').toStdString();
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
  call.args = {QStringLiteral("--user"),
               QStringLiteral("--map-root-user"),
               QStringLiteral("--mount"),
               QStringLiteral("sh"),
               QStringLiteral("-c"),
               script,
               QStringLiteral("sh"),
               mount,
               previous,
               QStringLiteral(TVK_TARVIK_EXE),
               savingMacro(dir, target),
               dir.file(QStringLiteral("box.brep"))};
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

// What a killed export leaves is the scratch folder of a process that has
// ended; the next export into the folder removes it, and keeps the folders of
// exports that still run.
TEST(HostileRun, NextExportRemovesTheScratchFolderOfAKilledOne) {
  TempDir dir;
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), makeBox(10, 20, 30)));
  QProcess ended;
  ended.start(QStringLiteral("true"), {});
  ASSERT_TRUE(ended.waitForFinished());
  const QString stale = QStringLiteral(".tarvik-export-%1-Ab12Cd").arg(ended.processId());
  dir.write(stale + QStringLiteral("/box.obj"), "v 0 0 0\nv 1 0");
  const QString live = QStringLiteral(".tarvik-export-%1-Ef34Gh").arg(QCoreApplication::applicationPid());
  dir.write(live + QStringLiteral("/box.obj"), "v 0 0 0\n");

  const TarvikRun run =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("box.brep:box.obj")}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("box.obj"))));
  EXPECT_FALSE(QFileInfo::exists(dir.file(stale)));
  EXPECT_TRUE(QFileInfo::exists(dir.file(live)));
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
    EXPECT_LT(clock.elapsed(), 20000);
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
