// What the program settles before its application object exists: graphics
// mode, the pending-start mark, the windowing platform and portable settings.
#include "app/startup/ApplicationProperties.h"
#include "app/startup/GraphicsMode.h"
#include "tests/TestPaths.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace tvk::test {
namespace {

const QString kSoftwareLine = QStringLiteral("Tarvik: Software-Rendering (Mesa llvmpipe) – ");

QVariant pendingIn(const QString& configHome) {
  return QSettings(settingsFile(configHome), QSettings::IniFormat).value(QStringLiteral("glStartPending"));
}

struct GraphicsCase {
  const char* label;
  QStringList args;
  QStringList env;
  bool previousPending;  // a start before this one drew no frame
  const char* reason;    // of the software line on standard error; empty: no line
  bool settingsTouched;  // the run opened the settings at all
};

class GraphicsDecision : public ::testing::TestWithParam<GraphicsCase> {};

TEST_P(GraphicsDecision, ReasonLineAndPendingMark) {
  const GraphicsCase& c = GetParam();
  TempDir dir;
  TarvikCall call;
  call.args = c.args;
  call.env = c.env;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  if (c.previousPending) {
    QSettings preset(settingsFile(call.configHome), QSettings::IniFormat);
    preset.setValue(QStringLiteral("glStartPending"), true);
  }
  const TarvikRun r = runTarvik(call);
  ASSERT_NE(r.code, -1);
  const bool line = *c.reason != 0;
  EXPECT_EQ(r.err.contains(kSoftwareLine + QString::fromUtf8(c.reason) + QLatin1Char('\n')), line)
      << r.err.toStdString();
  if (!line) {
    EXPECT_FALSE(r.err.contains(kSoftwareLine)) << r.err.toStdString();
  }
  EXPECT_EQ(QFile::exists(settingsFile(call.configHome)), c.settingsTouched || c.previousPending);
  // A windowless run drew no frame but did not crash either: only a mark left
  // by an earlier start stays.
  EXPECT_EQ(pendingIn(call.configHome).toBool(), c.previousPending);
}

const QStringList kEmptyBatch = {QStringLiteral("--batch"), QStringLiteral("leer:out:step")};
const QStringList kSoftware = {QStringLiteral("TARVIK_GL=software")};

INSTANTIATE_TEST_SUITE_P(
    Runs, GraphicsDecision,
    ::testing::Values(
        GraphicsCase{"BatchSoftwareSetting", kEmptyBatch, kSoftware, false, "Einstellung", true},
        GraphicsCase{"BatchAfterCrashedStart", kEmptyBatch, {}, true, "Absturz beim letzten Start", true},
        GraphicsCase{"CapitalSoftwareIsAuto",
                     kEmptyBatch,
                     {QStringLiteral("TARVIK_GL=Software")},
                     true,
                     "Absturz beim letzten Start",
                     true},
        GraphicsCase{
            "HardwareIgnoresPending", kEmptyBatch, {QStringLiteral("TARVIK_GL=hardware")}, true, "", true},
        GraphicsCase{"PresetMesaStaysButLinePrinted",
                     kEmptyBatch,
                     {QStringLiteral("TARVIK_GL=software"), QStringLiteral("LIBGL_ALWAYS_SOFTWARE=0")},
                     false,
                     "Einstellung",
                     true},
        GraphicsCase{"MacroDecides",
                     {QStringLiteral("--macro"), QStringLiteral("fehlt.tvmacro")},
                     kSoftware,
                     false,
                     "Einstellung",
                     true},
        // Runs that end in the parser draw no frame either, without crashing.
        GraphicsCase{"UnknownOptionLeavesNoMark",
                     {QStringLiteral("--gibtsnicht")},
                     {QStringLiteral("TARVIK_GL=software"), QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                     false,
                     "Einstellung",
                     true},
        GraphicsCase{"ShortHelpLeavesNoMark", {QStringLiteral("-h")}, kSoftware, false, "Einstellung", true},
        GraphicsCase{"ConvertSkipsDecision",
                     {QStringLiteral("--convert"), QStringLiteral("a.step:b.stl")},
                     kSoftware,
                     false,
                     "",
                     false},
        GraphicsCase{"ConvertWithEqualsDecides",
                     {QStringLiteral("--convert=a.step:b.stl")},
                     kSoftware,
                     false,
                     "Einstellung",
                     true},
        GraphicsCase{"HelpSkipsDecision", {QStringLiteral("--help")}, kSoftware, false, "", false},
        GraphicsCase{"RenderIconSkipsDecision",
                     {QStringLiteral("--render-icon"), QStringLiteral("0:x.png")},
                     kSoftware,
                     false,
                     "",
                     false}),
    [](const auto& info) { return std::string(info.param.label); });

// A long windowless job draws no frame: a window started while it runs must not
// take the job's pending mark for a start that crashed. The macro here waits in
// a pipe until the test has looked at the settings.
TEST(Startup, WindowlessJobLeavesNoMarkWhileItRuns) {
  TempDir dir;
  const QString pipe = dir.file(QStringLiteral("teil.tvpart"));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  dir.write(QStringLiteral("m.tvmacro"), "oeffne teil.tvpart\n");
  TarvikCall call;
  call.args = {QStringLiteral("--macro"), QStringLiteral("m.tvmacro")};
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  std::future<TarvikRun> run = std::async(std::launch::async, [&call] { return runTarvik(call); });

  // Opening the writing end succeeds once the macro waits at the reading end.
  int fd = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fd < 0 && std::chrono::steady_clock::now() < deadline &&
         run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << "the macro never opened the pipe";
  EXPECT_FALSE(pendingIn(call.configHome).toBool());
  ::close(fd);  // an empty part file: the macro fails and the run ends

  const TarvikRun r = run.get();
  EXPECT_EQ(r.code, 3) << r.err.toStdString();
  EXPECT_FALSE(pendingIn(call.configHome).toBool());
}

// Two windows started moments apart: the second finds the first one's mark
// before the first has drawn. The mark names its process; a mark whose
// process still runs is no crash and stays for its owner, one whose process
// is gone is. A stand-in for the first window is a process named like the
// program that only sleeps.
TEST(Startup, MarkOfARunningInstanceIsNoCrash) {
  TempDir dir;
  const QString sleeper = dir.file(QStringLiteral("tarvik-wartet"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
  QProcess first;
  first.start(sleeper, {QStringLiteral("60")});
  ASSERT_TRUE(first.waitForStarted());
  TarvikCall call;
  call.args = kEmptyBatch;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  {
    QSettings preset(settingsFile(call.configHome), QSettings::IniFormat);
    preset.setValue(QStringLiteral("glStartPending"), first.processId());
  }
  TarvikRun r = runTarvik(call);
  EXPECT_FALSE(r.err.contains(QStringLiteral("Absturz beim letzten Start"))) << r.err.toStdString();
  EXPECT_EQ(pendingIn(call.configHome).toLongLong(), first.processId());

  first.kill();
  first.waitForFinished();
  r = runTarvik(call);
  EXPECT_TRUE(r.err.contains(kSoftwareLine + QStringLiteral("Absturz beim letzten Start\n")))
      << r.err.toStdString();
}

// A screenshot larger than a driver can read back in one piece is refused
// before the window exists, and the run leaves no start pending behind.
TEST(Startup, OversizedScreenshotIsRefusedInOrder) {
  TempDir dir;
  TarvikCall call;
  call.args = {QStringLiteral("--size"), QStringLiteral("100000x100000"), QStringLiteral("--screenshot"),
               QStringLiteral("bild.png")};
  call.env = {QStringLiteral("QT_QPA_PLATFORM=offscreen")};
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  const TarvikRun r = runTarvik(call);
  EXPECT_EQ(r.code, 2);
  // After the software-rendering line, on a machine that prints one.
  EXPECT_TRUE(r.err.endsWith(QStringLiteral(
      "Fehler: Bildschirmfoto zu groß: 100000 × 100000 Pixel, höchstens 16384 × 16384 Pixel\n")))
      << r.err.toStdString();
  EXPECT_FALSE(pendingIn(call.configHome).toBool());
  EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("bild.png"))));
}

// A first start whose cache folder lies on a full disk: the graphics
// library's shader cache maps its index there, and a write to the mapping
// would end the process before its window showed. The folder is named by
// the variable of the shader cache or, without it, by the one of all caches.
TEST(Startup, ShaderCacheOnAFullDiskIsNoCrash) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) GTEST_SKIP() << "unshare fehlt";
  TempDir dir;
  const QString mount = dir.file(QStringLiteral("voll"));
  ASSERT_TRUE(QDir().mkpath(mount));
  // $1 the folder to fill, $2 the variable that names it; the rest is the run.
  const QString script = QStringLiteral(
      "m=$1; variable=$2; shift 2\n"
      "mount -t tmpfs -o size=1m none \"$m\" || exit 77\n"
      "cat /dev/zero > \"$m/.fuell\" 2>/dev/null\n"
      "if [ \"$variable\" = XDG_CACHE_HOME ]; then unset MESA_SHADER_CACHE_DIR; fi\n"
      "export \"$variable=$m\"\n"
      "exec \"$@\"\n");
  for (const char* variable : {"MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME"}) {
    SCOPED_TRACE(variable);
    const QString picture = dir.file(QStringLiteral("bild.png"));
    QFile::remove(picture);
    TarvikCall call;
    call.program = unshare;
    call.workDir = dir.path();
    call.configHome = dir.file(QStringLiteral("config"));
    call.env = {QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
                QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")};
    call.args = ownMountNamespace(script) + QStringList{mount,
                                                        QString::fromLatin1(variable),
                                                        QStringLiteral(TVK_TARVIK_EXE),
                                                        QStringLiteral("--demo"),
                                                        QStringLiteral("bracket"),
                                                        QStringLiteral("--screenshot"),
                                                        picture};
    const TarvikRun run = runTarvik(call);
    if (run.code == 77 || (run.code == 1 && run.err.contains(QStringLiteral("unshare"))))
      GTEST_SKIP() << "kein eigenes Dateisystem möglich: " << run.err.toStdString();
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("SIGBUS"))) << run.err.toStdString();
    EXPECT_TRUE(QImage(picture).width() > 0);
  }
}

// The settings of a portable installation live beside the program.
TEST(Startup, PortableInstallationReadsSettingsBesideProgram) {
  TempDir dir;
  const QString program = dir.file(QStringLiteral("bin/tarvik"));
  QDir().mkpath(dir.file(QStringLiteral("bin")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVK_TARVIK_EXE), program));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVK_TARVIK_APP_EXE), dir.file(QStringLiteral("bin/tarvik-app"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVK_TARVIK_ANSWER_MODULE),
                          dir.file(QStringLiteral("bin/tarvik-answer.so"))));
  dir.write(QStringLiteral("bin/portable.txt"), {});
  {
    QSettings portable(dir.file(QStringLiteral("bin/Tarvik-Daten/Kestrune/Tarvik.ini")),
                       QSettings::IniFormat);
    portable.setValue(QStringLiteral("gl"), QStringLiteral("software"));
  }
  TarvikCall call;
  call.program = program;
  call.args = kEmptyBatch;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  const TarvikRun r = runTarvik(call);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.err.contains(kSoftwareLine + QStringLiteral("Einstellung"))) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(settingsFile(call.configHome)));
}

// The crash log is opt-in: without TARVIK_CRASHLOG no file is touched; with it
// each run starts a new log and keeps the one before.
TEST(Startup, CrashLogRotatesOnlyWhenAskedFor) {
  TempDir dir;
  const QString folder = dir.file(QStringLiteral("daten/Kestrune/Tarvik"));
  TarvikCall call;
  call.args = {QStringLiteral("--batch"), QStringLiteral("a:b")};
  call.workDir = dir.path();
  call.env = {QStringLiteral("XDG_DATA_HOME=") + dir.file(QStringLiteral("daten"))};
  ASSERT_EQ(runTarvik(call).code, 2);
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/protokoll.txt")));

  call.env << QStringLiteral("TARVIK_CRASHLOG=1");
  ASSERT_EQ(runTarvik(call).code, 2);
  const QByteArray first = readAll(folder + QStringLiteral("/protokoll.txt"));
  ASSERT_EQ(runTarvik(call).code, 2);
  EXPECT_EQ(readAll(folder + QStringLiteral("/protokoll-vorher.txt")), first);
  const QStringList lines = QString::fromUtf8(readAll(folder + QStringLiteral("/protokoll.txt"))).split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d Tarvik 2\\.3\\.5 \\("))
                  .match(lines[0])
                  .hasMatch())
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" Sicherer Grafikmodus: aus"))) << lines[1].toStdString();
}

// Sets environment variables for the scope and restores them afterwards.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const auto& [name, value] : values) {
      saved_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
      if (value)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, wasSet, value] : saved_) {
      if (wasSet)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }

 private:
  std::vector<std::tuple<const char*, bool, QByteArray>> saved_;
};

TEST(Startup, WindowingPlatformChoice) {
  struct Case {
    const char* session;
    const char* display;
    const char* wayland;
    const char* platform;
    const char* argument;
    const char* expected;  // QT_QPA_PLATFORM afterwards; null: unset
  };
  const Case cases[] = {
      {"wayland", ":0", nullptr, nullptr, "teil.step", "xcb"},
      {"x11", ":0", nullptr, nullptr, "teil.step", nullptr},
      {"wayland", nullptr, "wayland-0", nullptr, "teil.step", nullptr},
      {"wayland", ":0", nullptr, "wayland", "teil.step", "wayland"},
      {nullptr, nullptr, nullptr, nullptr, "--convert", "offscreen"},
      {nullptr, nullptr, nullptr, nullptr, "--batch=a:b:stl", "offscreen"},
      {nullptr, "", "", "", "--render-icon", "offscreen"},
      {nullptr, nullptr, nullptr, nullptr, "--demo=bracket", nullptr},
      // The parser's refusal is printed without a window.
      {nullptr, nullptr, nullptr, nullptr, "--demo", "offscreen"},
      {nullptr, nullptr, nullptr, nullptr, "--gibtsnicht", "offscreen"},
      {nullptr, nullptr, nullptr, nullptr, "-vh", "offscreen"},
      {nullptr, nullptr, nullptr, nullptr, "-?", "offscreen"},
      {nullptr, ":0", nullptr, nullptr, "--gibtsnicht", nullptr},
      {nullptr, ":0", nullptr, nullptr, "--macro", nullptr},
      {nullptr, nullptr, "wayland-0", nullptr, "--convert", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.session ? c.session : "-") + " " + c.argument);
    ScopedEnv env({{"XDG_SESSION_TYPE", c.session},
                   {"DISPLAY", c.display},
                   {"WAYLAND_DISPLAY", c.wayland},
                   {"QT_QPA_PLATFORM", c.platform}});
    QByteArray program("tarvik"), argument(c.argument);
    char* argv[] = {program.data(), argument.data(), nullptr};
    app::preferX11OnWayland();
    app::useHeadlessPlatform(2, argv);
    if (c.expected)
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected));
    else
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
  }
}

TEST(Startup, VirtualMachineNamesInTableOrder) {
  struct Case {
    const char* identification;
    const char* name;
  };
  const Case cases[] = {
      {"innotek GmbH VirtualBox ", "VirtualBox"},
      {"vmware, inc. ", "VMware"},
      {"QEMU Standard PC (Q35 + ICH9, 2009) ", "QEMU"},
      {"Microsoft Corporation Virtual Machine ", "Virtual Machine"},
      {"Dell Inc. XPS 13 9310 Dell Inc. ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::virtualMachineName(QString::fromUtf8(c.identification)), QString::fromUtf8(c.name))
        << c.identification;
  }
}

TEST(Startup, MachineIdentificationJoinsTrimmedFiles) {
  TempDir dir;
  const QString vendor = dir.write(QStringLiteral("sys_vendor"), "  innotek GmbH\n");
  const QString product = dir.write(QStringLiteral("product_name"), "VirtualBox\n");
  EXPECT_EQ(app::readMachineIdentification({vendor, dir.file(QStringLiteral("fehlt")), product}),
            QStringLiteral("innotek GmbH VirtualBox "));
}

// Read later by the update check and the settings dialog.
TEST(ApplicationProperties, UpdateAddressBuildAndGraphicsMode) {
  for (const QString& reason : {QStringLiteral("virtuelle Maschine (QEMU)"), QString()}) {
    SCOPED_TRACE(reason.toStdString());
    app::setApplicationProperties(*QCoreApplication::instance(), reason);
    const QString url = qApp->property("updateUrl").toString();
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("/download/latest.json"))) << url.toStdString();
    const QVariant build = qApp->property("buildId");
    EXPECT_EQ(build.typeId(), QMetaType::QString);
    EXPECT_TRUE(build.toString().isEmpty());
    EXPECT_EQ(qApp->property("softwareGl").typeId(), QMetaType::QString);
    EXPECT_EQ(qApp->property("softwareGl").toString(), reason);
  }
  for (const char* name : {"updateUrl", "buildId", "softwareGl"}) qApp->setProperty(name, QVariant());
}

}  // namespace
}  // namespace tvk::test
