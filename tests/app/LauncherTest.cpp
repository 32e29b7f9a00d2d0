// "tarvik" has the module beside it answer the version and the help and hands
// every other run to the full program beside it: the answers, the settings
// they leave and the hand-over are checked here, run as processes.
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include "io/Export.h"
#include "tests/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <optional>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

const QString kLauncher = QStringLiteral(TVK_TARVIK_EXE);
const QString kFullProgram = QStringLiteral(TVK_TARVIK_APP_EXE);
const QString kAnswerModule = QStringLiteral(TVK_TARVIK_ANSWER_MODULE);
const QString kConvertProgram = QStringLiteral(TVK_TARVIK_CONVERT_EXE);

struct Outcome {
  int code = -1;
  QString out;
  QString err;
  QByteArray settings;  // the settings file as the run left it
  bool settingsExist = false;
};

// One run in a settings folder of its own; the program path in the texts
// (the usage line names the program as started) is replaced by "tarvik".
Outcome runIn(const TempDir& dir, const QString& program, const QStringList& args, bool previousPending) {
  TarvikCall call;
  call.program = program;
  call.args = args;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  // A software line on standard error shows where the graphics decision ran.
  call.env = {QStringLiteral("TARVIK_GL=software")};
  if (previousPending)
    QSettings(settingsFile(call.configHome), QSettings::IniFormat)
        .setValue(QStringLiteral("glStartPending"), true);
  const TarvikRun run = runTarvik(call);
  Outcome outcome{run.code, run.out, run.err, {}, QFile::exists(settingsFile(call.configHome))};
  outcome.out.replace(program, QStringLiteral("tarvik"));
  outcome.err.replace(program, QStringLiteral("tarvik"));
  if (outcome.settingsExist) outcome.settings = readAll(settingsFile(call.configHome));
  return outcome;
}

struct AnswerCase {
  const char* label;
  QStringList args;
  bool previousPending;
  const char* outStart;  // how the answer begins
};

class LauncherAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The launcher's own answers and the full program's are the same bytes, exit
// code and settings, whether the short forms mark and settle a start or the
// long ones skip the graphics decision.
TEST_P(LauncherAnswer, IsTheFullProgramsAnswer) {
  const AnswerCase& c = GetParam();
  TempDir launcherDir, fullDir;
  const Outcome launcher = runIn(launcherDir, kLauncher, c.args, c.previousPending);
  const Outcome full = runIn(fullDir, kFullProgram, c.args, c.previousPending);
  ASSERT_EQ(full.code, 0) << full.err.toStdString();
  EXPECT_TRUE(full.out.startsWith(QString::fromUtf8(c.outStart))) << full.out.toStdString();
  EXPECT_EQ(launcher.code, full.code);
  EXPECT_EQ(launcher.out, full.out);
  EXPECT_EQ(launcher.err, full.err);
  EXPECT_EQ(launcher.settingsExist, full.settingsExist);
  EXPECT_EQ(launcher.settings, full.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LauncherAnswer,
    ::testing::Values(
        AnswerCase{"Version", {QStringLiteral("--version")}, false, "Tarvik 2.3.5\n"},
        AnswerCase{"ShortVersion", {QStringLiteral("-v")}, false, "Tarvik 2.3.5\n"},
        AnswerCase{"ShortVersionAfterCrashedStart", {QStringLiteral("-v")}, true, "Tarvik 2.3.5\n"},
        AnswerCase{"Help", {QStringLiteral("--help")}, false, "Aufruf: tarvik [Optionen] datei"},
        AnswerCase{"ShortHelp", {QStringLiteral("-h")}, false, "Aufruf: tarvik [Optionen] datei"},
        AnswerCase{
            "HelpAndVersion", {QStringLiteral("-h"), QStringLiteral("--version")}, true, "Tarvik 2.3.5\n"},
        // Answered by the full program through the launcher.
        AnswerCase{"FullHelp", {QStringLiteral("--help-all")}, false, "Aufruf: tarvik"}),
    [](const auto& info) { return std::string(info.param.label); });

// The crash log records every start, a version run too: with it switched on
// the launcher leaves the run to the full program.
TEST(Launcher, LeavesARunWithTheCrashLogToTheFullProgram) {
  TempDir dir;
  TarvikCall call;
  call.args = {QStringLiteral("-v")};
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  call.env = {QStringLiteral("XDG_DATA_HOME=") + dir.file(QStringLiteral("daten")),
              QStringLiteral("TARVIK_CRASHLOG=1")};
  const TarvikRun run = runTarvik(call);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, QStringLiteral("Tarvik 2.3.5\n"));
  EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("daten/Kestrune/Tarvik/protokoll.txt"))));
}

// The full program gets the settings its libraries read while they load;
// what the user set stays. A script beside a copy of the launcher
// stands in for the full program and prints what it got.
TEST(Launcher, HandsOnTheLibraryEnvironmentKeepingTheUsers) {
  TempDir dir;
  const QString launcher = dir.file(QStringLiteral("tarvik"));
  ASSERT_TRUE(QFile::copy(kLauncher, launcher));
  const QString app = dir.write(QStringLiteral("tarvik-app"),
                                "#!/bin/sh\nprintf '%s|%s' \"$OMP_WAIT_POLICY\" \"$GLIBC_TUNABLES\"\n");
  QFile::setPermissions(app, QFile::permissions(app) | QFile::ExeOwner);
  struct Row {
    QStringList env;
    QString expected;
  };
  const Row rows[] = {
      {{}, QStringLiteral("passive|glibc.malloc.hugetlb=1:glibc.cpu.hwcaps=-AVX512F,-AVX512VL")},
      {{QStringLiteral("OMP_WAIT_POLICY=active"), QStringLiteral("GLIBC_TUNABLES=glibc.malloc.check=0")},
       QStringLiteral(
           "active|glibc.malloc.check=0:glibc.malloc.hugetlb=1:glibc.cpu.hwcaps=-AVX512F,-AVX512VL")},
      {{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=0")},
       QStringLiteral("passive|glibc.malloc.hugetlb=0:glibc.cpu.hwcaps=-AVX512F,-AVX512VL")},
      {{QStringLiteral("GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2")},
       QStringLiteral("passive|glibc.cpu.hwcaps=-AVX2:glibc.malloc.hugetlb=1")},
  };
  for (const Row& row : rows) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OMP_WAIT_POLICY"));
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    for (const QString& entry : row.env) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(launcher, {QStringLiteral("teil.tvk")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), row.expected);
  }
}

// The lines a binutils tool prints about a file; null when the tool cannot start.
std::optional<QStringList> toolLines(const QString& tool, const QStringList& args) {
  QProcess process;
  process.start(tool, args);
  if (!process.waitForStarted()) return std::nullopt;
  EXPECT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.exitCode(), 0);
  return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList neededLibraries(const QStringList& dynamicSection) {
  QStringList needed;
  for (const QString& line : dynamicSection)
    if (line.contains(QStringLiteral("(NEEDED)"))) needed << line.section(QLatin1Char('['), 1).chopped(1);
  return needed;
}

// A handed-on run must not load Qt (and the libraries Qt pulls in) twice, so
// the launcher links the C library only; the module answers from Qt Core
// without the widgets or the kernel and offers nothing but its entry.
TEST(Launcher, LinksNoQtAndItsModuleOnlyQtCore) {
  const auto launcher = toolLines(QStringLiteral("readelf"), {QStringLiteral("-d"), kLauncher});
  if (!launcher) GTEST_SKIP() << "readelf fehlt";
  EXPECT_EQ(neededLibraries(*launcher), QStringList{QStringLiteral("libc.so.6")})
      << launcher->join('\n').toStdString();

  const auto module = toolLines(QStringLiteral("readelf"), {QStringLiteral("-d"), kAnswerModule});
  ASSERT_TRUE(module);
  const QStringList needed = neededLibraries(*module);
  EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6"))) << needed.join(' ').toStdString();
  for (const QString& library : needed) {
    EXPECT_FALSE(library.startsWith(QStringLiteral("libQt6")) && library != QStringLiteral("libQt6Core.so.6"))
        << library.toStdString();
    EXPECT_FALSE(library.startsWith(QStringLiteral("libTK"))) << library.toStdString();
  }

  const auto exported = toolLines(QStringLiteral("nm"),
                                  {QStringLiteral("-D"), QStringLiteral("--defined-only"), kAnswerModule});
  if (!exported) GTEST_SKIP() << "nm fehlt";
  ASSERT_EQ(exported->size(), 1) << exported->join('\n').toStdString();
  EXPECT_TRUE(exported->first().endsWith(QStringLiteral(" T tarvikAnswerVersionOrHelp")))
      << exported->first().toStdString();
}

// The full program and the module are the ones beside the launcher's own
// file. A launcher alone starts nothing (one German line, exit code 1), a
// version run included; with the module beside it, it answers the version
// but still cannot convert; a link to the launcher elsewhere starts the real
// full program.
TEST(Launcher, FindsTheFullProgramBesideItsOwnFile) {
  TempDir dir;
  const QString alone = dir.file(QStringLiteral("allein/tarvik"));
  QDir().mkpath(dir.file(QStringLiteral("allein")));
  ASSERT_TRUE(QFile::copy(kLauncher, alone));
  // A tarvik-app or a module in the working folder must not be taken instead.
  ASSERT_TRUE(QFile::link(kFullProgram, dir.file(QStringLiteral("tarvik-app"))));
  ASSERT_TRUE(QFile::link(kAnswerModule, dir.file(QStringLiteral("tarvik-answer.so"))));
  const QStringList convert = {QStringLiteral("--convert"), QStringLiteral("fehlt.step:fehlt.stl")};
  const QString cannotStart = QStringLiteral("Tarvik kann nicht gestartet werden: ") +
                              dir.file(QStringLiteral("allein")) +
                              QStringLiteral("/tarvik-app fehlt oder ist nicht ausführbar\n");

  TarvikCall call;
  call.program = alone;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  for (const QStringList& args : {convert, QStringList{QStringLiteral("--version")}}) {
    call.args = args;
    const TarvikRun missing = runTarvik(call);
    EXPECT_EQ(missing.code, 1) << args.join(' ').toStdString();
    EXPECT_EQ(missing.out, QString());
    EXPECT_EQ(missing.err, cannotStart);
  }

  ASSERT_TRUE(QFile::copy(kAnswerModule, dir.file(QStringLiteral("allein/tarvik-answer.so"))));
  call.args = {QStringLiteral("--version")};
  const TarvikRun version = runTarvik(call);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, QStringLiteral("Tarvik 2.3.5\n"));
  EXPECT_EQ(version.err, QString());
  call.args = convert;
  const TarvikRun stillMissing = runTarvik(call);
  EXPECT_EQ(stillMissing.code, 1);
  EXPECT_EQ(stillMissing.err, cannotStart);

  // Through a link, the conversion reaches the full program and fails there
  // on the missing input, as it does when started directly.
  const QString linked = dir.file(QStringLiteral("verweis"));
  ASSERT_TRUE(QFile::link(kLauncher, linked));
  call.program = linked;
  call.args = convert;
  const TarvikRun viaLink = runTarvik(call);
  call.program = kFullProgram;
  const TarvikRun direct = runTarvik(call);
  EXPECT_NE(direct.code, 0);
  EXPECT_FALSE(direct.err.isEmpty());
  EXPECT_EQ(viaLink.code, direct.code);
  EXPECT_EQ(viaLink.err, direct.err);
}

// An installation that lacks the module still answers: the full program
// gives the same bytes, exit code and settings.
TEST(Launcher, WithoutItsModuleLeavesTheAnswerToTheFullProgram) {
  TempDir dir;
  const QString launcher = dir.file(QStringLiteral("bin/tarvik"));
  QDir().mkpath(dir.file(QStringLiteral("bin")));
  ASSERT_TRUE(QFile::copy(kLauncher, launcher));
  ASSERT_TRUE(QFile::link(kFullProgram, dir.file(QStringLiteral("bin/tarvik-app"))));
  for (const QString& option :
       {QStringLiteral("--version"), QStringLiteral("-v"), QStringLiteral("--help")}) {
    TempDir launcherDir, fullDir;
    const Outcome viaLauncher = runIn(launcherDir, launcher, {option}, true);
    const Outcome full = runIn(fullDir, kFullProgram, {option}, true);
    EXPECT_EQ(full.code, 0) << option.toStdString();
    EXPECT_FALSE(full.out.isEmpty()) << option.toStdString();
    EXPECT_EQ(viaLauncher.code, full.code) << option.toStdString();
    EXPECT_EQ(viaLauncher.out, full.out) << option.toStdString();
    EXPECT_EQ(viaLauncher.err, full.err) << option.toStdString();
    EXPECT_EQ(viaLauncher.settings, full.settings) << option.toStdString();
  }
}

struct ConvertCase {
  const char* label;
  QStringList args;  // "DIR" stands for the run's folder
  bool previousPending;
  int code;
};

class LauncherConvert : public ::testing::TestWithParam<ConvertCase> {};

// A conversion through the launcher, which hands it to the conversion
// program, prints the same bytes, ends with the same code, writes the same
// file and leaves the same settings as the full program.
TEST_P(LauncherConvert, IsTheFullProgramsConversion) {
  const ConvertCase& c = GetParam();
  TempDir launcherDir, fullDir;
  const auto run = [&c](const TempDir& dir, const QString& program) {
    EXPECT_TRUE(writeBrep(dir.file(QStringLiteral("quader.brep")), makeBox(10, 20, 30)));
    io::ExportBody box;
    box.name = QStringLiteral("Quader");
    box.shape = makeBox(10, 20, 30);
    EXPECT_TRUE(
        io::exportShapes(dir.file(QStringLiteral("quader.igs")), {box}, io::ExportOptions{}, nullptr));
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    Outcome outcome = runIn(dir, program, args, c.previousPending);
    outcome.out.replace(dir.path(), QStringLiteral("DIR"));
    outcome.err.replace(dir.path(), QStringLiteral("DIR"));
    return outcome;
  };
  const Outcome launcher = run(launcherDir, kLauncher);
  const Outcome full = run(fullDir, kFullProgram);
  EXPECT_EQ(full.code, c.code) << full.err.toStdString();
  EXPECT_EQ(launcher.code, full.code);
  EXPECT_EQ(launcher.out, full.out);
  EXPECT_EQ(launcher.err, full.err);
  EXPECT_EQ(launcher.settingsExist, full.settingsExist);
  EXPECT_EQ(launcher.settings, full.settings);
  const QString written = QStringLiteral("aus.brep");
  EXPECT_EQ(QFile::exists(launcherDir.file(written)), QFile::exists(fullDir.file(written)));
  if (QFile::exists(fullDir.file(written))) {
    EXPECT_EQ(readAll(launcherDir.file(written)), readAll(fullDir.file(written)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LauncherConvert,
    ::testing::Values(
        ConvertCase{"Converts",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/quader.brep:DIR/aus.brep")},
                    false,
                    0},
        // The form with "=" marks and settles a start, after a crashed one too.
        ConvertCase{"WithEquals", {QStringLiteral("--convert=DIR/quader.brep:DIR/aus.brep")}, false, 0},
        ConvertCase{"WithEqualsAfterCrashedStart",
                    {QStringLiteral("--convert=DIR/quader.brep:DIR/aus.brep")},
                    true,
                    0},
        ConvertCase{"MissingInput",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/fehlt.step:DIR/aus.brep")},
                    false,
                    1},
        ConvertCase{"OverwritesInput",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/quader.brep:DIR/quader.brep")},
                    false,
                    1},
        ConvertCase{"UnknownFormat",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/quader.brep:DIR/aus.xyz")},
                    false,
                    1},
        ConvertCase{"EmptyValue", {QStringLiteral("--convert=")}, false, 2},
        // The conversion program loads the IGES reader and writer from its module.
        ConvertCase{"ReadsIges",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/quader.igs:DIR/aus.brep")},
                    false,
                    0},
        ConvertCase{"WritesIges",
                    {QStringLiteral("--convert"), QStringLiteral("DIR/quader.brep:DIR/aus.igs")},
                    false,
                    0}),
    [](const auto& info) { return std::string(info.param.label); });

// Which program a run becomes: scripts beside a copy of the launcher stand in
// for the conversion program and the full program and say which one ran.
// Only a conversion alone goes to the conversion program; without it the
// full program converts.
TEST(Launcher, HandsAConversionAloneToTheConversionProgram) {
  TempDir dir;
  const QString launcher = dir.file(QStringLiteral("tarvik"));
  ASSERT_TRUE(QFile::copy(kLauncher, launcher));
  for (const char* name : {"tarvik-app", "tarvik-convert"}) {
    const QString script =
        dir.write(QString::fromLatin1(name), QByteArray("#!/bin/sh\nprintf '") + name + "'\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
  }
  struct Row {
    QStringList args;
    QStringList env;
    const char* ran;
  };
  const Row rows[] = {
      {{QStringLiteral("--convert"), QStringLiteral("a.step:b.stl")}, {}, "tarvik-convert"},
      {{QStringLiteral("--convert=a.step:b.stl")}, {}, "tarvik-convert"},
      // The window system would take some options for its own.
      {{QStringLiteral("--convert"), QStringLiteral("-platform")}, {}, "tarvik-app"},
      {{QStringLiteral("--convert"), QStringLiteral("a.step:b.stl"), QStringLiteral("teil.tvpart")},
       {},
       "tarvik-app"},
      {{QStringLiteral("--batch=a:b:stl")}, {}, "tarvik-app"},
      {{QStringLiteral("--convert")}, {}, "tarvik-app"},
      {{QStringLiteral("teil.tvpart")}, {}, "tarvik-app"},
      // The crash log records every start in the full program.
      {{QStringLiteral("--convert"), QStringLiteral("a.step:b.stl")},
       {QStringLiteral("TARVIK_CRASHLOG=1")},
       "tarvik-app"},
  };
  const auto ran = [&](const Row& row) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TARVIK_CRASHLOG"));
    for (const QString& entry : row.env) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(launcher, row.args);
    EXPECT_TRUE(process.waitForFinished());
    return QString::fromUtf8(process.readAllStandardOutput());
  };
  for (const Row& row : rows)
    EXPECT_EQ(ran(row), QString::fromLatin1(row.ran)) << row.args.join(' ').toStdString();
  ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("tarvik-convert"))));
  EXPECT_EQ(ran(rows[0]), QStringLiteral("tarvik-app"));
}

// The conversion program loads neither the widgets nor OpenGL nor the 3D view,
// and the IGES libraries only from its module when it needs them.
TEST(Launcher, ConversionProgramLinksNoWidgetsOrOpenGl) {
  const auto program = toolLines(QStringLiteral("readelf"), {QStringLiteral("-d"), kConvertProgram});
  if (!program) GTEST_SKIP() << "readelf fehlt";
  const QStringList needed = neededLibraries(*program);
  EXPECT_TRUE(needed.contains(QStringLiteral("libTKXDESTEP.so.7"))) << needed.join(' ').toStdString();
  for (const QString& library : needed)
    for (const char* refused : {"libQt6Widgets", "libQt6OpenGL", "libTKOpenGl", "libGL", "libOpenGL",
                                "libEGL", "libTKIGES", "libTKXDEIGES", "libTKBool"})
      EXPECT_FALSE(library.startsWith(QString::fromLatin1(refused))) << library.toStdString();
}

// A conversion program without its IGES module beside it refuses IGES files
// with a clear message, and converts everything else as before.
TEST(Launcher, ConversionProgramWithoutItsIgesModuleRefusesIgesOnly) {
  TempDir dir;
  const QString program = dir.file(QStringLiteral("tarvik-convert"));
  ASSERT_TRUE(QFile::copy(kConvertProgram, program));
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("quader.brep")), makeBox(10, 20, 30)));
  const auto convert = [&](const char* value) {
    QStringList args{QStringLiteral("--convert"), dir.path() + QLatin1Char('/') + QLatin1String(value)};
    args.last().replace(QLatin1Char(':'), QLatin1Char(':') + dir.path() + QLatin1Char('/'));
    return runIn(dir, program, args, false);
  };
  const Outcome brep = convert("quader.brep:aus.brep");
  EXPECT_EQ(brep.code, 0) << brep.err.toStdString();
  const Outcome iges = convert("quader.brep:aus.igs");
  EXPECT_EQ(iges.code, 1);
  EXPECT_EQ(iges.err,
            QStringLiteral("Fehler: IGES-Dateien können nicht geschrieben werden: das IGES-Modul fehlt\n"));
  EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("aus.igs"))));
}

}  // namespace
}  // namespace tvk::test
