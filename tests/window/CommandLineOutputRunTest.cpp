// The command line's output steps run as a new user would run them from a
// shell, each in a process of its own with its window on this test's X
// server: the line on standard error, the exit status and the file written,
// read back by Qt's own image readers.
#include "tests/app/TarvikProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

bool displayMissing() {
  return qEnvironmentVariable("DISPLAY").isEmpty();
}

TEST(CommandLineOutputRun, TurntableWritesAnAnimatedGifOrSaysWhatIsMissing) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir home;
  TarvikRun run = runWithWindow(home.path(), {QStringLiteral("--demo"), QStringLiteral("flange"),
                                              QStringLiteral("--turntable"), QStringLiteral("t.gif")});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Drehteller: ok\n"))) << run.err.toStdString();
  QImageReader gif(home.filePath(QStringLiteral("t.gif")));
  EXPECT_EQ(gif.format(), QByteArray("gif"));
  EXPECT_EQ(gif.size(), QSize(480, 360));
  EXPECT_GT(gif.imageCount(), 1);

  // A search path without ffmpeg, as on a machine that lacks it.
  QTemporaryDir emptyPath;
  run = runWithWindow(home.path(),
                      {QStringLiteral("--demo"), QStringLiteral("flange"), QStringLiteral("--turntable"),
                       QStringLiteral("t.mp4")},
                      {QStringLiteral("PATH=") + emptyPath.path()});
  EXPECT_EQ(run.code, 3) << run.err.toStdString();
  EXPECT_TRUE(
      run.err.contains(QStringLiteral("Drehteller: ffmpeg nicht gefunden (sudo apt install ffmpeg)\n")))
      << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("t.mp4"))));
}

TEST(CommandLineOutputRun, RenderSavesThePictureOrEndsAsFailed) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir home;
  TarvikRun run = runWithWindow(home.path(), {QStringLiteral("--demo"), QStringLiteral("flange"),
                                              QStringLiteral("--render"), QStringLiteral("1:640x480:r.png")});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Render: 640x480 gespeichert\n"))) << run.err.toStdString();
  EXPECT_EQ(QImageReader(home.filePath(QStringLiteral("r.png"))).size(), QSize(640, 480));

  // A folder that does not exist cannot take the picture.
  run = runWithWindow(home.path(), {QStringLiteral("--demo"), QStringLiteral("flange"),
                                    QStringLiteral("--render"), QStringLiteral("1:640x480:fehlt/r.png")});
  EXPECT_EQ(run.code, 3) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Render: 640x480 FEHLER – der Ordner „%1“ existiert nicht\n")
                                   .arg(QDir::toNativeSeparators(home.filePath(QStringLiteral("fehlt"))))))
      << run.err.toStdString();
}

TEST(CommandLineOutputRun, SimulationWithoutABodyOrItsFileSaysWhy) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir home;
  const TarvikRun run =
      runWithWindow(home.path(), {QStringLiteral("--simulate"), QStringLiteral("modal:x.png")});
  EXPECT_EQ(run.code, 2) << run.err.toStdString();
  EXPECT_TRUE(run.err.startsWith(QStringLiteral("Simulation: FEHLER – Das Dokument hat keinen Körper\n")))
      << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("x.png"))));

  // A file that cannot be opened shows a box nobody would answer: the run owes
  // its line, and ends with it and the box's text as the reason instead.
  const TarvikRun missing = runWithWindow(
      home.path(),
      {QStringLiteral("fehlt.tvpart"), QStringLiteral("--simulate"), QStringLiteral("modal:x.png")});
  EXPECT_EQ(missing.code, 3) << missing.err.toStdString();
  EXPECT_TRUE(
      missing.err.startsWith(QStringLiteral("Simulation: FEHLER – Datei konnte nicht geöffnet werden:")))
      << missing.err.toStdString();
}

}  // namespace
}  // namespace tvk::test
