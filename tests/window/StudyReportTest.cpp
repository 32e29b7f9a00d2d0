// The study report as poppler reads it: the panel's texts as shown, the
// proposed file in the last folder, A4 with title and creator, the picture
// moving to the second page when it does not fit, and a folder that cannot
// be written.
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/simulation/StudyReport.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/SimulationFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::SimulationPanelWidget;

// Answers the save dialog with `answer` and keeps what it was asked.
struct SaveAnswers {
  // One entry for each dialog, in the order they came up, so the size also tells whether an export
  // asked at all.
  std::vector<app::platform::FileDialogRequest> asked;
  // Read when a dialog asks, so a test can change it between two exports. A null string goes back
  // as a list with one empty entry, not as an empty list.
  QString answer;
  SaveAnswers() {
    // The lambda keeps a pointer to this object and fills its members, so the object has to stay
    // where it was built for as long as the override is set.
    app::platform::setFileDialogOverride([this](const app::platform::FileDialogRequest& request) {
      asked.push_back(request);
      return QStringList{answer};
    });
  }
  // Without this the next dialog in the process would call into a destroyed object.
  ~SaveAnswers() { app::platform::setFileDialogOverride({}); }
};

// pdftotext's words of the whole file on one line each run of blanks.
QString words(const QString& pdf, int page) {
  // Compatibility forms undo the font's ligatures ("ﬀ").
  return pdfPageText(pdf, page, false).normalized(QString::NormalizationForm_KC).simplified();
}

// Follows one thermal study through the panel: no result, a cancelled dialog, a saved file read
// back with the poppler tools, and a failed write. The steps build on each other, since the toast,
// the remembered folder and the list of asked dialogs carry over from one to the next.
TEST(StudyReport, ThermalResultOfThePanel) {
  auto window = shownWindow();
  window->resize(1400, 900);
  FakeRuns runs;
  const int body = addBox(*window, 0, 0, 40);
  // The umlauts have to survive in the proposed file name as well as in the printed heading; both
  // are compared below.
  window->context().document()->document().name = QStringLiteral("Kühlkörper");
  SimulationPanelWidget* panel = simulationPanel(*window, &runs);
  ASSERT_NE(panel, nullptr);

  // Before any run there is nothing to report.
  window->context().commands().action(QStringLiteral("sim_report"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Erst berechnen"));

  // The new study gets the number 2 in its name. The blank in "Wärme 2" becomes an underscore in
  // the proposed file name, while the report's heading keeps it.
  panel->newStudy(sim::Study::Thermal);
  ASSERT_EQ(panel->studyCombo->currentText(), QStringLiteral("Wärme 2"));
  // The predicate accepts each face, so the indices below count through the whole box.
  const std::vector<TopoDS_Face> faces =
      facesWhere(bodyShape(*window, body), [](const BRepAdaptor_Surface&) { return true; });
  // One face in the list is what the report later counts as "(1 Fläche)", and the value 80 comes
  // back there with its unit.
  panel->addLoadJson(QJsonObject{{"kind", sim::Load::Temperature},
                                 {"value", 80},
                                 {"faces", QJsonArray{model::Document::faceRef(body, faces[3])}}});
  panel->addLoadJson(QJsonObject{{"kind", sim::Load::Support},
                                 {"faces", QJsonArray{model::Document::faceRef(body, faces[0])}}});
  // The run ends later than this call returns, so the result may be looked at only after runEnds
  // has waited for it.
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  ASSERT_NE(panel->lastResult(), nullptr);

  const TempDir dir;
  SaveAnswers answers;
  // With no remembered folder the proposal falls back to the home directory.
  QSettings().remove(QStringLiteral("lastDir"));
  answers.answer = QString();  // cancelled: nothing at all
  // The toast of the refused export may still be up. Hidden here, it can be visible below only if
  // the cancelled export raised one.
  window->context().toast()->hide();
  panel->exportReport();
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_EQ(answers.asked[0].dir, QDir(QDir::homePath()).filePath(QStringLiteral("Kühlkörper_Wärme_2.pdf")));
  EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Simulationsbericht"));
  EXPECT_EQ(answers.asked[0].filter, QStringLiteral("PDF (*.pdf)"));
  EXPECT_FALSE(window->context().toast()->isVisible());

  // The remembered folder and the one saved to differ on purpose: the proposal must lie in the
  // first, and afterwards lastDir must have moved on to "out".
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  // The folder has to exist before the export; the last step of this test shows that a missing one
  // makes the write fail.
  QDir(dir.path()).mkdir(QStringLiteral("out"));
  const QString pdf = dir.file(QStringLiteral("out/Kühlkörper_Wärme_2.pdf"));
  answers.answer = pdf;
  window->context().commands().action(QStringLiteral("sim_report"))->trigger();
  ASSERT_EQ(answers.asked.size(), 2u);
  EXPECT_EQ(answers.asked[1].dir, QDir(dir.path()).filePath(QStringLiteral("Kühlkörper_Wärme_2.pdf")));
  EXPECT_EQ(app::platform::lastDir(), dir.file(QStringLiteral("out")));
  EXPECT_EQ(toastText(*window), QStringLiteral("Bericht gespeichert: Kühlkörper_Wärme_2.pdf"));
  EXPECT_FALSE(toastWarns(*window));

  // Split at blanks, the text gives the width at 0 and the height at 2, with the sign between them
  // at 1.
  const QStringList size = pdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
  ASSERT_GE(size.size(), 3);
  EXPECT_NEAR(size[0].toDouble(), 595.28, 1) << "A4 in points";
  EXPECT_NEAR(size[2].toDouble(), 841.89, 1);
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Simulationsbericht"));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Tarvik"));
  // All pages are joined, so the search below does not depend on where the layout breaks the page.
  QString text;
  for (int page = 1; page <= pdfInfo(pdf, QStringLiteral("Pages")).toInt(); ++page)
    text += words(pdf, page) + ' ';
  // Taken from the label on the panel, so the report is held against what the user sees there and
  // not against fixed numbers.
  const QString summary = app::flattenedSummary(panel->summaryLabel->text());
  EXPECT_FALSE(summary.contains('<'));
  // An empty summary would let the search for "Ergebnisse " succeed on the heading alone.
  EXPECT_FALSE(summary.isEmpty());
  for (const QString& wanted : QStringList{
           QStringLiteral("Simulationsbericht – Wärme 2"),
           QStringLiteral("Kühlkörper · ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
               QStringLiteral(" · erstellt mit Tarvik"),
           QStringLiteral("Modell und Werkstoff"),
           QStringLiteral("Netz: %1 Knoten, %2 quadratische Tetraeder (C3D10)")
               .arg(panel->lastResult()->mesh.nodes.size())
               .arg(panel->lastResult()->mesh.elements.size()),
           QStringLiteral("Lagerung und Lasten"), QStringLiteral("• Temperatur: 80 °C (1 Fläche)"),
           QStringLiteral("Ergebnisse ") + summary,
           QStringLiteral("Annahmen: linear-elastisches Werkstoffverhalten")})
    EXPECT_TRUE(text.contains(wanted.normalized(QString::NormalizationForm_KC)))
        << wanted.toStdString() << "\nin: " << text.toStdString();

  // pdftoppm appends ".png" to the name it is given, hence the four characters cut off;
  // -singlefile keeps it from adding a page number as well.
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                              QStringList{QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                          screenshotPath(QStringLiteral("sim-report.png")).chopped(4)}),
            0);

  // A folder that cannot be written: a warning and no file.
  answers.answer = dir.file(QStringLiteral("fehlt/bericht.pdf"));
  // Nothing has created "fehlt", so the file cannot be opened for writing.
  panel->exportReport();
  EXPECT_EQ(toastText(*window), QStringLiteral("Bericht konnte nicht geschrieben werden"));
  EXPECT_TRUE(toastWarns(*window));
  EXPECT_FALSE(QFileInfo::exists(answers.answer));
}

// The layout's edge cases on the writer alone.
TEST(StudyReport, NoLoadsAndAPictureTooTallForThePage) {
  const TempDir dir;
  // Loads and mesh are left at their defaults. The page then shows a dash under the loads heading,
  // directly before the results, and a mesh of 0 nodes and 0 elements.
  app::StudyReport report{
      .studyName = QStringLiteral("Statik 1"),
      .documentTitle = QStringLiteral("Halter"),
      .date = QDate(2026, 3, 9),
      .bodyName = QStringLiteral("Körper 1"),
      .materialText = QStringLiteral("Stahl S235"),
      .summaryHtml = QStringLiteral("<table><tr><td>Max.&nbsp;Spannung</td><td>12 MPa</td></tr></table>")};
  EXPECT_EQ(app::studyReportFileName(report.documentTitle, report.studyName),
            QStringLiteral("Halter_Statik_1.pdf"));
  // Tags go, the entity becomes a plain blank, and the two table cells stay apart by one blank.
  EXPECT_EQ(app::flattenedSummary(report.summaryHtml), QStringLiteral("Max. Spannung 12 MPa"));

  const QString small = dir.file(QStringLiteral("klein.pdf"));
  // At 400 by 300 the picture is three quarters as high as it is wide, which leaves room for it
  // and the assumptions on page 1.
  report.picture = QImage(400, 300, QImage::Format_RGB32);
  report.picture.fill(Qt::blue);
  ASSERT_TRUE(app::writeStudyReport(small, report));
  EXPECT_EQ(pdfInfo(small, QStringLiteral("Pages")), QStringLiteral("1"));
  const QString page1 = words(small, 1);
  EXPECT_TRUE(page1.contains(QStringLiteral("Lagerung und Lasten – Ergebnisse"))) << page1.toStdString();
  EXPECT_TRUE(page1.contains(QStringLiteral("Netz: 0 Knoten, 0 quadratische Tetraeder")));

  // Scaled to the page width, a picture twice as tall as wide does not fit
  // below the texts: it and the assumptions go to page 2.
  const QString tall = dir.file(QStringLiteral("hoch.pdf"));
  // At 300 by 400 the height is 4/3 of the width the picture is scaled to.
  report.picture = QImage(300, 400, QImage::Format_RGB32);
  report.picture.fill(Qt::red);
  ASSERT_TRUE(app::writeStudyReport(tall, report));
  EXPECT_EQ(pdfInfo(tall, QStringLiteral("Pages")), QStringLiteral("2"));
  EXPECT_FALSE(words(tall, 1).contains(QStringLiteral("Annahmen")));
  // The picture carries no text, so the assumptions are the first words of page 2 although they
  // stand below it.
  EXPECT_TRUE(words(tall, 2).startsWith(QStringLiteral("Annahmen: linear-elastisches")));

  // A picture that ends 44 px above the page bottom leaves no room for the
  // assumptions: they start the next page rather than run off this one.
  QBuffer buffer;
  // The probe is there to be measured, and what it writes ends in this buffer.
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter probe(&buffer);
  // Page size and resolution come before the measuring, because width() and height() are given in
  // pixels of exactly these settings.
  probe.setPageSize(QPageSize(QPageSize::A4));
  probe.setResolution(150);
  const QString full = dir.file(QStringLiteral("voll.pdf"));
  // Scaled from 1000 to the page width, the picture becomes height() - 60 pixels high, give or
  // take the rounding. That is too much for the rest of page 1 but still fits a page of its own.
  report.picture =
      QImage(1000, int(std::lround(1000.0 * (probe.height() - 60) / probe.width())), QImage::Format_RGB32);
  report.picture.fill(Qt::green);
  ASSERT_TRUE(app::writeStudyReport(full, report));
  // Page 1 holds the texts, page 2 the picture and page 3 the assumptions.
  EXPECT_EQ(pdfInfo(full, QStringLiteral("Pages")), QStringLiteral("3"));
  EXPECT_TRUE(words(full, 3).startsWith(QStringLiteral("Annahmen: linear-elastisches")));
}

}  // namespace
}  // namespace tvk::test
