// The program started with its window on the X server: --screenshot writes the
// window and ends the run, --size sets the window for it, and a start that
// never drew a frame makes the next one render in software.
#include "tests/app/TarvikProcess.h"
#include "tests/support/ModalAnswer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

bool startPending(const QTemporaryDir& home) {
  QSettings settings(settingsFile(home.filePath(QStringLiteral("config"))), QSettings::IniFormat);
  return settings.value(QStringLiteral("glStartPending"), false).toBool();
}

// One run checks the picture, the settings it leaves and the crash log's
// steps, since every start of the program costs seconds.
TEST(InteractiveStart, ScreenshotWritesTheWindowAtTheGivenSizeAndLogsTheSteps) {
  QTemporaryDir home;
  const QString png = home.filePath(QStringLiteral("s.png"));
  const TarvikRun run = runWithWindow(
      home.path(),
      {QStringLiteral("--screenshot"), png, QStringLiteral("--size"), QStringLiteral("1280x800")},
      {QStringLiteral("TARVIK_CRASHLOG=1"),
       QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data"))});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  const QImage image(png);
  EXPECT_EQ(image.size(), QSize(1280, 800));
  // The drawn view cleared the mark of a start in progress.
  EXPECT_TRUE(QFile::exists(settingsFile(home.filePath(QStringLiteral("config")))));
  EXPECT_FALSE(startPending(home));

  QDirIterator it(home.filePath(QStringLiteral("data")), {QStringLiteral("protokoll.txt")}, QDir::Files,
                  QDirIterator::Subdirectories);
  ASSERT_TRUE(it.hasNext());
  QFile log(it.next());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  const QString building = QStringLiteral("Schritt: Hauptfenster aufbauen");
  EXPECT_EQ(text.count(building), 1) << text.toStdString();
  // The window is built before its view draws.
  EXPECT_GT(text.indexOf(QStringLiteral("Schritt: Bereit")), text.indexOf(building)) << text.toStdString();
  // The kernel's messages (the OpenGL driver's notes among them) reach the
  // log, never the terminal with their colour codes.
  for (const QString& stream : {run.out, run.err}) {
    EXPECT_FALSE(stream.contains(QStringLiteral("TKOpenGl"))) << stream.toStdString();
    EXPECT_FALSE(stream.contains(QLatin1Char('\x1b'))) << stream.toStdString();
  }
}

TEST(InteractiveStart, SizeOnlyAppliesWithTwoParts) {
  struct Case {
    QStringList size;
    QSize expected;
  };
  for (const Case& c : {Case{{}, QSize(1600, 980)},
                        Case{{QStringLiteral("--size"), QStringLiteral("800x600x2")}, QSize(1500, 920)}}) {
    SCOPED_TRACE(c.size.join(QLatin1Char(' ')).toStdString());
    QTemporaryDir home;
    const QString png = home.filePath(QStringLiteral("s.png"));
    const TarvikRun run =
        runWithWindow(home.path(), QStringList{QStringLiteral("--screenshot"), png} + c.size);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(png).size(), c.expected);
  }
}

TEST(InteractiveStart, UnwritableScreenshotFailsWithStatus3) {
  QTemporaryDir home;
  const QString png = home.filePath(QStringLiteral("fehlt/s.png"));
  const TarvikRun run = runWithWindow(home.path(), {QStringLiteral("--screenshot"), png});
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(run.err.contains(QStringLiteral("Bildschirmfoto: FEHLER – der Ordner „%1“ existiert nicht\n")
                                   .arg(QDir::toNativeSeparators(home.filePath(QStringLiteral("fehlt"))))))
      << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(png));
}

// Runs that end by themselves with a failure: the reason alone on standard
// error and in German (Qt's notice of a missing runtime folder stays off the
// terminal, and a dialog's heading that repeats the format does not trail the
// reason), and no start mark that the next start would take for a crash.
TEST(InteractiveStart, FailedEndsSayWhyInGermanAndLeaveNoStartMark) {
  QTemporaryDir home;
  QFile step(home.filePath(QStringLiteral("kaputt.step")));
  ASSERT_TRUE(step.open(QIODevice::WriteOnly));
  step.write("ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=KAPUTT(;\nENDSEC;\nEND-ISO-10303-21;\n");
  step.close();
  const struct {
    const char* what;
    QStringList args;
    int code;
    QString err;
  } cases[] = {
      {"refused file",
       {step.fileName(), QStringLiteral("--screenshot"), home.filePath(QStringLiteral("s.png"))},
       2,
       QStringLiteral("Fehler: kaputt.step: STEP-Datei konnte nicht gelesen werden\n")},
      {"drawing without bodies",
       {QStringLiteral("--drawing"), QStringLiteral("--drawing-export"),
        home.filePath(QStringLiteral("z.pdf"))},
       2,
       QStringLiteral("Zeichnung: FEHLER – Es gibt noch keine Körper für eine Zeichnung\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TarvikRun run = runWithWindow(home.path(), c.args, {QStringLiteral("XDG_RUNTIME_DIR=")});
    EXPECT_EQ(run.code, c.code);
    QString err = run.err;
    // On a machine that renders in software, its line comes first.
    err.remove(QRegularExpression(QStringLiteral("^Tarvik: Software-Rendering [^\n]*\n")));
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(startPending(home));
  }
}

TEST(InteractiveStart, CommandOpensThePanelForTheScreenshot) {
  QTemporaryDir home;
  const QString png = screenshotPath(QStringLiteral("command-box.png"));
  QFile::remove(png);
  const TarvikRun run = runWithWindow(
      home.path(), {QStringLiteral("--command"), QStringLiteral("box"), QStringLiteral("--screenshot"), png});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(QImage(png).size(), QSize(1600, 980));
}

TEST(InteractiveStart, CrashBeforeTheFirstFrameMakesTheNextStartRenderInSoftware) {
  QTemporaryDir home;
  const QString png = home.filePath(QStringLiteral("x.png"));
  const TarvikRun crashed =
      runWithWindow(home.path(), {QStringLiteral("--test-crash"), QStringLiteral("--screenshot"), png});
  EXPECT_EQ(crashed.code, -1);  // ended by a signal, not by an exit status
  EXPECT_FALSE(QFile::exists(png));
  EXPECT_TRUE(startPending(home));

  const TarvikRun next = runWithWindow(home.path(), {QStringLiteral("--screenshot"), png});
  EXPECT_EQ(next.code, 0) << next.err.toStdString();
  EXPECT_TRUE(next.err.contains(
      QStringLiteral("Tarvik: Software-Rendering (Mesa llvmpipe) – Absturz beim letzten Start\n")))
      << next.err.toStdString();
  EXPECT_TRUE(QFile::exists(png));
  EXPECT_FALSE(startPending(home));
}

}  // namespace
}  // namespace tvk::test
