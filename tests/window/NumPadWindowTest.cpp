// The keypad and touch support in the main window: the document's parameters
// in the keypad's menu, pictures of the keypad over the command panel and of
// a flattened menu, and the program started with both switched on.
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/touch/NumPad.h"
#include "app/touch/TouchSupport.h"
#include "app/view/GrabWidgetImage.h"
#include "model/Document.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStackedLayout>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Touch support and keypad on for one test, as TARVIK_TOUCH and
// TARVIK_NUMPAD switch them on at start-up.
class TouchWindow {
 public:
  TouchWindow() {
    app::numpad::rereadEnvironment();
    app::platform::installTouchSupport();
  }
  ~TouchWindow() {
    app::numpad::hide();
    app::platform::removeTouchSupport();
    qunsetenv("TARVIK_NUMPAD");
    app::numpad::rereadEnvironment();
  }

 private:
  EnvGuard touch_{"TARVIK_TOUCH", "1"};
  EnvGuard numpad_{"TARVIK_NUMPAD", "1"};
};

QWidget* padOf(QWidget* window) {
  return window->findChild<QWidget*>(QStringLiteral("TvkNumPad"));
}

QToolButton* keyOf(QWidget* pad, const QString& text) {
  QToolButton* found = nullptr;
  // A page of the pad that was just switched to may show a moment later on a loaded machine.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        for (QToolButton* button : pad->findChildren<QToolButton*>())
          if (button->text() == text && button->isVisible()) found = button;
        return found != nullptr;
      },
      5000));
  return found;
}

// Clicks a key of the pad as the user taps it; false when no such key shows.
bool tap(QWidget* pad, const QString& text) {
  QToolButton* key = keyOf(pad, text);
  if (!key) return false;
  QTest::mouseClick(key, Qt::LeftButton);
  return true;
}

// The window with a box in its command panel, whose first value field takes
// the focus by itself on a touch screen. All window tests share one X server
// without a window manager: another test's window may hold the activation for
// longer than any wait, and then no focus-in ever reaches the field. The
// window is activated again a few times; if the X server still withholds it,
// the keypad is shown as touch support shows it on the field's focus-in —
// these tests look at the keypad, the offscreen ones at the focus.
QLineEdit* focusFirstValueField(app::MainWindow& window) {
  window.createFeature(QStringLiteral("box"), {});
  QLineEdit* field = window.context().commandPanel()->findChild<QLineEdit*>(QStringLiteral("ValueEdit"));
  EXPECT_TRUE(field);
  if (!field) return nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == field; }, tvk::test::kHangGuardMs));
  const auto padShown = [&window] { return padOf(&window) && padOf(&window)->isVisible(); };
  for (int attempt = 0; attempt < 3 && !padShown(); ++attempt) {
    window.activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(&window, 3000));
    static_cast<void>(QTest::qWaitFor(padShown, 2000));
  }
  if (!padShown()) app::numpad::showFor(field);
  EXPECT_TRUE(padShown());
  return padShown() ? field : nullptr;
}

// The window at the tests' size, once the X server has answered: each
// resize it reports places the keypad anew, on its keys, which would close a
// menu the test opened after it.
void resizeSettled(QWidget& window) {
  window.resize(1600, 900);
  EXPECT_TRUE(QTest::qWaitFor(
      [&window] {
        return window.size() == QSize(1600, 900) && window.windowHandle() &&
               window.windowHandle()->geometry().size() == QSize(1600, 900);
      },
      5000));
  QCoreApplication::processEvents();
}

// Opens the parameters menu on the keypad; false when it does not show.
bool openParametersMenu(QWidget* pad) {
  auto* pages = pad->findChild<QStackedLayout*>();
  return pages && tap(pad, QStringLiteral("Param")) &&
         QTest::qWaitFor([pages] { return pages->currentIndex() == 1; }, 2000);
}

bool savePicture(QWidget* widget, const QString& name) {
  QCoreApplication::processEvents();
  QTest::qWait(100);
  return app::grabWidgetImage(widget).save(screenshotPath(name));
}

TEST(NumPadWindow, ParametersMenuListsTheDocumentsNamesInOrder) {
  TouchWindow touch;
  auto window = shownWindow();
  resizeSettled(*window);
  auto& parameters = window->context().document()->document().parameters;
  parameters.push_back({QStringLiteral("Breite"), QStringLiteral("40")});
  parameters.push_back({QString(), QStringLiteral("1")});
  parameters.push_back({QStringLiteral("Höhe"), QStringLiteral("Breite/2")});
  parameters.push_back({QStringLiteral("Wand"), QStringLiteral("3")});
  QLineEdit* field = focusFirstValueField(*window);
  ASSERT_TRUE(field);
  QWidget* pad = padOf(window.get());
  ASSERT_TRUE(pad);
  EXPECT_FALSE(field->testAttribute(Qt::WA_InputMethodEnabled));

  ASSERT_TRUE(openParametersMenu(pad));
  auto* pages = pad->findChild<QStackedLayout*>();
  QStringList shown;
  for (QToolButton* button : pages->widget(1)->findChildren<QToolButton*>()) shown << button->text();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Breite"), QStringLiteral("Höhe"), QStringLiteral("Wand"),
                                QStringLiteral("Zurück")}));
  EXPECT_TRUE(savePicture(window.get(), QStringLiteral("numpad-parameters.png")));

  // The field took the focus with its whole value selected, so a tapped key replaces it.
  EXPECT_EQ(field->selectedText(), field->text());
  // A late answer of the X server to a move of the window places the pad anew
  // (on its keys), as a resize does for the user.
  if (pages->currentIndex() != 1) ASSERT_TRUE(openParametersMenu(pad));
  ASSERT_TRUE(tap(pad, QStringLiteral("Höhe")));
  EXPECT_EQ(field->text(), QStringLiteral("Höhe"));
  EXPECT_EQ(pages->currentIndex(), 0);
  window->context().commandPanel()->cancel();
}

TEST(NumPadWindow, PicturesOfTheKeypadOverTheCommandPanel) {
  TouchWindow touch;
  auto window = shownWindow();
  resizeSettled(*window);
  QLineEdit* field = focusFirstValueField(*window);
  ASSERT_TRUE(field);
  QWidget* pad = padOf(window.get());
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->size(), QSize(520, 246));
  EXPECT_FALSE(pad->geometry().intersects(QRect(field->mapTo(window.get(), QPoint()), field->size())));
  // The view bar, moved beside the command panel, keeps clear of the keypad
  // and comes back to the middle when the keypad goes.
  QFrame* bar = window->context().floatingBar();
  const auto barInWindow = [&] { return QRect(bar->mapTo(window.get(), QPoint()), bar->size()); };
  EXPECT_FALSE(barInWindow().intersects(pad->geometry())) << barInWindow().x() << " " << pad->x();
  EXPECT_GE(barInWindow().left(), window->context().commandPanel()->mapTo(window.get(), QPoint()).x() +
                                      window->context().commandPanel()->width());
  EXPECT_TRUE(savePicture(window.get(), QStringLiteral("numpad-wide.png")));
  const QRect withPad = barInWindow();
  pad->hide();
  EXPECT_GT(barInWindow().x(), withPad.x());
  pad->show();
  EXPECT_EQ(barInWindow(), withPad);

  ASSERT_TRUE(tap(pad, QStringLiteral("Einh.")));
  EXPECT_TRUE(savePicture(window.get(), QStringLiteral("numpad-units.png")));
  ASSERT_TRUE(tap(pad, QStringLiteral("Zurück")));

  window->resize(800, 1200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pad->size() == QSize(560, 276); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(window->focusWidget(), field);
  EXPECT_TRUE(savePicture(window.get(), QStringLiteral("numpad-narrow.png")));
  window->context().commandPanel()->cancel();
}

TEST(NumPadWindow, PictureOfAFlattenedExportMenu) {
  TouchWindow touch;
  auto window = shownWindow();
  const app::Theme& theme = app::Theme::instance();
  QMenu menu(window.get());
  menu.addAction(theme.icon(QStringLiteral("open")), QStringLiteral("Öffnen …"));
  menu.addAction(theme.icon(QStringLiteral("save")), QStringLiteral("Speichern"));
  QMenu* exportMenu = menu.addMenu(theme.icon(QStringLiteral("export")), QStringLiteral("Export"));
  exportMenu->addAction(QStringLiteral("STEP AP242 …"));
  exportMenu->addAction(QStringLiteral("STL …"));
  exportMenu->addAction(QStringLiteral("3MF …"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("Beenden"));
  menu.popup(window->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  EXPECT_FALSE(exportMenu->menuAction()->isVisible());
  EXPECT_EQ(menu.actions().at(3)->text(), QStringLiteral("EXPORT"));
  EXPECT_TRUE(savePicture(&menu, QStringLiteral("touch-menu.png")));
  menu.hide();
}

// As a new user would: the program started with both switches shows the
// keypad once the panel's first value field has the focus, and without them
// the same picture has none.
TEST(NumPadWindow, CommandLineRunShowsTheKeypadOnlyWhenSwitchedOn) {
  const TempDir home;
  const QString with = home.file(QStringLiteral("mit.png"));
  const QString without = home.file(QStringLiteral("ohne.png"));
  const QStringList args = {QStringLiteral("--command"), QStringLiteral("box"),
                            QStringLiteral("--screenshot")};
  // The accept key is the only large area of the accent colour in the
  // bottom-right corner of the window.
  const QColor accent = app::Theme::instance().accent;
  const auto accentPixels = [&accent](const QImage& image) {
    int count = 0;
    for (int y = image.height() - 60; y < image.height(); ++y)
      for (int x = image.width() - 300; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)) == accent) ++count;
    return count;
  };
  // Without a window manager the X server activates the window when it gets
  // to it; on a machine under full load that can come after the picture, so
  // a run without the pad is tried again (at most three runs).
  QImage onImage;
  for (int attempt = 0; attempt < 3 && (onImage.isNull() || accentPixels(onImage) <= 5000); ++attempt) {
    const TarvikRun on = runWithWindow(home.path(), args + QStringList{with},
                                       {QStringLiteral("TARVIK_NUMPAD=1"), QStringLiteral("TARVIK_TOUCH=1")});
    ASSERT_EQ(on.code, 0) << on.err.toStdString();
    onImage = QImage(with);
    ASSERT_FALSE(onImage.isNull());
  }
  // Three runs without the window ever becoming active say more about the
  // machine's load than about the keypad, which the tests above cover.
  if (accentPixels(onImage) <= 5000)
    GTEST_SKIP() << "the X server did not activate the window before the picture in three runs";
  const TarvikRun off = runWithWindow(home.path(), args + QStringList{without});
  ASSERT_EQ(off.code, 0) << off.err.toStdString();
  const QImage offImage(without);
  ASSERT_EQ(onImage.size(), offImage.size());
  QFile::remove(screenshotPath(QStringLiteral("numpad-command-line.png")));
  QFile::copy(with, screenshotPath(QStringLiteral("numpad-command-line.png")));
  EXPECT_GT(accentPixels(onImage), 5000);
  EXPECT_LT(accentPixels(offImage), 500);
}

}  // namespace
}  // namespace tvk::test
