// Whole files or none: sets of files that belong together, and files that
// another program writes under the writer's temporary name.
#include "io/AtomicFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tvk::test
