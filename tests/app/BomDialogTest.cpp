// The parts list dialog on a hand-made assembly: rows, summary, the CSV text
// and file, the workbook, what the dialog refuses to change, and a component
// whose file is missing, as the parts list and the mass total name it.
#include "app/analysis/MassDialog.h"
#include "app/assembly/BomDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "io/ShapeBlob.h"
#include "io/ZipReader.h"
#include "model/Component.h"
#include "model/Document.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Components of two files and one embedded, each with one body of the
// material given.
void addComponent(model::Document& doc, int id, const QString& name, const QString& path,
                  const QString& material) {
  model::Component c;
  c.id = id;
  c.name = name;
  c.path = path;
  doc.components.push_back(c);
  // Ids of different components lie 1000 apart: component 3 gets kComponentBodyBase + 3000. The
  // body goes straight into finalState, so no file has to exist at the paths used here.
  const int body = model::kComponentBodyBase + 1000 * id;
  doc.finalState.bodies[body].id = body;
  doc.finalState.bodies[body].shape = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  doc.appearances[body].material = material;
}

// Five components that make three parts: 1 and 3 share welle.tvpart, 2 and 4 share lager.step, and
// 5 has no path and so counts as embedded. The uses alternate, so grouping cannot depend on
// neighbours. shaft lets a test put a special character into the name.
void fillAssembly(model::Document& doc, const QString& shaft = QStringLiteral("Welle")) {
  addComponent(doc, 1, shaft + QStringLiteral(":1"), QStringLiteral("/teile/welle.tvpart"),
               QStringLiteral("Stahl"));
  addComponent(doc, 2, QStringLiteral("Lager.STEP:1"), QStringLiteral("/teile/lager.step"),
               QStringLiteral("Bronze"));
  addComponent(doc, 3, shaft + QStringLiteral(":2"), QStringLiteral("/teile/welle.tvpart"),
               QStringLiteral("Stahl"));
  addComponent(doc, 4, QStringLiteral("Lager.STEP:2"), QStringLiteral("/teile/lager.step"),
               QStringLiteral("Bronze"));
  addComponent(doc, 5, QStringLiteral("Deckel:1"), QString(), QStringLiteral("Aluminium"));
}

// Finds a button by its visible caption and returns null when there is none. The caller clicks the
// result at once, so the text must match the caption exactly.
QPushButton* button(const app::BomDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// An unreadable file and an empty one both give an empty array; either way the comparison with the
// expected text fails.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test the same start, since the file dialog override and the settings outlive a single
// test.
class BomDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The overrides capture locals of the test by reference and must not be called once those are
    // gone.
    app::platform::setFileDialogOverride({});
    QSettings().clear();
  }
};

// Follows one assembly through each output in turn: the table, the clipboard and the file, then
// the two ways saving can end without a file.
TEST_F(BomDialogTest, RowsSummaryAndCsv) {
  app::DocumentController controller;
  // The semicolon is the separator of the CSV, so this name shows whether such fields are quoted.
  fillAssembly(controller.document(), QStringLiteral("Welle; lang"));
  app::BomDialog dialog(&controller, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stückliste"));
  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_EQ(table->rowCount(), 3);
  // The part name comes from the component name without its counter, and for a STEP file without
  // the suffix as well: "Lager.STEP:1" becomes "Lager". Rows stand in the order in which the parts
  // first appear.
  const QStringList expected[] = {{"1", "Welle; lang", "welle.tvpart", "Stahl", "2"},
                                  {"2", "Lager", "lager.step", "Bronze", "2"},
                                  {"3", "Deckel", "(eingebettet)", "Aluminium", "1"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table->item(r, c)->text(), expected[r][c]) << r << "," << c;
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Hint"))->text(),
            QStringLiteral("3 verschiedene Teile · 5 Komponenten"));

  // An edited cell changes no output.
  table->item(1, 1)->setText(QStringLiteral("geändert"));
  // Row 2 still reads "Lager" although its cell now says "geändert", because the text is not taken
  // from the table. Quotes stand around just the one field that holds a separator.
  const QString csv = QStringLiteral(
      "Pos.;Benennung;Datei;Werkstoff;Menge\n"
      "1;\"Welle; lang\";welle.tvpart;Stahl;2\n"
      "2;Lager;lager.step;Bronze;2\n"
      "3;Deckel;(eingebettet);Aluminium;1\n");
  button(dialog, QStringLiteral("Als CSV kopieren"))->click();
  EXPECT_EQ(QApplication::clipboard()->text(), csv);

  TempDir dir;
  const QString path = dir.file(QStringLiteral("liste.csv"));
  QList<app::platform::FileDialogRequest> asked;
  // Read by the override at each call, so assigning it steers the next save; while it is empty the
  // dialog counts as cancelled.
  QString answer;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    asked << request;
    return answer.isEmpty() ? QStringList() : QStringList{answer};
  });
  dialog.saveCsv();  // cancelled: nothing written, nothing shown
  // An ASSERT, because asked[0] is read right after it.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].caption, QStringLiteral("Stückliste speichern"));
  EXPECT_EQ(asked[0].dir, QStringLiteral("Stueckliste.csv"));
  EXPECT_EQ(asked[0].filter, QStringLiteral("CSV (*.csv)"));
  EXPECT_FALSE(QFile::exists(path));

  answer = path;
  dialog.saveCsv();
  // The file holds the same text as the clipboard, led by the UTF-8 byte order mark, by which
  // spreadsheet programs recognise the encoding of the umlauts.
  EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF") + csv.toUtf8());

  // A folder that cannot be written: the message, no file left behind.
  answer = dir.file(QStringLiteral("fehlt/liste.csv"));
  {
    // Set up before the save, because a modal message holds saveCsv() until someone answers it.
    ModalAnswer failure(QStringLiteral("OK"));
    dialog.saveCsv();
    EXPECT_TRUE(failure.seen().shown);
    EXPECT_EQ(failure.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  }
  // The folder "fehlt" was never created, so the write has to fail at this path.
  EXPECT_FALSE(QFile::exists(answer));
}

TEST_F(BomDialogTest, ExcelWorkbook) {
  app::DocumentController controller;
  fillAssembly(controller.document());
  app::BomDialog dialog(&controller, nullptr);
  TempDir dir;
  const QString path = dir.file(QStringLiteral("liste.xlsx"));
  QString proposed;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    proposed = request.dir;
    return QStringList{path};
  });
  {
    // Stands ready to answer "Nein" to a question that exportExcel() puts up, so that the test
    // does not wait for a user.
    ModalAnswer question(QStringLiteral("Nein"));
    dialog.exportExcel();
  }
  // Just the end is compared, since the folder in front of it depends on the machine. "Unbenannt"
  // is the name of a document not yet saved.
  EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Unbenannt_Stueckliste.xlsx"))) << proposed.toStdString();
  ZipReader zip;
  ASSERT_TRUE(zip.open(path));
  const QString workbook = QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), 1 << 20));
  EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Stückliste\""))) << workbook.toStdString();
  QString sheet = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20));
  const QString strings = QString::fromUtf8(zip.read(QStringLiteral("xl/sharedStrings.xml"), 1 << 20));
  sheet += strings;  // texts may sit inline or in the shared strings
  EXPECT_TRUE(sheet.contains(QStringLiteral("Stückliste Unbenannt"))) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("(eingebettet)")));
  // Positions and quantities are numbers, not texts.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>3</v>"))) << sheet.toStdString();
  // A position stored as text would end in "3</t>", whether inline or among the shared strings.
  EXPECT_FALSE(sheet.contains(QStringLiteral(">3</t>")));
}

// A component whose file is missing keeps its row; the parts list says that
// its material is unknown and which component is without geometry, and why,
// and the mass total names it as left out.
TEST_F(BomDialogTest, ComponentWithoutItsFileIsNamed) {
  TempDir dir;
  app::DocumentController controller;
  model::Document& doc = controller.document();
  // The relative path "welle.tvpart" is looked up from this folder, which is empty, so the file is
  // certain to be missing.
  doc.folder = dir.path();
  model::Component platte;
  platte.id = 1;
  platte.name = QStringLiteral("platte:1");
  // Embedded geometry needs no file. 10 × 20 × 30 mm are 6000 mm³, the 6 cm³ of the mass total
  // below.
  platte.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(10, 20, 30).Shape());
  model::Component welle;
  welle.id = 2;
  welle.name = QStringLiteral("welle:1");
  welle.path = QStringLiteral("welle.tvpart");
  doc.components = {platte, welle};
  // Unlike fillAssembly(), this goes through commit(), so that the program itself places the
  // geometry and sets the error.
  controller.commit(QStringLiteral("Baugruppe"));
  // The texts checked from here on repeat this message, so the test ends here if it differs.
  ASSERT_EQ(doc.components[1].error, QStringLiteral("Datei nicht gefunden: welle.tvpart"));

  app::BomDialog dialog(&controller, nullptr);
  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("unbekannt"));
  EXPECT_EQ(table->item(1, 3)->toolTip(), QStringLiteral("Datei nicht gefunden: welle.tvpart"));
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Hint"))->text(),
            QStringLiteral("2 verschiedene Teile · 2 Komponenten · ohne Geometrie: welle:1 "
                           "(Datei nicht gefunden: welle.tvpart)"));
  // "Stahl" appears for platte although no material was set: it is the default. The missing part
  // gets "unbekannt" instead, so the default is not claimed for it.
  EXPECT_EQ(app::bomCsvText(controller), QStringLiteral("Pos.;Benennung;Datei;Werkstoff;Menge\n"
                                                        "1;platte;(eingebettet);Stahl;1\n"
                                                        "2;welle;welle.tvpart;unbekannt;1\n"));

  // 6 cm³ of steel at 7,85 g/cm³.
  app::MassDialog mass(&controller, nullptr);
  // The texts of all labels are collected and the total is searched among them, so its place in
  // the dialog does not matter.
  QStringList texts;
  for (const QLabel* label : mass.findChildren<QLabel*>()) texts << label->text();
  // 6 × 7,85 = 47,10 g, which is 0,0471 kg and shows as 0,047. The missing shaft adds nothing to
  // the sum and is listed instead.
  EXPECT_TRUE(
      texts.contains(QStringLiteral("<b>Gesamt:</b> 6,000 cm³ · <b>47,10 g</b> (0,047 kg)<br>"
                                    "<b>Nicht enthalten:</b> welle:1 (Datei nicht gefunden: welle.tvpart)")))
      << texts.join('\n').toStdString();
}

// Runs in two passes: the first call starts this same test again in a child process on the xcb
// platform and returns, and the child takes the picture. Without an X display it is skipped.
TEST(Screens, BomDialog) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  // Comes before the dialog is built, so that its widgets are created under the program's look.
  lookAsTheProgram();
  app::DocumentController controller;
  fillAssembly(controller.document());
  app::BomDialog dialog(&controller, nullptr);
  const QImage image = dialogPicture(dialog, QStringLiteral("bom-dialog.png"));
  ASSERT_FALSE(image.isNull());
  // The picture is in device pixels: at a ratio of 2 it measures 1440 × 920 and still gives 720 ×
  // 460.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(720, 460));
}

}  // namespace
}  // namespace tvk::test
