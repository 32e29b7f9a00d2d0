// Pictures of the themed ribbon and the text prompt, rendered on an X server
// (Xvfb under scripts/test) and kept in build/screens/ for a look by eye.
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonGroup.h"
#include "app/shell/TvkDialog.h"
#include "app/theme/Theme.h"
#include "tests/TestPaths.h"
#include "tests/support/ChildRun.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::Ribbon;
using app::Theme;

// Renders the ribbon, large and compact, and the text prompt to image files and checks that
// something was drawn at the expected size. The test has two roles: outside a child run it only
// hands itself to rerunCurrentTest with the xcb platform and returns, and the child run does the
// drawing. The large picture has to be taken before the switch to compact, because the compact one
// is compared with its height.
QString screenFile(const QString& name) {
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  return QStringLiteral(TVK_SCREENS_DIR "/") + name;
}

// The actions become children of the ribbon, which deletes them with itself. Captions contain
// umlauts and are read as UTF-8, while icon names are plain ASCII.
void addButtons(Ribbon& ribbon, app::RibbonGroup* group,
                const QList<std::pair<const char*, const char*>>& buttons, bool large) {
  for (const auto& [icon, text] : buttons) {
    auto* action =
        new QAction(Theme::instance().icon(QString::fromLatin1(icon)), QString::fromUtf8(text), &ribbon);
    Ribbon::makeButton(group, action, large);
  }
}

// Every pixel of the image in one colour: nothing was drawn.
bool isBlank(const QImage& image) {
  // Each pixel is compared with the top left one, and the first difference ends the search. An
  // image without pixels never enters the loops and counts as blank, so a picture that was never
  // taken fails the check as well.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != image.pixel(0, 0)) return false;
  return true;
}

TEST(Screens, RibbonAndPrompt) {
  if (!inChildRun()) {
    // The xcb platform needs an X server to connect to, so without a display the test is skipped
    // rather than failed.
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  Theme& theme = Theme::instance();
  theme.apply(*qApp);

  Ribbon ribbon;
  const int model = ribbon.addPage(QStringLiteral("Modell"));
  ribbon.addPage(QStringLiteral("Skizze"));
  addButtons(ribbon, ribbon.addGroup(model, QStringLiteral("Skizze")), {{"sketch", "Skizze"}}, true);
  app::RibbonGroup* create = ribbon.addGroup(model, QStringLiteral("Erstellen"));
  addButtons(ribbon, create, {{"extrude", "Extrusion"}, {"revolve", "Rotation"}, {"hole", "Bohrung"}}, true);
  // The menu has no parent and is handed over by address, so it has to stay alive while the button
  // is in use.
  QMenu patterns;
  patterns.addAction(theme.icon(QStringLiteral("pattern_rect")), QStringLiteral("Rechteckmuster"));
  Ribbon::makeMenuButton(create, QStringLiteral("Muster"), theme.icon(QStringLiteral("pattern_rect")),
                         &patterns);
  app::RibbonGroup* modify = ribbon.addGroup(model, QStringLiteral("Ändern"));
  addButtons(ribbon, modify, {{"fillet", "Verrundung"}, {"chamfer", "Fase"}, {"shell", "Wandstärke"}}, true);
  addButtons(ribbon, modify, {{"draft", "Formschräge"}, {"split", "Teilen"}}, false);
  ribbon.addStretch(model);
  addButtons(ribbon, ribbon.addGroup(model, QStringLiteral("Prüfen")), {{"measure", "Messen"}}, true);
  ribbon.resize(980, ribbon.sizeHint().height());
  ribbon.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
  const QImage ribbonImage = ribbon.grab().toImage();
  EXPECT_FALSE(isBlank(ribbonImage));
  EXPECT_TRUE(ribbonImage.save(screenFile(QStringLiteral("ribbon.png"))));
  ribbon.setCompact(true);
  // Layout updates travel as posted events. They are delivered here so that the size hint read
  // next can reflect the compact buttons.
  QApplication::processEvents();
  ribbon.resize(980, ribbon.sizeHint().height());
  // The scroll area shrinks the page once the buttons' new sizes have
  // travelled up the layouts.
  QWidget* page = create->parentWidget();
  // The condition is polled and ends the wait as soon as it holds; the guard time only limits a
  // failure, which then prints the height reached.
  EXPECT_TRUE(QTest::qWaitFor([page] { return page->height() <= 48; }, tvk::test::kHangGuardMs))
      << page->height();
  const QImage compactImage = ribbon.grab().toImage();
  EXPECT_LT(compactImage.height(), ribbonImage.height());
  EXPECT_TRUE(compactImage.save(screenFile(QStringLiteral("ribbon-compact.png"))));

  QImage promptImage;
  // Registered before promptText is called, because the handler has to act while the dialog is
  // open: it takes the picture first and then rejects the dialog. Should it never run, promptImage
  // stays null and the blank check below fails.
  answerNextDialog([&](QDialog* dialog) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    promptImage = dialog->grab().toImage();
    dialog->reject();
  });
  app::promptText(nullptr, QStringLiteral("Körper umbenennen"), QStringLiteral("Name:"),
                  QStringLiteral("Gehäuse"), nullptr);
  EXPECT_FALSE(isBlank(promptImage));
  EXPECT_EQ(promptImage.width(), 380);
  EXPECT_TRUE(promptImage.save(screenFile(QStringLiteral("prompt.png"))));
}

}  // namespace
}  // namespace tvk::test
