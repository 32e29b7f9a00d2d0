// The cost command as a new user meets it on the example models: one row per
// body except the flat pattern, plastics printed, sheet metal lasered, and
// the table copied as CSV.
#include "app/manufacturing/CostDialog.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/ClipboardHeld.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

namespace tvk::test {
namespace {

// Builds two example models in turn in one window, works out from the document which rows the cost
// table must show, then triggers the cost action and compares. The callback that reads the modal
// dialog is registered before the trigger and passes its findings out through captured locals,
// which are checked once the dialog has been accepted. Rows are compared as lists, so they must
// follow the order of the document's bodies.
TEST(CostCommand, OpensOnTheExamples) {
  const ClipboardHeld held;
  auto window = shownWindow();
  for (const char* key : {"enclosure", "sheet"}) {
    SCOPED_TRACE(key);
    app::buildExample(window->context(), QString::fromLatin1(key));
    const model::Document& doc = window->context().document()->document();
    QStringList expected;  // body name and preselected process, from the document
    for (const auto& [id, body] : doc.finalState.bodies) {
      if (body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat")) continue;
      const QString material = doc.appearance(id).material.toLower();
      const bool plastic = material.contains(QLatin1String("pla")) ||
                           material.contains(QLatin1String("abs")) ||
                           material.contains(QLatin1String("kunststoff"));
      // Sheet metal is decided before the material: a sheet body expects laser cutting whatever it
      // is made of, a body of "PLA" that is no sheet expects printing, and the rest expect
      // milling.
      expected << doc.bodyName(id) + QStringLiteral(": ") +
                      (body.isSheet ? QStringLiteral("Laserschneiden + Abkanten")
                       : plastic    ? QStringLiteral("3D-Druck (FDM)")
                                    : QStringLiteral("CNC-Fräsen aus dem Vollen"));
    }
    QStringList shown;
    QString csv;
    bool modal = false;
    answerNextDialog([&](QDialog* dialog) {
      modal = dialog->isModal();
      auto* table = dialog->findChild<QTableWidget*>();
      for (int row = 0; row < table->rowCount(); ++row)
        shown << table->item(row, 0)->text() + QStringLiteral(": ") +
                     qobject_cast<QComboBox*>(table->cellWidget(row, 1))->currentText();
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Als CSV kopieren")) button->click();
      // Read while the dialog is still open, right after the click on the copy button.
      csv = QApplication::clipboard()->text();
      dialog->accept();
    });
    window->context().commands().action(QStringLiteral("cost"))->trigger();
    EXPECT_TRUE(modal);
    // Two empty lists would compare equal below, so an empty table has to fail here.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Teil;Verfahren;"))) << csv.toStdString();
    // Three rows must give four line breaks, which fits a heading line and three rows that each
    // end in one.
    EXPECT_EQ(csv.count(QLatin1Char('\n')), shown.size() + 1);
    if (QString::fromLatin1(key) == QLatin1String("enclosure"))
      EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("3D-Druck (FDM)")));
    else
      EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Laserschneiden + Abkanten")));
  }
}

}  // namespace
}  // namespace tvk::test
