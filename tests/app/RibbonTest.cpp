// The ribbon: pages and their tabs, hidden pages, groups, buttons and the
// compact form.
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonGroup.h"
#include "app/theme/Theme.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::Ribbon;
using app::RibbonGroup;

class RibbonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::Theme::instance().apply(*qApp);
    for (const char* title : {"Erste", "Zweite", "Dritte"}) ribbon.addPage(QString::fromUtf8(title));
  }

  QTabBar* tabs() const { return ribbon.findChild<QTabBar*>(QStringLiteral("RibbonTabs")); }
  QStackedWidget* stack() const { return ribbon.findChild<QStackedWidget*>(); }
  QStringList tabTexts() const {
    QStringList texts;
    for (int i = 0; i < tabs()->count(); ++i) texts << tabs()->tabText(i);
    return texts;
  }

  Ribbon ribbon;
};

TEST_F(RibbonTest, HiddenPagesLoseTheirTabsAndTabsMapToPages) {
  EXPECT_EQ(ribbon.currentPage(), 0);
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_EQ(tabTexts(), QStringList({"ERSTE", "ZWEITE", "DRITTE"}));

  ribbon.setPageVisible(1, false);
  EXPECT_EQ(tabTexts(), QStringList({"ERSTE", "DRITTE"}));
  ribbon.resize(600, 130);
  ribbon.show();
  QSignalSpy changed(&ribbon, &Ribbon::pageChanged);
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(1).center());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.first().first().toInt(), 2);
  EXPECT_EQ(ribbon.currentPage(), 2);

  // Shown again, the page takes its tab back in page order.
  ribbon.setPageVisible(1, true);
  EXPECT_EQ(tabTexts(), QStringList({"ERSTE", "ZWEITE", "DRITTE"}));
  // A page nobody added (a window built without its modules asks for
  // page -1) changes nothing.
  ribbon.setPageVisible(-1, true);
  ribbon.setPageVisible(3, false);
  EXPECT_EQ(tabTexts(), QStringList({"ERSTE", "ZWEITE", "DRITTE"}));
  EXPECT_EQ(tabs()->currentIndex(), 2);
  EXPECT_EQ(ribbon.currentPage(), 2);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(RibbonTest, HidingTheCurrentPageMovesToTheFirstVisibleSilently) {
  ribbon.setCurrentPage(1);
  QSignalSpy changed(&ribbon, &Ribbon::pageChanged);
  ribbon.setPageVisible(0, false);
  ribbon.setPageVisible(1, false);
  EXPECT_EQ(ribbon.currentPage(), 2);
  EXPECT_EQ(tabs()->currentIndex(), 0);

  ribbon.setPageVisible(2, false);
  EXPECT_EQ(tabs()->count(), 0);
  EXPECT_EQ(ribbon.currentPage(), 2);
  EXPECT_EQ(changed.count(), 0);

  ribbon.setPageVisible(0, true);
  EXPECT_EQ(ribbon.currentPage(), 0);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(RibbonTest, SelectingAPageEmitsOnlyWhenTheTabChanges) {
  ribbon.setPageVisible(2, false);
  QSignalSpy changed(&ribbon, &Ribbon::pageChanged);
  for (int page : {2, 0, -1, 3, 99}) {
    ribbon.setCurrentPage(page);
    EXPECT_EQ(ribbon.currentPage(), 0) << page;
    EXPECT_EQ(tabs()->currentIndex(), 0) << page;
  }
  EXPECT_EQ(changed.count(), 0);
  ribbon.setCurrentPage(1);
  EXPECT_EQ(ribbon.currentPage(), 1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.first().first().toInt(), 1);
}

TEST_F(RibbonTest, SeparatorsStandBetweenGroupsAndCaptionsAreUpperCase) {
  RibbonGroup* first = ribbon.addGroup(0, QStringLiteral("Erstellen"));
  QWidget* page = first->parentWidget();
  EXPECT_EQ(page->objectName(), QStringLiteral("RibbonPage"));
  EXPECT_TRUE(page->findChildren<QFrame*>(QStringLiteral("GroupSep")).isEmpty());
  EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("GroupLabel"))->text(), QStringLiteral("ERSTELLEN"));

  ribbon.addGroup(0, QStringLiteral("Ändern"));
  EXPECT_EQ(page->findChildren<QFrame*>(QStringLiteral("GroupSep")).size(), 1);

  // A stretch counts as an item: the group after it is separated too.
  ribbon.addStretch(1);
  RibbonGroup* right = ribbon.addGroup(1, QStringLiteral("Ansicht"));
  EXPECT_EQ(right->parentWidget()->findChildren<QFrame*>(QStringLiteral("GroupSep")).size(), 1);
  EXPECT_EQ(right->findChild<QLabel*>(QStringLiteral("GroupLabel"))->text(), QStringLiteral("ANSICHT"));
}

class RibbonButtons : public RibbonTest {
 protected:
  void SetUp() override {
    RibbonTest::SetUp();
    group = ribbon.addGroup(0, QStringLiteral("Gruppe"));
    for (const QString& text : kTexts) {
      auto* action = new QAction(text, &ribbon);
      large << Ribbon::makeButton(group, action, true);
      menus << Ribbon::makeMenuButton(group, text, QIcon(), &menu);
    }
    small = Ribbon::makeButton(group, new QAction(QStringLiteral("Klein"), &ribbon), false);
  }

  static int advance(QToolButton* button) { return button->fontMetrics().horizontalAdvance(button->text()); }
  QLabel* caption() const { return group->findChild<QLabel*>(QStringLiteral("GroupLabel")); }

  const QStringList kTexts = {QStringLiteral("Neu"), QStringLiteral("Bohrung mit Gewinde")};
  QMenu menu;
  RibbonGroup* group = nullptr;
  QList<QToolButton*> large;
  QList<QToolButton*> menus;
  QToolButton* small = nullptr;
};

TEST_F(RibbonButtons, WidthsFollowTheCaptionText) {
  for (QToolButton* button : large) {
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->iconSize(), QSize(26, 26));
    EXPECT_EQ(button->minimumWidth(), std::max(52, advance(button) + 14)) << button->text().toStdString();
    EXPECT_EQ(button->objectName(), QStringLiteral("RibbonButton"));
  }
  for (QToolButton* button : menus) {
    EXPECT_EQ(button->minimumWidth(), std::max(52, advance(button) + 22)) << button->text().toStdString();
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->menu(), &menu);
  }
  // The short text is narrower than the floor, the long one wider.
  EXPECT_EQ(large[0]->minimumWidth(), 52);
  EXPECT_GT(large[1]->minimumWidth(), 52);
  EXPECT_EQ(small->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(small->iconSize(), QSize(20, 20));
  EXPECT_EQ(small->minimumWidth(), 0);
  EXPECT_EQ(group->row->count(), 5);
}

TEST_F(RibbonButtons, CompactFormIsIconOnlyAndReturnsToText) {
  ribbon.setCompact(true);
  EXPECT_EQ(stack()->minimumHeight(), 46);
  EXPECT_EQ(stack()->maximumHeight(), 46);
  EXPECT_TRUE(caption()->isHidden());
  for (QToolButton* button : large + menus) {
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->minimumWidth(), 44);
    EXPECT_EQ(button->iconSize(), QSize(26, 26));
  }
  // The menu buttons had no tool tip; now their text tells what they are.
  for (int i = 0; i < menus.size(); ++i) EXPECT_EQ(menus[i]->toolTip(), kTexts[i]);
  EXPECT_EQ(small->minimumWidth(), 0);
  EXPECT_EQ(small->iconSize(), QSize(20, 20));

  // The same value again leaves the buttons alone.
  large[0]->setMinimumWidth(99);
  ribbon.setCompact(true);
  EXPECT_EQ(large[0]->minimumWidth(), 99);

  ribbon.setCompact(false);
  EXPECT_EQ(stack()->minimumHeight(), 84);
  EXPECT_EQ(stack()->maximumHeight(), 84);
  EXPECT_FALSE(caption()->isHidden());
  for (QToolButton* button : large + menus) {
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->minimumWidth(), std::max(52, advance(button) + 14)) << button->text().toStdString();
  }
  for (int i = 0; i < menus.size(); ++i) EXPECT_EQ(menus[i]->toolTip(), kTexts[i]);
}

// A menu button is available while any of its entries is: an open panel
// disables the commands, and the button must not offer an empty choice.
TEST_F(RibbonTest, MenuButtonFollowsWhetherAnyEntryIsAvailable) {
  RibbonGroup* group = ribbon.addGroup(0, QStringLiteral("Gruppe"));
  QMenu menu;
  QAction* first = menu.addAction(QStringLiteral("Quader"));
  menu.addSeparator();
  QAction* second = menu.addAction(QStringLiteral("Zylinder"));
  second->setEnabled(false);
  QToolButton* button = Ribbon::makeMenuButton(group, QStringLiteral("Grundkörper"), QIcon(), &menu);
  EXPECT_TRUE(button->isEnabled());
  first->setEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  second->setEnabled(true);
  EXPECT_TRUE(button->isEnabled());
}

}  // namespace
}  // namespace tvk::test
