// The command palette over a hand-made command table: what it lists, what it
// finds, how the keys move and run, and where it sits.
#include "app/shell/CommandSearch.h"
#include "app/shell/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {
namespace {

using app::CommandSearch;

// A parent window and its commands, keyed so that the id order differs from the text order.
struct Commands {
  Commands() {
    parent.resize(900, 700);
    parent.move(100, 50);
    add("a_save", "&Speichern", "Dokument sichern", QKeySequence(QStringLiteral("Ctrl+S")));
    add("b_copy", "Kopieren && Einfügen", "Körper in die Zwischenablage");
    add("c_gear", "Zahnrad", "Stirnrad mit Evolventenverzahnung");
    add("d_blank", "", "hat keinen Text");
    add("e_bore", "Bohrung", "Gewindebohrung");
    // The undo command names the last step in its tool tip, as the window's does.
    add("f_undo", "Rückgängig", "Rückgängig: Verrundung1");
    add("g_fillet", "Verrundung", "Kanten abrunden");
  }
  QAction* add(const char* id, const char* text, const char* tip, QKeySequence shortcut = {}) {
    auto* action = new QAction(QString::fromUtf8(text), &parent);
    action->setToolTip(QString::fromUtf8(tip));
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, &parent,
                     [this, id] { ran.append(QString::fromLatin1(id)); });
    map.insert(QString::fromLatin1(id), action);
    return action;
  }
  // Owned by itself: it deletes itself when closed.
  CommandSearch* open() {
    auto* search = new CommandSearch(&map, &parent);
    search->show();
    return search;
  }
  QWidget parent;
  QMap<QString, QAction*> map;
  QStringList ran;
};

QStringList texts(const QListWidget& list) {
  QStringList shown;
  for (int i = 0; i < list.count(); ++i) shown.append(list.item(i)->text());
  return shown;
}

TEST(CommandSearch, ListsShownTextsSortedAndFindsByTextOrToolTip) {
  Commands commands;
  QPointer<CommandSearch> search = commands.open();
  const QString save = QStringLiteral("Speichern    (%1)")
                           .arg(QKeySequence(QStringLiteral("Ctrl+S")).toString(QKeySequence::NativeText));
  // The command without text is left out; the rest follow the locale's collation of their texts.
  EXPECT_EQ(search->actions.size(), 6);
  for (int i = 1; i < search->actions.size(); ++i)
    EXPECT_LE(QString::localeAwareCompare(search->actions[i - 1]->text(), search->actions[i]->text()), 0);
  // The list shows them in that order.
  ASSERT_EQ(search->resultList->count(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(search->resultList->item(i)->data(Qt::UserRole).value<QObject*>(),
              static_cast<QObject*>(search->actions[i]));
  EXPECT_TRUE(texts(*search->resultList).contains(QStringLiteral("Kopieren & Einfügen")));
  EXPECT_EQ(search->resultList->currentRow(), 0);

  const struct {
    const char* needle;
    QStringList found;
  } cases[] = {
      {"speich", {save}},
      {"SPEICHERN", {save}},
      {"  sichern ", {save}},                          // only in the tool tip, blanks trimmed
      {"evolvente", {QStringLiteral("Zahnrad")}},      // only in the tool tip
      {"&", {QStringLiteral("Kopieren & Einfügen")}},  // the literal one
      {"gewinde", {QStringLiteral("Bohrung")}},
      {"keinen", {}},  // a command without text is never listed
      // Named by the text before mentioned in a tool tip, whatever the collation says.
      {"verrundung", {QStringLiteral("Verrundung"), QStringLiteral("Rückgängig")}},
      {"ver", {QStringLiteral("Verrundung"), QStringLiteral("Rückgängig"), QStringLiteral("Zahnrad")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needle);
    search->searchField->setText(QString::fromUtf8(c.needle));
    EXPECT_EQ(texts(*search->resultList), c.found);
    // Return runs the first listed.
    if (!c.found.isEmpty()) {
      EXPECT_EQ(search->resultList->currentRow(), 0);
    }
  }
  // Texts and states are read anew at every search.
  commands.map.value("c_gear")->setText(QStringLiteral("Stirnrad"));
  search->searchField->setText(QStringLiteral("stirn"));
  EXPECT_EQ(texts(*search->resultList), QStringList{QStringLiteral("Stirnrad")});
  search->close();
}

TEST(CommandSearch, NamesEachCommandByItsRibbonGroup) {
  Commands commands;
  QAction* circle = commands.add("h_circle", "Kreis", "Kreis über Mittelpunkt");
  QAction* pattern = commands.add("i_pattern", "Kreis", "Kreismuster");
  QAction* box = commands.add("j_box", "Quader", "Grundkörper");
  QAction* equal = commands.add("k_equal", "Gleich", "Gleiche Länge");
  auto* ribbon = new app::Ribbon(&commands.parent);
  const int sketch = ribbon->addPage(QStringLiteral("Skizze"));
  app::Ribbon::makeButton(ribbon->addGroup(sketch, QStringLiteral("Zeichnen")), circle, true);
  // A group without a caption continues the one before it.
  app::Ribbon::makeButton(ribbon->addGroup(sketch, QStringLiteral(" ")), equal, false);
  const int solid = ribbon->addPage(QStringLiteral("Volumenkörper"));
  auto* menu = new QMenu(&commands.parent);
  menu->addAction(box);
  app::Ribbon::makeMenuButton(ribbon->addGroup(solid, QStringLiteral("Erstellen")),
                              QStringLiteral("Grundkörper"), {}, menu);
  app::RibbonGroup* patterns = ribbon->addGroup(solid, QStringLiteral("Muster"));
  app::Ribbon::makeButton(patterns, pattern, true);
  // A command shown twice is named by its first group.
  app::Ribbon::makeButton(ribbon->addGroup(solid, QStringLiteral("Zeichnen 2")), pattern, true);

  QPointer<CommandSearch> search = commands.open();
  const struct {
    const char* needle;
    QStringList found;
  } cases[] = {
      {"kreis", {QStringLiteral("Kreis — Zeichnen"), QStringLiteral("Kreis — Muster")}},
      {"quader", {QStringLiteral("Quader — Erstellen")}},
      {"gleich", {QStringLiteral("Gleich — Zeichnen")}},
      // Outside the ribbon a command keeps its bare text.
      {"zahnrad", {QStringLiteral("Zahnrad")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needle);
    search->searchField->setText(QString::fromUtf8(c.needle));
    EXPECT_EQ(texts(*search->resultList), c.found);
  }
  search->close();
}

TEST(CommandSearch, KeysMoveWithoutWrappingAndRunOnlyEnabledCommands) {
  Commands commands;
  commands.map.value("e_bore")->setEnabled(false);
  QPointer<CommandSearch> search = commands.open();
  QLineEdit* field = search->searchField;

  // A disabled only match is listed, not current, and Return runs nothing.
  field->setText(QStringLiteral("bohrung"));
  ASSERT_EQ(search->resultList->count(), 1);
  EXPECT_FALSE(search->resultList->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(search->resultList->currentRow(), -1);
  QTest::keyClick(field, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(commands.ran.isEmpty());
  ASSERT_FALSE(search.isNull());
  EXPECT_TRUE(search->isVisible());

  // An empty list: Return does nothing either.
  field->setText(QStringLiteral("nichts dergleichen"));
  QTest::keyClick(field, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(commands.ran.isEmpty());

  commands.map.value("e_bore")->setEnabled(true);  // read anew at the next search
  field->clear();
  EXPECT_TRUE(search->resultList->findItems(QStringLiteral("Bohrung"), Qt::MatchExactly).value(0)->flags() &
              Qt::ItemIsEnabled);
  const int last = search->resultList->count() - 1;
  search->resultList->setCurrentRow(0);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(search->resultList->currentRow(), 0);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(search->resultList->currentRow(), 1);
  search->resultList->setCurrentRow(last);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(search->resultList->currentRow(), last);

  // Return closes first and runs the command afterwards.
  field->setText(QStringLiteral("speich"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(commands.ran.isEmpty()) << "not while the popup is there";
  EXPECT_TRUE(search.isNull() || !search->isVisible());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(commands.ran, QStringList{QStringLiteral("a_save")});
  EXPECT_TRUE(search.isNull()) << "deleted when closed";
}

TEST(CommandSearch, EscClosesWithoutRunning) {
  Commands commands;
  QPointer<CommandSearch> search = commands.open();
  QTest::keyClick(search->searchField, Qt::Key_Escape);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(search.isNull());
  EXPECT_TRUE(commands.ran.isEmpty());
}

TEST(CommandSearch, AnActivatedItemRunsItsCommandAfterThePopupIsGone) {
  Commands commands;
  QPointer<CommandSearch> search = commands.open();
  search->searchField->setText(QStringLiteral("zahnrad"));
  QListWidget* list = search->resultList;
  ASSERT_EQ(list->count(), 1);
  // Return inside the list activates its current item, as a double click does.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(commands.ran.isEmpty()) << "not while the popup is there";
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(commands.ran, QStringList{QStringLiteral("c_gear")});
  EXPECT_TRUE(search.isNull());
}

TEST(CommandSearch, SitsCentredBelowTheParentsTopEdge) {
  Commands commands;
  QPointer<CommandSearch> search = commands.open();
  EXPECT_EQ(search->size(), QSize(520, 400));
  EXPECT_EQ(search->pos(), commands.parent.mapToGlobal(QPoint((900 - 520) / 2, 90)));
  EXPECT_EQ(search->searchField->placeholderText(),
            QStringLiteral("Befehl suchen … (z. B. Gewinde, Zahnrad, Zeichnung)"));
  EXPECT_TRUE(search->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(search->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_GE(search->resultList->minimumHeight(), 320);
  search->close();
}

}  // namespace
}  // namespace tvk::test
