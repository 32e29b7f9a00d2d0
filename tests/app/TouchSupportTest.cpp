// Touch support: the keypad for value fields and the system keyboard for the
// others, dialogs fitted into the screen, flat submenus, kinetic scrolling,
// and the repaints after resizes and keyboard changes.
#include "app/touch/TouchSupport.h"
#include "tests/app/TouchFixtures.h"
#include "tests/support/HangGuard.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

namespace platform = app::platform;
using app::inputpanel::calls;
using app::inputpanel::resetCalls;

TEST(TouchSwitch, AnyValueSwitchesItOnAndNoneLeavesItOff) {
  {
    EnvSwitch touch("TARVIK_TOUCH", nullptr);
    platform::installTouchSupport();
    EXPECT_FALSE(platform::touchSupportInstalled());
  }
  EnvSwitch touch("TARVIK_TOUCH", "0");
  platform::installTouchSupport();
  EXPECT_TRUE(platform::touchSupportInstalled());
  platform::removeTouchSupport();
  EXPECT_FALSE(platform::touchSupportInstalled());
}

class TouchTest : public ::testing::Test {
 protected:
  TouchTest() {
    platform::installTouchSupport();
    resetCalls();
  }
  ~TouchTest() override { platform::removeTouchSupport(); }

  EnvSwitch touch_{"TARVIK_TOUCH", "1"};
  EnvSwitch numpad_{"TARVIK_NUMPAD", "1"};
};

TEST_F(TouchTest, ValueFieldGetsTheKeypadNotTheSystemKeyboard) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  // Polished while shown: no input method, no text handles.
  EXPECT_FALSE(w.field->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(w.field->inputMethodHints() & Qt::ImhNoTextHandles);

  tap(w.field);
  ASSERT_TRUE(w.field->hasFocus());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.padShown(); }, tvk::test::kHangGuardMs));
  // On the tap and once more 60 ms after showing (later on a busy machine).
  EXPECT_TRUE(QTest::qWaitFor([] { return calls().hidden >= 2; }, tvk::test::kHangGuardMs)) << calls().hidden;
  EXPECT_EQ(calls().shown, 0);
  EXPECT_FALSE(w.field->testAttribute(Qt::WA_InputMethodEnabled));

  // The keypad put away, a tap into the focused field brings it back.
  app::numpad::hide();
  ASSERT_TRUE(w.field->hasFocus());
  tap(w.field);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.padShown(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(calls().shown, 0);
}

TEST_F(TouchTest, ValueFieldDeniesTheInputMethod) {
  FieldWindow w(QSize(800, 600), QRect(20, 20, 200, 24));
  QInputMethodQueryEvent only(Qt::ImEnabled);
  EXPECT_TRUE(QCoreApplication::sendEvent(w.field, &only));
  EXPECT_EQ(only.value(Qt::ImEnabled), QVariant(false));
  // Asked together with more: the rest answered as the field would, ImEnabled still false.
  QInputMethodQueryEvent more(Qt::ImEnabled | Qt::ImHints);
  QCoreApplication::sendEvent(w.field, &more);
  EXPECT_EQ(more.value(Qt::ImEnabled), QVariant(false));
  EXPECT_TRUE(more.value(Qt::ImHints).toInt() & Qt::ImhNoTextHandles);

  // A free-text spin box: its inner edit is left alone and no keypad shows.
  auto* spin = new QDoubleSpinBox(w.window.get());
  spin->setProperty("tvkAbc", true);
  spin->setGeometry(20, 60, 120, 24);
  spin->show();
  QLineEdit* inner = spin->findChild<QLineEdit*>();
  QInputMethodQueryEvent free(Qt::ImEnabled);
  QCoreApplication::sendEvent(inner, &free);
  EXPECT_NE(free.value(Qt::ImEnabled), QVariant(false));
  EXPECT_TRUE(inner->testAttribute(Qt::WA_InputMethodEnabled));
  app::numpad::hide();
  // Past the keypad's own deferred hides: their timers fire late on a busy
  // machine, so wait until no further hide comes in for a while.
  for (int seen = -1, i = 0; i < 10 && seen != calls().hidden; ++i) {
    seen = calls().hidden;
    QTest::qWait(300);
  }
  resetCalls();
  tap(inner);
  QTest::qWait(100);
  EXPECT_TRUE(spin->hasFocus());
  EXPECT_FALSE(w.padShown());
  EXPECT_EQ(calls().hidden, 0);
}

TEST_F(TouchTest, ProgramFocusOnOtherFieldsAsksForTheSystemKeyboard) {
  EnvSwitch noPad("TARVIK_NUMPAD", nullptr);
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* spin = new QDoubleSpinBox(&window);
  spin->move(0, 40);
  auto* readOnly = new QLineEdit(&window);
  readOnly->setReadOnly(true);
  readOnly->move(0, 80);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  struct Case {
    QWidget* widget;
    Qt::FocusReason reason;
    int shown;
  };
  const Case cases[] = {
      {edit, Qt::OtherFocusReason, 1}, {spin, Qt::OtherFocusReason, 1},     {edit, Qt::MouseFocusReason, 0},
      {spin, Qt::TabFocusReason, 0},   {readOnly, Qt::OtherFocusReason, 0},
  };
  for (const Case& c : cases) {
    window.setFocus(Qt::OtherFocusReason);
    QTest::qWait(5);
    resetCalls();
    c.widget->setFocus(c.reason);
    QTest::qWait(5);
    EXPECT_EQ(calls().shown, c.shown) << c.widget->metaObject()->className() << " " << c.reason;
  }
}

TEST_F(TouchTest, DialogsFitIntoTheScreen) {
  QWidget parent;
  const QRect available = parent.screen()->availableGeometry();
  QDialog tall;
  tall.setMinimumSize(300, available.height() + 300);
  tall.show();
  EXPECT_EQ(tall.height(), available.height() - 16);
  EXPECT_EQ(tall.y(), available.top() + 8);
  EXPECT_EQ(tall.x(), available.left() + 8 + (available.width() - 16 - tall.width()) / 2);
  EXPECT_EQ(tall.minimumHeight(), available.height() - 16);

  QDialog fitting;
  const QRect placed(available.left() + 40, available.top() + 30, 320, 200);
  fitting.setGeometry(placed);
  fitting.show();
  EXPECT_EQ(fitting.geometry(), placed);
}

QStringList entries(QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) {
    if (!action->isVisible()) continue;
    texts << (action->isSeparator() ? QStringLiteral("—") : action->text()) +
                 (action->isEnabled() ? QString() : QStringLiteral(" (aus)"));
  }
  return texts;
}

void showAndHide(QMenu& menu) {
  menu.popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  menu.hide();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TouchTest, SubmenusShowFlatInTheirMenu) {
  QMenu menu;
  menu.addAction(QStringLiteral("Öffnen"));
  QMenu* exportMenu = menu.addMenu(QIcon(QPixmap(16, 16)), QStringLiteral("Export"));
  QAction* step = exportMenu->addAction(QStringLiteral("STEP"));
  exportMenu->addSeparator();
  // Owned by the menu and disabled, yet the program's: it must survive.
  auto* pdf = new QAction(QStringLiteral("PDF"), &menu);
  pdf->setEnabled(false);
  exportMenu->addAction(pdf);
  exportMenu->addMenu(QStringLiteral("Weitere"));
  QMenu* hidden = menu.addMenu(QStringLiteral("Versteckt"));
  hidden->addAction(QStringLiteral("Nie"));
  hidden->menuAction()->setVisible(false);
  QMenu* onDemand = menu.addMenu(QStringLiteral("Zuletzt"));
  QObject::connect(onDemand, &QMenu::aboutToShow, onDemand, [onDemand] {
    onDemand->clear();
    onDemand->addAction(QStringLiteral("a.tvk"));
  });

  const QStringList flat = {QStringLiteral("Öffnen"),        QStringLiteral("—"),
                            QStringLiteral("EXPORT (aus)"),  QStringLiteral("STEP"),
                            QStringLiteral("PDF (aus)"),     QStringLiteral("—"),
                            QStringLiteral("ZULETZT (aus)"), QStringLiteral("a.tvk")};
  showAndHide(menu);
  EXPECT_EQ(entries(menu), flat);
  showAndHide(menu);
  EXPECT_EQ(entries(menu), flat);
  ASSERT_TRUE(pdf) << "the program's action was deleted";
  EXPECT_TRUE(exportMenu->actions().contains(pdf));
  EXPECT_TRUE(exportMenu->actions().contains(step));
  EXPECT_FALSE(hidden->menuAction()->isVisible());
  // The submenu shown by itself keeps its entries.
  showAndHide(*exportMenu);
  EXPECT_EQ(entries(*exportMenu),
            (QStringList{QStringLiteral("STEP"), QStringLiteral("—"), QStringLiteral("PDF (aus)"),
                         QStringLiteral("—"), QStringLiteral("WEITERE (aus)")}));
  showAndHide(menu);
  EXPECT_EQ(entries(menu), flat);

  QAction* header = menu.actions().at(2);
  EXPECT_EQ(header->icon().cacheKey(), exportMenu->menuAction()->icon().cacheKey());
  QSignalSpy chosen(step, &QAction::triggered);
  menu.popup(QPoint(10, 10));
  menu.setActiveAction(step);
  QTest::keyClick(&menu, Qt::Key_Return);
  EXPECT_EQ(chosen.size(), 1);
}

TEST_F(TouchTest, ListsScrollByDraggingTextViewsDoNot) {
  QListWidget list;
  for (int i = 0; i < 200; ++i) list.addItem(QStringLiteral("Eintrag %1").arg(i));
  list.resize(200, 200);
  QPlainTextEdit plain;
  QTextEdit rich;
  QGraphicsView graphics;
  for (QAbstractScrollArea* area :
       std::initializer_list<QAbstractScrollArea*>{&list, &plain, &rich, &graphics})
    area->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_TRUE(list.property("tvkKinetic").toBool());
  EXPECT_TRUE(QScroller::hasScroller(list.viewport()));
  EXPECT_EQ(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
  for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{&plain, &rich, &graphics}) {
    EXPECT_FALSE(area->property("tvkKinetic").toBool()) << area->metaObject()->className();
    EXPECT_FALSE(QScroller::hasScroller(area->viewport()));
  }

  QWidget* viewport = list.viewport();
  // A finger's pace: the scroller moves the content on its animation ticks.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 180));
  for (int y = 170; y >= 20; y -= 10) QTest::mouseMove(viewport, QPoint(100, y), 30);
  QTest::qWait(100);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 20), 15);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return list.verticalScrollBar()->value() > 0; }, tvk::test::kHangGuardMs));
}

class PaintCount : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(TouchTest, WindowsRepaintAfterResizeAndKeyboardChanges) {
  QWidget first, second;
  PaintCount firstPaints, secondPaints;
  first.installEventFilter(&firstPaints);
  second.installEventFilter(&secondPaints);
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  QTest::qWait(100);

  QElapsedTimer clock;
  clock.start();
  first.resize(first.width() + 40, first.height());
  QCoreApplication::processEvents();
  const int afterResize = firstPaints.paints;
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstPaints.paints > afterResize; }, tvk::test::kHangGuardMs));
  EXPECT_GE(clock.elapsed(), 50);

  QTest::qWait(100);
  const int firstBefore = firstPaints.paints, secondBefore = secondPaints.paints;
  clock.restart();
  Q_EMIT QGuiApplication::inputMethod()->visibleChanged();
  QCoreApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return firstPaints.paints > firstBefore && secondPaints.paints > secondBefore; }, 1000));
  EXPECT_GE(clock.elapsed(), 120);
  QTest::qWait(50);
  const int settled = firstPaints.paints;
  clock.restart();
  Q_EMIT QGuiApplication::inputMethod()->keyboardRectangleChanged();
  EXPECT_TRUE(QTest::qWaitFor([&] { return firstPaints.paints > settled; }, tvk::test::kHangGuardMs));
  EXPECT_GE(clock.elapsed(), 120);
}

TEST_F(TouchTest, ReleasesWhileTheKeypadShowsKeepTheSystemKeyboardAway) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  auto* label = new QLabel(QStringLiteral("Breite"), w.window.get());
  label->setGeometry(20, 60, 100, 24);
  label->show();
  w.open();
  ASSERT_TRUE(w.padShown());
  QTest::qWait(100);
  resetCalls();
  QElapsedTimer clock;
  clock.start();
  QTest::mouseRelease(label, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls().hidden, 1);
  ASSERT_TRUE(QTest::qWaitFor([] { return calls().hidden == 2; }, tvk::test::kHangGuardMs));
  EXPECT_GE(clock.elapsed(), 60);
  ASSERT_TRUE(QTest::qWaitFor([] { return calls().hidden == 3; }, tvk::test::kHangGuardMs));
  EXPECT_GE(clock.elapsed(), 200);
  QTest::qWait(50);
  EXPECT_EQ(calls().hidden, 3);

  // Nothing while the keypad is away.
  app::numpad::hide();
  resetCalls();
  QTest::mouseRelease(label, Qt::LeftButton);
  QTest::qWait(250);
  EXPECT_EQ(calls().hidden, 0);
}

}  // namespace
}  // namespace tvk::test
