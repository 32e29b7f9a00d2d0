// The inspection plan as CSV, PDF (read back with poppler's pdfinfo and
// pdftotext) and Excel workbook, and the dialog "Prüfplan".
#include "app/drawings/DrawingWindow.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "drawing/InspectionPlan.h"
#include "io/ZipReader.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using app::platform::FileDialogRequest;
using drawing::Dim;
using drawing::Note;

QString squeezed(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
  return text.normalized(QString::NormalizationForm_KC).replace(blanks, QStringLiteral(" "));
}

// Runs of blanks as one, ligatures taken apart: the layout's spacing and the
// font's "ﬀ" are not the text's.
QString pageText(const QString& path, int page) {
  return squeezed(pdfPageText(path, page));
}

Dim length(double value, const char* text = "") {
  Dim d;
  d.b = {value, 0};
  d.text = QString::fromUtf8(text);
  return d;
}

Note frame(double tolerance) {
  Note n;
  n.kind = drawing::NoteGdt;
  n.symbol = 0;
  n.value = QString::number(tolerance).replace(QLatin1Char('.'), QLatin1Char(','));
  return n;
}

// The current sheet with these dimensions and frames under the general tolerance.
void fillSheet(DrawingWindow& w, const QString& general, std::vector<Dim> dims,
               std::vector<Note> notes = {}) {
  drawing::Sheet& sheet = w.currentSheet();
  int id = 1;
  for (Dim& d : dims) d.id = id++;
  for (Note& n : notes) n.id = id++;
  sheet.views.clear();
  sheet.dims = std::move(dims);
  sheet.notes = std::move(notes);
  sheet.next = id;
  sheet.title[QStringLiteral("Allgemeintoleranz")] = general;
  sheet.title[QStringLiteral("Benennung")] = QStringLiteral("Flansch");
  sheet.title[QStringLiteral("Zeichnungsnummer")] = QStringLiteral("FL-7");
  sheet.title[QStringLiteral("Revision")] = QStringLiteral("B");
  sheet.title[QStringLiteral("Werkstoff")] = QStringLiteral("S235");
}

// The CSV's lines after the byte-order mark.
QStringList csvLines(const QByteArray& bytes) {
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  return QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
}

const QString kCsvHeader = QStringLiteral(
    "Nr.;Merkmal;Angabe;Nennmaß;Oberes Abmaß;Unteres Abmaß;Mindestmaß;Höchstmaß;Allgemeintoleranz;Prüfmittel;"
    "Istwert;i.O.");

class InspectionOutput : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override {
    app::platform::setFileDialogOverride({});
    QSettings().clear();
  }
};

TEST_F(InspectionOutput, CsvCells) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  const QString csv = dir.file(QStringLiteral("plan.csv"));
  fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120)}, {frame(0.05)});
  ASSERT_TRUE(w->writeInspectionPlan(csv));
  const QByteArray bytes = readAll(csv);
  EXPECT_FALSE(bytes.contains('\r'));
  const drawing::InspectionRow gdt = drawing::inspectionPlan(w->currentSheet()).at(1);
  EXPECT_EQ(csvLines(bytes),
            (QStringList{
                kCsvHeader,
                QStringLiteral("1;Länge;120;120,000;+0,150;-0,150;119,850;120,150;ISO 2768-f;Messschieber;;"),
                QStringLiteral("2;%1;%2;;+0,050;0;;0,050;;%3;;")
                    .arg(gdt.characteristic, gdt.specification, gdt.equipment),
                QString()}));

  // Texts from users and files: quoted where they hold the separator, a
  // quote or a line break; kept from running as formulas.
  struct Case {
    const char* text;
    const char* cell;
  };
  for (const Case& c :
       {Case{"a;b", "\"a;b\""}, Case{"=SUMME(A1)", "'=SUMME(A1)"}, Case{"zwei\nZeilen", "\"zwei\nZeilen\""},
        Case{"@x", "'@x"}, Case{"sagt \"ja\"", "\"sagt \"\"ja\"\"\""}, Case{"-5", "'-5"}}) {
    SCOPED_TRACE(c.text);
    fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120, c.text)});
    ASSERT_TRUE(w->writeInspectionPlan(csv));
    const QString text = QString::fromUtf8(readAll(csv).mid(3));
    EXPECT_TRUE(text.startsWith(kCsvHeader + QStringLiteral("\n1;Länge;") + QString::fromUtf8(c.cell) +
                                QStringLiteral(";")))
        << text.toStdString();
  }

  // A general tolerance that names no values for the size: empty cells.
  fillSheet(*w, QStringLiteral("ISO 8015"), {length(120)});
  ASSERT_TRUE(w->writeInspectionPlan(csv));
  EXPECT_EQ(csvLines(readAll(csv)).value(1),
            QStringLiteral("1;Länge;120;120,000;;;;;ISO 8015;Messschieber;;"));

  // Nothing to inspect: the header alone. The suffix decides the format.
  fillSheet(*w, QStringLiteral("ISO 2768-m"), {});
  for (const char* name : {"x.CSV", "x.txt", "x"}) {
    SCOPED_TRACE(name);
    const QString path = dir.file(QString::fromLatin1(name));
    ASSERT_TRUE(w->writeInspectionPlan(path));
    if (QByteArray(name) == "x.CSV")
      EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF") + kCsvHeader.toUtf8() + '\n');
    else
      EXPECT_TRUE(readAll(path).startsWith("%PDF"));
  }

  // A failed write keeps the old file.
  const QString old = dir.write(QStringLiteral("alt.csv"), "alter Plan");
  fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120)});
  EXPECT_FALSE(withFullDisk([&] { return w->writeInspectionPlan(old); }));
  EXPECT_EQ(readAll(old), QByteArray("alter Plan"));
  EXPECT_FALSE(w->writeInspectionPlan(dir.file(QStringLiteral("fehlt/plan.pdf"))));
}

TEST_F(InspectionOutput, PdfPagesAndCells) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  const QString pdf = dir.file(QStringLiteral("plan.pdf"));
  Dim longText = length(30, "Passung mit einer sehr langen Angabe für die Spalte");
  fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120), longText}, {frame(0.05)});
  ASSERT_TRUE(w->writeInspectionPlan(pdf));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  // A4 landscape is 841.89 × 595.28 pt; Qt's PDF writer rounds the media box to whole points.
  const QStringList size = pdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
  EXPECT_NEAR(size.value(0).toDouble(), 841.89, 0.5);
  EXPECT_NEAR(size.value(2).toDouble(), 595.28, 0.5);
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Prüfplan FL-7"));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Tarvik"));
  const QString text = pageText(pdf, 1);
  const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
  for (const QString& expected : QStringList{
           QStringLiteral("Seite 1"),
           QStringLiteral("Benennung: Flansch     Zeichnungsnummer: FL-7     Rev.: B"),
           QStringLiteral("Allgemeintoleranz: ISO 2768-f     Werkstoff: S235     Erstellt: ") + today,
           QStringLiteral("Nr."), QStringLiteral("Merkmal"), QStringLiteral("Angabe"),
           QStringLiteral("Nennmaß"), QStringLiteral("o. Abmaß"), QStringLiteral("u. Abmaß"),
           QStringLiteral("Mindestmaß"), QStringLiteral("Höchstmaß"), QStringLiteral("Prüfmittel"),
           QStringLiteral("Istwert"), QStringLiteral("i.O."), QStringLiteral("Messschieber (ISO 2768-f)"),
           QStringLiteral("≤ 0,050"), QStringLiteral("…"),
           QStringLiteral(
               "Prüfer: ____________________     Datum: ____________     Prüfmittel-Nr.: ____________")}) {
    EXPECT_TRUE(text.contains(squeezed(expected))) << expected.toStdString() << "\n" << text.toStdString();
  }
  EXPECT_FALSE(text.contains(QStringLiteral("sehr langen Angabe für die Spalte"))) << "elided in the PDF";
  EXPECT_TRUE(QString::fromUtf8(readAll([&] {
                const QString csv = dir.file(QStringLiteral("plan.csv"));
                w->writeInspectionPlan(csv);
                return csv;
              }()))
                  .contains(QStringLiteral("sehr langen Angabe für die Spalte")))
      << "whole in the CSV";
  // The GD&T row's deviations stay empty in the PDF.
  const QString gdtLine =
      text.section(QStringLiteral("Geradheit 0,05"), 1, 1).section(QLatin1Char('\n'), 0, 0);
  EXPECT_FALSE(gdtLine.contains(QStringLiteral("+0,050"))) << gdtLine.toStdString();

  // 20 rows fill a page, the 21st opens a second one with its own header.
  for (const int count : {20, 21}) {
    SCOPED_TRACE(count);
    fillSheet(*w, QStringLiteral("ISO 2768-m"), std::vector<Dim>(std::size_t(count), length(50)));
    ASSERT_TRUE(w->writeInspectionPlan(pdf));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QString::number(count == 20 ? 1 : 2));
    if (count == 21) {
      const QString second = pageText(pdf, 2);
      EXPECT_TRUE(second.contains(QStringLiteral("Seite 2")));
      EXPECT_TRUE(second.contains(QStringLiteral("Mindestmaß")));
      EXPECT_TRUE(second.contains(QStringLiteral("Prüfer:")));
    }
  }
  EXPECT_FALSE(w->writeInspectionPlan(dir.file(QStringLiteral("fehlt/plan.pdf"))));

  // Without rows the footer stands 40 mm below the printable area's top
  // (12 mm margin): its base line at 52 mm, 147.4 pt, from the page's top.
  fillSheet(*w, QStringLiteral("ISO 2768-m"), {});
  ASSERT_TRUE(w->writeInspectionPlan(pdf));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  const QString boxes =
      poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  const QRegularExpressionMatch footer =
      QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Prüfer:"))
          .match(boxes);
  ASSERT_TRUE(footer.hasMatch()) << boxes.toStdString();
  EXPECT_LT(footer.captured(1).toDouble(), 147.4);
  EXPECT_GT(footer.captured(2).toDouble(), 147.4);
  EXPECT_LT(footer.captured(2).toDouble(), 147.4 + 3);
}

// Opens the dialog through the ribbon and runs the action on it; then closes it.
void runPlanDialog(DrawingWindow& w, const std::function<void(QDialog*)>& action) {
  answerNextDialog([action](QDialog* dialog) {
    action(dialog);
    buttonNamed(dialog, QStringLiteral("Schließen"))->click();
  });
  for (QToolButton* b : w.findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (b->text() == QStringLiteral("Prüfplan")) b->click();
}

TEST_F(InspectionOutput, DialogTableSwitchAndSaving) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120), length(40), length(25), length(200)},
            {frame(0.05)});
  const int entries = doc.controller.entryCount();
  std::vector<FileDialogRequest> requests;
  QString answer;
  app::platform::setFileDialogOverride([&](const FileDialogRequest& request) {
    requests.push_back(request);
    return QStringList{answer};
  });
  runPlanDialog(*w, [&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Prüfplan"));
    EXPECT_EQ(dialog->size(), QSize(940, 560));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
              QStringLiteral("5 Prüfmerkmale · Allgemeintoleranz ISO 2768-f (Schriftfeld)"));
    auto* table = dialog->findChild<QTableWidget*>();
    QStringList captions;
    for (int c = 0; c < table->columnCount(); ++c) captions << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(captions,
              (QStringList{"Nr.", "Merkmal", "Angabe", "Nennmaß", "Mindestmaß", "Höchstmaß", "Prüfmittel"}));
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("119,850"));
    EXPECT_EQ(table->item(4, 5)->text(), QStringLiteral("≤ 0,050"));
    EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("Messschieber"));
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QStringList buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"Als Excel …", "CSV speichern …", "PDF speichern …", "Schließen"}));
    EXPECT_EQ(buttonNamed(dialog, QStringLiteral("Schließen"))->objectName(), QStringLiteral("Primary"));
    QApplication::processEvents();
    dialog->grab().save(screenshotPath(QStringLiteral("inspection-plan.png")));

    // Saving keeps the dialog open; the typed suffix decides the format.
    answer = dir.file(QStringLiteral("eigen.pdf"));
    buttonNamed(dialog, QStringLiteral("CSV speichern …"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(requests.back().caption, QStringLiteral("Prüfplan speichern"));
    EXPECT_EQ(requests.back().filter, QStringLiteral("CSV (*.csv)"));
    EXPECT_EQ(requests.back().dir, QDir(dir.path()).filePath(doc.controller.title() + "_Pruefplan.csv"));
    EXPECT_TRUE(readAll(answer).startsWith("%PDF"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
              QStringLiteral("Gespeichert: eigen.pdf"));
    // A name without suffix takes the button's.
    answer = dir.file(QStringLiteral("pp_test"));
    buttonNamed(dialog, QStringLiteral("CSV speichern …"))->click();
    EXPECT_TRUE(readAll(answer + QStringLiteral(".csv")).startsWith("\xEF\xBB\xBFNr.;"));
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
              QStringLiteral("Gespeichert: pp_test.csv"));
    answer = dir.file(QStringLiteral("fehlt/plan.pdf"));
    buttonNamed(dialog, QStringLiteral("PDF speichern …"))->click();
    EXPECT_EQ(requests.back().filter, QStringLiteral("PDF (*.pdf)"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
              QStringLiteral("Die Datei konnte nicht geschrieben werden."));
    EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.file(QStringLiteral("fehlt")));

    // The workbook: typed cells, a GD&T row's empty nominal and lower values.
    answer = dir.file(QStringLiteral("mappe"));
    ModalAnswer open(QStringLiteral("Nein"));
    DesktopUrls desktop;
    buttonNamed(dialog, QStringLiteral("Als Excel …"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(desktop.opened().isEmpty());
    EXPECT_EQ(requests.back().dir, dir.file(QStringLiteral("fehlt")) + QLatin1Char('/') +
                                       doc.controller.title() + "_Pruefplan.xlsx");

    auto* numbers = dialog->findChild<QCheckBox*>();
    EXPECT_EQ(numbers->text(), QStringLiteral("Prüfnummern in der Zeichnung anzeigen"));
    EXPECT_TRUE(numbers->isChecked());
    numbers->setChecked(false);
    EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Prüfnummern ausblenden"));
    numbers->setChecked(true);
    EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Prüfnummern einblenden"));
  });
  // Opening switched the numbers on once, then the two toggles.
  EXPECT_EQ(doc.controller.entryCount(), entries + 3);

  ZipReader zip;
  ASSERT_TRUE(zip.open(dir.file(QStringLiteral("mappe.xlsx"))));
  const QString workbook = QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), 1 << 20));
  EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Prüfplan\""))) << workbook.toStdString();
  const QString sheet = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Prüfplan Flansch – FL-7, Rev. B</t>")))
      << sheet.toStdString();
  // Row 4 (after title and caption rows): 1, Länge, 120, 120, 0.15, -0.15, 119.85, 120.15.
  for (const char* cell : {"<c r=\"A4\" s=\"2\"><v>1</v>", "<c r=\"D4\" s=\"2\"><v>120</v>",
                           "<c r=\"E4\" s=\"2\"><v>0.15</v>", "<c r=\"F4\" s=\"2\"><v>-0.15</v>",
                           "<c r=\"G4\" s=\"2\"><v>119.85</v>", "<c r=\"H4\" s=\"2\"><v>120.15</v>",
                           "<c r=\"E8\" s=\"2\"><v>0.05</v>", "<c r=\"H8\" s=\"2\"><v>0.05</v>"})
    EXPECT_TRUE(sheet.contains(QString::fromLatin1(cell))) << cell;
  for (const char* empty : {"r=\"D8\"", "r=\"F8\"", "r=\"G8\"", "r=\"J4\"", "r=\"K4\""})
    EXPECT_FALSE(sheet.contains(QString::fromLatin1(empty))) << empty;

  // Opening again adds nothing; so does a released document with the numbers off.
  const int before = doc.controller.entryCount();
  runPlanDialog(*w, [](QDialog*) {});
  EXPECT_EQ(doc.controller.entryCount(), before);
  w->currentSheet().inspection = false;
  doc.document().approval = QJsonObject{{"status", "released"}};
  runPlanDialog(*w, [](QDialog* dialog) { EXPECT_FALSE(dialog->findChild<QCheckBox*>()->isChecked()); });
  EXPECT_EQ(doc.controller.entryCount(), before);
  EXPECT_EQ(doc.document().approval.value(QStringLiteral("status")).toString(), QStringLiteral("released"));
}

TEST_F(InspectionOutput, FilesAgreeWithTheDialogAndTheSheet) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  fillSheet(*w, QString(), {length(120), length(8)}, {frame(0.1)});
  ASSERT_TRUE(w->writeInspectionPlan(dir.file(QStringLiteral("p.csv"))));
  ASSERT_TRUE(w->writeInspectionPlan(dir.file(QStringLiteral("p.pdf"))));
  const QStringList lines = csvLines(readAll(dir.file(QStringLiteral("p.csv"))));
  const QString pdfText = pageText(dir.file(QStringLiteral("p.pdf")), 1);
  QStringList dialogCells;
  runPlanDialog(*w, [&](QDialog* dialog) {
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
              QStringLiteral("3 Prüfmerkmale · Allgemeintoleranz ISO 2768-m (Schriftfeld)"));
    auto* table = dialog->findChild<QTableWidget*>();
    for (int r = 0; r < table->rowCount(); ++r)
      dialogCells << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 6)->text();
  });
  // The numbers the sheet draws are the rows' numbers.
  const std::vector<drawing::InspectionRow> rows = drawing::inspectionPlan(w->currentSheet());
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(dialogCells.size(), 3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const QStringList cells = lines.value(int(i) + 1).split(QLatin1Char(';'));
    EXPECT_EQ(cells.value(0), QString::number(rows[i].number));
    EXPECT_EQ(cells.value(9), rows[i].equipment);
    EXPECT_EQ(dialogCells[int(i)], QString::number(rows[i].number) + QLatin1Char('|') + rows[i].equipment);
    EXPECT_TRUE(pdfText.contains(rows[i].equipment)) << rows[i].equipment.toStdString();
  }
  // With no value in the title block, ISO 2768-m gives 120 ± 0.3.
  EXPECT_TRUE(
      lines.value(1).startsWith(QStringLiteral("1;Länge;120;120,000;+0,300;-0,300;119,700;120,300;;")))
      << lines.value(1).toStdString();

  // The plan of five characteristics on paper, to look at.
  fillSheet(*w, QStringLiteral("ISO 2768-f"), {length(120), length(40), length(25), length(200)},
            {frame(0.05)});
  const QString pdf = dir.file(QStringLiteral("fuenf.pdf"));
  ASSERT_TRUE(w->writeInspectionPlan(pdf));
  const QString out = screenshotPath(QStringLiteral("inspection-plan-pdf.png")).chopped(4);
  poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                       QStringLiteral("-singlefile"), pdf, out});
  EXPECT_FALSE(QImage(out + QStringLiteral(".png")).isNull());
}

}  // namespace
}  // namespace tvk::test
