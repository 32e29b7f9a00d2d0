// The parameters dialog: the table filled from the document, the value column
// evaluated on every edit without touching the document, new row names, the
// sketch-dimension hint, and "Übernehmen" as one undo step.
#include "app/dialogs/ParametersDialog.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "sketch/Sketch.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::DocumentController;
using app::ParametersDialog;
using app::Theme;

// The defaults give a plain length row, so a case spells out a unit or comment only where it
// matters. UTF-8 decoding keeps umlauts such as those in "Länge" intact. Value and error are left
// as the type sets them, since evaluation fills them in.
model::Parameter param(const char* name, const char* expr, const char* unit = "mm",
                       const char* comment = "") {
  model::Parameter p;
  p.name = QString::fromUtf8(name);
  p.expr = QString::fromUtf8(expr);
  p.unit = QString::fromUtf8(unit);
  p.comment = QString::fromUtf8(comment);
  return p;
}

// Committed, so that the parameters are the state the dialog starts from.
void setParameters(DocumentController& c, std::vector<model::Parameter> parameters) {
  c.document().parameters = std::move(parameters);
  c.commit(QStringLiteral("Vorher"));
}

// Found by object name, so a plain QWidget or QDialog will do, such as the one an answerNextDialog
// callback receives. The result is null when the dialog has no table of that name.
QTableWidget* tableOf(const QWidget* dialog) {
  return dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
}

// Empty text means that no row has an error.
QString statusOf(const QWidget* dialog) {
  return dialog->findChild<QLabel*>(QStringLiteral("parameterStatus"))->text();
}

// Needs an item in each cell of the column, because QTableWidget returns null for a cell that was
// never given one.
QStringList column(const QTableWidget* table, int col) {
  QStringList texts;
  for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, col)->text();
  return texts;
}

// The dialog has two labels named "Hint": the general explanation, then the list of sketch
// dimensions. The last one is therefore the list; a further label of that name after it would
// break this helper.
QString dimensionHint(const QWidget* dialog) {
  return dialog->findChildren<QLabel*>(QStringLiteral("Hint")).last()->text();
}

// Types into the editor open in the table and commits it as Return would.
void typeIntoEditor(QTableWidget* table, const QString& text) {
  // Works only while the current cell is being edited, which is the state a click on "Parameter
  // hinzufügen" leaves behind. The assertion ends this helper alone, not the calling test.
  auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
  ASSERT_NE(editor, nullptr) << "no editor open";
  editor->setText(text);
  // Taken before Return is sent: the wait below must watch the cell that was edited, even if the
  // current cell moves on.
  const QModelIndex index = table->currentIndex();
  QTest::keyClick(editor, Qt::Key_Return);
  // The view commits and closes the editor from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !table->indexWidget(index); }, tvk::test::kHangGuardMs));
}

// Serialises the whole document rather than the parameters alone, so comparing two results also
// shows a side effect elsewhere in the model.
QByteArray jsonOf(const DocumentController& c) {
  return QJsonDocument(c.document().toJson()).toJson();
}

TEST(ParametersDialog, ShowsTheDocumentParametersInListOrder) {
  DocumentController c;
  // The third row depends on the first: "Breite / 2" with Breite = 80 must show 40 in the value
  // column.
  setParameters(c, {param("Breite", "80", "mm", "Außenmaß"), param("Winkel", "30", "deg"),
                    param("Halb", "Breite / 2")});
  ParametersDialog dialog(&c, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameter"));
  const Theme& theme = Theme::instance();
  // Compared as images, because QPixmap has no comparison by content.
  EXPECT_EQ(headerIcon(&dialog), theme.iconPixmap(QStringLiteral("parameters"), 22, theme.accent).toImage());
  EXPECT_EQ(dialog.size(), QSize(720, 480));

  QTableWidget* table = tableOf(&dialog);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columnCount(), 4);
  QStringList headers;
  for (int col = 0; col < 4; ++col) headers << table->horizontalHeaderItem(col)->text();
  EXPECT_EQ(headers, (QStringList{"Name", "Ausdruck", "Wert", "Kommentar"}));
  EXPECT_EQ(table->columnWidth(0), 140);
  EXPECT_EQ(table->columnWidth(1), 180);
  EXPECT_EQ(table->columnWidth(2), 100);
  EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
  EXPECT_FALSE(table->verticalHeader()->isVisible());

  EXPECT_EQ(column(table, 0), (QStringList{"Breite", "Winkel", "Halb"}));
  EXPECT_EQ(column(table, 1), (QStringList{"80", "30", "Breite / 2"}));
  EXPECT_EQ(column(table, 2), (QStringList{"80", "30", "40"}));
  EXPECT_EQ(column(table, 3), (QStringList{"Außenmaß", "", ""}));
  for (int row = 0; row < 3; ++row) {
    // The value is computed, so its cell must refuse typing, while name and comment accept it.
    EXPECT_FALSE(table->item(row, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table->item(row, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table->item(row, 3)->flags() & Qt::ItemIsEditable);
  }
  EXPECT_EQ(statusOf(&dialog), QString());

  const QList<QLabel*> hints = dialog.findChildren<QLabel*>(QStringLiteral("Hint"));
  ASSERT_EQ(hints.size(), 2);
  EXPECT_EQ(hints[0]->text(),
            QStringLiteral("Benutzerparameter steuern Maße im ganzen Modell. In jedem Wertfeld können sie in "
                           "Ausdrücken verwendet werden, z. B. „Breite/2 + 5“. Skizzenbemaßungen (d1, d2 …) "
                           "stehen ebenfalls zur Verfügung."));
  EXPECT_TRUE(hints[0]->wordWrap());
  // No sketch was added here, so the second hint shows its fallback text instead of a list.
  EXPECT_EQ(hints[1]->text(), QStringLiteral("Noch keine Skizzenbemaßungen."));
  for (const auto& [text, icon] :
       {std::pair{"Parameter hinzufügen", "new"}, std::pair{"Entfernen", "delete"}}) {
    const QPushButton* button = buttonNamed(&dialog, QString::fromUtf8(text));
    ASSERT_NE(button, nullptr) << text;
    EXPECT_EQ(button->icon().pixmap(16).toImage(), theme.icon(QString::fromLatin1(icon)).pixmap(16).toImage())
        << text;
  }
  EXPECT_NE(buttonNamed(&dialog, QStringLiteral("Abbrechen")), nullptr);
  QPushButton* apply = buttonNamed(&dialog, QStringLiteral("Übernehmen"));
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->objectName(), QStringLiteral("Primary"));
  EXPECT_TRUE(apply->isDefault());
}

// The three lists run parallel, one entry per table row. The shown texts are compared as a whole
// column, which also checks the row count; errors is indexed by row and must be at least as long
// as rows.
struct ValueCase {
  const char* label;
  std::vector<model::Parameter> rows;
  QStringList shown;
  std::vector<bool> errors;
};

// Of two equal names only the later row fails; the first keeps its value. "pi" and "PI" are
// refused but "Pi" is a valid name, and "Pi * 2" gives 10 from the user's 5, not from the
// constant. A bad name takes precedence over a bad expression. Numbers are rounded to four
// decimals with a decimal comma and no trailing zeros: 0.00004 becomes "0" and 1/3 becomes
// "0,3333".
TEST(ParametersDialog, ValueColumnShowsEachRowsValueOrError) {
  const QString invalid = QStringLiteral("Ungültiger Name");
  const QString circular = QStringLiteral("Zirkulärer Bezug");
  const ValueCase cases[] = {
      {"repeated name", {param("b", "1"), param("b", "2")}, {"1", "Name doppelt"}, {false, true}},
      {"invalid names",
       {param("", "5"), param("2x", "5"), param("pi", "5"), param("PI", "5"), param("mm", "5"),
        param("deg", "5")},
       {invalid, invalid, invalid, invalid, invalid, invalid},
       {true, true, true, true, true, true}},
      {"valid names", {param("Pi", "5"), param("Länge", "Pi * 2")}, {"5", "10"}, {false, false}},
      {"name error over failing expression", {param("2x", "1 +")}, {invalid}, {true}},
      {"circular", {param("a", "b + 1"), param("b", "a")}, {circular, circular}, {true, true}},
      {"four decimals",
       {param("x", "12.5"), param("y", "0.00004"), param("z", "1/3")},
       {"12,5", "0", "0,3333"},
       {false, false, false}},
  };
  const Theme& theme = Theme::instance();
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    DocumentController controller;
    setParameters(controller, c.rows);
    ParametersDialog dialog(&controller, nullptr);
    QTableWidget* table = tableOf(&dialog);
    EXPECT_EQ(column(table, 2), c.shown);
    // One faulty row is enough for the status message, as in "repeated name", where the first row
    // is fine and the second is not.
    bool anyError = false;
    for (int row = 0; row < table->rowCount(); ++row) {
      const bool error = c.errors[std::size_t(row)];
      anyError = anyError || error;
      EXPECT_EQ(table->item(row, 2)->foreground().color(), error ? theme.danger : theme.success) << row;
    }
    EXPECT_EQ(statusOf(&dialog), anyError ? QStringLiteral("Bitte Fehler beheben") : QString());
  }
}

// The expected texts are read from the document's own parameters, so the wording of the evaluator
// may change freely. The checks for non-empty errors are needed because two empty columns would
// compare equal as well.
TEST(ParametersDialog, FailingExpressionShowsTheEvaluatorsMessage) {
  DocumentController c;
  setParameters(c, {param("a", "1 +"), param("b", "unbekannt * 2")});
  ParametersDialog dialog(&c, nullptr);
  QTableWidget* table = tableOf(&dialog);
  EXPECT_EQ(column(table, 2),
            (QStringList{c.document().parameters[0].error, c.document().parameters[1].error}));
  EXPECT_FALSE(c.document().parameters[0].error.isEmpty());
  EXPECT_FALSE(c.document().parameters[1].error.isEmpty());
  EXPECT_EQ(statusOf(&dialog), QStringLiteral("Bitte Fehler beheben"));
  // Each message is read whole, not cut off at the column's first 100 px.
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString text = table->item(row, 2)->text();
    EXPECT_LE(table->fontMetrics().horizontalAdvance(text), table->columnWidth(2)) << text.toStdString();
  }
}

// A sketch with a driving length d1 = 40, a driving angle d2 of -0.25 rad,
// a driven length, an unnamed length and a named constraint without value.
void addDimensionedSketch(model::Document& doc) {
  model::Feature* f = doc.addSketch(QJsonObject{{"kind", "origin"}, {"id", -1}}, -1);
  sketch::Sketch& s = *f->sketch;
  const auto a = s.addPoint({0, 0}, true);
  const auto b = s.addPoint({40, 0}, true);
  const auto c = s.addPoint({0, 30}, true);
  const auto base = s.addLine(a, b);
  const auto side = s.addLine(a, c);
  // Constraints are named after they are added: addConstraint returns an id, and the name is set
  // on the constraint found by it.
  auto named = [&](std::int32_t id, const char* name) { s.findConstraint(id)->name = name; };
  named(s.addConstraint(sketch::Distance, a, b, -1, 40), "d1");
  named(s.addConstraint(sketch::Angle, base, side, -1, -0.25), "d2");
  const auto driven = s.addConstraint(sketch::Distance, a, c, -1, 30);
  named(driven, "d3");
  // A driven dimension follows the geometry instead of setting it, so d3 must stay out of the
  // dialog's list despite its name.
  s.findConstraint(driven)->driven = true;
  named(s.addConstraint(sketch::VerticalDistance, a, c, -1, 30), "");
  named(s.addConstraint(sketch::Fixed, a), "d5");
}

TEST(ParametersDialog, ListsTheDrivingSketchDimensionsAndEvaluatesAgainstThem) {
  DocumentController c;
  // The sketch goes in before the parameters, so that the commit in setParameters takes in both
  // and "d1 / 2" has a d1 to refer to.
  addDimensionedSketch(c.document());
  setParameters(c, {param("halb", "d1 / 2"), param("w", "d2")});
  ParametersDialog dialog(&c, nullptr);
  // Two of the five constraints qualify: d3 is driven, one has an empty name and d5 carries no
  // value. The angle is shown in degrees and without its sign: 0.25 rad * 180 / pi = 14.3239.
  EXPECT_EQ(dimensionHint(&dialog), QStringLiteral("Skizzenbemaßungen: d1 = 40 · d2 = 14,3239"));
  // d1 / 2 is 40 / 2 = 20. An expression that uses d2 gets the same unsigned degrees as the hint
  // shows, not the stored -0.25 rad.
  EXPECT_EQ(column(tableOf(&dialog), 2), (QStringList{"20", "14,3239"}));
}

// The value is the text of the "Wert" column, so it can be an error message instead of a number.
struct NewRowCase {
  const char* label;
  std::vector<model::Parameter> rows;
  QString proposed;
  QString value;  // of the new row
};

TEST(ParametersDialog, NewRowTakesTheFirstFreeNumberAndOpensItsName) {
  // With 1 and 3 taken, the gap at 2 is filled rather than 4 appended. The search for a free
  // number compares names untrimmed, so " Parameter1" does not block "Parameter1"; the evaluation
  // trims them, and the new row, being the later one, reports the duplicate.
  const NewRowCase cases[] = {
      {"gap", {param("Parameter1", "1"), param("Parameter3", "3")}, QStringLiteral("Parameter2"), "10"},
      {"empty", {}, QStringLiteral("Parameter1"), "10"},
      // Proposed although the trimmed names then clash.
      {"leading blank does not count",
       {param(" Parameter1", "1")},
       QStringLiteral("Parameter1"),
       QStringLiteral("Name doppelt")},
  };
  for (const NewRowCase& c : cases) {
    SCOPED_TRACE(c.label);
    DocumentController controller;
    // Set without a commit: the dialog reads the list straight from the document, and this test
    // does not look at the history.
    controller.document().parameters = c.rows;
    ParametersDialog dialog(&controller, nullptr);
    dialog.show();
    QTableWidget* table = tableOf(&dialog);
    buttonNamed(&dialog, QStringLiteral("Parameter hinzufügen"))->click();
    // New rows are appended, so the new row's index equals the number of rows before the click.
    const int row = table->rowCount() - 1;
    ASSERT_EQ(row, int(c.rows.size()));
    EXPECT_EQ(table->item(row, 0)->text(), c.proposed);
    EXPECT_EQ(table->item(row, 1)->text(), QStringLiteral("10 mm"));
    EXPECT_EQ(table->item(row, 2)->text(), c.value);
    EXPECT_FALSE(table->item(row, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table->item(row, 3)->text(), QString());
    // The name cell is current and already in edit, so a user can type over the proposal at once.
    // typeIntoEditor relies on this.
    EXPECT_EQ(table->currentIndex(), table->model()->index(row, 0));
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), c.proposed);
  }
}

TEST(ParametersDialog, EditsAreEvaluatedButNeverReachTheDocument) {
  DocumentController c;
  setParameters(c, {param("a", "4"), param("b", "a * 2")});
  const QByteArray before = jsonOf(c);
  const int entries = c.entryCount();
  bool ran = false;
  // Registered before exec(), which blocks until the dialog closes. The flag proves that the
  // callback ran; otherwise its checks could be skipped unnoticed.
  answerNextDialog([&](QDialog* dialog) {
    ran = true;
    QTableWidget* table = tableOf(dialog);
    // Both rows must follow: a = 5 makes b = a * 2 = 10, while the document still holds a = 4.
    table->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(column(table, 2), (QStringList{"5", "10"}));
    table->item(1, 0)->setText(QStringLiteral("a"));
    EXPECT_EQ(column(table, 2), (QStringList{"5", "Name doppelt"}));
    EXPECT_EQ(statusOf(dialog), QStringLiteral("Bitte Fehler beheben"));
    // "Entfernen" acts on the current row, so the duplicate is selected first. With it gone, the
    // remaining row is valid and the status clears.
    table->setCurrentCell(1, 0);
    buttonNamed(dialog, QStringLiteral("Entfernen"))->click();
    EXPECT_EQ(column(table, 0), QStringList{"a"});
    EXPECT_EQ(statusOf(dialog), QString());
    // Compared while the dialog is still open, so that an edit written through and undone by
    // "Abbrechen" would show up too.
    EXPECT_EQ(jsonOf(c), before);
    buttonNamed(dialog, QStringLiteral("Abbrechen"))->click();
  });
  ParametersDialog dialog(&c, nullptr);
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(ran);
  EXPECT_EQ(jsonOf(c), before);
  EXPECT_EQ(c.entryCount(), entries);
}

TEST(ParametersDialog, ApplyStoresTheTableAsOneUndoStep) {
  DocumentController c;
  setParameters(c, {param("Winkel", "30", "deg", "alt"), param("Dicke", "4")});
  const int entries = c.entryCount();
  answerNextDialog([&](QDialog* dialog) {
    QTableWidget* table = tableOf(dialog);
    // Surrounding blanks are put into name, expression and comment alike: the first two must be
    // stored trimmed, the comment exactly as typed.
    table->item(0, 0)->setText(QStringLiteral("  Winkel "));
    table->item(0, 1)->setText(QStringLiteral(" 15 * 3  "));
    table->item(0, 3)->setText(QStringLiteral("  neu, mit Leerzeichen "));
    QPushButton* add = buttonNamed(dialog, QStringLiteral("Parameter hinzufügen"));
    add->click();  // Parameter1, 10 mm
    add->click();
    // Row 3 gets an invalid name and row 4 repeats the name of row 1, so the refusal below has two
    // faulty rows and must stop at the first, row 3.
    typeIntoEditor(table, QStringLiteral("2x"));
    add->click();
    typeIntoEditor(table, QStringLiteral("Dicke"));
    table->item(4, 1)->setText(QStringLiteral("Winkel"));
    // A table with errors (an invalid name, a name twice) is refused: the
    // dialog stays on the first faulty row and the document is untouched.
    buttonNamed(dialog, QStringLiteral("Übernehmen"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(statusOf(dialog), QStringLiteral("Bitte Fehler beheben"));
    EXPECT_EQ(table->currentRow(), 3);
    EXPECT_EQ(c.entryCount(), entries);
    EXPECT_EQ(c.document().parameters.size(), 2u);
    // Repairing both names makes the table valid, so the second "Übernehmen" closes the dialog and
    // lets exec() return.
    table->item(3, 0)->setText(QStringLiteral("Breite"));
    table->item(4, 0)->setText(QStringLiteral("Hoehe"));
    buttonNamed(dialog, QStringLiteral("Übernehmen"))->click();
  });
  ParametersDialog dialog(&c, nullptr);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);

  const std::vector<model::Parameter>& stored = c.document().parameters;
  ASSERT_EQ(stored.size(), 5u);
  struct Expected {
    const char* name;
    const char* expr;
    const char* unit;
    const char* comment;
    double value;
  };
  // The table has no unit column, so "deg" in the first row must survive the edit, and new rows
  // get "mm". The last row refers to Winkel, whose new expression gives 15 * 3 = 45.
  const Expected expected[] = {{"Winkel", "15 * 3", "deg", "  neu, mit Leerzeichen ", 45},
                               {"Dicke", "4", "mm", "", 4},
                               {"Parameter1", "10 mm", "mm", "", 10},
                               {"Breite", "10 mm", "mm", "", 10},
                               {"Hoehe", "Winkel", "mm", "", 45}};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i].name, QString::fromUtf8(expected[i].name));
    EXPECT_EQ(stored[i].expr, QString::fromUtf8(expected[i].expr));
    EXPECT_EQ(stored[i].unit, QString::fromUtf8(expected[i].unit));
    EXPECT_EQ(stored[i].comment, QString::fromUtf8(expected[i].comment));
    EXPECT_DOUBLE_EQ(stored[i].value, expected[i].value);
  }
  // All edits together make one history entry and the refused attempt made none, so a single undo
  // brings back the two original rows.
  EXPECT_EQ(c.entryCount(), entries + 1);
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Parameter ändern"));
  c.undo();
  EXPECT_EQ(c.document().parameters.size(), 2u);
}

// Tab goes from the expression to the comment: the computed value between
// them takes no text, so a comment typed after Tab would be lost there.
TEST(ParametersDialog, TabPassesOverTheValueColumn) {
  DocumentController c;
  setParameters(c, {param("a", "1"), param("b", "2")});
  ParametersDialog dialog(&c, nullptr);
  dialog.show();
  QTableWidget* table = tableOf(&dialog);
  table->setFocus();
  table->setCurrentCell(0, 1);
  QTest::keyClick(table, Qt::Key_Tab);
  EXPECT_EQ(table->currentColumn(), 3);
  EXPECT_EQ(table->currentRow(), 0);
  QTest::keyClick(table, Qt::Key_Backtab);
  EXPECT_EQ(table->currentColumn(), 1);
  // From the last column, Tab wraps to the name in the next row.
  table->setCurrentCell(0, 3);
  QTest::keyClick(table, Qt::Key_Tab);
  EXPECT_EQ(table->currentRow(), 1);
  EXPECT_EQ(table->currentColumn(), 0);
}

TEST(ParametersDialog, EmptiedTableStoresNoParameter) {
  DocumentController c;
  setParameters(c, {param("a", "1"), param("b", "2")});
  answerNextDialog([&](QDialog* dialog) {
    QTableWidget* table = tableOf(dialog);
    QPushButton* remove = buttonNamed(dialog, QStringLiteral("Entfernen"));
    // Each click removes the current row, so a cell of the first row is selected again before
    // every removal.
    while (table->rowCount() > 0) {
      table->setCurrentCell(0, 0);
      remove->click();
    }
    // Without a current cell "Entfernen" must do nothing. An empty table counts as valid, so
    // "Übernehmen" then stores an empty list as an ordinary undo step.
    table->setCurrentCell(-1, -1);
    remove->click();  // nothing left to remove
    EXPECT_EQ(statusOf(dialog), QString());
    buttonNamed(dialog, QStringLiteral("Übernehmen"))->click();
  });
  ParametersDialog dialog(&c, nullptr);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(c.document().parameters.empty());
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Parameter ändern"));
}

}  // namespace
}  // namespace tvk::test
