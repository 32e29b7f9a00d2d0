// What a new user stumbled on in the window: numbers of Qt's own fields in
// the program's German format, and a ribbon menu button that stayed lit
// after the panel it opened had closed.
#include "app/calculators/SpringCalcDialog.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowContext.h"
#include "tests/window/WindowFixtures.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// A spin box of a dialog shows "2,00 mm" and reads what a German user types.
TEST(NewUserWalk, SpinBoxesShowAndReadGermanNumbers) {
  auto window = shownWindow();
  app::SpringCalcDialog dialog(window.get());
  QDoubleSpinBox* wire = dialog.findChildren<QDoubleSpinBox*>().value(0);
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->text(), QStringLiteral("2,00 mm"));
  const struct {
    const char* typed;
    double value;
  } cases[] = {{"2,5", 2.5}, {"30,25", 30.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    wire->selectAll();
    QTest::keyClicks(wire->findChild<QLineEdit*>(), QString::fromLatin1(c.typed));
    wire->interpretText();
    EXPECT_DOUBLE_EQ(wire->value(), c.value);
  }
  EXPECT_EQ(wire->text(), QStringLiteral("30,25 mm"));
}

// The pointer went from the button into its menu and on to the panel, so the
// button never heard it leave; once the panel closes it is not lit.
TEST(NewUserWalk, MenuButtonIsNotLitAfterItsPanelCloses) {
  auto window = shownWindow();
  const QList<QToolButton*> buttons =
      window->context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonButton"));
  const auto primitives = std::find_if(buttons.begin(), buttons.end(), [](QToolButton* b) {
    return b->text() == QStringLiteral("Grundkörper");
  });
  ASSERT_NE(primitives, buttons.end());
  QToolButton* button = *primitives;
  // The shared X server's pointer is wherever another test left it.
  if (button->rect().contains(button->mapFromGlobal(QCursor::pos())))
    GTEST_SKIP() << "pointer over the button";
  button->setAttribute(Qt::WA_UnderMouse, true);
  button->menu()->actions().value(0)->trigger();
  ASSERT_NE(window->context().commandPanel(), nullptr);
  ASSERT_TRUE(window->context().commandPanel()->isVisible());
  EXPECT_FALSE(button->isEnabled()) << "its commands wait while the panel is open";
  window->context().commandPanel()->cancel();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(button->underMouse());
}

}  // namespace
}  // namespace tvk::test
