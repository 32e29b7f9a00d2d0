// The command table on the shown window: every id in its order with its looks,
// the title bar and the file menu on the table, the enabled states while
// features are edited, and the callbacks of undo, delete, sketch, features and
// the camera.
#include "app/commands/TitleBarWiring.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Origin.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include <vector>

namespace tvk::app {
namespace {

using test::shownWindow;

// Takes a half-open range: `end` is one past the last id and is not read, so equal pointers give
// an empty list. Latin-1 is enough because the ids are plain ASCII.
QStringList ids(const char* const* begin, const char* const* end) {
  QStringList list;
  for (const char* const* id = begin; id != end; ++id) list << QString::fromLatin1(*id);
  return list;
}

// The whole table in the order of registration.
QStringList expectedOrder() {
  // The 14 ids registered ahead of the feature commands. A new command has to be entered here or
  // in `kAfter` at the place where it is registered, since the tests compare positions as well as
  // membership.
  static const char* const kBefore[] = {"new",      "open",  "save",    "saveas", "import",
                                        "export",   "undo",  "redo",    "quit",   "parameters",
                                        "settings", "about", "updates", "sketch"};
  static const char* const kAfter[] = {"sk_line",
                                       "sk_rect",
                                       "sk_rect_center",
                                       "sk_circle",
                                       "sk_circle3",
                                       "sk_arc3",
                                       "sk_arc_center",
                                       "sk_point",
                                       "sk_polygon",
                                       "sk_slot",
                                       "sk_ellipse",
                                       "sk_spline",
                                       "sk_offset",
                                       "sk_mirror",
                                       "sk_pattern",
                                       "sk_text",
                                       "sk_dxf",
                                       "sk_image",
                                       "sk_image_cal",
                                       "sk_image_move",
                                       "sk_image_opacity",
                                       "sk_image_remove",
                                       "sk_trim",
                                       "sk_fillet",
                                       "sk_construction",
                                       "sk_project",
                                       "sk_dimension",
                                       "sk_select",
                                       "c_horizontal",
                                       "c_vertical",
                                       "c_coincident",
                                       "c_parallel",
                                       "c_perpendicular",
                                       "c_tangent",
                                       "c_equal",
                                       "c_midpoint",
                                       "c_concentric",
                                       "c_collinear",
                                       "c_symmetric",
                                       "c_fix",
                                       "sk_finish",
                                       "sk_cancel",
                                       "asm_insert",
                                       "asm_move",
                                       "asm_ground",
                                       "mate_planar",
                                       "mate_flush",
                                       "mate_concentric",
                                       "mate_angle",
                                       "mate_point",
                                       "asm_bom",
                                       "drawing",
                                       "asm_explode",
                                       "measure",
                                       "mass",
                                       "section",
                                       "interference",
                                       "appearance",
                                       "calc_fit",
                                       "calc_chain",
                                       "calc_bolt",
                                       "calc_spring",
                                       "section_props",
                                       "an_wall",
                                       "an_draft",
                                       "an_dist",
                                       "an_compare",
                                       "batch",
                                       "turntable",
                                       "cam",
                                       "nesting",
                                       "printcheck",
                                       "cost",
                                       "variants",
                                       "macro",
                                       "topopt",
                                       "motion",
                                       "instructions",
                                       "pmi",
                                       "comments",
                                       "approval",
                                       "cutlist",
                                       "flat_dxf",
                                       "cmd_search",
                                       "sim_panel",
                                       "sim_new_static",
                                       "sim_new_thermal",
                                       "sim_new_thermomech",
                                       "sim_new_modal",
                                       "sim_fixed",
                                       "sim_force",
                                       "sim_pressure",
                                       "sim_gravity",
                                       "sim_temp",
                                       "sim_flux",
                                       "sim_conv",
                                       "sim_source",
                                       "sim_run",
                                       "sim_report",
                                       "render",
                                       "copy",
                                       "paste",
                                       "fit",
                                       "view_iso",
                                       "view_front",
                                       "view_top",
                                       "view_right",
                                       "delete"};
  QStringList order = ids(std::begin(kBefore), std::end(kBefore));
  // Feature ids come from the registry, so its order decides theirs: the key "extrude" becomes
  // "f_extrude". The key "sketch" is left out because that command already stands at the end of
  // `kBefore` under its bare id, and "f_sketch" is not expected.
  for (const model::FeatureType& type : model::featureRegistry())
    if (type.key != QLatin1String("sketch")) order << QStringLiteral("f_") + type.key;
  return order + ids(std::begin(kAfter), std::end(kAfter));
}

// Compares two independent views of the commands: the table, looked up by id, and the window's own
// action list, which keeps the order in which actions were added. Together they catch a lost,
// doubled or misplaced command.
TEST(CommandTable, HoldsEveryCommandOnceInRegistrationOrder) {
  auto window = shownWindow();
  const QStringList expected = expectedOrder();
  // 14 ids before the features, 46 features and 108 ids after them make 168. Adding a command or a
  // feature type changes this number and the one in the next check.
  ASSERT_EQ(expected.size(), 168);
  ASSERT_EQ(window->context().commands().actions().size(), 168);
  // Pins both ends of the feature block: index 14 follows the 14 fixed ids, and 14 + 46 - 1 = 59
  // is the last feature. A registry that merely reordered its types would otherwise pass, because
  // `expectedOrder()` reads the same registry.
  EXPECT_EQ(expected.value(14), QStringLiteral("f_extrude"));
  EXPECT_EQ(expected.value(59), QStringLiteral("f_import"));

  QStringList registered;
  for (QAction* action : window->QWidget::actions()) {
    // Reverse lookup from action to id. It yields an empty string for an action the table does not
    // hold; such actions may sit on the window too and are skipped, so they do not disturb the
    // comparison of order.
    const QString id = window->context().commands().actions().key(action);
    if (id.isEmpty()) continue;
    registered << id;
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(action->parent(), window.get());
    EXPECT_FALSE(action->isCheckable());
    // The import feature keeps its place in the table but is hidden; every other command must be
    // visible.
    EXPECT_EQ(action->isVisible(), id != QLatin1String("f_import"));
    if (!action->shortcut().isEmpty()) {
      // With this context a shortcut fires wherever the focus is inside the window, not just on
      // one widget. Commands without a shortcut are exempt from the check.
      EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
  }
  // Comparing whole lists checks ids, order and count at once: an action added to the window
  // twice, or one out of place, makes them differ.
  EXPECT_EQ(registered, expected);
}

// Spot-checks chosen rows rather than the whole table. The rows cover commands with and without a
// shortcut, and tooltips that repeat the text, append the key or carry wording of their own.
TEST(CommandTable, LooksOfTheCommands) {
  auto window = shownWindow();
  struct Look {
    const char* id;
    const char* text;
    const char* shortcut;  // native text; empty: none
    const char* tooltip;
  };
  // Text and tooltip are checked separately because one does not follow from the other: "f_fillet"
  // has Shift+F but a tooltip without the key, while "sk_line" names L in its tooltip and has no
  // shortcut on the action. In "cost" the doubled ampersand is Qt's escape for a literal one, as a
  // single one would mark a mnemonic.
  const std::vector<Look> looks = {
      {"settings", "Einstellungen", "", "Einstellungen"},
      {"updates", "Nach Updates suchen", "", "Nach Updates suchen"},
      {"saveas", "Speichern unter …", "Ctrl+Shift+S", "Speichern unter … (Ctrl+Shift+S)"},
      {"redo", "Wiederholen", "Ctrl+Y", "Wiederholen (Ctrl+Y)"},
      {"new", "Neu", "Ctrl+N", "Neu (Ctrl+N)"},
      {"cmd_search", "Befehl suchen", "Ctrl+K", "Jeden Befehl über seinen Namen finden (Strg+K)"},
      {"sim_run", "Berechnen", "F5", "Studie berechnen (F5)"},
      {"sketch", "Skizze", "S", "Neue Skizze auf Ebene oder Fläche (S)"},
      {"f_extrude", "Extrusion", "E", "Extrusion (E) – Profil linear austragen"},
      {"f_revolve", "Rotation", "", "Rotation – Profil um eine Achse drehen"},
      {"f_hole", "Bohrung", "H", "Bohrung"},
      {"f_fillet", "Verrundung", "Shift+F", "Verrundung"},
      {"f_pattern_rect", "Rechteck", "", "Rechteckmuster"},
      {"f_pattern_circ", "Kreis", "", "Kreismuster"},
      {"f_combine", "Boolesch", "", "Körper kombinieren (verbinden, ausschneiden, schneiden)"},
      {"cost", "Kosten && CO₂", "", "Herstellkosten je Stück und CO₂-Fußabdruck nach Verfahren und Losgröße"},
      {"sk_line", "Linie", "", "Linie (L)"},
      {"sk_fillet", "Verrunden", "", "Verrunden"},
      {"c_fix", "Fixieren", "", "Fixieren"},
      {"measure", "Messen", "M", "Messen (M)"},
      {"view_right", "Rechts", "3", "Rechts (3)"},
      {"copy", "Kopieren", "Ctrl+C", "Gewählte Körper in die Zwischenablage"},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.id);
    const QAction* action = window->context().commands().action(QString::fromLatin1(look.id));
    // Fatal on purpose, because the checks below dereference the action. An unknown id therefore
    // ends the test, and the rows after it are not looked at.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(look.text));
    EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), QString::fromUtf8(look.shortcut));
    EXPECT_EQ(action->toolTip(), QString::fromUtf8(look.tooltip));
    EXPECT_FALSE(action->icon().isNull());
  }
}

// An icon name the theme does not know falls back to "info" without a word;
// no command and no file submenu is meant to show that one.
TEST(CommandTable, EveryCommandFindsItsIcon) {
  auto window = shownWindow();
  // Icons are compared by their rendered pixels, as QIcon has no equality operator. Both sides
  // must be drawn at the same size, here 24 by 24, for the images to be comparable.
  const auto pixels = [](const QIcon& icon) { return icon.pixmap(24, 24).toImage(); };
  const QImage fallback = pixels(Theme::instance().icon(QStringLiteral("info")));
  for (auto it = window->context().commands().actions().cbegin();
       it != window->context().commands().actions().cend(); ++it)
    EXPECT_NE(pixels(it.value()->icon()), fallback) << it.key().toStdString();
  const QMenu* menu = nullptr;
  for (QToolButton* button : window->findChildren<QToolButton*>())
    if (button->property("fileMenu").toBool()) menu = button->menu();
  ASSERT_NE(menu, nullptr);
  for (const QAction* entry : menu->actions()) {
    // Submenu entries are checked here because the loop above walks the command table only, and a
    // submenu's own action need not be in it.
    if (entry->menu()) {
      EXPECT_NE(pixels(entry->icon()), fallback) << entry->text().toStdString();
    }
  }
}

// Finds the button by its dynamic property, not by object name or text. A button without the
// property yields an invalid variant, which reads as false. Returns null if none carries it, so
// callers must check before use.
QToolButton* fileButton(MainWindow& window) {
  for (QToolButton* button : window.findChildren<QToolButton*>())
    if (button->property("fileMenu").toBool()) return button;
  return nullptr;
}

// A menu's entries as text: "|" for a separator, "id" for a command of the
// table, "Text >" for a submenu, the plain text otherwise.
QStringList entries(const MainWindow& window, const QMenu* menu) {
  // The branches run from the most specific kind to the least: separators first, then submenus,
  // then table commands, and last the plain text. A submenu is thus written with its text even if
  // its action were also in the table.
  QStringList list;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator())
      list << QStringLiteral("|");
    else if (action->menu())
      list << action->text() + QStringLiteral(" >");
    else if (const QString id = window.context().commands().actions().key(action); !id.isEmpty())
      list << id;
    else
      list << action->text();
  }
  return list;
}

// Checks the whole menu in order, including the separators, so moving an entry between groups
// fails as much as dropping one.
TEST(CommandTable, FileMenuOfTheTitleBar) {
  auto window = shownWindow();
  QToolButton* button = fileButton(*window);
  ASSERT_NE(button, nullptr);
  QMenu* menu = button->menu();
  ASSERT_NE(menu, nullptr);
  // The button as parent means the menu is destroyed along with it and needs no other owner.
  EXPECT_EQ(menu->parent(), button);
  EXPECT_EQ(entries(*window, menu),
            QStringList({"new", "open", "save", "saveas", "|", "Zuletzt geöffnet >", "|", "import", "export",
                         "|", "Beispiele >", "|", "updates", "about", "|", "quit"}));

  QMenu* recent = nullptr;
  QMenu* examples = nullptr;
  // The submenus are found by their visible German text, so a change of wording here leaves the
  // pointers null and stops the test at the asserts below.
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Zuletzt geöffnet")) recent = action->menu();
    if (action->text() == QStringLiteral("Beispiele")) examples = action->menu();
  }
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(examples, nullptr);
  EXPECT_FALSE(recent->icon().isNull());
  EXPECT_FALSE(examples->icon().isNull());
  // The examples appear as plain texts and not as ids, which also shows that they are not commands
  // of the table.
  EXPECT_EQ(entries(*window, examples),
            QStringList({"Lagerbock", "Flansch", "Gehäuse", "|", "Blechwinkel mit Abwicklung",
                         "Gestell aus Profilen", "Möbelkorpus", "Elektronikgehäuse"}));
}

// A button's "act" property holds the id of the command it triggers. The undo button is followed
// through both states: first with the command locked by the panel, then with it free.
TEST(CommandTable, ButtonsWithActTriggerTheirCommand) {
  auto window = shownWindow();
  QToolButton* undoButton = nullptr;
  for (QToolButton* button : window->findChildren<QToolButton*>())
    if (button->property("act").toString() == QLatin1String("undo")) undoButton = button;
  ASSERT_NE(undoButton, nullptr);
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));

  // Disabled while the panel edits: the click reaches a command that ignores it.
  window->context().commandPanel()->edit(controller->document().features.front()->id, false);
  // Brings the enabled states in line with the open panel before the click. No such call follows
  // `cancel()` below, where undo has to be enabled again without help from the test.
  window->refreshStatus();
  undoButton->click();
  // The box stays although there is a commit to undo. The same click after cancelling takes the
  // count from 1 to 0, so the button itself is proven to be connected.
  EXPECT_EQ(controller->document().features.size(), 1u);
  window->context().commandPanel()->cancel();
  ASSERT_TRUE(window->context().commands().action(QStringLiteral("undo"))->isEnabled());
  undoButton->click();
  EXPECT_EQ(controller->document().features.size(), 0u);
}

TEST(CommandTable, ActNamingNoCommandStaysUnconnected) {
  auto window = shownWindow();
  // Both buttons are created after the window was built, so the wiring has to be run again below
  // to see them. The central widget owns them.
  auto* stray = new QToolButton(window->centralWidget());
  stray->setProperty("act", QStringLiteral("t_later"));
  auto* known = new QToolButton(window->centralWidget());
  known->setProperty("act", QStringLiteral("fit"));
  wireTitleBarAndFileMenu(window->context());
  int fits = 0;
  QObject::connect(window->context().commands().action(QStringLiteral("fit")), &QAction::triggered,
                   [&] { ++fits; });
  // A command registered after the wiring does not reach a button wired before it.
  int later = 0;
  window->makeAction(QStringLiteral("t_later"), QStringLiteral("Später"), QStringLiteral("info"),
                     [&] { ++later; });
  stray->click();
  known->click();
  // The id is resolved when the wiring runs, not at the click. So `stray` stays without effect
  // even though its command exists by now, while `known` triggers "fit" exactly once.
  EXPECT_EQ(later, 0);
  EXPECT_EQ(fits, 1);
}

// Follows one feature from its command to its commit. Triggering it adds the feature and opens the
// panel, during which the commands that would start another edit are locked; Return ends the edit,
// commits it and unlocks them.
TEST(CommandTable, FeatureCommandOpensThePanelAndLocksTheOthers) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  QAction* undo = window->context().commands().action(QStringLiteral("undo"));
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->toolTip(), QStringLiteral("Rückgängig"));

  window->context().commands().action(QStringLiteral("f_box"))->trigger();
  // A `featureId` of 0 means that the panel edits nothing. The feature is already in the document
  // at this point, before any commit.
  ASSERT_NE(window->context().commandPanel()->featureId, 0);
  EXPECT_EQ(controller->document().features.size(), 1u);
  EXPECT_FALSE(window->context().commands().action(QStringLiteral("sketch"))->isEnabled());
  for (const model::FeatureType& type : model::featureRegistry()) {
    if (type.key == QLatin1String("sketch")) continue;
    EXPECT_FALSE(window->context().commands().action(QStringLiteral("f_") + type.key)->isEnabled())
        << type.key.toStdString();
  }
  // The lock is limited: view, measuring, sketch tools and constraints stay enabled during the
  // edit, even though no sketch is open.
  for (const char* id : {"sk_line", "sk_trim", "c_parallel", "sk_finish", "fit", "measure"})
    EXPECT_TRUE(window->context().commands().action(QString::fromLatin1(id))->isEnabled()) << id;
  // Undo neither reverts the new box nor closes its panel.
  undo->setEnabled(true);
  // `QAction::trigger()` does nothing on a disabled action, so undo was enabled by hand to get
  // past that. What is tested is the second barrier, inside the callback itself.
  undo->trigger();
  EXPECT_EQ(controller->document().features.size(), 1u);
  EXPECT_NE(window->context().commandPanel()->featureId, 0);
  // A second feature command waits for the first edit to end.
  window->context().commands().action(QStringLiteral("f_cylinder"))->setEnabled(true);
  // Enabled by hand for the same reason as undo above: the callback has to refuse on its own,
  // otherwise the document would hold two features.
  window->context().commands().action(QStringLiteral("f_cylinder"))->trigger();
  EXPECT_EQ(controller->document().features.size(), 1u);

  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  EXPECT_TRUE(undo->isEnabled());
  // The tooltip was the bare "Rückgängig" while there was nothing to undo; now it appends the
  // label of the step that would be taken back.
  EXPECT_EQ(undo->toolTip(), QStringLiteral("Rückgängig: Quader1 erstellen"));
  EXPECT_TRUE(window->context().commands().action(QStringLiteral("f_box"))->isEnabled());
}

// The delete command belongs to the sketch. With no sketch open it must leave features, bodies and
// history alone, even with geometry selected.
TEST(CommandTable, DeleteOutsideASketchRemovesNothing) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  window->context().scene()->flush();
  ASSERT_EQ(controller->document().finalState.bodies.size(), 1u);
  // With the box's top face picked, as a user would have it before pressing the key.
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  // The box has to be in view before its top is projected to widget coordinates; moving the camera
  // afterwards would make `top` point somewhere else.
  window->context().viewer()->fitAll(false);
  window->context().viewer()->grabImage();
  // The point lies in the middle of the default box's top face at height 20. If the default size
  // or position changes, the pick may miss, and the selection count below reports it.
  const QPoint top = window->context().viewer()->projectToWidget(gp_Pnt(0, 0, 20));
  // Picking takes two steps: `MoveTo` detects what lies under the pixel, and `SelectDetected`
  // turns that into the selection. The last argument only suppresses a redraw.
  window->context().viewer()->context->MoveTo(top.x(), top.y(), window->context().viewer()->view, false);
  window->context().viewer()->context->SelectDetected();
  // Guards the setup: with nothing selected, the delete below would pass without testing anything.
  ASSERT_EQ(window->context().viewer()->context->NbSelected(), 1);
  window->context().commands().action(QStringLiteral("delete"))->trigger();
  // The key is sent as well as the action triggered, so that a separate key handler could not
  // delete the body unnoticed.
  QTest::keyClick(window.get(), Qt::Key_Delete);
  EXPECT_EQ(controller->document().features.size(), 1u);
  EXPECT_EQ(controller->document().finalState.bodies.size(), 1u);
  // A fresh document has one history entry at index 0, and the box's commit moves it to 1. A
  // deletion that was committed would show as 2.
  EXPECT_EQ(controller->index(), 1);
}

TEST(CommandTable, SearchCommandOpensThePopupOverTheTable) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("cmd_search"))->trigger();
  auto* search = window->findChild<CommandSearch*>(QStringLiteral("CommandSearch"));
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  // Every command with a text is offered, the search itself included.
  int withText = 0;
  for (const QAction* action : std::as_const(window->context().commands().actions()))
    if (!action->text().isEmpty()) ++withText;
  // The list is measured against every action with a text, without asking whether it is visible or
  // enabled, so hidden and locked commands count too.
  EXPECT_EQ(search->resultList->count(), withText);
  search->close();
  // Closing schedules the popup's deletion, which would otherwise wait for the event loop; this
  // call carries it out at once. From here on `search` dangles, which is why the check below looks
  // the popup up anew.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->findChild<CommandSearch*>(QStringLiteral("CommandSearch")), nullptr);
}

TEST(CommandTable, QuitClosesTheWindow) {
  auto window = shownWindow();
  // Without this the final check would also pass for a window that was never shown.
  ASSERT_TRUE(window->isVisible());
  window->context().commands().action(QStringLiteral("quit"))->trigger();
  EXPECT_FALSE(window->isVisible());
}

// Walks through three states: picking a plane, no sketch at all, and an edited sketch. In the last
// one undo, redo and delete switch from the document to the sketch editor, and cancelling hands
// undo back.
TEST(CommandTable, SketchCommandsActOnTheSketchOnly) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  window->context().commands().action(QStringLiteral("sketch"))->trigger();
  EXPECT_TRUE(app::pickingPlane(*window));
  // Ends the plane picking that the command began, so the next steps start from an idle window.
  app::leavePickPlane(*window);

  // Without an edited sketch, finishing and cancelling do nothing.
  window->context().commands().action(QStringLiteral("sk_finish"))->trigger();
  window->context().commands().action(QStringLiteral("sk_cancel"))->trigger();
  // One entry is the history of a fresh document, so neither command committed anything.
  EXPECT_EQ(controller->entryCount(), 1);

  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  window->startSketch(model::datumRef(-1));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // Undo and redo follow the editor's history, not the document's.
  QAction* undo = window->context().commands().action(QStringLiteral("undo"));
  QAction* redo = window->context().commands().action(QStringLiteral("redo"));
  EXPECT_TRUE(undo->isEnabled()) << "before the first step it takes back the sketch's start";
  // An empty object stands in for a recorded step; only whether the stack is empty matters for the
  // enabled state. It also gives the undo below a step to consume, so that it does not take back
  // the start of the sketch.
  window->context().sketchEditor()->undoStack().push_back(QJsonObject{});
  window->refreshStatus();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  window->context().sketchEditor()->redoStack().push_back(QJsonObject{});
  window->refreshStatus();
  EXPECT_TRUE(redo->isEnabled());
  // They and delete act on the editor: the document's history stays.
  for (QAction* action : {undo, redo, window->context().commands().action(QStringLiteral("delete"))})
    action->trigger();
  // The index still stands at the box's commit. Had undo reached the document, it would have
  // dropped to 0 and the box would be gone.
  EXPECT_EQ(controller->index(), 1);
  // The box and the sketch being edited. The sketch is in the document without a commit of its
  // own, hence two features at history index 1.
  EXPECT_EQ(controller->document().features.size(), 2u);
  window->context().commands().action(QStringLiteral("sk_cancel"))->trigger();
  // Cancelling ends the editor and removes the unfinished sketch, taking the features from 2 to 1.
  // Undo then refers to the document again, where the box's commit can be taken back.
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(controller->document().features.size(), 1u);
}

TEST(CommandTable, ViewCommandsTurnTheCamera) {
  auto window = shownWindow();
  window->context().document()->document().addFeature(QStringLiteral("box"), {}, -1);
  window->context().document()->commit(QStringLiteral("Quader erstellen"));
  struct Case {
    const char* id;
    gp_Dir direction;  // of the camera's view
  };
  // The direction points from the eye into the scene: front looks along +Y, top down along -Z,
  // right along -X. `gp_Dir` normalises, so (-1, 1, -1) becomes about (-0.577, 0.577, -0.577).
  // Each case differs from the one before, so a command that leaves the camera alone cannot pass
  // them all.
  for (const Case& c : {Case{"view_front", gp_Dir(0, 1, 0)}, Case{"view_top", gp_Dir(0, 0, -1)},
                        Case{"view_right", gp_Dir(-1, 0, 0)}, Case{"view_iso", gp_Dir(-1, 1, -1)}}) {
    SCOPED_TRACE(c.id);
    window->context().commands().action(QString::fromLatin1(c.id))->trigger();
    // Polls for up to five seconds while events are processed, so the camera may arrive later than
    // the trigger returns. The tolerance is an angle in radians.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->context().viewer()->view->Camera()->Direction().IsEqual(c.direction, 1e-6); },
        5000));
  }
  // Fit: a camera far off comes back to the box.
  window->context().viewer()->view->Camera()->SetScale(1e5);
  // The scale of an orthographic camera is the height of the visible region in model units. From
  // 100000 it must fall below 1000, a loose bound that does not depend on the exact margin around
  // the box.
  window->context().commands().action(QStringLiteral("fit"))->trigger();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->context().viewer()->view->Camera()->Scale() < 1e3; }, 5000));
}

}  // namespace
}  // namespace tvk::app
