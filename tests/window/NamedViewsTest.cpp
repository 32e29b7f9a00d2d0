// Named views: the view bar's menu, saving under a name with its prompt,
// returning to a view, deleting, undo, and views from files that the menu
// cannot show.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::MainWindow;

// Compares the drawn 16 pixel images, as QIcon has no comparison of its own. The null check comes
// first so that a missing icon cannot match a theme name that draws nothing either.
bool sameIcon(const QIcon& shown, const QString& name) {
  return !shown.isNull() &&
         shown.pixmap(16).toImage() == app::Theme::instance().icon(name).pixmap(16).toImage();
}

// One line per entry: "---" for a separator, the text, " (aus)" when
// disabled, " [icon]" with the theme icon's name when it shows one of
// those asked about; a submenu as "title [icon]: a | b".
QString describe(QAction* action) {
  // Separators are handled first, since they would otherwise show up as an ordinary line with an
  // empty text.
  if (action->isSeparator()) return QStringLiteral("---");
  QString line = action->menu() ? action->menu()->title() : action->text();
  if (!action->isEnabled()) line += QStringLiteral(" (aus)");
  const QIcon icon = action->menu() ? action->menu()->icon() : action->icon();
  // An icon that is none of the three asked about stays "?", so an unexpected icon still changes
  // the line and fails the comparison.
  if (!icon.isNull()) {
    QString name = QStringLiteral("?");
    for (const char* known : {"save", "views", "delete"})
      if (sameIcon(icon, QString::fromLatin1(known))) name = QString::fromLatin1(known);
    line += QStringLiteral(" [") + name + QLatin1Char(']');
  }
  // The submenu's entries run through this same function, so a disabled or icon-bearing entry
  // inside is marked as it is at the top level.
  if (QMenu* sub = action->menu()) {
    QStringList inner;
    for (QAction* entry : sub->actions()) inner.append(describe(entry));
    line += QStringLiteral(": ") + inner.join(QStringLiteral(" | "));
  }
  return line;
}

// The menu as the view bar shows it now.
QStringList menuLines(MainWindow& window, QMenu& menu) {
  // The tests hand in one QMenu several times and expect exact lines, so this call has to replace
  // the former entries, not add to them.
  window.showSavedViewsMenu(&menu);
  QStringList lines;
  for (QAction* action : menu.actions()) lines.append(describe(action));
  return lines;
}

// Fills the menu afresh and returns the first action with that text, so take the pointer anew
// instead of keeping one from an earlier call. With inDelete it looks only inside submenus,
// otherwise only at the top level; a view named "A" stands in both places. A miss records a
// failure and returns null.
QAction* entry(MainWindow& window, QMenu& menu, const QString& text, bool inDelete = false) {
  window.showSavedViewsMenu(&menu);
  for (QAction* action : menu.actions()) {
    if (inDelete && action->menu()) {
      for (QAction* inner : action->menu()->actions())
        if (inner->text() == text) return inner;
    } else if (!inDelete && action->text() == text) {
      return action;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
  return nullptr;
}

// What the name prompt showed, copied while it was open. The flags start as false, so a prompt
// that never appeared fails the checks on them.
struct PromptSeen {
  QString title, label, preset;
  QStringList buttons;
  bool normalEcho = false;
  // Room for the title beside a window manager's icon and buttons.
  bool titleFits = false;
};

// Saves through the menu's first entry, answering the name prompt with the
// text and the button.
PromptSeen saveAs(MainWindow& window, const QString& answer, const QString& button = QStringLiteral("OK")) {
  PromptSeen seen;
  // The answer is set up before the menu entry is triggered, because it has to run while the
  // prompt is open. It writes into the local result by reference, which is filled by the time
  // trigger() returns.
  answerNextDialog([&seen, answer, button](QDialog* dialog) {
    auto* prompt = qobject_cast<QInputDialog*>(dialog);
    // An ASSERT in here leaves only the lambda; saveAs itself runs on and returns what was
    // collected so far.
    ASSERT_NE(prompt, nullptr);
    seen.title = prompt->windowTitle();
    seen.label = prompt->labelText();
    // Read before the answer is typed in below, which would overwrite the preset.
    seen.preset = prompt->textValue();
    seen.normalEcho = prompt->textEchoMode() == QLineEdit::Normal;
    // The title is measured in the font of a subwindow title bar, plus 200 pixels: a title 120
    // pixels wide needs a prompt at least 320 wide.
    seen.titleFits =
        prompt->width() >=
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(seen.title) + 200;
    QPushButton* chosen = nullptr;
    // The loop goes on after the wanted button is found, so that the list of button texts is
    // complete.
    for (QPushButton* b : prompt->findChildren<QPushButton*>()) {
      seen.buttons.append(b->text());
      if (b->text() == button) chosen = b;
    }
    prompt->setTextValue(answer);
    ASSERT_NE(chosen, nullptr);
    // The click comes last: it ends the prompt, so the text must be in place by then.
    chosen->click();
  });
  QMenu menu;
  entry(window, menu, QStringLiteral("Aktuelle Ansicht speichern …"))->trigger();
  // Sorted so that the comparison does not depend on the order in which the dialog box holds its
  // buttons.
  seen.buttons.sort();
  return seen;
}

// Builds a view entry with the same six keys that the saving test expects in the file.
QJsonObject view(const QString& name, QJsonArray eye, QJsonArray centre, QJsonArray up, double scale,
                 bool perspective = false) {
  return QJsonObject{{"name", name}, {"eye", eye},     {"center", centre},
                     {"up", up},     {"scale", scale}, {"perspective", perspective}};
}

// Relative to the larger magnitude, absolute near zero.
bool close(double a, double b) {
  // Around 500 this allows a difference of 0.0005; below 1 the floor of 1.0 keeps the allowance at
  // 0.000001, so a tiny rounding rest still equals zero. A NaN on either side gives false.
  return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Compares the camera fields alone and ignores the name, so a stored view can be held directly
// against cameraToJson(). A missing number reads as 0.
void expectCamera(const QJsonObject& camera, const QJsonObject& stored) {
  for (const char* key : {"eye", "center", "up"})
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(close(camera[key][i].toDouble(), stored[key][i].toDouble()))
          << key << "[" << i << "] " << camera[key][i].toDouble() << " vs " << stored[key][i].toDouble();
  EXPECT_TRUE(close(camera["scale"].toDouble(), stored["scale"].toDouble()))
      << camera["scale"].toDouble() << " vs " << stored["scale"].toDouble();
  EXPECT_EQ(camera["perspective"].toBool(), stored["perspective"].toBool());
}

// Keeps the stored order and gives one string per entry, so duplicates stay visible to the tests.
QStringList names(const QJsonArray& views) {
  QStringList out;
  for (const QJsonValue& v : views) out.append(v.toObject().value("name").toString());
  return out;
}

// One window runs through the whole story, and each part builds on the document the previous one
// left; the step count taken near the start is the measure for what was committed.
TEST(NamedViews, SavingAsksForANameTrimsItReplacesByNameAndUndoes) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  QMenu menu;
  EXPECT_EQ(menuLines(*window, menu),
            (QStringList{QStringLiteral("Aktuelle Ansicht speichern … [save]"),
                         QStringLiteral("Noch keine gespeicherten Ansichten (aus)")}));

  // Cancel and a blank name change nothing; cancel says nothing, a blank name says why.
  const int steps = controller.entryCount();
  // Hidden first, so that a toast seen after the cancel can only come from the cancel.
  window->context().toast()->hide();
  saveAs(*window, QStringLiteral("Oben"), QStringLiteral("Abbrechen"));
  EXPECT_FALSE(window->context().toast()->isVisible());
  saveAs(*window, QStringLiteral("   "));
  EXPECT_EQ(controller.entryCount(), steps);
  EXPECT_TRUE(controller.document().views.isEmpty());
  EXPECT_EQ(toastText(*window), QStringLiteral("Ohne Namen wird keine Ansicht gespeichert"));
  EXPECT_TRUE(toastWarns(*window));

  // The spaces around the name must be gone in the toast and in the file. The preset is the number
  // of views plus one, here 0 + 1.
  const PromptSeen first = saveAs(*window, QStringLiteral("  Werkbank oben  "));
  EXPECT_EQ(first.title, QStringLiteral("Ansicht speichern"));
  EXPECT_EQ(first.label, QStringLiteral("Name der Ansicht:"));
  EXPECT_EQ(first.preset, QStringLiteral("Ansicht 1"));
  EXPECT_TRUE(first.normalEcho);
  EXPECT_TRUE(first.titleFits);
  EXPECT_EQ(first.buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}));
  EXPECT_EQ(toastText(*window), QStringLiteral("Ansicht „Werkbank oben“ gespeichert"));
  EXPECT_FALSE(toastWarns(*window));
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Ansicht speichern"));
  EXPECT_EQ(controller.entryCount(), steps + 1);

  // The file holds the camera and the name, nothing else.
  const TempDir dir;
  const QString path = dir.file(QStringLiteral("teil.tvpart"));
  ASSERT_TRUE(controller.saveFile(path));
  const QJsonArray saved = QJsonDocument::fromJson(readAll(path)).object().value("views").toArray();
  ASSERT_EQ(saved.size(), 1);
  QStringList keys = saved[0].toObject().keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"center", "eye", "name", "perspective", "scale", "up"}));
  EXPECT_EQ(saved[0]["name"].toString(), QStringLiteral("Werkbank oben"));
  // Holds because nothing has moved the camera since the view was saved.
  expectCamera(saved[0].toObject(), window->context().viewer()->cameraToJson());

  // Undo takes it out of the next menu, redo brings it back.
  controller.undo();
  // Two lines are the save entry and the disabled placeholder; five are the save entry, a
  // separator, the view, a separator and the delete submenu.
  EXPECT_EQ(menuLines(*window, menu).size(), 2);
  controller.redo();
  EXPECT_EQ(menuLines(*window, menu).size(), 5);

  // With three views the preset counts on, even past a view of that name;
  // saving under the first name replaces it and puts it last.
  QJsonArray& views = controller.document().views;
  // The reference points at the document's own array, so the checks after saveAs see the saved
  // result through it.
  views = QJsonArray{view("A", {0, -500, 0}, {0, 0, 0}, {0, 0, 1}, 100),
                     view("Ansicht 4", {0, 0, 500}, {0, 0, 0}, {0, 1, 0}, 80),
                     view("C", {500, 0, 0}, {0, 0, 0}, {0, 0, 1}, 90)};
  controller.commit(QStringLiteral("Ansichten"));
  // Turns the camera away from the eye stored for "A". Without this, the last check, that y is no
  // longer -500, could not tell a replaced entry from one merely moved to the end.
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  const PromptSeen replacing = saveAs(*window, QStringLiteral("A"));
  EXPECT_EQ(replacing.preset, QStringLiteral("Ansicht 4"));
  EXPECT_EQ(names(views), (QStringList{"Ansicht 4", "C", "A"}));
  expectCamera(views.last().toObject(), window->context().viewer()->cameraToJson());
  EXPECT_FALSE(close(views.last()["eye"][1].toDouble(), -500));
}

TEST(NamedViews, MenuListsTheViewsAndDeletesEveryEntryOfAName) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  // Two different cameras share the name "A", which saving through the prompt would not produce,
  // since it replaces by name; the array is therefore written directly.
  controller.document().views = QJsonArray{view("A", {0, -500, 0}, {0, 0, 0}, {0, 0, 1}, 100),
                                           view("B", {0, 0, 500}, {0, 0, 0}, {0, 1, 0}, 80),
                                           view("A", {500, 0, 0}, {0, 0, 0}, {0, 0, 1}, 90)};
  controller.commit(QStringLiteral("Ansichten"));
  QMenu menu;
  EXPECT_EQ(
      menuLines(*window, menu),
      (QStringList{QStringLiteral("Aktuelle Ansicht speichern … [save]"), QStringLiteral("---"),
                   QStringLiteral("A [views]"), QStringLiteral("B [views]"), QStringLiteral("A [views]"),
                   QStringLiteral("---"), QStringLiteral("Löschen [delete]: A | B | A")}));

  const int steps = controller.entryCount();
  window->context().toast()->hide();
  // Triggers the first "A" of the submenu, yet both go, and in a single undo step: the count rises
  // by one and one undo brings back both in their old places.
  entry(*window, menu, QStringLiteral("A"), true)->trigger();
  EXPECT_EQ(names(controller.document().views), QStringList{"B"});
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Ansicht löschen"));
  EXPECT_EQ(controller.entryCount(), steps + 1);
  // Called directly because the menu no longer offers "A" at this point.
  window->deleteNamedView(QStringLiteral("A"));
  EXPECT_EQ(controller.entryCount(), steps + 1) << "nothing left to delete: no undo step";
  controller.undo();
  EXPECT_EQ(names(controller.document().views), (QStringList{"A", "B", "A"}));
  // The toast was hidden before the first delete, so this covers both deletes and the undo.
  EXPECT_FALSE(window->context().toast()->isVisible());
}

TEST(NamedViews, RestoringMovesTheCameraWithoutTouchingTheDocument) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  commitBox(controller);
  const QJsonObject ortho = view("Seite", {300, -400, 120}, {10, 20, 30}, {0, 0, 1}, 240);
  // A perspective camera's scale follows from its distance and field of view.
  const double fov = window->context().viewer()->view->Camera()->FOVy() * M_PI / 180;
  // The eye is about 539.5 from the centre. With a field of view of 45 degrees the scale would be
  // 2 * 539.5 * tan(22.5°), about 447; a stored scale that disagreed with the distance could not
  // be read back.
  const double distance = gp_Pnt(-200, -300, 400).Distance(gp_Pnt(5, 5, 5));
  // The up vector has length 1 and is square to the line of sight (205, 305, -395): 395 * 305 -
  // 305 * 395 = 0.
  const QJsonObject persp =
      view("Tief", {-200, -300, 400}, {5, 5, 5}, {0, 395 / std::hypot(395, 305), 305 / std::hypot(395, 305)},
           2 * distance * std::tan(fov / 2), true);
  // None of these defines a camera: no up direction, no viewing direction because eye and centre
  // coincide, and no camera fields at all. They do have names, so the menu lists them.
  const QJsonObject degenerate[] = {
      view("Null-oben", {300, -400, 120}, {10, 20, 30}, {0, 0, 0}, 50),
      view("Auge=Mitte", {10, 20, 30}, {10, 20, 30}, {0, 0, 1}, 50),
      QJsonObject{{"name", "Leer"}},
  };
  QJsonArray views{ortho, persp};
  for (const QJsonObject& d : degenerate) views.append(d);
  controller.document().views = views;
  controller.commit(QStringLiteral("Ansichten"));
  const TempDir dir;
  // Saving clears the modified state, which lets the last check show that restoring views did not
  // set it again.
  ASSERT_TRUE(controller.saveFile(dir.file(QStringLiteral("a.tvpart"))));
  const int steps = controller.entryCount();

  QMenu menu;
  // The parallel view comes first and the perspective one second, so the projection has to switch
  // as well, and the broken views below start from a perspective camera.
  for (const QJsonObject& stored : {ortho, persp}) {
    SCOPED_TRACE(stored["name"].toString().toStdString());
    entry(*window, menu, stored["name"].toString())->trigger();
    // Restoring may animate, so the camera is compared only once it has come to rest.
    ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));
    expectCamera(window->context().viewer()->cameraToJson(), stored);
  }
  EXPECT_TRUE(window->context().viewer()->isPerspective());
  for (const QJsonObject& d : degenerate) {
    SCOPED_TRACE(d["name"].toString().toStdString());
    const QJsonObject before = window->context().viewer()->cameraToJson();
    window->context().toast()->hide();
    entry(*window, menu, d["name"].toString())->trigger();
    ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));
    // Compared exactly, without the tolerance used above: the camera must not have moved at all.
    EXPECT_EQ(window->context().viewer()->cameraToJson(), before);
    EXPECT_FALSE(window->context().toast()->isVisible());
  }
  EXPECT_EQ(controller.entryCount(), steps);
  EXPECT_FALSE(controller.modified());
}

TEST(NamedViews, ForeignEntriesAreNotListedNotRestoredAndKept) {
  const TempDir dir;
  const QString hostilePath = dir.file(QStringLiteral("fremd.tvpart"));
  const QString plainPath = dir.file(QStringLiteral("ohne.tvpart"));
  // "Fern" has a proper name but cannot be shown: its eye and centre lie 2e308 apart, beyond the
  // largest double of about 1.8e308, so the distance overflows to infinity.
  const QJsonArray hostile{
      42,
      QJsonObject{{"name", 5}, {"eye", QJsonArray{1, 2, 3}}},
      QJsonObject{{"name", ""}, {"eye", QJsonArray{1, 2, 3}}},
      view("Fern", {1e308, 0, 0}, {-1e308, 0, 0}, {0, 0, 1}, 100),
      view("Gut", {0, -500, 0}, {0, 0, 0}, {0, 0, 1}, 100),
      QJsonValue("Text"),
  };
  {
    // A controller without a window writes both files, and its newDocument() empties the views
    // before the second one.
    app::DocumentController writer;
    writer.document().views = hostile;
    ASSERT_TRUE(writer.saveFile(hostilePath));
    writer.newDocument();
    ASSERT_TRUE(writer.saveFile(plainPath));
  }

  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(hostilePath));
  QMenu menu;
  // Two of the six entries are listed. The prompt's preset further down follows that number, 2 +
  // 1, and not the length of the array.
  EXPECT_EQ(menuLines(*window, menu),
            (QStringList{QStringLiteral("Aktuelle Ansicht speichern … [save]"), QStringLiteral("---"),
                         QStringLiteral("Fern [views]"), QStringLiteral("Gut [views]"), QStringLiteral("---"),
                         QStringLiteral("Löschen [delete]: Fern | Gut")}));
  const QJsonObject before = window->context().viewer()->cameraToJson();
  entry(*window, menu, QStringLiteral("Fern"))->trigger();
  ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));
  EXPECT_EQ(window->context().viewer()->cameraToJson(), before);

  // Saving a view keeps every entry it cannot show, in place.
  EXPECT_EQ(saveAs(*window, QStringLiteral("Neu")).preset, QStringLiteral("Ansicht 3"));
  ASSERT_TRUE(window->save());
  // Read from the raw file, so the check covers what was really written, entries outside the menu
  // included.
  QJsonArray written = QJsonDocument::fromJson(readAll(hostilePath)).object().value("views").toArray();
  // Stops here on a wrong size, before last() and removeLast() rely on there being an entry.
  ASSERT_EQ(written.size(), hostile.size() + 1);
  EXPECT_EQ(written.last()["name"].toString(), QStringLiteral("Neu"));
  written.removeLast();
  EXPECT_EQ(written, hostile);

  // Another document shows its own views only.
  ASSERT_TRUE(window->openFile(plainPath));
  EXPECT_EQ(menuLines(*window, menu).size(), 2);
}

// The menu as the view bar opens it, with "Löschen" open, and the name prompt.
TEST(NamedViewsScreens, MenuAndPrompt) {
  auto window = shownWindow();
  window->resize(1400, 860);
  app::DocumentController& controller = *window->context().document();
  commitBox(controller);
  window->context().viewer()->fitAll(false);
  controller.document().views = QJsonArray{view("Werkbank oben", {0, 0, 500}, {0, 0, 0}, {0, 1, 0}, 80),
                                           view("Vorderseite", {0, -500, 0}, {0, 0, 0}, {0, 0, 1}, 100)};
  controller.commit(QStringLiteral("Ansichten"));
  // Lets the event loop handle the resize and repaints before pictures are taken.
  QTest::qWait(200);

  QToolButton* viewsButton = nullptr;
  for (QToolButton* b : window->context().floatingBar()->findChildren<QToolButton*>())
    if (b->toolTip() == QStringLiteral("Gespeicherte Ansichten")) viewsButton = b;
  ASSERT_NE(viewsButton, nullptr);
  bool saved = false;
  // showMenu() does not return until the menu closes, so the work is queued beforehand and runs
  // from the menu's own event loop. If no menu or submenu is found, saved stays false and the test
  // fails.
  QTimer::singleShot(0, window.get(), [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* remove = nullptr;
    for (QAction* a : menu->actions())
      if (a->menu()) remove = a;
    if (!remove) {
      // Without closing the menu here, showMenu() below would keep waiting.
      menu->close();
      return;
    }
    menu->setActiveAction(remove);
    QMenu* sub = remove->menu();
    sub->popup(menu->mapToGlobal(menu->actionGeometry(remove).topRight()));
    QTest::qWait(150);
    // The menus open below the bar, past the window's lower edge: the picture
    // holds the window and both of them.
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect menuRect(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    const QRect subRect(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    // All three rectangles are in screen coordinates; taking off the top left corner of their
    // union gives the place in the picture. With the window at (100, 50) and the menu at (300,
    // 880), the menu is painted at (200, 830).
    const QRect all = windowRect.united(menuRect).united(subRect);
    QImage image(all.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the union has corners that neither the window nor a
    // menu covers.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(windowRect.topLeft() - all.topLeft(), grabWidgetImage(window.get()));
    painter.drawPixmap(menuRect.topLeft() - all.topLeft(), menu->grab());
    painter.drawPixmap(subRect.topLeft() - all.topLeft(), sub->grab());
    // The painter has to finish with the image before it is saved.
    painter.end();
    saved = image.save(screenshotPath(QStringLiteral("views-menu.png")));
    sub->close();
    menu->close();
  });
  viewsButton->showMenu();
  EXPECT_TRUE(saved);

  // Set up before the prompt opens. Cancelling leaves the document's views as they are; only the
  // picture is wanted.
  ModalAnswer answer(QStringLiteral("Abbrechen"));
  answer.screenshot(QStringLiteral("views-save.png"));
  window->saveNamedView();
  EXPECT_TRUE(answer.seen().shown);
  EXPECT_FALSE(answer.seen().picture.isNull());
}

}  // namespace
}  // namespace tvk::test
