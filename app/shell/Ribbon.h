// The command bar under the title bar: upper-case page tabs over one page of
// command groups. Pages can be hidden (sketch mode, drawings) and the whole
// ribbon can switch to a compact, icon-only form on small screens.
#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace tvk::app {

class RibbonGroup;

class Ribbon : public QWidget {
  Q_OBJECT

 public:
  explicit Ribbon(QWidget* parent = nullptr);

  // Index of the new page, 0 for the first.
  int addPage(const QString& title);
  // Page indices below must come from addPage.
  RibbonGroup* addGroup(int page, const QString& title);
  // Later groups of the page sit at its right end.
  void addStretch(int page);

  // Text under a 26-pixel icon (large) or a 20-pixel icon alone; the button
  // takes text, icon, tool tip, checkable state and trigger from the action.
  static QToolButton* makeButton(RibbonGroup* group, QAction* action, bool large);
  // A large button whose click opens the menu.
  static QToolButton* makeMenuButton(RibbonGroup* group, const QString& text, const QIcon& icon, QMenu* menu);

  // Hiding the current page moves to the first visible one without pageChanged.
  void setPageVisible(int page, bool visible);
  // Ignored for hidden pages and indices out of range.
  void setCurrentPage(int page);
  int currentPage() const;  // −1 before the first page
  void setCompact(bool on);
  void updateTabs();

 Q_SIGNALS:
  // A tab became current through the tab bar.
  void pageChanged(int page);

 private:
  void onTabChanged(int tab);

  QTabBar* tabBar;
  QStackedWidget* stack;
  QWidget* corner;
  QList<QWidget*> pages;
  QStringList titles;
  // Per page: its tab, −1 while hidden, −2 when visible without a tab yet.
  QList<int> tabOf;
  bool compact = false;
};

}  // namespace tvk::app
