// The variant table on the X server: its looks, each change as its own undo
// step, activation with its toasts, the export of every variant as a file
// and the table as a workbook.
#include "app/macros/VariantDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "io/Import.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

namespace tvk::test {
namespace {

using app::VariantDialog;

// Builds a variant in the shape the document stores: its name and an object that maps parameter
// names to expressions, both as text.
QJsonObject variant(const QString& name, const QJsonObject& values) {
  return {{"name", name}, {"values", values}};
}

// "Platte": a box Breite × 20 × Dicke and three variants, one of which also
// sets "Bohrung", which is no parameter.
void plate(app::DocumentController& controller) {
  controller.newDocument();
  model::Document& doc = controller.document();
  doc.name = QStringLiteral("Platte");
  doc.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("40"), QStringLiteral("mm")});
  doc.parameters.push_back({QStringLiteral("Dicke"), QStringLiteral("8"), QStringLiteral("mm")});
  // With Breite 40 and Dicke 8 the box measures 40 × 20 × 8, a volume of 6400 mm³, to which the
  // export test returns at its end.
  doc.addFeature(QStringLiteral("box"), {{"length", "Breite"}, {"width", "20 mm"}, {"height", "Dicke"}}, -1);
  doc.variants = {variant(QStringLiteral("Klein"), {{"Breite", "30"}}),
                  variant(QStringLiteral("Mittel"), {{"Breite", "60"}, {"Dicke", "Breite/10"}}),
                  variant(QStringLiteral("Groß"), {{"Breite", "90"}, {"Bohrung", "6"}})};
  // The changes above go straight into the document; this commit turns them into one undo entry,
  // on which the tests then build.
  controller.commit(QStringLiteral("Aufbau"));
}

QStringList headers(const QTableWidget& table) {
  QStringList texts;
  for (int j = 0; j < table.columnCount(); ++j) texts.append(table.horizontalHeaderItem(j)->text());
  return texts;
}

TEST(VariantDialog, EditsTheVariantsOneUndoStepEach) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  plate(controller);
  VariantDialog dialog(&window->context(), window.get());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Variantentabelle"));
  EXPECT_GE(dialog.width(), 900);
  EXPECT_GE(dialog.height(), 480);
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("Hint"))
                  ->text()
                  .startsWith(QStringLiteral("Jede Zeile ist eine Variante, jede Spalte ein Parameter.")));
  QTableWidget& table = *dialog.table();
  // The name column comes first, then the document's parameters in their order, then names that
  // occur only in a variant.
  EXPECT_EQ(headers(table), QStringList({QStringLiteral("Variante"), QStringLiteral("Breite"),
                                         QStringLiteral("Dicke"), QStringLiteral("Bohrung")}));
  EXPECT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.item(1, 2)->text(), QStringLiteral("Breite/10"));
  EXPECT_EQ(table.currentRow(), 0);
  QTest::qWait(50);
  dialog.grab().save(screenshotPath(QStringLiteral("variant-table.png")));

  // The button is found by its caption, so a changed caption shows up as a missing fourth row
  // below.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Neue Variante aus aktuellen Werten")) b->click();
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Variante anlegen"));
  ASSERT_EQ(table.rowCount(), 4);
  // The new row takes the parameters' present expressions, 40 and 8. "Bohrung" is absent, because
  // at this point it is a column of the table but no parameter of the document.
  EXPECT_EQ(controller.document().variants.at(3).toObject(),
            variant(QStringLiteral("Variante 4"), {{"Breite", "40"}, {"Dicke", "8"}}));

  // A cell of blanks stores no value; the edit is one step.
  table.item(1, 1)->setText(QStringLiteral("   "));
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Variantentabelle ändern"));
  // The key "Breite" is gone from the object altogether, rather than kept with an empty text.
  EXPECT_EQ(controller.document().variants.at(1).toObject().value("values").toObject(),
            QJsonObject({{"Dicke", "Breite/10"}}));

  // Activating "Groß" creates the parameter only a variant names.
  table.setCurrentCell(2, 0);
  dialog.activateVariant();
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Variante aktivieren"));
  EXPECT_EQ(toastText(*window), QStringLiteral("Variante „Groß“ aktiv"));
  EXPECT_FALSE(toastWarns(*window));
  const model::Parameter& added = controller.document().parameters.back();
  EXPECT_EQ(added.name, QStringLiteral("Bohrung"));
  EXPECT_EQ(added.unit, QStringLiteral("mm"));
  EXPECT_EQ(added.comment, QStringLiteral("aus Variantentabelle"));
  // Activation writes the variant's expression into the parameter itself: Breite goes from 40 to
  // 90.
  EXPECT_EQ(controller.document().parameters[0].expr, QStringLiteral("90"));

  // A failing variant: only the warning.
  table.item(0, 1)->setText(QStringLiteral("Gibtsnicht * 2"));
  table.setCurrentCell(0, 0);
  dialog.activateVariant();
  EXPECT_TRUE(toastText(*window).startsWith(QStringLiteral("Variante: Breite: ")))
      << toastText(*window).toStdString();
  EXPECT_TRUE(toastWarns(*window));

  // Deleting down to an empty table; then delete and activate change nothing.
  while (table.rowCount() > 0) {
    // The first row is made current in each round, so removeVariant() has a row to work on
    // whatever the previous removal left current.
    table.setCurrentCell(0, 0);
    dialog.removeVariant();
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Variante löschen"));
  }
  EXPECT_TRUE(controller.document().variants.isEmpty());
  EXPECT_EQ(table.currentRow(), -1);
  // With no current row both calls must leave the history alone; the activation still answers with
  // a toast, the removal adds no entry.
  const int entries = controller.entryCount();
  dialog.removeVariant();
  dialog.activateVariant();
  EXPECT_EQ(controller.entryCount(), entries);
  EXPECT_EQ(toastText(*window), QStringLiteral("Variante: Variante gibt es nicht"));
}

TEST(VariantDialog, ExportsEveryVariantUnderItsOwnName) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  plate(controller);
  model::Document& doc = controller.document();
  // The slash and the colon both become an underscore in a file name, so the first two variants
  // collide and the second needs a number. "Kaputt" sets the thickness to 0, which gives no box.
  doc.variants = {variant(QStringLiteral("Größe 10/20"), {{"Breite", "10"}}),
                  variant(QStringLiteral("Größe 10:20"), {{"Breite", "20"}}),
                  variant(QStringLiteral("Kaputt"), {{"Dicke", "0"}})};
  controller.commit(QStringLiteral("Varianten"));
  const int entries = controller.entryCount();
  VariantDialog dialog(&window->context(), window.get());
  TempDir dir;
  QString folder;
  // The lambda reads the folder by reference at each call: while it is empty the dialog counts as
  // cancelled, and once it is set the same override answers with the directory.
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    EXPECT_EQ(request.caption, QStringLiteral("Ordner für die Varianten"));
    return folder.isEmpty() ? QStringList() : QStringList{folder};
  });

  // Cancelling the folder, then the format, ends silently.
  dialog.exportAllVariants();
  folder = dir.path();
  {
    // The folder is now chosen, so this pass gets as far as the format question and is cancelled
    // there.
    ModalAnswer cancel(QStringLiteral("Cancel"));
    dialog.exportAllVariants();
    EXPECT_TRUE(cancel.seen().shown);
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  {
    // Accepts the format the box proposes, which writes STEP files as the names below show.
    ModalAnswer step(QStringLiteral("OK"));
    dialog.exportAllVariants();
    EXPECT_EQ(step.seen().title, QStringLiteral("Format"));
  }
  // The override belongs to the process and its lambda refers to locals of this test, so it has to
  // be taken out before they go.
  app::platform::setFileDialogOverride({});

  const QStringList files = QDir(dir.path()).entryList(QDir::Files);
  EXPECT_EQ(QSet<QString>(files.begin(), files.end()),
            QSet<QString>({QStringLiteral("Platte – Größe 10_20.step"),
                           QStringLiteral("Platte – Größe 10_20 (2).step")}));
  const std::pair<const char*, double> widths[] = {{"Platte – Größe 10_20.step", 10.0},
                                                   {"Platte – Größe 10_20 (2).step", 20.0}};
  for (const auto& [file, width] : widths) {
    // Each file is read back to prove that it holds its own variant's shape: 10 × 20 × 8 gives
    // 1600 mm³ and 20 × 20 × 8 gives 3200 mm³.
    const io::ImportResult read = io::importShapes(dir.file(QString::fromUtf8(file)));
    ASSERT_TRUE(read.ok) << file;
    EXPECT_NEAR(measure(read.bodies[0].shape).volume, width * 20 * 8, 1e-3) << file;
  }
  EXPECT_TRUE(toastText(*window).startsWith(QStringLiteral("2 Varianten exportiert – Fehler: Kaputt: ")))
      << toastText(*window).toStdString();
  EXPECT_TRUE(toastWarns(*window));
  // The export has to try each variant's values, yet afterwards neither the history, the
  // expressions nor the built body may show it: the volume is 6400 mm³ again.
  EXPECT_EQ(controller.entryCount(), entries);
  EXPECT_EQ(controller.document().parameters[0].expr, QStringLiteral("40"));
  EXPECT_EQ(controller.document().parameters[1].expr, QStringLiteral("8"));
  EXPECT_NEAR(measure(controller.document().finalState.bodies.begin()->second.shape).volume, 40 * 20 * 8,
              1e-6);
}

TEST(VariantDialog, WritesTheTableAsAWorkbook) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  plate(controller);
  VariantDialog dialog(&window->context(), window.get());
  // Set up as a pair: a variant name that looks like a number must stay text, while a value with a
  // decimal comma must become a number.
  dialog.table()->item(0, 0)->setText(QStringLiteral("12"));
  dialog.table()->item(0, 1)->setText(QStringLiteral("12,5"));
  TempDir dir;
  QString proposed;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    // Keeps the path the dialog was opened with, whose file name is the proposal, and answers with
    // a different file, so the two cannot be confused.
    proposed = request.dir;
    return QStringList{dir.file(QStringLiteral("v.xlsx"))};
  });
  {
    // The box that follows the saving is declined, so the test ends with the file on disk.
    ModalAnswer notNow(QStringLiteral("Nein"));
    dialog.exportExcel();
    EXPECT_TRUE(notNow.seen().text.startsWith(QStringLiteral("„v.xlsx“ gespeichert.")));
  }
  app::platform::setFileDialogOverride({});
  EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Platte_Varianten.xlsx"));

  // Read by unzip, not by our reader: the numeric name stays text, 12,5 is a number.
  QProcess unzip;
  // With -p, unzip writes the contents of all members to its output, so one text holds the sheet,
  // its name and the strings together. The test needs the unzip program to be installed.
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), dir.file(QStringLiteral("v.xlsx"))});
  ASSERT_TRUE(unzip.waitForFinished(20000));
  const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_TRUE(xml.contains(QStringLiteral("Varianten"))) << "sheet name";
  EXPECT_TRUE(xml.contains(QStringLiteral("Variantentabelle Platte")));
  // The workbook's number uses a point, whatever the comma in the table: "12,5" is stored as 12.5.
  EXPECT_TRUE(xml.contains(QStringLiteral("<v>12.5</v>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<t xml:space=\"preserve\">12</t>")));
  // The counterpart of the line above: the name "12" must not turn up as a numeric cell as well.
  EXPECT_FALSE(xml.contains(QStringLiteral("<v>12</v>")));
}

}  // namespace
}  // namespace tvk::test
