// The command line's outputs when the disk is full or the run is killed while
// it writes, run as a user would from a shell: what is left at the target is
// the earlier file or the whole new one, judged by readers nobody here wrote
// (ffprobe for the video, poppler for the PDFs).
#include "model/Document.h"
#include "tests/TestPaths.h"
#include "tests/app/AutoDrawingFixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tvk::test {
namespace {

bool displayMissing() {
  return qEnvironmentVariable("DISPLAY").isEmpty();
}

// A 100 × 60 × 10 plate with the holes given, as a part file.
QString savePlate(const QString& path, const std::vector<std::array<double, 3>>& holes) {
  model::Document document;
  addPlate(document, holes);
  EXPECT_TRUE(document.saveDocument(path));
  return path;
}

QStringList windowEnv() {
  return {QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
          QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1"), QStringLiteral("LP_NUM_THREADS=2")};
}

QByteArray toolOutput(const QString& program, const QStringList& args) {
  QProcess tool;
  tool.start(program, args);
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return {};
  return tool.readAllStandardOutput();
}

// The video's length as ffprobe reads it; negative when it cannot.
double videoSeconds(const QString& path) {
  const QByteArray out =
      toolOutput(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                  QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  bool read = false;
  const double seconds = out.trimmed().toDouble(&read);
  return read ? seconds : -1;
}

// A short video of ffmpeg's own test picture, unlike anything the program renders.
QByteArray earlierVideo(const TempDir& dir) {
  const QString path = dir.file(QStringLiteral("frueher.mp4"));
  toolOutput(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=10"), QStringLiteral("-t"),
       QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
  return readAll(path);
}

QByteArray earlierPicture() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Runs the program with its output folder on a small file system of its own,
// mounted in a namespace of the run and filled up but for `room` bytes. The
// files of `before` are on it first; what is on it after the run is copied
// into `after`. False when the system allows no such namespace.
bool runOnFullDisk(const TempDir& dir, const QString& mount, const std::map<QString, QByteArray>& before,
                   int room, const QStringList& args, TarvikRun* run) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) return false;
  const QString beforeDir = dir.file(QStringLiteral("vorher"));
  const QString afterDir = dir.file(QStringLiteral("nachher"));
  QDir(beforeDir).removeRecursively();
  QDir(afterDir).removeRecursively();
  QDir().mkpath(beforeDir);
  QDir().mkpath(afterDir);
  QDir().mkpath(mount);
  for (const auto& [name, bytes] : before) dir.write(QStringLiteral("vorher/") + name, bytes);
  const QString script = QStringLiteral(
      "m=$1; vorher=$2; nachher=$3; luft=$4; shift 4\n"
      "mount -t tmpfs -o size=1m none \"$m\" || exit 77\n"
      "cp -a \"$vorher/.\" \"$m/\"\n"
      "head -c \"$luft\" /dev/zero > \"$m/.luft\"\n"
      "cat /dev/zero > \"$m/.fuell\" 2>/dev/null\n"
      "rm -f \"$m/.luft\"\n"
      "\"$@\"\n"
      "code=$?\n"
      "rm -f \"$m/.fuell\"\n"
      "cp -a \"$m/.\" \"$nachher/\"\n"
      "exit $code\n");
  TarvikCall call;
  call.program = unshare;
  call.workDir = dir.path();
  call.configHome = dir.file(QStringLiteral("config"));
  call.env = windowEnv();
  call.args = ownMountNamespace(script) +
              QStringList{mount, beforeDir, afterDir, QString::number(room), QStringLiteral(TVK_TARVIK_EXE)} +
              args;
  *run = runTarvik(call);
  return !(run->code == 77 || (run->code == 1 && run->err.contains(QStringLiteral("unshare"))));
}

// Every output on a full disk: the run fails with the disk's cause, the
// earlier files stay as they were, and nothing of the new ones is left,
// neither cut files nor temporaries, nor a part of a set.
TEST(OutputRun, FullDiskKeepsTheEarlierOutputsWhole) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  TempDir dir;
  const QString part = savePlate(dir.file(QStringLiteral("platte.tvpart")), {{20, 15, 4}, {80, 45, 4}});
  const QString mount = dir.file(QStringLiteral("voll"));
  const QByteArray video = earlierVideo(dir);
  ASSERT_FALSE(video.isEmpty());
  const QByteArray picture = earlierPicture();
  struct Case {
    QStringList args;  // after the part; "%m" is the full folder
    std::map<QString, QByteArray> before;
    int room;  // bytes left free
    int code;
    QString line;
  };
  const Case cases[] = {
      {{QStringLiteral("--turntable"), QStringLiteral("%m/dreh.mp4")},
       {{QStringLiteral("dreh.mp4"), video}},
       0,
       3,
       QStringLiteral("Video konnte nicht geschrieben werden: der Datenträger ist voll")},
      // Room for the plan's CSV alone, which used to be left on its own.
      {{QStringLiteral("--drawing"), QStringLiteral("--drawing-export"), QStringLiteral("%m/d.pdf")},
       {{QStringLiteral("d.pdf"), "alte Zeichnung"},
        {QStringLiteral("d_Pruefplan.pdf"), "alter Plan"},
        {QStringLiteral("d_Pruefplan.csv"), "alte Tabelle"}},
       8192,
       3,
       QStringLiteral("d.pdf konnte nicht geschrieben werden: der Datenträger ist voll")},
      {{QStringLiteral("--screenshot"), QStringLiteral("%m/bild.png")},
       {{QStringLiteral("bild.png"), picture}},
       0,
       3,
       QStringLiteral("Bildschirmfoto: FEHLER – der Datenträger ist voll")},
      {{QStringLiteral("--render"), QStringLiteral("1:640x480:%m/r.png")},
       {{QStringLiteral("r.png"), picture}},
       0,
       3,
       QStringLiteral("Render: 640x480 FEHLER – der Datenträger ist voll")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QStringList args{part};
    for (const QString& arg : c.args) args << QString(arg).replace(QStringLiteral("%m"), mount);
    TarvikRun run;
    if (!runOnFullDisk(dir, mount, c.before, c.room, args, &run))
      GTEST_SKIP() << "kein eigenes Dateisystem möglich: " << run.err.toStdString();
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.line)) << run.err.toStdString();
    const QString after = dir.file(QStringLiteral("nachher"));
    EXPECT_EQ(QDir(after).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(c.before.size()))
        << QDir(after).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    for (const auto& [name, bytes] : c.before)
      EXPECT_EQ(readAll(after + '/' + name), bytes) << name.toStdString();
  }
}

// A run killed at a random moment after its first mark in the output folder
// (a temporary file or a changed target), a number of them side by side.
struct KilledRun {
  std::unique_ptr<QProcess> process;
  QString folder;
  QString watched;
  QStringList marks;
  qint64 killAt = -1;  // ms on the clock; -1 until the first mark
  int delay = 0;
};

QStringList folderMarks(const QString& folder, const QString& watched) {
  QStringList marks = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  const QFileInfo target(watched);
  marks << QString::number(target.size()) << QString::number(target.lastModified().toMSecsSinceEpoch());
  return marks;
}

// Runs each folder's program (args with "%o" for the folder) and sends it
// `signal` `delay()` ms after its first mark; runs that end before are left to
// end. Returns how many were killed after their first mark.
int runAndKill(const QStringList& folders, const QString& target, const QStringList& args,
               const std::function<int()>& delay, int parallel, int signal) {
  QElapsedTimer clock;
  clock.start();
  int killed = 0;
  for (qsizetype first = 0; first < folders.size(); first += parallel) {
    std::vector<KilledRun> runs;
    for (qsizetype i = first; i < std::min(folders.size(), first + parallel); ++i) {
      KilledRun run;
      run.folder = folders[i];
      run.watched = QDir(run.folder).filePath(target);
      run.marks = folderMarks(run.folder, run.watched);
      run.delay = delay();
      run.process = std::make_unique<QProcess>();
      // The environment of runWithWindow: the test's own display settings go.
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      for (const char* name :
           {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "TARVIK_GL", "GALLIUM_DRIVER"})
        env.remove(QString::fromLatin1(name));
      for (const QString& entry : windowEnv()) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
      env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.folder + QStringLiteral("-config"));
      run.process->setProcessEnvironment(env);
      run.process->setStandardOutputFile(QProcess::nullDevice());
      run.process->setStandardErrorFile(run.folder + QStringLiteral("-stderr.txt"));
      QStringList runArgs;
      for (const QString& arg : args) runArgs << QString(arg).replace(QStringLiteral("%o"), run.folder);
      // A group of its own: the kill ends the run with the programs it started,
      // as a terminal's or a session's end would.
      run.process->setChildProcessModifier([] { ::setpgid(0, 0); });
      run.process->start(QStringLiteral(TVK_TARVIK_EXE), runArgs);
      runs.push_back(std::move(run));
    }
    const qint64 giveUp = clock.elapsed() + 120000;
    for (bool running = true; running && clock.elapsed() < giveUp;) {
      running = false;
      for (KilledRun& run : runs) {
        if (run.process->state() == QProcess::NotRunning || run.process->waitForFinished(0)) continue;
        running = true;
        if (run.killAt < 0 && folderMarks(run.folder, run.watched) != run.marks)
          run.killAt = clock.elapsed() + run.delay;
        if (run.killAt >= 0 && clock.elapsed() >= run.killAt) {
          ++killed;
          ::kill(-pid_t(run.process->processId()), signal);
          run.process->waitForFinished(10000);
        }
      }
      QThread::msleep(1);
    }
    for (KilledRun& run : runs) {
      if (run.process->state() != QProcess::NotRunning) ::kill(-pid_t(run.process->processId()), SIGKILL);
      run.process->waitForFinished(10000);
    }
  }
  return killed;
}

TEST(OutputRun, KilledTurntableLeavesTheEarlierOrTheWholeNewVideo) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  TempDir dir;
  const QString part = savePlate(dir.file(QStringLiteral("platte.tvpart")), {{50, 30, 5}});
  const QByteArray earlier = earlierVideo(dir);
  ASSERT_FALSE(earlier.isEmpty());
  constexpr int kRuns = 20;
  QStringList folders;
  for (int i = 0; i < kRuns; ++i)
    folders << dir.write(QStringLiteral("lauf%1/dreh.mp4").arg(i), earlier).section('/', 0, -2);
  // ffmpeg encodes the three seconds in well under two.
  const int killed = runAndKill(
      folders, QStringLiteral("dreh.mp4"),
      {part, QStringLiteral("--turntable"), QStringLiteral("%o/dreh.mp4")},
      [] { return QRandomGenerator::global()->bounded(1500); }, 10, SIGKILL);
  int kept = 0, replaced = 0;
  for (const QString& folder : folders) {
    const QString video = folder + QStringLiteral("/dreh.mp4");
    if (readAll(video) == earlier) {
      ++kept;
      continue;
    }
    EXPECT_NEAR(videoSeconds(video), 3.0, 0.05)
        << video.toStdString() << " " << QFileInfo(video).size() << "\n"
        << readAll(folder + QStringLiteral("-stderr.txt")).toStdString();
    ++replaced;
  }
  std::cout << "kept " << kept << ", replaced " << replaced << " of " << kRuns << "; " << killed
            << " killed after they began to write\n";
}

// The turntable's scratch folders in tmp and the frames in them.
std::pair<int, int> scratchFolders(const QString& tmp) {
  int folders = 0, frames = 0;
  for (const QFileInfo& entry :
       QDir(tmp).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    ++folders;
    frames += int(QDir(entry.absoluteFilePath()).entryList({QStringLiteral("*.png")}, QDir::Files).size());
  }
  return {folders, frames};
}

// A turntable run with its temporary folder in tmp, ended by `signal` once
// its first frames are there.
void endTurntableHalfWay(const TempDir& dir, const QString& part, const QString& tmp, int signal) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "TARVIK_GL", "GALLIUM_DRIVER"})
    env.remove(QString::fromLatin1(name));
  for (const QString& entry : windowEnv()) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
  env.insert(QStringLiteral("TMPDIR"), tmp);
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(QStringLiteral(TVK_TARVIK_EXE),
                {part, QStringLiteral("--turntable"), dir.file(QStringLiteral("dreh.gif"))});
  ASSERT_TRUE(process.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  while (scratchFolders(tmp).second < 3 && clock.elapsed() < 60000 && process.state() == QProcess::Running)
    QThread::msleep(20);
  ASSERT_GE(scratchFolders(tmp).second, 3) << process.readAllStandardError().toStdString();
  ::kill(pid_t(process.processId()), signal);
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

// A turntable run ended by a plain kill takes its frames with it; one killed
// outright leaves them, and the next turntable run clears them away.
TEST(OutputRun, TurntableFramesGoWithTheRunOrWithTheNextOne) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  TempDir dir;
  const QString part = savePlate(dir.file(QStringLiteral("platte.tvpart")), {{50, 30, 5}});
  const QString tmp = dir.file(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(tmp));
  endTurntableHalfWay(dir, part, tmp, SIGTERM);
  EXPECT_EQ(scratchFolders(tmp), std::make_pair(0, 0));
  endTurntableHalfWay(dir, part, tmp, SIGKILL);
  EXPECT_EQ(scratchFolders(tmp).first, 1);
  const TarvikRun run =
      runWithWindow(dir.path(), {part, QStringLiteral("--turntable"), dir.file(QStringLiteral("dreh.gif"))},
                    windowEnv() << QStringLiteral("TMPDIR=") + tmp);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(QImage(dir.file(QStringLiteral("dreh.gif"))).width() > 0);
  EXPECT_EQ(scratchFolders(tmp), std::make_pair(0, 0));
}

// What a named pipe receives while a run writes into it, read as it comes.
class PipeReader {
 public:
  explicit PipeReader(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK)), thread_([this] {
          QByteArray block(1 << 16, '\0');
          for (bool last = false; !last;) {
            last = done_;
            for (ssize_t n; (n = ::read(fd_, block.data(), block.size())) > 0;)
              bytes_.append(block.constData(), n);
            QThread::msleep(5);
          }
        }) {}
  QByteArray take() {
    done_ = true;
    thread_.join();
    ::close(fd_);
    return bytes_;
  }

 private:
  int fd_;
  std::atomic<bool> done_{false};
  QByteArray bytes_;
  std::thread thread_;
};

bool isCharDevice(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

// G-code streams into a pipe or a device as it would into a file; the
// drawing set and the part file refuse a device, since replacing it would take
// it from the whole system, and the set's other names derive from it.
TEST(OutputRun, CamStreamsIntoPipesAndDevicesOthersRefuseThem) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  TempDir dir;
  const QString pipe = dir.file(QStringLiteral("rohr.ngc"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  PipeReader reader(pipe);
  TarvikRun run = runWithWindow(
      dir.path(), {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--cam"), pipe},
      windowEnv());
  const QByteArray program = reader.take();
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("CAM: ok"))) << run.err.toStdString();
  // The very program that a file gets.
  const QString file = dir.file(QStringLiteral("datei.ngc"));
  ASSERT_EQ(
      runWithWindow(dir.path(),
                    {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--cam"), file},
                    windowEnv())
          .code,
      0);
  EXPECT_TRUE(program.contains("\nM30"));
  // The header's first line carries the minute of the run, which the two runs
  // may not share.
  const auto body = [](const QByteArray& text) { return text.mid(text.indexOf('\n')); };
  const QByteArray written = readAll(file);
  EXPECT_TRUE(written.startsWith(program.left(program.indexOf(" CAM "))));
  EXPECT_EQ(body(program), body(written));
  struct stat status {};
  EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &status) == 0 && S_ISFIFO(status.st_mode));

  // The system's null device, made in the scratch folder where the test may.
  const QString device = dir.file(QStringLiteral("null"));
  if (::geteuid() != 0 || ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device node of the test's own";
  run = runWithWindow(dir.path(),
                      {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--cam"), device},
                      windowEnv());
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("CAM: ok"))) << run.err.toStdString();
  EXPECT_TRUE(isCharDevice(device));

  const auto refusalOf = [](const QString& path) {
    return QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern ein Gerät, und wird nicht ersetzt")
        .arg(path);
  };
  const QString refusal = refusalOf(device);
  // A drawing export takes only names ending in .pdf, so the device has one.
  const QString pdfDevice = dir.file(QStringLiteral("null.pdf"));
  ASSERT_EQ(::mknod(QFile::encodeName(pdfDevice).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  run = runWithWindow(dir.path(),
                      {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--drawing"),
                       QStringLiteral("--drawing-export"), pdfDevice},
                      windowEnv());
  EXPECT_NE(run.code, 0);
  EXPECT_TRUE(
      run.err.contains(QStringLiteral("Zeichnung: FEHLER – null.pdf konnte nicht geschrieben werden: ") +
                       refusalOf(pdfDevice)))
      << run.err.toStdString();
  EXPECT_TRUE(isCharDevice(pdfDevice));

  dir.write(QStringLiteral("m.tvmacro"), "speichere \"" + device.toUtf8() + "\"\n");
  run = runTarvik({QStringLiteral("--macro"), QStringLiteral("m.tvmacro")}, dir.path());
  EXPECT_NE(run.code, 0);
  EXPECT_TRUE(run.err.contains(refusal)) << run.err.toStdString();
  EXPECT_TRUE(isCharDevice(device));
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("null*")}, QDir::AllEntries | QDir::System),
            (QStringList{QStringLiteral("null"), QStringLiteral("null.pdf")}));
}

// The PDFs' text as poppler reads it, and the CSV's bytes.
QStringList setContents(const QString& folder) {
  return {QString::fromUtf8(toolOutput(QStringLiteral("pdftotext"),
                                       {folder + QStringLiteral("/d.pdf"), QStringLiteral("-")})),
          QString::fromUtf8(toolOutput(QStringLiteral("pdftotext"),
                                       {folder + QStringLiteral("/d_Pruefplan.pdf"), QStringLiteral("-")})),
          QString::fromUtf8(readAll(folder + QStringLiteral("/d_Pruefplan.csv")))};
}

TEST(OutputRun, KilledDrawingExportLeavesOneWholeSet) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  TempDir dir;
  // Two parts whose drawings and plans differ: two holes of 8 mm, one of 12 mm.
  const QString earlierPart = savePlate(dir.file(QStringLiteral("alt.tvpart")), {{20, 15, 4}, {80, 45, 4}});
  const QString newPart = savePlate(dir.file(QStringLiteral("neu.tvpart")), {{50, 30, 6}});
  const QString earlier = dir.file(QStringLiteral("alt"));
  const QString whole = dir.file(QStringLiteral("neu"));
  for (const auto& [folder, file] : {std::pair{earlier, earlierPart}, std::pair{whole, newPart}}) {
    QDir().mkpath(folder);
    const TarvikRun run =
        runWithWindow(dir.path(),
                      {file, QStringLiteral("--drawing"), QStringLiteral("--drawing-export"),
                       folder + QStringLiteral("/d.pdf")},
                      windowEnv());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
  }
  const QStringList earlierSet = setContents(earlier);
  const QStringList newSet = setContents(whole);
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(earlierSet[i].isEmpty());
    ASSERT_NE(earlierSet[i], newSet[i]) << i;
  }

  constexpr int kRuns = 20;
  QStringList folders;
  for (int i = 0; i < kRuns; ++i) {
    const QString folder = dir.file(QStringLiteral("lauf%1").arg(i));
    QDir().mkpath(folder);
    for (const QString& name :
         {QStringLiteral("d.pdf"), QStringLiteral("d_Pruefplan.pdf"), QStringLiteral("d_Pruefplan.csv")})
      QFile::copy(earlier + '/' + name, folder + '/' + name);
    folders << folder;
  }
  // The three files are written within a few hundred milliseconds of the first.
  // The signal is a closed terminal's or a plain kill's: a SIGKILL between two
  // renames could still mix the set, and nothing a program does prevents that.
  const int killed = runAndKill(
      folders, QStringLiteral("d.pdf"),
      {newPart, QStringLiteral("--drawing"), QStringLiteral("--drawing-export"), QStringLiteral("%o/d.pdf")},
      [] { return QRandomGenerator::global()->bounded(400); }, 10, SIGTERM);
  int kept = 0, replaced = 0;
  for (const QString& folder : folders) {
    const QStringList set = setContents(folder);
    if (set == earlierSet)
      ++kept;
    else if (set == newSet)
      ++replaced;
    else
      ADD_FAILURE() << "mixed or cut set in " << folder.toStdString() << ": drawing "
                    << (set[0] == earlierSet[0] ? "old"
                        : set[0] == newSet[0]   ? "new"
                                                : "cut")
                    << ", plan "
                    << (set[1] == earlierSet[1] ? "old"
                        : set[1] == newSet[1]   ? "new"
                                                : "cut")
                    << ", table "
                    << (set[2] == earlierSet[2] ? "old"
                        : set[2] == newSet[2]   ? "new"
                                                : "cut")
                    << "\n"
                    << readAll(folder + QStringLiteral("-stderr.txt")).toStdString();
  }
  std::cout << "kept " << kept << ", replaced " << replaced << " of " << kRuns << "; " << killed
            << " killed after they began to write\n";
}

}  // namespace
}  // namespace tvk::test
