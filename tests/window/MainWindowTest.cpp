// The main window: what it is built of, how it shows the document's title and
// state, where the floating widgets sit, the toast, the compact layout, the
// action factory and the ribbon's content.
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonGroup.h"
#include "app/shell/WindowTools.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "model/ExecContext.h"
#include "model/FeatureType.h"
#include "tests/TestPaths.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <functional>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <set>

namespace tvk::app {
namespace {

using test::shownWindow;

// The search covers descendants at every depth, so a label nested in an inner layout widget is
// found as well. The result is null when no QLabel below the root has that object name.
QLabel* label(QWidget* root, const char* name) {
  return root->findChild<QLabel*>(QString::fromLatin1(name));
}

// The column is read by position: title bar, ribbon, splitter, timeline. A widget inserted between
// them changes the indices here even if nothing else about the window changes.
TEST(MainWindowLayout, CentralWidgetHoldsTitleBarRibbonSplitterAndTimeline) {
  auto window = shownWindow();
  QWidget* central = window->centralWidget();
  ASSERT_EQ(central->objectName(), QStringLiteral("Central"));
  QLayout* column = central->layout();
  // The count must be exact before the items are read, because itemAt() returns null past the end
  // and the lines below use its result directly.
  ASSERT_EQ(column->count(), 4);
  QWidget* bar = column->itemAt(0)->widget();
  EXPECT_EQ(bar->objectName(), QStringLiteral("TitleBar"));
  EXPECT_EQ(bar->height(), 42);
  EXPECT_EQ(column->itemAt(1)->widget(), window->context().ribbon());
  // The cast gives null for a widget of another type, so the assertion after it also proves that
  // the third row really is a splitter.
  auto* splitter = qobject_cast<QSplitter*>(column->itemAt(2)->widget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(column->itemAt(3)->widget(), window->context().timeline());

  ASSERT_EQ(splitter->count(), 2);
  QWidget* side = splitter->widget(0);
  EXPECT_EQ(side->objectName(), QStringLiteral("SidePanel"));
  // Only a lower bound, since the splitter hands out the width. The check further down that the
  // viewer is wider than the side panel is relative for the same reason.
  EXPECT_GE(side->width(), 210);
  EXPECT_TRUE(side->isVisible());
  EXPECT_EQ(side->layout()->itemAt(0)->widget(), label(side, "PanelTitle"));
  EXPECT_EQ(label(side, "PanelTitle")->text(), QStringLiteral("BROWSER"));
  EXPECT_EQ(side->layout()->itemAt(1)->widget(), window->context().browser());
  EXPECT_EQ(splitter->widget(1), window->context().viewerArea());
  EXPECT_EQ(window->context().viewer()->parentWidget(), window->context().viewerArea());
  EXPECT_GT(window->context().viewer()->width(), splitter->widget(0)->width());

  EXPECT_EQ(label(bar, "Brand")->text(), QStringLiteral("TVK"));
  EXPECT_EQ(label(bar, "BrandAccent")->text(), QStringLiteral("/CAD"));

  // These are the resting values of the status bar: "Bereit" without a message, an empty selection
  // text, and the units in the badge. Other tests in this file expect the same values again once
  // an error, a prompt or a document is gone.
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Bereit"));
  EXPECT_TRUE(window->context().selectionLabel()->text().isEmpty());
  EXPECT_EQ(window->context().badge()->objectName(), QStringLiteral("Badge"));
  EXPECT_EQ(window->context().badge()->text(), QStringLiteral("mm · g"));
}

TEST(MainWindowLayout, TitleButtonsCarryTheirToolTipsAndCommands) {
  auto window = shownWindow();
  QWidget* bar = window->findChild<QWidget*>(QStringLiteral("TitleBar"));
  // Restricted to direct children. The list is then compared by index with the table below, so the
  // order in which the buttons are created is part of what is checked.
  const QList<QToolButton*> buttons =
      bar->findChildren<QToolButton*>(QStringLiteral("TitleButton"), Qt::FindDirectChildrenOnly);
  // The act field holds the button's dynamic property "act". An empty string also matches a button
  // without that property, because an unset property reads back as an invalid variant whose string
  // is empty.
  struct Expected {
    const char* tip;
    const char* act;
  };
  const std::vector<Expected> expected = {
      {"Datei", ""},
      {"Speichern (Strg+S)", ""},
      {"Rückgängig (Strg+Z)", "undo"},
      {"Wiederholen (Strg+Y)", "redo"},
      {"Parameter (Strg+P)", "parameters"},
      {"Einstellungen", "settings"},
      {"Hilfe und Info", "about"},
  };
  // Stops the test on a different number of buttons, as the loop and the fixed indices 0 to 5
  // below would otherwise read past the list.
  ASSERT_EQ(buttons.size(), qsizetype(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].tip);
    // The tips contain umlauts and are therefore read as UTF-8; the action ids are plain ASCII,
    // for which Latin-1 is enough.
    EXPECT_EQ(buttons[qsizetype(i)]->toolTip(), QString::fromUtf8(expected[i].tip));
    EXPECT_EQ(buttons[qsizetype(i)]->property("act").toString(), QString::fromLatin1(expected[i].act));
    EXPECT_EQ(buttons[qsizetype(i)]->iconSize(), QSize(18, 18));
  }
  // Left of the title the file, save, undo and redo buttons; right of it the rest.
  EXPECT_LT(buttons[3]->x(), window->context().docTitle()->x());
  EXPECT_GT(buttons[4]->x(), window->context().docTitle()->x());

  QToolButton* file = buttons[0];
  EXPECT_TRUE(file->property("fileMenu").toBool());
  EXPECT_EQ(file->popupMode(), QToolButton::InstantPopup);
  ASSERT_NE(file->menu(), nullptr);
  // The menu has to contain the very QAction of the command table, not a copy with the same text.
  // Enabled state and shortcut are then shared between the two.
  EXPECT_TRUE(file->menu()->actions().contains(window->context().commands().action(QStringLiteral("save"))));
  EXPECT_TRUE(file->menu()->actions().contains(window->context().commands().action(QStringLiteral("quit"))));

  // A button with "act" triggers the action of that id.
  int triggered = 0;
  QObject::connect(window->context().commands().action(QStringLiteral("settings")), &QAction::triggered,
                   [&] { ++triggered; });
  // Set up before the click, so that it is already in place when the dialog of the settings action
  // appears. Its record is read afterwards to tell whether a dialog was shown at all.
  test::ModalAnswer settings(QStringLiteral("Abbrechen"));
  buttons[5]->click();
  EXPECT_EQ(triggered, 1);
  EXPECT_TRUE(settings.seen().shown);

  // Undo and redo grey out with their commands, as a new document has nothing to step through.
  QToolButton* undo = buttons[2];
  QToolButton* redo = buttons[3];
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  app::DocumentController& controller = *window->context().document();
  // Adding the feature only changes the model; the commit after it makes the undo step. That is
  // why undo is checked after the commit and why a single click on it empties the feature list
  // again.
  controller.document().addFeature(QStringLiteral("box"), {}, -1);
  controller.commit(QStringLiteral("Quader"));
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->click();
  EXPECT_EQ(controller.document().features.size(), 0u);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
}

// The status line speaks of the open document: after New, an example or
// opening a file, nothing of the one before is left in it.
TEST(MainWindowLayout, StatusLineStartsAfreshWithAnotherDocument) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  controller.document().addFeature(QStringLiteral("box"), {}, -1);
  controller.commit(QStringLiteral("Quader"));
  window->context().commands().action(QStringLiteral("undo"))->trigger();
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Rückgängig: Quader"));
  window->context().selectionLabel()->setText(QStringLiteral("Fläche von Körper 1"));
  // Two ways of replacing the open document, run through the same checks. Another way that must
  // also reset the status line can be added as one more entry.
  const std::function<void()> replacements[] = {[&] { controller.newDocument(); },
                                                [&] { window->buildExample(QStringLiteral("bracket")); }};
  for (const auto& replace : replacements) {
    // Put back in each round, because the replacement before it has already reset the text to
    // "Bereit" and the check would pass without anything having happened.
    window->setStatusText(QStringLiteral("Rückgängig: Quader"));
    replace();
    EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Bereit"));
    EXPECT_TRUE(window->context().selectionLabel()->text().isEmpty());
  }
}

TEST(MainWindowLayout, DefaultSizeWithoutStoredGeometry) {
  auto window = shownWindow();
  // 1500 × 920 fits the test screen of 1920 × 1080 with room to spare.
  EXPECT_EQ(window->size(), QSize(1500, 920));
}

// Runs in two halves. A first window is resized and closed, which writes the geometry; then fresh
// windows are built from the stored settings and compared with them. The geometry of 1300 × 800
// must come back in both rounds, as nothing in the loop resizes a window.
TEST(MainWindowLayout, SettingsAreRestoredAndTheGeometryStoredOnClose) {
  auto first = shownWindow();
  first->resize(1300, 800);
  first->close();
  EXPECT_TRUE(QSettings().contains(QStringLiteral("geometry")));
  // The first window is destroyed before the settings are changed, so it cannot write its own
  // state over the values the later windows are meant to read.
  first.reset();

  QSettings settings;
  settings.setValue(QStringLiteral("recent"), QStringList{QStringLiteral("/tmp/a.tvpart")});
  struct Case {
    const char* nav;
    const char* touchpad;
    int style;
    bool orbit;
  };
  // The navigation value is compared with its case: "fusion" gives style 1, while "Fusion" gives
  // style 0. For the touchpad, "rotate" turns orbiting on and "zoom" leaves it off.
  for (const Case& c : {Case{"fusion", "zoom", 1, false}, Case{"Fusion", "rotate", 0, true}}) {
    SCOPED_TRACE(c.nav);
    settings.setValue(QStringLiteral("nav"), QString::fromLatin1(c.nav));
    settings.setValue(QStringLiteral("touchpad"), QString::fromLatin1(c.touchpad));
    settings.sync();
    // Built inside the loop and never shown, so each round reads the settings anew in the
    // constructor and the window is gone before the next round changes them.
    MainWindow window;
    EXPECT_EQ(window.context().viewer()->navigationStyle, c.style);
    EXPECT_EQ(window.context().viewer()->touchpadOrbit, c.orbit);
    EXPECT_EQ(tvk::test::recentFiles(window), QStringList{QStringLiteral("/tmp/a.tvpart")});
    EXPECT_EQ(window.size(), QSize(1300, 800));
  }
}

TEST(MainWindowRibbon, NinePagesOfGroupsAndButtons) {
  auto window = shownWindow();
  Ribbon* ribbon = window->context().ribbon();
  EXPECT_EQ(ribbon->findChildren<RibbonGroup*>().size(), 47);
  const QList<QToolButton*> buttons = ribbon->findChildren<QToolButton*>(QStringLiteral("RibbonButton"));
  EXPECT_EQ(buttons.size(), 144);
  // The counters cross-check each other. A button is counted either under its menu or under its
  // default action, and 140 bound plus 4 with menus make the 144 buttons, so none is left without
  // a function. A button added to the ribbon changes the total and one of these two.
  int small = 0, menus = 0, menuActions = 0, bound = 0;
  for (QToolButton* button : buttons) {
    if (!button->property("large").toBool()) ++small;
    if (button->menu()) {
      ++menus;
      menuActions += int(button->menu()->actions().size());
      for (QAction* action : button->menu()->actions()) EXPECT_NE(action, nullptr);
    } else if (button->defaultAction()) {
      ++bound;
      // key() looks up the id belonging to an action and returns an empty one if the table does
      // not hold it. A non-empty id therefore proves that the button's action is registered.
      EXPECT_EQ(window->context().commands().actions().key(button->defaultAction()).isEmpty(), false);
    }
  }
  EXPECT_EQ(bound, 140);
  EXPECT_EQ(small, 12);
  EXPECT_EQ(menus, 4);
  EXPECT_EQ(menuActions, 20);

  // A caption made of a single space marks a group without a title of its own. Exactly one such
  // group is expected, so a caption forgotten elsewhere shows up here.
  int blankCaptions = 0;
  for (QLabel* caption : ribbon->findChildren<QLabel*>(QStringLiteral("GroupLabel")))
    if (caption->text() == QStringLiteral(" ")) ++blankCaptions;
  EXPECT_EQ(blankCaptions, 1);

  auto* tabs = ribbon->findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  // Eight tabs stand for nine pages, as the sketch page at index 1 has none at the start. Tab and
  // page indices differ from there on: "BAUGRUPPE" is tab 1 but page 2, and "AUSGABE" is tab 7 but
  // page 8.
  EXPECT_EQ(titles, QStringList({"VOLUMENKÖRPER", "BAUGRUPPE", "PRÜFEN", "SIMULATION", "WERKZEUGE",
                                 "INDUSTRIE", "FERTIGUNG", "AUSGABE"}));
  EXPECT_EQ(ribbon->currentPage(), window->context().ribbonPages().solidPage);
  EXPECT_EQ(window->context().ribbonPages().solidPage, 0);
  EXPECT_EQ(window->context().ribbonPages().sketchPage, 1);
  EXPECT_EQ(window->context().ribbonPages().assemblyPage, 2);
  EXPECT_EQ(window->context().ribbonPages().checkPage, 3);
  EXPECT_EQ(window->context().ribbonPages().outputPage, 8);
}

TEST(MainWindowRibbon, ButtonsShowTheCommandTableActions) {
  auto window = shownWindow();
  const QList<QToolButton*> buttons =
      window->context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonButton"));
  QAction* extrude = window->context().commands().action(QStringLiteral("f_extrude"));
  // Found through its action instead of its text, so a changed caption does not break the test.
  auto extrudeButton = std::find_if(buttons.begin(), buttons.end(),
                                    [&](QToolButton* b) { return b->defaultAction() == extrude; });
  ASSERT_NE(extrudeButton, buttons.end());
  EXPECT_TRUE((*extrudeButton)->isEnabled());
  // Only the action is switched, never the button. The button follows because it shows the action
  // as its default action, which is how a single change in the command table reaches the ribbon.
  extrude->setEnabled(false);
  EXPECT_FALSE((*extrudeButton)->isEnabled());

  auto primitives = std::find_if(buttons.begin(), buttons.end(),
                                 [](QToolButton* b) { return b->text() == QStringLiteral("Grundkörper"); });
  ASSERT_NE(primitives, buttons.end());
  ASSERT_NE((*primitives)->menu(), nullptr);
  // value(0) gives null for an empty menu, where indexing would be out of range, so a missing
  // entry ends in a failed comparison.
  EXPECT_EQ((*primitives)->menu()->actions().value(0),
            window->context().commands().action(QStringLiteral("f_box")));
}

// At each common width every button of every page can be brought into view
// with the arrows, a caption is shown whole or not at all, and every button
// says what it does in its tool tip.
TEST(MainWindowRibbon, EveryButtonReachableAndWholeAtEachWidth) {
  auto window = shownWindow();
  Ribbon* ribbon = window->context().ribbon();
  // The sketch page is not among the tabs at the start. It is made visible here so that the loop
  // over the stack can switch to it like any other page.
  ribbon->setPageVisible(window->context().ribbonPages().sketchPage, true);
  auto* stack = ribbon->findChild<QStackedWidget*>();
  ASSERT_NE(stack, nullptr);
  for (const int width : {1280, 1500, 1920}) {
    window->resize(width, 900);
    // Resizing and switching pages take effect through events, so the event loop has to run before
    // positions are read.
    QTest::qWait(50);
    for (int page = 0; page < stack->count(); ++page) {
      SCOPED_TRACE(QStringLiteral("Seite %1 bei %2 px").arg(page).arg(width).toStdString());
      ribbon->setCurrentPage(page);
      auto* area = qobject_cast<QScrollArea*>(stack->widget(page));
      ASSERT_NE(area, nullptr);
      // The page was left scrolled to its end at the previous width. Without going back to the
      // start, the buttons on the left would not be seen this time.
      area->horizontalScrollBar()->setValue(0);
      QTest::qWait(20);
      const QList<QToolButton*> buttons =
          area->widget()->findChildren<QToolButton*>(QStringLiteral("RibbonButton"));
      ASSERT_FALSE(buttons.isEmpty());
      auto arrows = area->findChildren<QToolButton*>(QStringLiteral("RibbonScroll"));
      ASSERT_EQ(arrows.size(), 2);
      // The forward arrow is recognised by its sign and the other one is taken as the way back, so
      // the order in which the two are found does not matter.
      QToolButton* forward = arrows[0]->text() == QStringLiteral("›") ? arrows[0] : arrows[1];
      QToolButton* back = forward == arrows[0] ? arrows[1] : arrows[0];
      std::set<QToolButton*> seen;
      // Thirty steps are a bound, not an expectation. Should the forward arrow never disappear,
      // the loop still ends and the check behind it reports the failure.
      for (int step = 0; step < 30; ++step) {
        QTest::qWait(10);
        // What the arrows leave of the viewport shows each button whole or not at all.
        const int left = back->isVisible() ? back->geometry().right() + 1 : 0;
        // An arrow narrows the usable strip only while it is visible. Both limits are half-open:
        // left is the first free pixel and right the first one no longer free, hence the + 1 on
        // QRect::right(), which names the last pixel inside.
        const int right = forward->isVisible() ? forward->geometry().left() : area->viewport()->width();
        for (QToolButton* button : buttons) {
          const QRect r(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
          // The part of the button inside the strip. With a strip from 24 to 1000, a button from
          // 1000 to 1060 gives 1000 and 1000 and is skipped as out of sight. One from 990 to 1050
          // gives 990 and 1000, so 10 pixels show, and the check below fails because 1050 lies
          // beyond 1000.
          const int shownLeft = std::max(r.left(), left), shownRight = std::min(r.right() + 1, right);
          if (shownRight <= shownLeft) continue;
          EXPECT_TRUE(r.left() >= left && r.right() + 1 <= right) << button->text().toStdString();
          seen.insert(button);
        }
        // At 1500 pixels each scroll position is saved, at the other widths only the first. The
        // first picture has no step in its name: "ribbon-3-1500.png" is followed by
        // "ribbon-3-1500-1.png".
        if (width == 1500 || step == 0) {
          EXPECT_TRUE(window->context().ribbon()->grab().save(
              test::screenshotPath(QStringLiteral("ribbon-%1-%2%3.png")
                                       .arg(page)
                                       .arg(width)
                                       .arg(step ? QStringLiteral("-%1").arg(step) : QString()))));
        }
        // Tested after the buttons have been recorded, so the last position counts too, and a page
        // that fits without arrows is still looked at once.
        if (!forward->isVisible()) break;
        QTest::mouseClick(forward, Qt::LeftButton);
      }
      EXPECT_FALSE(forward->isVisible()) << "the arrows reach the page's end";
      for (QToolButton* button : buttons) {
        // The set has gathered the buttons over all scroll positions; one that is missing can
        // never be brought into view at this width.
        EXPECT_TRUE(seen.count(button)) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
        // Only the buttons with their caption under the icon must be wide enough for it. The other
        // styles do not lay the text out across the full button.
        if (button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
          EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
              << button->text().toStdString();
        }
      }
      // The wheel scrolls sideways only.
      const QPoint top = area->widget()->mapTo(area->viewport(), QPoint(0, 0));
      // One notch of an ordinary vertical wheel, 120 in Qt's units of an eighth of a degree. The
      // page may move sideways in response, so only its y position is compared.
      QWheelEvent wheel(QPointF(20, 20), area->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                        QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(area->viewport(), &wheel);
      EXPECT_EQ(area->widget()->mapTo(area->viewport(), QPoint(0, 0)).y(), top.y());
    }
  }
}

TEST(MainWindowTitle, ShowsTheFileNameAndTheModifiedMark) {
  auto window = shownWindow();
  QTemporaryDir dir;
  // The name contains a second dot on purpose. Only the last suffix may be cut off, so the title
  // has to read "Nabe.alt" and not "Nabe".
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Nabe.alt.tvpart"));
  DocumentController* controller = window->context().document();
  ASSERT_TRUE(controller->saveFile(path));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Nabe.alt – Tarvik"));
  EXPECT_EQ(window->context().docTitle()->text(),
            QStringLiteral("<span style='color:#e6edf7'>Nabe.alt</span>"));

  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Nabe.alt * – Tarvik"));
  // The modified mark differs by place: an asterisk after the name in the window title, and a
  // bullet in the title bar, where it stands outside the coloured span. Saving takes both states
  // back to unmodified.
  EXPECT_EQ(window->context().docTitle()->text(),
            QStringLiteral("<span style='color:#e6edf7'>Nabe.alt</span> •"));

  ASSERT_TRUE(controller->saveFile(path));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Nabe.alt – Tarvik"));
}

TEST(MainWindowTitle, EscapesMarkupInTheDocumentName) {
  auto window = shownWindow();
  // The name is written straight into the model without a commit, so the title is refreshed by
  // hand afterwards.
  window->context().document()->document().name = QStringLiteral("a<b>&c");
  window->updateTitle();
  // The label shows rich text and needs the name escaped, or "<b>" would be taken as a tag. The
  // window title is plain text and must keep the characters as they are.
  EXPECT_EQ(window->context().docTitle()->text(),
            QStringLiteral("<span style='color:#e6edf7'>a&lt;b&gt;&amp;c</span>"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("a<b>&c – Tarvik"));
}

TEST(MainWindowStatus, BadgeCountsFailingFeatures) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  model::Document& doc = controller->document();
  // "3 *" is an expression without its second operand, so each of these boxes fails. The sound box
  // comes after them, which gives three errors among four features and makes the first feature in
  // the list a failing one.
  for (int i = 0; i < 3; ++i)
    doc.addFeature(QStringLiteral("box"), {{QStringLiteral("length"), QStringLiteral("3 *")}}, -1);
  doc.addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  // Both the text and the object name change with an error, and both must go back once the
  // features are repaired.
  EXPECT_EQ(window->context().badge()->objectName(), QStringLiteral("BadgeDanger"));
  EXPECT_EQ(window->context().badge()->text(), QStringLiteral("3 Fehler"));

  // A click on the badge opens the first failing feature in the panel.
  QTest::mouseClick(window->context().badge(), Qt::LeftButton);
  EXPECT_EQ(window->context().commandPanel()->featureId, doc.features.front()->id);
  // The click has left the panel open on the feature. It is closed before the parameters are
  // repaired directly in the model; a featureId of 0 means that no feature is being edited.
  window->context().commandPanel()->cancel();
  ASSERT_EQ(window->context().commandPanel()->featureId, 0);

  // All four boxes get a valid length, including the one that never failed, so no error is left
  // and the badge returns to the units.
  for (auto& feature : doc.features) feature->params[QStringLiteral("length")] = QStringLiteral("30 mm");
  controller->commit(QStringLiteral("Quader ändern"));
  EXPECT_EQ(window->context().badge()->objectName(), QStringLiteral("Badge"));
  EXPECT_EQ(window->context().badge()->text(), QStringLiteral("mm · g"));
}

// A commit whose feature did less than asked says so in a warning toast, once:
// a later edit that leaves the warning as it was shows nothing new.
TEST(MainWindowStatus, ANewWarningIsToldOnceInAToast) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  model::Document& doc = controller->document();
  doc.addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  EXPECT_FALSE(window->context().toast()->isVisible());
  {
    // For the length of this block the cylinder's executor does nothing. The feature then succeeds
    // without changing a body, which is the case the warning is for.
    test::ExecutorOverride idle(QStringLiteral("cylinder"), [](model::ExecContext&) {});
    doc.addFeature(QStringLiteral("cylinder"), {}, -1);
    controller->commit(QStringLiteral("Zylinder erstellen"));
  }
  EXPECT_TRUE(window->context().toast()->isVisible());
  EXPECT_EQ(test::toastText(*window), QStringLiteral("Zylinder1: Das Feature verändert keinen Körper"));
  // Hidden by hand, so that a toast visible after the next commit could only be a new one.
  window->context().toast()->hide();
  // Renaming a body is an edit that has nothing to do with the warning. The first body exists
  // because the box was built before the cylinder.
  doc.bodyNames[doc.finalState.bodies.begin()->first] = QStringLiteral("Platte");
  controller->commit(QStringLiteral("Umbenennen"));
  EXPECT_FALSE(window->context().toast()->isVisible());
}

TEST(MainWindowStatus, UndoFollowsTheHistoryAndThePanel) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  QAction* undo = window->context().commands().action(QStringLiteral("undo"));
  QAction* redo = window->context().commands().action(QStringLiteral("redo"));
  EXPECT_FALSE(undo->isEnabled());
  // Without a step the tool tip is the bare command; with one, the label of the commit is added
  // after a colon. The status line uses the same label after an undo or redo.
  EXPECT_EQ(undo->toolTip(), QStringLiteral("Rückgängig"));

  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_EQ(undo->toolTip(), QStringLiteral("Rückgängig: Quader erstellen"));

  undo->trigger();
  EXPECT_EQ(controller->document().features.size(), 0u);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Rückgängig: Quader erstellen"));
  redo->trigger();
  EXPECT_EQ(controller->document().features.size(), 1u);
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Wiederholt: Quader erstellen"));

  // While the panel edits a feature nothing may start another edit.
  window->context().commandPanel()->edit(controller->document().features.front()->id, false);
  window->refreshStatus();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_FALSE(window->context().commands().action(QStringLiteral("sketch"))->isEnabled());
  int featureActions = 0;
  for (const model::FeatureType& type : model::featureRegistry()) {
    QAction* action = window->context().commands().action(QStringLiteral("f_") + type.key);
    // A feature type without an action of its own is skipped but not ignored: the count after the
    // loop allows exactly one, so a new type without an action makes the test fail.
    if (!action) continue;
    ++featureActions;
    EXPECT_FALSE(action->isEnabled()) << type.key.toStdString();
  }
  EXPECT_EQ(featureActions, int(model::featureRegistry().size()) - 1);  // all but the sketch
  // Triggering a disabled action does nothing in Qt. Had the undo run, the one feature would be
  // gone and the count below would be 0.
  undo->trigger();
  EXPECT_EQ(controller->document().features.size(), 1u);

  window->context().commandPanel()->apply();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(window->context().commands().action(QStringLiteral("f_extrude"))->isEnabled());
  EXPECT_TRUE(window->context().commandPanel()->isHidden());
}

TEST(MainWindowOverlays, PanelsBarAndToastArePlacedOverTheView) {
  auto window = shownWindow();
  window->showToast(QStringLiteral("Hinweis"), false);
  struct Case {
    int height;
    int panel;
  };
  // The expected heights fit the view height less a margin of 14 above and below, kept between 260
  // and 640. So 600 gives 572, 700 would give 672 and is cut to 640, and 250 would give 222 and is
  // raised to 260.
  for (const Case c : {Case{700, 640}, Case{600, 572}, Case{250, 260}, Case{200, 260}}) {
    SCOPED_TRACE(c.height);
    // Only the view area is resized, with no call to layoutOverlays(): the widgets over it have to
    // follow its size by themselves.
    window->context().viewerArea()->resize(900, c.height);
    EXPECT_EQ(window->context().commandPanel()->height(), c.panel);
    EXPECT_EQ(window->context().commandPanel()->pos(), QPoint(14, 14));
    QFrame* bar = window->context().floatingBar();
    EXPECT_EQ(bar->x(), (900 - bar->width()) / 2);
    EXPECT_EQ(bar->y(), c.height - bar->height() - 14);
    EXPECT_EQ(window->context().toast()->x(), (900 - window->context().toast()->width()) / 2);
    EXPECT_EQ(window->context().toast()->y(), 18);
  }
  // Below a visible sketch-mode bar the panel moves down.
  window->context().hud()->show();
  // Showing the bar is not a change of the view's size, so the placement is asked for explicitly
  // here.
  window->layoutOverlays();
  EXPECT_EQ(window->context().commandPanel()->y(), window->context().hud()->height() + 24);
  // A toast that would cover the bar (and its finish button) goes below it;
  // beside the bar in a wide view it keeps its place.
  window->context().modeLabel()->setText(
      QStringLiteral("Skizze1 48 Freiheitsgrade offen<br>Klicken zum Auswählen · Ziehen verschiebt"));
  // The long two-line mode text makes the bar wide. At 900 pixels the centred toast would lie over
  // it, while at 3000 there is room for both at the top.
  for (const int width : {900, 3000}) {
    SCOPED_TRACE(width);
    window->context().viewerArea()->resize(width, 700);
    // Shown again after each resize, so the toast is placed for the new width and not for that of
    // the round before.
    window->showToast(QStringLiteral("3 Kopien erzeugt"), false);
    const QRect hud = window->context().hud()->geometry();
    const QRect toast = window->context().toast()->geometry();
    EXPECT_FALSE(toast.intersects(hud));
    EXPECT_EQ(toast.x(), (width - toast.width()) / 2);
    // QRect::bottom() names the last row inside, so + 9 leaves 8 free rows. With a bottom of 57
    // the toast starts at 66 and rows 58 to 65 stay empty.
    EXPECT_EQ(toast.y(), width == 900 ? hud.bottom() + 9 : 18);
  }
}

TEST(MainWindowToast, WarningAndNormalToastShareOneTimer) {
  auto window = shownWindow();
  auto* text = window->context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"));
  window->showToast(QStringLiteral("a"), true);
  EXPECT_TRUE(window->context().toast()->isVisible());
  EXPECT_EQ(text->text(), QStringLiteral("a"));
  EXPECT_TRUE(window->context().toast()->styleSheet().contains(QStringLiteral("#ff4d6d")));
  ASSERT_NE(window->context().toastTimer(), nullptr);
  // A warning stays for 4200 ms and a normal message for 2800; the border between the two is the
  // second argument of showToast().
  EXPECT_EQ(window->context().toastTimer()->interval(), 4200);
  QTimer* timer = window->context().toastTimer();

  QTest::qWait(300);
  window->showToast(QStringLiteral("b"), false);
  EXPECT_EQ(text->text(), QStringLiteral("b"));
  EXPECT_TRUE(window->context().toast()->styleSheet().contains(QStringLiteral("#00e5ff")));
  EXPECT_EQ(window->context().toastTimer(), timer);
  EXPECT_EQ(timer->interval(), 2800);
  // The count must begin again with the second toast. Measured from the first, at least 300 ms
  // earlier, no more than 2500 of the 2800 ms would be left.
  EXPECT_GT(timer->remainingTime(), 2600);
  EXPECT_TRUE(timer->isSingleShot());

  // The timer hides the toast.
  timer->setInterval(1);
  // Restarted with an interval of 1 ms, so the test need not sit out the full display time.
  // Waiting also runs the event loop, without which the timer could not fire.
  timer->start();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->context().toast()->isHidden(); }, tvk::test::kHangGuardMs));
}

TEST(MainWindowToast, LongTextWrapsWithin560Pixels) {
  auto window = shownWindow();
  auto* text = window->context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"));
  window->showToast(QStringLiteral("Ein sehr langer Hinweis ").repeated(12), false);
  // The short text follows a long one on purpose. If the toast kept its former height, oneLine
  // would be as large as the long toast and the comparison with twice its value would fail.
  window->showToast(QStringLiteral("Kurz"), false);
  const int oneLine = window->context().toast()->height();
  window->showToast(QStringLiteral("Ein sehr langer Hinweis ").repeated(12), false);
  EXPECT_LE(text->width(), 560);
  EXPECT_GT(window->context().toast()->height(), oneLine * 2);
  // The text may take 560 pixels, and 28 and 2 more are allowed around it, so the whole toast
  // stays within 590.
  EXPECT_LE(window->context().toast()->width(), 560 + 28 + 2);
}

TEST(MainWindowToast, RevokedReleaseWarns) {
  auto window = shownWindow();
  // The signal is emitted by hand, so only the window's reaction is tested and no released
  // document is needed. The argument reappears as the revision in the message.
  Q_EMIT window->context().document()->releaseRevoked(QStringLiteral("D"));
  auto* text = window->context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"));
  EXPECT_EQ(text->text(),
            QStringLiteral("Freigegebener Stand (Rev. D) wurde geändert – Freigabe zurückgenommen"));
  // The interval of 4200 ms identifies the toast as a warning, since a normal one would run for
  // 2800.
  EXPECT_EQ(window->context().toastTimer()->interval(), 4200);
}

TEST(MainWindowCompact, SetVariableFollowsTheWindowHeight) {
  // Set before the window is built. The value "0" differs from no variable at all: the window
  // starts in its full layout, but from then on its height decides, as the next test shows by
  // contrast.
  test::EnvGuard compact("TARVIK_COMPACT", "0");
  auto window = shownWindow();
  // "0" is no compact mode while building.
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("SidePanel"))->isVisible());
  // The first ribbon button stands for the whole ribbon, whose compact form shows icons only. It
  // is looked up on each call, so the same check serves before and after a resize.
  const auto compactRibbon = [&] {
    auto* button = window->context().ribbon()->findChild<QToolButton*>(QStringLiteral("RibbonButton"));
    return button->toolButtonStyle() == Qt::ToolButtonIconOnly;
  };
  // The switch lies somewhere between the heights 500 and 700; the test does not fix the exact
  // value. Going back up must undo each change, not only show the timeline again.
  window->resize(1200, 500);
  EXPECT_FALSE(window->context().timeline()->isVisible());
  EXPECT_FALSE(window->statusBar()->isVisible());
  EXPECT_TRUE(compactRibbon());
  // mkpath() also creates missing parent directories and succeeds if the directory is there
  // already, so the test can run on its own and repeatedly.
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  EXPECT_TRUE(grabWidgetImage(window.get()).save(QStringLiteral(TVK_SCREENS_DIR "/main-window-compact.png")));
  window->resize(1200, 700);
  EXPECT_TRUE(window->context().timeline()->isVisible());
  EXPECT_TRUE(window->statusBar()->isVisible());
  EXPECT_FALSE(compactRibbon());
}

TEST(MainWindowCompact, WithoutVariableResizingChangesNothing) {
  test::EnvGuard compact("TARVIK_COMPACT", nullptr);
  auto window = shownWindow();
  // The same size that makes the window compact when the variable is set to "0". Here timeline,
  // status bar and ribbon captions have to stay.
  window->resize(1200, 500);
  EXPECT_TRUE(window->context().timeline()->isVisible());
  EXPECT_TRUE(window->statusBar()->isVisible());
  auto* button = window->context().ribbon()->findChild<QToolButton*>(QStringLiteral("RibbonButton"));
  EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST(MainWindowCompact, CompactModeHidesSidePanelAndBrand) {
  // With "1" the window is compact from the start, so no resize is needed before the checks.
  test::EnvGuard compact("TARVIK_COMPACT", "1");
  auto window = shownWindow();
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("SidePanel"))->isVisible());
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("Brand"))->isVisible());
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("BrandAccent"))->isVisible());
}

TEST(MainWindowActions, ToolTipRulesOfTheFactory) {
  auto window = shownWindow();
  struct Case {
    const char* tooltip;
    QKeySequence shortcut;
    QString expected;
  };
  const QString withKey = QStringLiteral("Suchen (%1)")
                              .arg(QKeySequence(QStringLiteral("Ctrl+K")).toString(QKeySequence::NativeText));
  // The rules in order of precedence: a tool tip passed in is used unchanged, even with a
  // shortcut. Without one, the text serves as the tip, followed by the shortcut in brackets if
  // there is one.
  for (const Case& c :
       {Case{"Eigener Tipp", QKeySequence(QStringLiteral("Ctrl+K")), QStringLiteral("Eigener Tipp")},
        Case{"", {}, QStringLiteral("Suchen")}, Case{"", QKeySequence(QStringLiteral("Ctrl+K")), withKey}}) {
    SCOPED_TRACE(c.expected.toStdString());
    int calls = 0;
    QAction* action = window->makeAction(
        QStringLiteral("t_probe"), QStringLiteral("Suchen"), QStringLiteral("search"), [&calls] { ++calls; },
        c.shortcut, QString::fromUtf8(c.tooltip));
    EXPECT_EQ(action->toolTip(), c.expected);
    EXPECT_EQ(action->shortcut(), c.shortcut);
    if (!c.shortcut.isEmpty()) {
      EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
    // Triggered within the same round, because the handler refers to calls, which lives only until
    // the end of it.
    action->trigger();
    EXPECT_EQ(calls, 1);
  }
  // The native spelling of a shortcut depends on the platform, so the cases above build it through
  // Qt. This line pins down the result expected where the tests run.
  EXPECT_EQ(withKey, QStringLiteral("Suchen (Ctrl+K)"));
}

TEST(MainWindowActions, SecondActionUnderOneIdReplacesTheEntry) {
  auto window = shownWindow();
  QAction* first =
      window->makeAction(QStringLiteral("t_twice"), QStringLiteral("Eins"), QStringLiteral("info"), {});
  QAction* second =
      window->makeAction(QStringLiteral("t_twice"), QStringLiteral("Zwei"), QStringLiteral("info"), {});
  // The id leads to the later action, yet the earlier one is not removed from the window. Whoever
  // replaces an action this way still has both attached, with their shortcuts.
  EXPECT_EQ(window->context().commands().action(QStringLiteral("t_twice")), second);
  EXPECT_TRUE(window->QWidget::actions().contains(first));
  EXPECT_TRUE(window->QWidget::actions().contains(second));
}

TEST(MainWindowWiring, KeysEndPickPlaneModeAndThePanel) {
  auto window = shownWindow();
  app::openPickPlanePrompt(*window);
  // Written by hand so that "Bereit" afterwards can only come from leaving the mode. Escape must
  // also restore the selection filter and hide the origin again.
  window->context().statusLabel()->setText(QStringLiteral("Ebene oder Fläche für die Skizze wählen"));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(app::pickingPlane(*window));
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Bereit"));
  EXPECT_EQ(window->context().scene()->selectionFilter, 51);
  EXPECT_FALSE(window->context().scene()->originVisible);

  const int box = window->context().document()->document().addFeature(QStringLiteral("box"), {}, -1)->id;
  window->context().document()->commit(QStringLiteral("Quader erstellen"));
  // Return and Escape both end the editing, each by its own way out, and leave the same state
  // behind. The panel is opened anew in each round because the key before has closed it.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    window->context().commandPanel()->edit(box, false);
    // Marked by hand, so that the 0 expected below proves that closing the panel also clears the
    // mark in the timeline.
    window->context().timeline()->activeFeatureId = box;
    window->layoutOverlays();
    QTest::keyClick(window.get(), key);
    EXPECT_EQ(window->context().commandPanel()->featureId, 0);
    EXPECT_TRUE(window->context().commandPanel()->isHidden());
    EXPECT_EQ(window->context().timeline()->activeFeatureId, 0);
  }
}

TEST(MainWindowWiring, ModelTreeOriginSwitchReachesSceneAndTree) {
  auto window = shownWindow();
  Q_EMIT window->context().browser()->originToggled(true);
  EXPECT_TRUE(window->context().scene()->originVisible);
  // Searches the tree afresh on each call, so no item pointer has to outlive a change of the tree.
  // Without an origin row it returns an empty text, which matches neither expected tip.
  const auto originTip = [&] {
    for (QTreeWidgetItemIterator it(window->context().browser()); *it; ++it)
      if ((*it)->data(0, Browser::kKindRole).toInt() == Browser::OriginFolder) return (*it)->toolTip(1);
    return QString();
  };
  // The tip names what a click would do next, not the present state: while the origin is visible
  // it offers to hide it.
  EXPECT_EQ(originTip(), QStringLiteral("Ausblenden"));
  Q_EMIT window->context().browser()->originToggled(false);
  EXPECT_FALSE(window->context().scene()->originVisible);
  EXPECT_EQ(originTip(), QStringLiteral("Einblenden"));
}

TEST(MainWindowWiring, ComponentEyeFlipsItsHiddenFlagInOneStep) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  model::Component component;
  component.id = 5;
  component.name = QStringLiteral("Welle");
  controller->document().components.push_back(component);
  controller->commit(QStringLiteral("Komponente einfügen"));
  // Taken after the component's own commit, so the difference counts only what the eye adds: one
  // step for the known component and none for the id 6, which does not exist.
  const int steps = controller->index();

  Q_EMIT window->context().browser()->toggleVisible(Browser::ComponentRow, 5);
  EXPECT_TRUE(controller->document().findComponent(5)->hidden);
  EXPECT_EQ(controller->index(), steps + 1);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Komponente ein-/ausblenden"));
  // An unknown component changes nothing.
  Q_EMIT window->context().browser()->toggleVisible(Browser::ComponentRow, 6);
  EXPECT_EQ(controller->index(), steps + 1);
}

// The overlay over the 3D view repaints after each frame of the view; the
// window composing that repaint is no new frame of the view. Repainting on
// every composition kept an idle window drawing at full speed.
TEST(MainWindowIdle, AWindowLeftAloneStopsDrawing) {
  auto window = shownWindow();
  window->context().document()->document().addFeature(QStringLiteral("box"), {}, -1);
  window->context().document()->commit(QStringLiteral("Quader erstellen"));
  window->context().viewer()->fitAll(false);
  EXPECT_TRUE(test::viewFallsQuiet(*window->context().viewer()));
  // A new frame of the view still repaints the overlay.
  struct PaintCount : QObject {
    int paints = 0;
    // Comparing the type adds 1 for a paint event and 0 for any other. Returning false passes each
    // event on, so the overlay still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
      paints += event->type() == QEvent::Paint;
      return false;
    }
  } counter;
  // Installed only once the view is quiet, so a counted paint belongs to the frame requested by
  // the next line and not to one left over from the setup.
  window->context().annotationOverlay()->installEventFilter(&counter);
  window->context().viewer()->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, tvk::test::kHangGuardMs));
  // The requested frame must not set off an endless chain: after the overlay has followed it, the
  // view has to come to rest again.
  EXPECT_TRUE(test::viewFallsQuiet(*window->context().viewer()));
  window->context().annotationOverlay()->removeEventFilter(&counter);
}

TEST(MainWindowScreens, WindowWithTwoBoxesAndAToast) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->document().addFeature(
      QStringLiteral("box"),
      {{QStringLiteral("x"), QStringLiteral("80 mm")}, {QStringLiteral("height"), QStringLiteral("45 mm")}},
      -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  window->context().viewer()->fitAll(false);
  window->showToast(QStringLiteral("Zwei Quader erstellt"), false);
  const QImage image = grabWidgetImage(window.get());
  // The picture is measured in device pixels and the window in logical ones, hence the factor of
  // the pixel ratio.
  ASSERT_EQ(image.size(), window->size() * window->devicePixelRatio());
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(image.save(QStringLiteral(TVK_SCREENS_DIR "/main-window.png")));

  // The boxes are lighter than the view's dark background around them.
  const QRect view(window->context().viewer()->mapTo(window.get(), QPoint(0, 0)),
                   window->context().viewer()->size());
  // A pixel near the lower left corner of the view serves as the background, on the condition that
  // no box and no overlay reaches that spot.
  const int background = qGray(image.pixel(view.left() + 20, view.bottom() - 80));
  int lighter = 0;
  // Every fourth pixel in both directions is looked at, one in sixteen. A view of 1200 × 640 has
  // 768000 pixels and so about 48000 samples, of which more than 4800 must be at least 31 grey
  // levels lighter than the background.
  for (int y = view.top(); y <= view.bottom(); y += 4)
    for (int x = view.left(); x <= view.right(); x += 4)
      lighter += qGray(image.pixel(x, y)) > background + 30;
  // Fitted to the view, two boxes cover well over a tenth of it.
  EXPECT_GT(lighter, view.width() * view.height() / 16 / 10);
  // Both boxes must appear below a single root row in the tree, not as top-level rows of their
  // own.
  EXPECT_EQ(window->context().browser()->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace tvk::app
