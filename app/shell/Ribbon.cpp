#include "app/shell/Ribbon.h"

#include "app/shell/RibbonGroup.h"
#include "app/shell/RibbonScroll.h"

#include <QAction>
#include <QBoxLayout>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace tvk::app {

namespace {

constexpr int kPageHeight = 84;
constexpr int kCompactPageHeight = 46;
constexpr int kLargeIcon = 26;
constexpr int kSmallIcon = 20;
constexpr int kMinLargeWidth = 52;
constexpr int kCompactWidth = 44;
constexpr int kTextPadding = 14;
constexpr int kMenuTextPadding = 22;  // room for the menu arrow
constexpr int kHiddenTab = -1;
constexpr int kPendingTab = -2;

const char* const kLarge = "large";

// Measured in the font the style sheet gives the button, which is the one
// it draws its caption in.
int captionWidth(QToolButton* button, int padding) {
  button->ensurePolished();
  return std::max(kMinLargeWidth, button->fontMetrics().horizontalAdvance(button->text()) + padding);
}

QToolButton* newButton(RibbonGroup* group, bool large) {
  auto* button = new QToolButton(group);
  button->setObjectName(QStringLiteral("RibbonButton"));
  button->setProperty(kLarge, large);
  button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  const int icon = large ? kLargeIcon : kSmallIcon;
  button->setIconSize(QSize(icon, icon));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  return button;
}

}  // namespace

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent), tabBar(new QTabBar(this)), stack(new QStackedWidget(this)), corner(new QWidget(this)) {
  setObjectName(QStringLiteral("Ribbon"));
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 8, 0);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  tabBar->setObjectName(QStringLiteral("RibbonTabs"));
  tabBar->setDrawBase(false);
  tabBar->setExpanding(false);
  top->addWidget(tabBar);
  top->addStretch(1);
  auto* cornerRow = new QHBoxLayout(corner);
  cornerRow->setContentsMargins(0, 0, 0, 0);
  top->addWidget(corner);
  column->addLayout(top);

  stack->setFixedHeight(kPageHeight);
  column->addWidget(stack);

  connect(tabBar, &QTabBar::currentChanged, this, &Ribbon::onTabChanged);
}

void Ribbon::onTabChanged(int tab) {
  for (int page = 0; page < tabOf.size(); ++page) {
    if (tabOf[page] != tab) continue;
    stack->setCurrentIndex(page);
    Q_EMIT pageChanged(page);
  }
}

int Ribbon::addPage(const QString& title) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("RibbonPage"));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(0);

  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea { background: transparent; } "
                     "QScrollArea > QWidget > QWidget { background: transparent; }"));
  new RibbonScroll(scroll);
  stack->addWidget(scroll);

  pages.append(page);
  titles.append(title);
  tabOf.append(kPendingTab);
  updateTabs();
  return static_cast<int>(pages.size()) - 1;
}

void Ribbon::updateTabs() {
  const QSignalBlocker quiet(tabBar);
  const int current = stack->currentIndex();
  while (tabBar->count() > 0) tabBar->removeTab(tabBar->count() - 1);
  for (int page = 0; page < pages.size(); ++page) {
    if (tabOf[page] == kHiddenTab) continue;
    tabOf[page] = tabBar->addTab(titles[page].toUpper());
  }
  if (current < 0 || tabOf[current] == kHiddenTab) {
    const auto first = std::find_if(tabOf.cbegin(), tabOf.cend(), [](int tab) { return tab >= 0; });
    if (first == tabOf.cend()) return;
    tabBar->setCurrentIndex(*first);
    stack->setCurrentIndex(static_cast<int>(first - tabOf.cbegin()));
  } else {
    tabBar->setCurrentIndex(tabOf[current]);
  }
}

RibbonGroup* Ribbon::addGroup(int page, const QString& title) {
  QLayout* row = pages[page]->layout();
  if (row->count() > 0) {
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("GroupSep"));
    separator->setFrameShape(QFrame::VLine);
    row->addWidget(separator);
  }
  auto* group = new RibbonGroup(title);
  row->addWidget(group);
  return group;
}

void Ribbon::addStretch(int page) {
  static_cast<QBoxLayout*>(pages[page]->layout())->addStretch(1);
}

QToolButton* Ribbon::makeButton(RibbonGroup* group, QAction* action, bool large) {
  QToolButton* button = newButton(group, large);
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  if (large) button->setMinimumWidth(captionWidth(button, kTextPadding));
  group->row->addWidget(button);
  return button;
}

QToolButton* Ribbon::makeMenuButton(RibbonGroup* group, const QString& text, const QIcon& icon, QMenu* menu) {
  QToolButton* button = newButton(group, true);
  button->setAutoRaise(false);
  button->setText(text);
  button->setIcon(icon);
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  // The tool tip names what the menu offers.
  QStringList entries;
  for (const QAction* action : menu->actions())
    if (action && !action->text().isEmpty()) entries << action->text().remove(QLatin1Char('&'));
  button->setToolTip(entries.isEmpty() ? text
                                       : text + QStringLiteral(": ") + entries.join(QStringLiteral(", ")));
  button->setMinimumWidth(captionWidth(button, kMenuTextPadding));
  // While a panel is open its commands are unavailable; a menu that offers
  // none of them shows so, as the buttons of single commands do.
  // Neither a button whose menu holds the pointer nor a disabled one hears
  // the pointer leave: it would stay lit after the menu's panel closed.
  const auto unlight = [button] {
    if (button->isEnabled() && !button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
      button->setAttribute(Qt::WA_UnderMouse, false);
      button->update();
    }
  };
  QObject::connect(menu, &QMenu::aboutToHide, button, unlight, Qt::QueuedConnection);
  const auto follow = [button, menu, unlight] {
    const QList<QAction*> actions = menu->actions();
    button->setEnabled(actions.isEmpty() || std::any_of(actions.begin(), actions.end(), [](const QAction* a) {
                         return a && !a->isSeparator() && a->isEnabled();
                       }));
    unlight();
  };
  for (QAction* action : menu->actions())
    if (action) QObject::connect(action, &QAction::changed, button, follow);
  follow();
  group->row->addWidget(button);
  return button;
}

void Ribbon::setPageVisible(int page, bool visible) {
  // A page no module added (a window built without its modules) has no tab.
  if (page < 0 || page >= tabOf.size()) return;
  tabOf[page] = visible ? kPendingTab : kHiddenTab;
  updateTabs();
}

void Ribbon::setCurrentPage(int page) {
  if (page < 0 || page >= pages.size() || tabOf[page] < 0) return;
  tabBar->setCurrentIndex(tabOf[page]);
  stack->setCurrentIndex(page);
}

int Ribbon::currentPage() const {
  return stack->currentIndex();
}

void Ribbon::setCompact(bool on) {
  if (on == compact) return;
  compact = on;
  stack->setFixedHeight(on ? kCompactPageHeight : kPageHeight);
  for (QToolButton* button : findChildren<QToolButton*>(QStringLiteral("RibbonButton"))) {
    if (!button->property(kLarge).toBool()) continue;
    if (on) {
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      if (button->toolTip().isEmpty()) button->setToolTip(button->text());
      button->setMinimumWidth(kCompactWidth);
    } else {
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setMinimumWidth(captionWidth(button, kTextPadding));
    }
  }
  for (QLabel* caption : findChildren<QLabel*>(QStringLiteral("GroupLabel"))) caption->setVisible(!on);
}

}  // namespace tvk::app
