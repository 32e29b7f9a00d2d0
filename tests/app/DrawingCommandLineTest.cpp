// The drawing actions of the command line, run as a user would from a shell:
// the PDF and the inspection plan read back by poppler and as bytes, runs
// that cannot make a drawing ending with their line instead of waiting, and
// pictures of the drawing window kept in build/screens/.
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "tests/TestPaths.h"
#include "tests/app/AutoDrawingFixtures.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/HangGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// These pictures lie outside the temporary folders and outlast the run. The folder is created on
// demand, and an existing one is no error.
QString screenFile(const QString& name) {
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  return QStringLiteral(TVK_SCREENS_DIR "/") + name;
}

// A 100 × 60 × 10 plate with four 8 mm holes, saved as a part file.
QString savePlate(const QString& path) {
  app::DocumentController controller;
  addPlate(controller.document(), {{20, 15, 4}, {80, 15, 4}, {20, 45, 4}, {80, 45, 4}});
  controller.commit(QStringLiteral("Platte"));
  // ASSERT cannot be used in a function that returns a value, so a failed save is recorded and the
  // path is returned regardless.
  EXPECT_TRUE(controller.saveFile(path));
  return path;
}

// Gives -1 if pdfinfo cannot be started, takes over 30 seconds, fails or prints no page line, so
// the callers' check for at least one page covers those cases too.
int pdfPages(const QString& path) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {path});
  if (!info.waitForFinished(30000) || info.exitCode() != 0) return -1;
  // The six characters of "Pages:" are cut off and the padding trimmed, so "Pages:    2" gives 2.
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

// An unset and an empty variable count alike. The tests start the program with its window, so they
// are skipped without a display instead of failing.
bool displayMissing() {
  return qEnvironmentVariable("DISPLAY").isEmpty();
}

TEST(DrawingCommandLine, ExportWritesPdfAndInspectionPlanAndTakesNoPicture) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir dir;
  const QString part = savePlate(dir.filePath(QStringLiteral("platte.tvpart")));
  // The output names are relative and are looked for in the temporary folder that the run is
  // given.
  const TarvikRun run = runWithWindow(
      dir.path(), {part, QStringLiteral("--drawing"), QStringLiteral("--drawing-export"),
                   QStringLiteral("d.pdf"), QStringLiteral("--screenshot"), QStringLiteral("bild.png")});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Zeichnung: ok"))) << run.err.toStdString();
  EXPECT_GE(pdfPages(dir.filePath(QStringLiteral("d.pdf"))), 1);
  // The names of the inspection plan are derived from the PDF's: "d.pdf" brings "d_Pruefplan.pdf"
  // and "d_Pruefplan.csv".
  EXPECT_GE(pdfPages(dir.filePath(QStringLiteral("d_Pruefplan.pdf"))), 1);
  QFile csv(dir.filePath(QStringLiteral("d_Pruefplan.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray bytes = csv.readAll();
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding; without it
  // umlauts as in "Länge" may be shown wrongly.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("Länge")));
  // An export takes precedence over a picture: the option is passed over and the run still ends
  // with 0.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bild.png"))));
}

TEST(DrawingCommandLine, ExportThatCannotDrawEndsWithItsLine) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir dir;
  // Saved without any feature, this is a readable file with no body in it, so the run gets past
  // opening and stops at the drawing.
  app::DocumentController empty;
  ASSERT_TRUE(empty.saveFile(dir.filePath(QStringLiteral("leer.tvpart"))));
  struct Case {
    QString file;
    QString reason;
    // The exit code tells the causes apart: 3 for a file that cannot be opened, 2 for a part with
    // nothing to draw. The misuse of the options further down also ends with 2.
    int status;
  };
  const Case cases[] = {
      {QStringLiteral("fehlt.tvpart"), QStringLiteral("Datei konnte nicht geöffnet werden:"), 3},
      {QStringLiteral("leer.tvpart"), QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"), 2},
  };
  for (const Case& c : cases) {
    QElapsedTimer timer;
    timer.start();
    const TarvikRun run = runWithWindow(
        dir.path(),
        {c.file, QStringLiteral("--drawing"), QStringLiteral("--drawing-export"), QStringLiteral("d.pdf")});
    // Ends by itself: a run left waiting in its window is stopped only after
    // two minutes. The bound is wide, as a start alone can take over 10 s on a
    // busy machine.
    EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs) << c.file.toStdString();
    EXPECT_EQ(run.code, c.status) << c.file.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Zeichnung: FEHLER – ") + c.reason)) << run.err.toStdString();
    // A failed run must not leave a PDF behind that could be taken for a result.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("d.pdf"))));
  }

  // Without --drawing there is no drawing to write: the run says so and
  // writes nothing, not even the picture that would pass for its output.
  const QString part = savePlate(dir.filePath(QStringLiteral("platte.tvpart")));
  const TarvikRun run =
      runWithWindow(dir.path(), {part, QStringLiteral("--drawing-export"), QStringLiteral("d.pdf"),
                                 QStringLiteral("--screenshot"), QStringLiteral("bild.png")});
  EXPECT_EQ(run.code, 2) << run.err.toStdString();
  // Compared from the first character, so the refusal has to come before any other output.
  EXPECT_TRUE(
      run.err.startsWith(QStringLiteral("Zeichnung: FEHLER – --drawing-export schreibt die Zeichnung von "
                                        "--drawing: beide angeben\n")))
      << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bild.png"))));
  // The pattern covers the PDF and both inspection plan files at once; the parts saved in this
  // folder begin with other letters.
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("d*")}, QDir::Files).isEmpty());
}

// Every pixel of the image in one colour: nothing was drawn.
bool isBlank(const QImage& image) {
  // Every fourth pixel in both directions is compared with the top left corner, and the first
  // difference ends the search. An image without pixels would count as blank, so the callers check
  // for a null image before.
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if (image.pixel(x, y) != image.pixel(0, 0)) return false;
  return true;
}

TEST(DrawingCommandLine, PicturesOfTheAutomaticDrawings) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir dir;
  const QString part = savePlate(dir.filePath(QStringLiteral("platte.tvpart")));
  const QString partPicture = screenFile(QStringLiteral("drawing-auto.png"));
  // The picture stays in the build folder between runs. Without removing it, a run that wrote
  // nothing would pass on the old one.
  QFile::remove(partPicture);
  TarvikRun run =
      runWithWindow(dir.path(), {part, QStringLiteral("--drawing"), QStringLiteral("--drawing-extras"),
                                 QStringLiteral("--screenshot"), partPicture});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  QImage picture(partPicture);
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(isBlank(picture));

  model::Document assembly;
  // The blocks get the same folder in which the assembly is saved afterwards.
  addThreeBlocks(assembly, QDir(dir.path()));
  const QString assemblyFile = dir.filePath(QStringLiteral("baugruppe.tvpart"));
  ASSERT_TRUE(assembly.saveDocument(assemblyFile));
  const QString assemblyPicture = screenFile(QStringLiteral("drawing-assembly.png"));
  QFile::remove(assemblyPicture);
  run = runWithWindow(dir.path(),
                      {assemblyFile, QStringLiteral("--drawing"), QStringLiteral("--drawing-extras"),
                       QStringLiteral("--screenshot"), assemblyPicture});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  picture = QImage(assemblyPicture);
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(isBlank(picture));
}

TEST(DrawingCommandLine, ExportNamesWhatTheDrawingDoesNotShow) {
  if (displayMissing()) GTEST_SKIP() << "no X display";
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool viewOnTitleBlock;
    bool hugeLogo;
    QString warning;
  };
  const Case cases[] = {
      {"front view moved onto the title block", true, false,
       QStringLiteral("Warnung: Ansicht „Vorderansicht“ passt nicht in den Zeichnungsbereich")},
      {"logo of 8190 × 8190 pixels", false, true,
       QStringLiteral("Warnung: Firmenlogo „riesig.png“ ist mit 8190 × 8190 Pixeln zu groß")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own home, so the logo set for one cannot reach the settings of the other.
    QTemporaryDir home;
    app::DocumentController controller;
    addPlate(controller.document(), {{20, 15, 4}});
    controller.commit(QStringLiteral("Platte"));
    if (c.viewOnTitleBlock) {
      // The window is needed to get at the sheet. It is closed at the end of this block, before
      // the part is saved with the moved view.
      WindowGuard w(controller);
      drawing::View& front = w->currentSheet().views.front();
      front.x = 350;
      front.y = 30;
    }
    const QString part = home.filePath(QStringLiteral("platte.tvpart"));
    ASSERT_TRUE(controller.saveFile(part));
    if (c.hugeLogo) {
      // One bit per pixel keeps this image at about 8.4 MB; with 32 bits it would take about 268
      // MB.
      QImage logo(8190, 8190, QImage::Format_Mono);
      logo.fill(1);
      ASSERT_TRUE(logo.save(home.filePath(QStringLiteral("riesig.png"))));
      // The settings object writes its values at the latest when it is destroyed at the end of
      // this block, so they are in the file before the program starts and reads it.
      QSettings settings(settingsFile(home.filePath(QStringLiteral("config"))), QSettings::IniFormat);
      settings.setValue(QStringLiteral("titleBlock/logo"), home.filePath(QStringLiteral("riesig.png")));
    }
    const TarvikRun run = runWithWindow(
        home.path(),
        {part, QStringLiteral("--drawing"), QStringLiteral("--drawing-export"), QStringLiteral("d.pdf")});
    // Written, so done; but not without saying what the sheet does not show.
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // Joined by the line break, the text also checks the order: the warning must come directly
    // after the line that reports success.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Zeichnung: ok\n") + c.warning)) << run.err.toStdString();
    EXPECT_GE(pdfPages(home.filePath(QStringLiteral("d.pdf"))), 1);
  }
}

}  // namespace
}  // namespace tvk::test
