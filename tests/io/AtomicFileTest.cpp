// Whole files or none: sets of files that belong together, and files that
// another program writes under the writer's temporary name.
#include "io/AtomicFile.h"
#include "io/OwnedTemporary.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvk::test {
namespace {

qsizetype filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
}

TEST(AtomicFile, SetOnAFullDiskKeepsEveryOldFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::vector<io::FileBytes> old = {{dir.write(QStringLiteral("z.pdf"), "alt 1"), "alt 1"},
                                          {dir.write(QStringLiteral("z_Pruefplan.pdf"), "alt 2"), "alt 2"},
                                          {dir.write(QStringLiteral("z_Pruefplan.csv"), "alt 3"), "alt 3"}};
  // The middle file is too large for the disk; the others alone would fit.
  const std::vector<io::FileBytes> next = {
      {old[0].path, "neu 1"}, {old[1].path, QByteArray(4096, 'x')}, {old[2].path, "neu 3"}};
  QString error;
  EXPECT_FALSE(withFullDisk([&] { return io::writeFilesAtomic(next, &error); }));
  EXPECT_EQ(error, QStringLiteral("z_Pruefplan.pdf konnte nicht geschrieben werden: die Datei überschreitet "
                                  "die erlaubte Dateigröße"));
  for (const io::FileBytes& file : old) EXPECT_EQ(readAll(file.path), file.bytes);
  EXPECT_EQ(filesIn(dir.path()), 3);

  // With room, every file is the new one.
  EXPECT_TRUE(io::writeFilesAtomic(next, &error));
  for (const io::FileBytes& file : next) EXPECT_EQ(readAll(file.path), file.bytes);
  EXPECT_EQ(filesIn(dir.path()), 3);
}

TEST(AtomicFile, FileOfAnotherProgramReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  const QString target = dir.write(QStringLiteral("dreh.mp4"), "altes Video");
  const auto shared =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser;
  ASSERT_TRUE(QFile::setPermissions(target, shared));
  // A link to the video keeps pointing at it.
  ASSERT_TRUE(QFile::link(target, dir.file(QStringLiteral("verweis.mp4"))));
  {
    io::AtomicFile file(dir.file(QStringLiteral("verweis.mp4")));
    ASSERT_TRUE(file.open());
    // Beside the target, so that the rename is atomic.
    EXPECT_EQ(QFileInfo(file.temporaryPath()).absolutePath(), dir.path());
    QFile other(file.temporaryPath());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("neues Video");
    other.close();
    EXPECT_EQ(readAll(target), QByteArray("altes Video"));
    QString error;
    ASSERT_TRUE(file.commit(&error)) << error.toStdString();
  }
  EXPECT_EQ(readAll(target), QByteArray("neues Video"));
  EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("verweis.mp4"))).isSymLink());
  EXPECT_EQ(QFileInfo(target).permissions(), shared);
  {
    // Left uncommitted: the temporary goes, the video stays.
    io::AtomicFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("verworfen"));
  }
  EXPECT_EQ(readAll(target), QByteArray("neues Video"));
  EXPECT_EQ(filesIn(dir.path()), 2);
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// A writer in a process of its own, stopped half-way: a 3MF file's temporary
// beside its target, and a scratch folder of frames, as a turntable run has.
// Returns once both exist.
pid_t halfWayWriter(const QString& target, const QString& scratchParent) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    io::AtomicFile file(target);
    if (!file.open() || !file.write(QByteArray(1 << 20, 'x'))) ::_exit(3);
    const auto frames = io::OwnedTemporary::create(io::OwnedTemporary::Kind::Folder, scratchParent,
                                                   QStringLiteral("drehteller"));
    if (!frames) ::_exit(4);
    for (int i = 0; i < 3; ++i) {
      QFile frame(QDir(frames->path()).filePath(QStringLiteral("bild_%1.png").arg(i)));
      if (!frame.open(QIODevice::WriteOnly) || frame.write(QByteArray(4096, 'p')) != 4096) ::_exit(5);
    }
    ::write(ready[1], "1", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  char byte = 0;
  const bool started = child > 0 && ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!started && child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

// A run ended by a termination signal takes its temporaries with it; one
// killed outright leaves them, and a later run removes them, but never those
// of a run that still lives.
TEST(AtomicFile, TerminationRemovesTheTemporariesAndALaterRunTheKilledOnes) {
  TempDir dir;
  const QString target = dir.write(QStringLiteral("teil.3mf"), "alt");
  const QString scratch = dir.file(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(scratch));
  const QStringList clean = {QStringLiteral("teil.3mf"), QStringLiteral("tmp")};
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    // Ignored where the test was started (a background job): stays ignored.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    SCOPED_TRACE(number);
    const pid_t child = halfWayWriter(target, scratch);
    ASSERT_GT(child, 0);
    EXPECT_EQ(entries(dir.path()).size(), 3);
    EXPECT_EQ(entries(scratch).size(), 1);
    ::kill(child, number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_EQ(entries(dir.path()), clean);
    EXPECT_EQ(entries(scratch), QStringList{});
  }

  const pid_t killed = halfWayWriter(target, scratch);
  ASSERT_GT(killed, 0);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ASSERT_EQ(entries(dir.path()).size(), 3);
  ASSERT_EQ(entries(scratch).size(), 1);
  // The next run clears them away before it makes its own (a forked writer
  // draws the same random names, which the count does not mind).
  const pid_t alive = halfWayWriter(target, scratch);
  ASSERT_GT(alive, 0);
  EXPECT_EQ(entries(dir.path()).size(), 3);
  EXPECT_EQ(entries(scratch).size(), 1);

  // A run after it keeps what the living one uses.
  ASSERT_TRUE(io::writeFileAtomic(target, "neu"));
  ASSERT_TRUE(io::OwnedTemporary::create(io::OwnedTemporary::Kind::Folder, scratch, QStringLiteral("x")));
  EXPECT_EQ(entries(dir.path()).size(), 3);
  EXPECT_EQ(entries(scratch).size(), 1);
  EXPECT_EQ(readAll(target), QByteArray("neu"));

  ::kill(alive, SIGTERM);
  ::waitpid(alive, nullptr, 0);
  EXPECT_EQ(entries(dir.path()), clean);
  EXPECT_EQ(entries(scratch), QStringList{});
}

// A closed terminal or a plain kill while a set is renamed into place: the
// set is the one before or the one after, never half of each. A child writes
// tiny sets without pause, so that much of its time goes to the renames, and
// is ended at random moments.
TEST(AtomicFile, TerminationNeverSplitsASet) {
  // In memory where the system has such a folder: without the disk's syncs
  // the renames take a good part of each set's time.
  QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tvk-XXXXXX")
                                                              : QString());
  ASSERT_TRUE(dir.isValid());
  const QString first = dir.filePath(QStringLiteral("z.pdf"));
  const QString second = dir.filePath(QStringLiteral("z_Pruefplan.csv"));
  ASSERT_TRUE(io::writeFilesAtomic({{first, "0"}, {second, "0"}}));
  std::mt19937 random(12345);
  for (int round = 0; round < 80; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int version = 1;; ++version) {
        const QByteArray bytes = QByteArray::number(round * 1000000 + version);
        io::writeFilesAtomic({{first, bytes}, {second, bytes}});
      }
    }
    // Past the child's start, which takes a few milliseconds.
    ::usleep(useconds_t(10000 + random() % 15000));
    // The geometry kernel's handlers take the hangup, as in the program.
    ::kill(child, round % 5 ? SIGTERM : SIGHUP);
    // The signal still ends the writer, once its set is whole.
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 500 && ended == 0; ++wait) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) ::usleep(10000);
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the writer did not end in round " << round;
    }
    ASSERT_EQ(readAll(first), readAll(second)) << "round " << round;
  }
}

}  // namespace
}  // namespace tvk::test
