// The view bar, the sketch-mode bar and the context menus of the 3D view, the
// model tree and the timeline, with the edits their entries make; menus are
// read while they are open and closed again by a zero-delay timer.
#include "app/dialogs/MeasuringModule.h"
#include "app/panel/CommandPanel.h"
#include "app/panel/SidePanel.h"
#include "app/platform/ProgramLauncher.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonGroup.h"
#include "app/shell/RichTextLabel.h"
#include "app/shell/SidePanels.h"
#include "app/shell/WindowModule.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/Import.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/TestPaths.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <AIS_AnimationCamera.hxx>
#include <AIS_Shape.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

using app::Browser;
using app::DocumentController;
using app::MainWindow;

const QString kSeparator = QStringLiteral("---");

// One line per entry: kSeparator, "@id" for an action of the command table,
// else the text with " ✓" when ticked; a submenu as "title: a | b ✓ | c".
QString describe(const MainWindow& window, QAction* action) {
  if (action->isSeparator()) return kSeparator;
  // A submenu is written out by the same rules as its parent, so its ticks, separators and command
  // ids appear inside the joined text.
  if (QMenu* sub = action->menu()) {
    QStringList inner;
    for (QAction* entry : sub->actions()) inner.append(describe(window, entry));
    return sub->title() + QStringLiteral(": ") + inner.join(QStringLiteral(" | "));
  }
  // A lookup from action to id: key() gives an empty string for an action the table does not hold,
  // and such an entry falls through to its plain text.
  const QString id = window.context().commands().actions().key(action);
  if (!id.isEmpty()) return QLatin1Char('@') + id;
  return action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString());
}

// Searches depth first for an exact caption and returns the first match, or null if there is none.
// Because submenus are entered, a test can choose a nested entry such as "Name (d1, d2 …)" by its
// text alone.
QAction* findEntry(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
    if (action->menu())
      if (QAction* inner = findEntry(*action->menu(), text)) return inner;
  }
  return nullptr;
}

// What a probe found. When no menu opened, shown stays false and the list empty, which is how the
// tests tell a missing menu from one with other entries.
struct MenuSeen {
  bool shown = false;
  QStringList entries;
};

// Calls `open`, which runs a menu modally; reads the open popup on a
// zero-delay timer, closes it and then triggers the entry `choose` (when
// given), as a click on it does. `whileOpen` sees the open menu.
MenuSeen probeMenu(MainWindow& window, const std::function<void()>& open, const QString& choose = {},
                   const std::function<void(QMenu&)>& whileOpen = {}) {
  MenuSeen seen;
  bool fired = false;
  // Started before open(), since that call blocks in the menu's own event loop, and the timer
  // fires there. If no menu opens, open() returns at once and the timer fires during the wait
  // below, finds no popup and leaves the result untouched.
  QTimer::singleShot(0, &window, [&] {
    fired = true;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    seen.shown = true;
    // The entries are described now, while the menu and its actions exist and before the choice
    // can change any tick or caption.
    for (QAction* action : menu->actions()) seen.entries.append(describe(window, action));
    if (whileOpen) whileOpen(*menu);
    QAction* chosen = choose.isEmpty() ? nullptr : findEntry(*menu, choose);
    EXPECT_TRUE(choose.isEmpty() || chosen) << "no entry " << choose.toStdString();
    // Closed first, so that an entry which opens a dialog does not do so under an open popup. The
    // trigger still happens inside this callback, before the blocked open() can return and let go
    // of the menu.
    menu->close();
    if (chosen) chosen->trigger();
  });
  open();
  // Waits until the callback has run, as it refers to local variables of this function that are
  // gone after the return.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, tvk::test::kHangGuardMs));
  return seen;
}

// Opens the view's menu at a fixed point near the corner. A test that wants entries for a body or
// plane calls hoverAt() first, so that the pick is already detected.
MenuSeen viewerMenu(MainWindow& window, const QString& choose = {}) {
  return probeMenu(
      window, [&] { window.showViewerContextMenu(window.context().viewer()->mapToGlobal(QPoint(40, 40))); },
      choose);
}

// Names the tree row by its kind and id and calls the window's handler directly, so no row has to
// be visible or clicked; the point merely places the popup.
MenuSeen browserMenu(MainWindow& window, int kind, int id, const QString& choose = {}) {
  return probeMenu(
      window, [&] { window.showBrowserContextMenu(kind, id, window.mapToGlobal(QPoint(60, 200))); }, choose);
}

// Works as browserMenu() does, with the feature's id standing for its place in the timeline.
MenuSeen timelineMenu(MainWindow& window, int featureId, const QString& choose = {}) {
  return probeMenu(
      window, [&] { window.showTimelineContextMenu(featureId, window.mapToGlobal(QPoint(300, 600))); },
      choose);
}

// Appends the entries that close the view's menu when neither a sketch nor the command panel is
// open. The list is taken by value, so the caller's entries stay unchanged and the result can be
// compared as a whole, order included.
QStringList withStandard(QStringList front) {
  front << QStringLiteral("@sketch") << QStringLiteral("@f_extrude") << QStringLiteral("@f_fillet")
        << kSeparator << QStringLiteral("@fit") << QStringLiteral("@view_iso") << QStringLiteral("@measure");
  return front;
}

// Adds a feature and commits it; its id.
int committed(DocumentController& controller, const QString& type, const QJsonObject& params = {}) {
  const int id = controller.document().addFeature(type, params, -1)->id;
  // The undo label uses the type as given, for example "box erstellen"; the rename test compares
  // with exactly this text to see that no step was added.
  controller.commit(type + QStringLiteral(" erstellen"));
  return id;
}

// The corners include the shape's tolerance, so points worked out from them lie on the surface
// only to within that small gap, which is close enough for picking on the screen.
Bnd_Box boundsOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  return box;
}

// Moves the mouse onto the model point as the view does; the detected pick's kind.
int hoverAt(MainWindow& window, const gp_Pnt& point) {
  // What the user hovers is the scene after the event loop refreshed it.
  window.context().scene()->flush();
  // The camera must be set and fitted before the point is projected, because the widget position
  // depends on both. It also means that a hover resets the view, so a test notes its camera
  // direction after this call, not before.
  window.context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window.context().viewer()->fitAll(false);
  const QPoint at = window.context().viewer()->projectToWidget(point);
  // Goes to the viewer's interactive context directly, without a mouse event. The tests expect
  // kind 1 on a body's face and 5 on an origin plane.
  window.context().viewer()->context->MoveTo(at.x(), at.y(), window.context().viewer()->view, false);
  return window.context().scene()->detected().kind;
}

// A point on the side of a Z cylinder with these bounds, facing the isometric
// view and away from its seam.
gp_Pnt sidePoint(const Bnd_Box& bounds) {
  // Half the extent in X is the radius r; the point lies r·√½ towards +X and as far towards −Y, at
  // half height. For a cylinder of radius 10 around x = 200, y = 0 that is about (207.07, −7.07),
  // which is 45° away from the seam at +X.
  const gp_Pnt lo = bounds.CornerMin(), hi = bounds.CornerMax();
  const double r = (hi.X() - lo.X()) / 2;
  return gp_Pnt((lo.X() + hi.X()) / 2 + r * M_SQRT1_2, (lo.Y() + hi.Y()) / 2 - r * M_SQRT1_2,
                (lo.Z() + hi.Z()) / 2);
}

// The camera's viewing direction, normalised.
gp_Dir viewDirection(const MainWindow& window) {
  // Proj() yields the vector from the scene towards the eye, so the front view reads (0, −1, 0)
  // and the top view (0, 0, 1).
  double dx = 0, dy = 0, dz = 0;
  window.context().viewer()->view->Proj(dx, dy, dz);
  return gp_Dir(dx, dy, dz);
}

TEST(ViewBar, ItemsInOrderWithTheirToolTips) {
  auto window = shownWindow();
  QStringList items;
  QLayout* row = window->context().floatingBar()->layout();
  // Walks the layout rather than the child widgets, because the layout holds the order seen on
  // screen. Separators are known by their object name and become the same marker as in the menus.
  for (int i = 0; i < row->count(); ++i) {
    QWidget* item = row->itemAt(i)->widget();
    if (item->objectName() == QLatin1String("BarSep"))
      items.append(kSeparator);
    else
      items.append(item->toolTip());
  }
  EXPECT_EQ(items,
            (QStringList{
                QStringLiteral("Alles zeigen (F)"),
                kSeparator,
                QStringLiteral("Isometrisch (0)"),
                QStringLiteral("Vorne (1)"),
                QStringLiteral("Oben (7)"),
                QStringLiteral("Rechts (3)"),
                QStringLiteral("Senkrecht auf Auswahl / Skizze"),
                kSeparator,
                QStringLiteral("Darstellung"),
                QStringLiteral("Schnittansicht"),
                QStringLiteral("Messen (M)"),
                kSeparator,
                QStringLiteral("Drehen mit linker Maustaste (für Touchpads)\nImmer möglich: rechte Maustaste "
                               "ziehen, Zwei-Finger-Wischen, Pfeiltasten"),
                QStringLiteral("Gespeicherte Ansichten"),
            }));
  EXPECT_TRUE(window->context().floatingBar()->isVisible());
  for (int i = 0; i < row->count(); ++i)
    if (auto* button = qobject_cast<QToolButton*>(row->itemAt(i)->widget())) {
      EXPECT_EQ(button->iconSize(), QSize(20, 20));
      EXPECT_TRUE(button->isVisible()) << button->toolTip().toStdString();
    }

  // Section, measuring and saved views are reached from their buttons.
  const auto button = [&](int index) { return qobject_cast<QToolButton*>(row->itemAt(index)->widget()); };
  // Positions count the separators too: 0 fits, 2 to 5 are the standard views, 6 looks at the
  // selection, 8 is the display menu, 9 the section, 10 measuring, 12 orbiting and 13 the saved
  // views. An item added to the bar shifts the numbers after it.
  EXPECT_TRUE(button(9)->isCheckable());
  EXPECT_EQ(window->context().sectionButton(), button(9));
  button(9)->click();
  EXPECT_TRUE(window->context().sectionActive());
  button(10)->click();
  // Measuring switches the scene to a selection filter of its own; the second click has to bring
  // back the default, or selecting would stay changed after measuring.
  EXPECT_EQ(window->context().scene()->selectionFilter, 7);
  button(10)->click();
  EXPECT_EQ(window->context().scene()->selectionFilter, app::Scene::kDefaultFilter);
  QMenu* views = button(13)->menu();
  ASSERT_NE(views, nullptr);
  // The menu gets its entries when it is about to be shown. Emitting the signal fills it without
  // opening a popup that would block the test.
  Q_EMIT views->aboutToShow();
  EXPECT_EQ(views->actions().size(), 2) << "saving and the note that there are no views yet";

  // The orbit button holds the view's left-button orbit mode.
  EXPECT_EQ(window->context().orbitButton(), button(12));
  window->context().orbitButton()->click();
  // The flag and the cursor are checked together, since the cursor is what tells the user that the
  // left button now turns the view.
  EXPECT_TRUE(window->context().viewer()->panMode);
  EXPECT_EQ(window->context().viewer()->cursor().shape(), Qt::OpenHandCursor);
  window->context().orbitButton()->click();
  EXPECT_FALSE(window->context().viewer()->panMode);
  EXPECT_EQ(window->context().viewer()->cursor().shape(), Qt::ArrowCursor);

  // The display menu sets the scene's mode and the projection; the body is drawn anew in it.
  committed(*window->context().document(), QStringLiteral("box"));
  QMenu* display = button(8)->menu();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(button(8)->popupMode(), QToolButton::InstantPopup);
  // Pairs each entry with the scene's own mode number and with what the viewer is told to draw.
  // Both shaded modes use AIS_Shaded and differ only in whether the face boundaries are drawn.
  const struct {
    const char* text;
    int mode;
    int drawn;
    bool edges;
  } modes[] = {{"Drahtmodell", 2, AIS_WireFrame, false},
               {"Schattiert", 1, AIS_Shaded, false},
               {"Schattiert mit Kanten", 0, AIS_Shaded, true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.text);
    findEntry(*display, QString::fromUtf8(m.text))->trigger();
    // The scene refreshes itself from the event loop; flush() does it at once, so the checks below
    // see the body in the new mode.
    window->context().scene()->flush();
    EXPECT_EQ(window->context().scene()->displayMode, m.mode);
    ASSERT_EQ(window->context().scene()->bodyObjects().size(), 1u);
    // Fetched again for each mode instead of once before the loop, so the test does not depend on
    // the scene keeping the same object when it redraws.
    const Handle(AIS_Shape) body = window->context().scene()->bodyObjects().begin()->second;
    EXPECT_EQ(body->DisplayMode(), m.drawn);
    EXPECT_EQ(body->Attributes()->FaceBoundaryDraw(), m.edges);
  }
  // The modes are plain entries: the last one chosen holds, none is ticked.
  findEntry(*display, QStringLiteral("Schattiert"))->trigger();
  findEntry(*display, QStringLiteral("Drahtmodell"))->trigger();
  EXPECT_EQ(window->context().scene()->displayMode, 2);
  for (const char* text : {"Schattiert mit Kanten", "Schattiert", "Drahtmodell"})
    EXPECT_FALSE(findEntry(*display, QString::fromUtf8(text))->isCheckable()) << text;
  QAction* perspective = findEntry(*display, QStringLiteral("Perspektive"));
  // Unlike the three modes, the projection is a ticked entry that each trigger flips, so it is
  // tried in both directions.
  EXPECT_FALSE(perspective->isChecked());
  perspective->trigger();
  EXPECT_TRUE(window->context().viewer()->isPerspective());
  perspective->trigger();
  EXPECT_FALSE(window->context().viewer()->isPerspective());
}

TEST(ViewBar, StandardViewButtonsTurnTheCameraAndFitShowsEverything) {
  auto window = shownWindow();
  committed(*window->context().document(), QStringLiteral("box"));
  QLayout* row = window->context().floatingBar()->layout();
  const auto button = [&](int index) { return qobject_cast<QToolButton*>(row->itemAt(index)->widget()); };
  // The buttons turn the camera by an animation, and a direction read before its end would lie
  // somewhere between the old and the new view.
  const auto settled = [&] {
    return QTest::qWaitFor([&] { return window->context().viewer()->ViewAnimation()->IsStopped(); }, 5000);
  };
  // The index is the button's place in the bar, separators counted. The direction points from the
  // scene to the eye, which is why the front view has −Y.
  const struct {
    int index;
    gp_Dir towardsEye;
  } cases[] = {
      {3, gp_Dir(0, -1, 0)},  // front
      {4, gp_Dir(0, 0, 1)},   // top
      {5, gp_Dir(1, 0, 0)},   // right
      {2, gp_Dir(1, -1, 1)},  // isometric
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(button(c.index)->toolTip().toStdString());
    button(c.index)->click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(viewDirection(*window).IsEqual(c.towardsEye, 1e-6))
        << viewDirection(*window).X() << " " << viewDirection(*window).Y() << " "
        << viewDirection(*window).Z();
  }

  // Zoomed far out, "fit" brings the box back to fill the view.
  window->context().viewer()->view->SetScale(window->context().viewer()->view->Scale() / 50);
  // Read after the scale was divided by 50. If it was 100 it is now 2, and fitting must bring it
  // above 20; the wide margin leaves room for a fit that differs from the one at the start.
  const double far = window->context().viewer()->view->Scale();
  button(0)->click();
  ASSERT_TRUE(settled());
  EXPECT_GT(window->context().viewer()->view->Scale(), far * 10);
}

TEST(ViewBar, CompactModeHidesThreeStandardViews) {
  // Set before the window is built, so it is in force from the start. Declared first, it is also
  // destroyed last, after the window.
  EnvGuard compact("TARVIK_COMPACT", "1");
  auto window = shownWindow();
  QStringList hidden;
  QLayout* row = window->context().floatingBar()->layout();
  // isHidden() asks whether the button itself was hidden; isVisible() would also be false for a
  // button whose parent is not shown.
  for (int i = 0; i < row->count(); ++i)
    if (row->itemAt(i)->widget()->isHidden()) hidden.append(row->itemAt(i)->widget()->toolTip());
  EXPECT_EQ(hidden, (QStringList{QStringLiteral("Vorne (1)"), QStringLiteral("Oben (7)"),
                                 QStringLiteral("Rechts (3)")}));
  EXPECT_TRUE(window->context().orbitButton()->isVisible());
}

TEST(ViewBar, LookAtTurnsToTheSketchOrAPlanarFaceOnly) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  committed(*controller, QStringLiteral("box"));
  // Placed 200 mm along X, clear of the box, so that each body can be hovered without the other
  // covering it.
  const int cylinder = committed(*controller, QStringLiteral("cylinder"), {{"x", "200 mm"}});
  const model::BuildState& built = controller->document().finalState;
  const auto lookAt = [&] {
    window->lookAtSelection();
    // The turn is animated; it must be over before the next view is set.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->context().viewer()->ViewAnimation()->IsStopped(); }, 5000));
  };

  // The box's front face (normal −Y) picked in the isometric view.
  const Bnd_Box box = boundsOf(built.bodies.begin()->second.shape);
  const gp_Pnt lo = box.CornerMin(), hi = box.CornerMax();
  // The point is the centre of the face with the smallest Y. The assertion guards the rest:
  // without a face detected there, the selection below would be empty and the test would prove
  // nothing.
  ASSERT_EQ(hoverAt(*window, gp_Pnt((lo.X() + hi.X()) / 2, lo.Y(), (lo.Z() + hi.Z()) / 2)), 1);
  window->context().viewer()->context->SelectDetected();
  ASSERT_EQ(window->context().scene()->selection().size(), 1);
  lookAt();
  // IsParallel() accepts both senses, so this checks that the view is square to the face without
  // saying from which side.
  EXPECT_TRUE(viewDirection(*window).IsParallel(gp_Dir(0, 1, 0), 1e-3))
      << viewDirection(*window).X() << " " << viewDirection(*window).Y() << " " << viewDirection(*window).Z();

  // A cylinder's side changes nothing.
  window->context().scene()->clearSelection();
  // The bodies are ordered by id, so the last one belongs to the feature added last. The next line
  // confirms it: dividing a body's id by 100 gives the id of its feature, as 201 / 100 gives 2.
  const int cylinderBody = std::prev(built.bodies.end())->first;
  ASSERT_EQ(cylinderBody / 100, cylinder);
  const Bnd_Box round = boundsOf(built.bodies.at(cylinderBody).shape);
  ASSERT_EQ(hoverAt(*window, sidePoint(round)), 1);
  window->context().viewer()->context->SelectDetected();
  // Taken after hoverAt() has set the isometric view, so any difference found later comes from
  // lookAt() alone.
  const gp_Dir before = viewDirection(*window);
  lookAt();
  EXPECT_TRUE(viewDirection(*window).IsEqual(before, 1e-9));

  // Nor does it when a planar face follows it in the selection: only the first face counts.
  ASSERT_EQ(hoverAt(*window, gp_Pnt((lo.X() + hi.X()) / 2, lo.Y(), (lo.Z() + hi.Z()) / 2)), 1);
  // The Add scheme keeps the cylinder's side as first in the selection and puts the planar face
  // behind it. A plain selection would replace it and turn this into the first case again.
  window->context().viewer()->context->SelectDetected(AIS_SelectionScheme_Add);
  ASSERT_EQ(window->context().scene()->selection().size(), 2);
  ASSERT_EQ(window->context().scene()->selection().front().id, cylinderBody);
  const gp_Dir beforeBoth = viewDirection(*window);
  lookAt();
  EXPECT_TRUE(viewDirection(*window).IsEqual(beforeBoth, 1e-9));

  // In sketch mode the sketch plane (XZ) decides, whatever was selected.
  window->startSketch(model::datumRef(model::OriginXZ));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // Turns the camera away once more, whatever view the start of the sketch left, so that lookAt()
  // really has something to do.
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  lookAt();
  EXPECT_TRUE(viewDirection(*window).IsParallel(gp_Dir(0, 1, 0), 1e-3));
  window->finishSketch(false);
}

TEST(ViewBar, SectionButtonShowsTheSectionStateWhoeverSwitchesIt) {
  auto window = shownWindow();
  committed(*window->context().document(), QStringLiteral("box"));
  QAction* command = window->context().commands().action(QStringLiteral("section"));
  ASSERT_NE(command, nullptr);
  QToolButton* button = window->context().sectionButton();
  ASSERT_NE(button, nullptr);

  // The command, then the button: the button switches the section off.
  command->trigger();
  EXPECT_TRUE(window->context().sectionActive());
  EXPECT_TRUE(button->isChecked());
  button->click();
  EXPECT_FALSE(window->context().sectionActive());
  EXPECT_FALSE(button->isChecked());
  // With the section off, no clipping plane may be left in the viewer, or the body would still be
  // drawn cut.
  EXPECT_TRUE(window->context().viewer()->clipPlane.IsNull());

  // The button, then the command: the mark follows each change.
  button->click();
  EXPECT_TRUE(window->context().sectionActive());
  EXPECT_TRUE(button->isChecked());
  command->trigger();
  EXPECT_FALSE(window->context().sectionActive());
  EXPECT_FALSE(button->isChecked());
}

TEST(ViewBar, OrbitButtonTwiceGivesTheLeftButtonBackToSelecting) {
  auto window = shownWindow();
  committed(*window->context().document(), QStringLiteral("box"));
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  QTest::qWait(100);
  // The first click hands the left button to orbiting, the second gives it back; the drag below
  // shows what the button does after that round trip.
  window->context().orbitButton()->click();
  window->context().orbitButton()->click();
  EXPECT_EQ(window->context().viewer()->cursor().shape(), Qt::ArrowCursor);

  app::Viewer& viewer = *window->context().viewer();
  const gp_Dir before = viewDirection(*window);
  // Sends mouse events straight to the view. Qt keeps two things apart: the button that caused the
  // event and the buttons held during it. A move while dragging therefore has NoButton as its
  // cause and LeftButton among those held.
  const auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(pos), QPointF(viewer.mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewer, &event);
  };
  // Three pixels in from opposite corners, so the rectangle encloses the fitted box completely.
  const QPoint from(3, 3), to(viewer.width() - 3, viewer.height() - 3);
  send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // A stop halfway makes it a drag with several moves instead of a jump from press to release.
  send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  QTest::qWait(50);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  QTest::qWait(50);
  EXPECT_FALSE(window->context().scene()->selection().isEmpty()) << "the rectangle selects again";
  EXPECT_TRUE(viewDirection(*window).IsEqual(before, 1e-9)) << "and turns nothing";
}

TEST(SketchModeBar, FinishesTheSketchAndShowsOnlyInSketchMode) {
  auto window = shownWindow();
  QFrame* hud = window->context().hud();
  EXPECT_EQ(hud->objectName(), QStringLiteral("Hud"));
  EXPECT_TRUE(hud->isHidden());
  auto* finish = hud->findChild<QToolButton*>(QStringLiteral("FinishSketch"));
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->text(), QStringLiteral("SKIZZE BEENDEN"));
  EXPECT_EQ(finish->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  // The text is compared as markup below, so the label has to treat it as rich text and not guess
  // the format.
  EXPECT_EQ(window->context().modeLabel()->textFormat(), Qt::RichText);
  EXPECT_FALSE(hud->findChildren<QLabel*>().first()->pixmap().isNull()) << "the sketch icon";

  window->startSketch(model::datumRef(model::OriginXY));
  EXPECT_TRUE(hud->isVisible());
  const app::Theme& theme = app::Theme::instance();
  // The sketch just started is the document's last feature, and its name is what the bar shows in
  // bold.
  const QString name = window->context().document()->document().features.back()->name;
  const QString text = QStringLiteral(
      "<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span style='color:%4;font-size:11px'>%5</span>");
  // The whole markup is compared, colours included. The editor's hint is escaped because it is
  // plain text put into HTML; a "<" in it would otherwise be read as a tag.
  EXPECT_EQ(window->context().modeLabel()->text(),
            text.arg(name, theme.success.name(), QStringLiteral("Leer – Werkzeug wählen und zeichnen"),
                     theme.textMute.name(), window->context().sketchEditor()->hintText().toHtmlEscaped()));
  // Open degrees of freedom turn the state to the accent colour.
  window->context().sketchEditor()->freeDegrees() = 3;
  window->context().sketchEditor()->undoStack().push_back(QJsonObject());
  // freeDegrees() and undoStack() give access by reference, so the test writes a state without
  // drawing anything. The signal then tells the window to bring its label up to date.
  Q_EMIT window->context().sketchEditor()->changed();
  EXPECT_TRUE(window->context().modeLabel()->text().contains(QStringLiteral("color:") + theme.accent.name()));
  finish->click();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_TRUE(hud->isHidden());

  // The other way out, beside it: the new sketch goes again.
  const std::size_t features = window->context().document()->document().features.size();
  window->startSketch(model::datumRef(model::OriginXY));
  auto* cancel = hud->findChild<QToolButton*>(QStringLiteral("CancelSketch"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("ABBRECHEN"));
  cancel->click();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().document()->document().features.size(), features);
  EXPECT_TRUE(hud->isHidden());
}

// The bar's label lays each text out once; it must measure and paint every
// text as a QLabel beside it does, in the bar's own style.
TEST(SketchModeBar, LabelMeasuresAndPaintsAsAQLabelWould) {
  auto window = shownWindow();
  window->startSketch(model::datumRef(model::OriginXY));
  QFrame* hud = window->context().hud();
  ASSERT_TRUE(hud->isVisible());
  // Both labels are children of the bar, so they inherit the same style sheet and font; with
  // another parent the sizes could differ for that reason alone. The bar owns and deletes them.
  auto* reference = new QLabel(hud);
  reference->setTextFormat(Qt::RichText);
  auto* label = new app::RichTextLabel(hud);
  const app::Theme& theme = app::Theme::instance();
  const QString bar = QStringLiteral(
      "<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span style='color:%4;font-size:11px'>%5</span>");
  // The samples cover a long second line, escaped angle brackets in a name, a very short name over
  // a longer state, a single line without markup and an empty text.
  const QString texts[] = {
      bar.arg(QStringLiteral("Skizze1"), theme.success.name(),
              QStringLiteral("Leer – Werkzeug wählen und zeichnen"), theme.textMute.name(),
              QStringLiteral("Klicken zum Auswählen · Ziehen verschiebt · Doppelklick auf Maß bearbeitet")),
      bar.arg(QStringLiteral("Skizze12 &lt;Träger&gt;"), theme.accent.name(),
              QStringLiteral("1203 Freiheitsgrade offen"), theme.textMute.name(),
              QStringLiteral("Lage des Texts „AB“ klicken (linke untere Ecke)")),
      bar.arg(QStringLiteral("S"), theme.accent.name(),
              QStringLiteral("Widersprüchlich – 2 Bedingung(en) nicht erfüllbar"), theme.textMute.name(),
              QStringLiteral("Punkt klicken")),
      QStringLiteral("Eine Zeile"),
      QString(),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    reference->setText(text);
    label->setText(text);
    // The hints are compared before any resizing, since a layout sizes the bar by them; a label
    // that measured too small would cut its text off.
    EXPECT_EQ(label->sizeHint(), reference->sizeHint());
    EXPECT_EQ(label->minimumSizeHint(), reference->minimumSizeHint());
    // At the size the bar gives it, and in a taller and wider place, where the
    // text stays left and centred.
    for (const QSize& size : {reference->sizeHint(), reference->sizeHint() + QSize(40, 17)}) {
      // The second size is 40 pixels wider and 17 taller. The odd height leaves half a pixel to
      // share out when the text is centred, so rounding has to agree as well.
      reference->resize(size);
      label->resize(size);
      const QImage expected = reference->grab().toImage();
      // Compares every pixel, so position, colour and smoothing of the text all have to match the
      // reference.
      EXPECT_EQ(label->grab().toImage(), expected) << size.width() << " x " << size.height();
    }
  }
  // A new font lays the text out again.
  QFont larger = label->font();
  // The label keeps its layout between uses. A changed font has to discard it, or the size would
  // still be that of the old font.
  larger.setPixelSize(20);
  reference->setFont(larger);
  label->setFont(larger);
  EXPECT_EQ(label->sizeHint(), reference->sizeHint());
}

TEST(ViewerMenu, EntriesFollowWhatLiesUnderTheCursor) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  // With an empty document nothing can lie under the cursor, so only the closing entries are left.
  EXPECT_EQ(viewerMenu(*window).entries, withStandard({}));

  // The origin's XY plane, in front of the other two at this point.
  window->context().scene()->setOriginVisible(true);
  window->context().scene()->flush();
  ASSERT_EQ(hoverAt(*window, gp_Pnt(20, -20, 0)), 5);
  // One call covers both sides of the entry: the list is read while the menu is open, then the
  // entry is triggered and has to start the sketch that the next lines check.
  EXPECT_EQ(viewerMenu(*window, QStringLiteral("Skizze auf XY-Ebene")).entries,
            withStandard({QStringLiteral("Skizze auf XY-Ebene")}));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller->document().features.back()->params.value("plane").toObject(),
            model::datumRef(model::OriginXY));
  window->finishSketch(false);
  // The planes are hidden again so that the hovers below meet the bodies and not an origin plane.
  window->context().scene()->setOriginVisible(false);
  window->context().scene()->flush();

  const int box = committed(*controller, QStringLiteral("box"));
  committed(*controller, QStringLiteral("cylinder"), {{"x", "200 mm"}});
  const model::BuildState& built = controller->document().finalState;
  const int boxBody = built.bodies.begin()->first;
  const Bnd_Box bounds = boundsOf(built.bodies.at(boxBody).shape);
  const gp_Pnt lo = bounds.CornerMin(), hi = bounds.CornerMax();
  // The centre of the top face, which the isometric view sees from above.
  const gp_Pnt top((lo.X() + hi.X()) / 2, (lo.Y() + hi.Y()) / 2, hi.Z());
  ASSERT_EQ(hoverAt(*window, top), 1);
  const QStringList onFace{QStringLiteral("Material und Farbe …"), QStringLiteral("Körper ausblenden"),
                           kSeparator};
  EXPECT_EQ(viewerMenu(*window, QStringLiteral("Körper ausblenden")).entries,
            withStandard(QStringList{QStringLiteral("Skizze auf Fläche")} + onFace));
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Ausblenden"));
  EXPECT_TRUE(controller->document().hidden.at(boxBody));
  // Undoing brings the hidden body back; without it the next hover over the same point would
  // detect nothing.
  window->context().commands().action(QStringLiteral("undo"))->trigger();

  // A planar face starts a sketch on itself.
  ASSERT_EQ(hoverAt(*window, top), 1);
  viewerMenu(*window, QStringLiteral("Skizze auf Fläche"));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  const QJsonObject plane = controller->document().features.back()->params.value("plane").toObject();
  // The sketch is tied to the face by a reference that names its body, unlike the origin plane
  // above, which is given by a datum reference.
  EXPECT_EQ(plane.value("kind").toString(), QStringLiteral("face"));
  EXPECT_EQ(plane.value("body").toInt(), boxBody);
  window->finishSketch(false);

  const int cylinderBody = std::prev(built.bodies.end())->first;
  const Bnd_Box round = boundsOf(built.bodies.at(cylinderBody).shape);
  ASSERT_EQ(hoverAt(*window, sidePoint(round)), 1);
  // The side of a cylinder is a face too and offers the body's entries, but it is not planar, so
  // the entry that starts a sketch on it is absent.
  EXPECT_EQ(viewerMenu(*window).entries, withStandard(onFace));

  // With the panel open only its two buttons.
  window->editFeature(box);
  EXPECT_EQ(viewerMenu(*window, QStringLiteral("Abbrechen")).entries,
            (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
  // A feature id of 0 shows that the panel no longer edits anything after "Abbrechen" was chosen
  // from the menu.
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  // Opens the panel for a new feature, so that "OK" from the menu can be seen to commit: the undo
  // label then carries the sphere's name.
  window->createFeature(QStringLiteral("sphere"), {});
  const QString sphere = controller->document().features.back()->name;
  viewerMenu(*window, QStringLiteral("OK"));
  EXPECT_EQ(controller->undoLabel(), sphere + QStringLiteral(" erstellen"));
}

TEST(ViewerMenu, SketchModeOffersToolsSelectionEntriesAndTheDimensionDisplay) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  const QStringList tools{QStringLiteral("@sk_line"),      QStringLiteral("@sk_rect"),
                          QStringLiteral("@sk_circle"),    QStringLiteral("@sk_arc3"),
                          QStringLiteral("@sk_dimension"), QStringLiteral("@sk_trim")};
  const QString display =
      QStringLiteral("Maße anzeigen als: Wert ✓ | Name (d1, d2 …) | Name = Wert / Formel");
  const QStringList head{QStringLiteral("Skizze beenden"), kSeparator};
  // The tick is still on "Wert" here, because the entries are read before the choice is triggered.
  // The new mode shows in the next line and as a moved tick in the next menu.
  EXPECT_EQ(viewerMenu(*window, QStringLiteral("Name (d1, d2 …)")).entries,
            head + tools + (QStringList{kSeparator, display, QStringLiteral("Skizze verwerfen")}));
  EXPECT_EQ(window->context().sketchEditor()->dimDisplayMode(), 1);

  // The id is put straight into the editor's selection without drawing an entity; a selection that
  // is not empty is enough for the extra entries.
  window->context().sketchEditor()->selectedEntities() = {1};
  const QStringList selected{
      kSeparator, QStringLiteral("@sk_construction"), QStringLiteral("Löschen"),
      QStringLiteral("Maße anzeigen als: Wert | Name (d1, d2 …) ✓ | Name = Wert / Formel"),
      QStringLiteral("Skizze verwerfen")};
  EXPECT_EQ(viewerMenu(*window).entries, head + tools + selected);
  // Selected constraints alone count as a selection too.
  window->context().sketchEditor()->selectedEntities().clear();
  // The entities were cleared just before, so the entries can only come from the selected
  // constraint.
  window->context().sketchEditor()->selectedConstraints() = {1};
  EXPECT_EQ(viewerMenu(*window).entries, head + tools + selected);
  const std::size_t withSketch = controller->document().features.size();
  viewerMenu(*window, QStringLiteral("Skizze verwerfen"));
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  // The sketch was new, so discarding it takes its feature out of the document again.
  EXPECT_EQ(controller->document().features.size(), withSketch - 1);
}

TEST(ViewerMenu, ADimensionUnderTheCursorGetsNoSketchEntries) {
  auto window = shownWindow();
  window->startSketch(model::datumRef(model::OriginXY));
  app::SketchEditor* editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  // Waits until the camera stands still, because the label's place in the widget is worked out
  // from the view and would move with it.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->context().viewer()->ViewAnimation()->IsStopped(); }, 5000));
  sketch::Sketch& sketch = *editor->sketch();
  const int a = sketch.addPoint({0, 0});
  const int b = sketch.addPoint({40, 0});
  // The two points are already 40 apart, so the dimension's value agrees with the drawing.
  const int dimension = sketch.addConstraint(sketch::Distance, a, b, -1, 40);
  const QPoint label = editor->dimensionLayout(*sketch.findConstraint(dimension)).center().toPoint();
  // Makes sure that the point really hits the dimension, or the missing entries below could have
  // another cause.
  ASSERT_EQ(editor->dimensionAt(label), dimension);
  // The dimension's own entries come from the editor; the tools and ways out stay away.
  const MenuSeen seen = probeMenu(
      *window, [&] { window->showViewerContextMenu(window->context().viewer()->mapToGlobal(label)); });
  for (const QString& entry :
       {QStringLiteral("Skizze beenden"), QStringLiteral("@sk_line"), QStringLiteral("Skizze verwerfen")})
    EXPECT_FALSE(seen.entries.contains(entry)) << entry.toStdString();
  // Off the label the full menu returns.
  const QPoint away = label + QPoint(0, 60);
  // The same check the other way round: 60 pixels further down there must be no dimension, so the
  // full menu is due.
  ASSERT_EQ(editor->dimensionAt(away), 0);
  EXPECT_TRUE(probeMenu(*window, [&] {
                window->showViewerContextMenu(window->context().viewer()->mapToGlobal(away));
              }).entries.contains(QStringLiteral("Skizze beenden")));
  window->finishSketch(false);
}

// A new area of the window is one module: its command, its panel over the
// view and its entry in the view's menu come without a line of the shell.
class ScratchModule : public app::WindowModule {
 public:
  explicit ScratchModule(app::WindowContext& context) : context_(context) {
    // The label is a child of the view's area, which owns it and deletes it; the module keeps a
    // plain pointer that must not be deleted here.
    panel = new QLabel(QStringLiteral("Kratzfeld"), context.viewerArea());
    panel->setFixedWidth(120);
    // Ranked after the command panel's: it lies above it.
    context.overlays().add(panel, {.anchor = app::OverlaySpot::BottomCentre, .rank = 35});
  }
  // Its row says what it does and when: as every command that starts new
  // work, it waits while a sketch or a feature is edited.
  void addCommands() override {
    // One row describes the command completely, and the window makes the action from it. The
    // ribbon, the menu and the tests then get at it by its id alone.
    context_.commands().add({.id = QStringLiteral("scratch"),
                             .text = QStringLiteral("Kratzen"),
                             .icon = QStringLiteral("help"),
                             .shortcut = QKeySequence(QStringLiteral("Ctrl+Alt+K")),
                             .tooltip = {},
                             .run =
                                 [this] {
                                   ++runs;
                                   auto* side = new app::SidePanel(QStringLiteral("KRATZER"), true,
                                                                   context_.viewerArea(), {.rank = 40});
                                   side->setObjectName(QStringLiteral("scratch"));
                                   app::openSidePanel(context_, side, QStringLiteral("scratch"));
                                 },
                             .isActive = app::whenNoEditIsOpen(context_)});
  }
  // Fetches the action by id, so addCommands() must have run before; otherwise there would be no
  // action to put on the button.
  void addRibbonPages() override {
    app::Ribbon::makeButton(
        context_.ribbon()->addGroup(context_.ribbonPages().solidPage, QStringLiteral("Kratzer")),
        context_.commands().action(QStringLiteral("scratch")), true);
  }
  // Adds one entry of the module's own and the shared action of its command. With false returned,
  // the window goes on to add its standard entries, as the test below sees; both entries put in
  // here count in the same counter.
  bool fillViewerMenu(QMenu* menu, const QPoint&) override {
    QObject::connect(menu->addAction(QStringLiteral("Kratzen hier")), &QAction::triggered,
                     [this] { ++runs; });
    menu->addAction(context_.commands().action(QStringLiteral("scratch")));
    return false;
  }

  QLabel* panel = nullptr;
  int runs = 0;

 private:
  app::WindowContext& context_;
};

TEST(WindowModules, AScratchModuleAddsACommandAnOverlayAndAMenuEntry) {
  ScratchModule* scratch = nullptr;
  // Registered before the window is built, since a window asks the factories while it comes into
  // being. The factory hands the module to the window and leaves only a plain pointer for the
  // test, valid as long as that window lives.
  app::registerWindowModule(QStringLiteral("scratch"), [&scratch](app::WindowContext& context) {
    auto module = std::make_unique<ScratchModule>(context);
    scratch = module.get();
    return module;
  });
  auto window = shownWindow();
  // Taken out at once: the lambda refers to a local variable, and the registry serves each window
  // built later in this process.
  app::unregisterWindowModule(QStringLiteral("scratch"));
  ASSERT_NE(scratch, nullptr);

  QAction* command = window->context().commands().action(QStringLiteral("scratch"));
  ASSERT_NE(command, nullptr);
  command->trigger();
  EXPECT_EQ(scratch->runs, 1);
  EXPECT_TRUE(sidePanelOpen(*window));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  // Closing removes the panel by a deferred delete, which is carried out here so that the next
  // check does not still find it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(sidePanelOpen(*window));

  // The ribbon, the command search and the shortcut all reach its action.
  const auto buttons = window->context().ribbon()->findChildren<QToolButton*>();
  // The button is recognised by its default action being the very same object, not by a caption
  // that another command could share.
  EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                          [command](const QToolButton* b) { return b->defaultAction() == command; }));
  // Held by a QPointer because the popup may delete itself once a command has been chosen; the
  // pointer then reads as null instead of dangling.
  QPointer<app::CommandSearch> search =
      new app::CommandSearch(&window->context().commands().actions(), window.get());
  // Small letters and just the beginning of the word have to find "Kratzen", and nothing else.
  search->searchField->setText(QStringLiteral("kratz"));
  ASSERT_EQ(search->resultList->count(), 1);
  EXPECT_TRUE(search->resultList->item(0)->text().startsWith(QStringLiteral("Kratzen")));
  // Chosen there, it runs once the popup has gone.
  search->activateCurrent();
  EXPECT_TRUE(QTest::qWaitFor([&] { return scratch->runs == 2; }, tvk::test::kHangGuardMs));
  EXPECT_TRUE(search.isNull() || !search->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(sidePanelOpen(*window));
  EXPECT_EQ(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
  // A shortcut works in the window only if the action has been added to it as a widget, so this
  // list is checked besides the key sequence itself.
  EXPECT_TRUE(window->QWidget::actions().contains(command));

  // Held back while a sketch is edited, without a guard of its own.
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_FALSE(command->isEnabled());
  // Triggering a disabled action does nothing, so the counter stays at 2 even though the module's
  // own code makes no such test.
  command->trigger();
  EXPECT_EQ(scratch->runs, 2);
  window->finishSketch(false);
  EXPECT_TRUE(command->isEnabled());

  window->resize(1300, 820);
  // Places the overlays right away for the new size, without waiting for a resize to be handled by
  // the event loop.
  window->layoutOverlays();
  const QRect view = window->context().viewerArea()->rect();
  // QRect::bottom() is the last row inside a rectangle, for the panel and the view alike, so their
  // difference is exactly the margin.
  EXPECT_EQ(scratch->panel->geometry().bottom(), view.bottom() - app::OverlayPlacement::kMargin);
  EXPECT_EQ(scratch->panel->x(), (view.width() - scratch->panel->width()) / 2);
  // Placed after the view bar and the command panel, it lies above both.
  const QObjectList& children = window->context().viewerArea()->children();
  // Siblings are drawn in the order of this list, so a higher index means lying above. The panel's
  // rank has to place it after the view bar and the command panel.
  EXPECT_GT(children.indexOf(scratch->panel), children.indexOf(window->context().floatingBar()));
  EXPECT_GT(children.indexOf(scratch->panel), children.indexOf(window->context().commandPanel()));

  // The module's entries come first, its own and its command's; the window's
  // own entries stay.
  const MenuSeen seen = viewerMenu(*window, QStringLiteral("Kratzen hier"));
  EXPECT_EQ(seen.entries, withStandard({QStringLiteral("Kratzen hier"), QStringLiteral("@scratch")}));
  EXPECT_EQ(scratch->runs, 3);

  // Windows built later go without it.
  auto later = std::make_unique<MainWindow>();
  // The factory is no longer registered, so a second window finds no such command while the first
  // one keeps its own.
  EXPECT_EQ(later->context().commands().action(QStringLiteral("scratch")), nullptr);
}

// A window built without a module goes without its commands: no button, no
// menu entry, no search hit, and the rest of the window stands as before.
TEST(WindowModules, AWindowWithoutAModuleHasNoneOfItsCommands) {
  // A factory that returns null stands for a window without that module; the window has to cope
  // with getting nothing.
  const auto without = [](app::WindowContext&) -> std::unique_ptr<app::WindowModule> { return nullptr; };
  app::registerWindowModule(QStringLiteral("measuring"), without);
  auto window = shownWindow();
  // The real module is registered again as soon as the window stands. The registry is shared by
  // the whole process, and later tests need measuring in their windows.
  app::registerWindowModule(QStringLiteral("measuring"), [](app::WindowContext& context) {
    return std::make_unique<app::MeasuringModule>(context);
  });

  const app::CommandRegistry& commands = window->context().commands();
  // Three commands come from this one module, so all three have to be missing, while "mass" below
  // belongs elsewhere and stays.
  for (const char* id : {"measure", "section", "interference"})
    EXPECT_EQ(commands.action(QString::fromLatin1(id)), nullptr) << id;
  ASSERT_NE(commands.action(QStringLiteral("mass")), nullptr);
  QStringList texts;
  for (const QToolButton* button : window->context().ribbon()->findChildren<QToolButton*>())
    texts << button->text();
  EXPECT_FALSE(texts.contains(QStringLiteral("Messen")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Masse")));

  QStringList standard = withStandard({});
  // Only this entry drops out; the order and the separator of the remaining ones stay as they
  // were.
  standard.removeAll(QStringLiteral("@measure"));
  EXPECT_EQ(viewerMenu(*window).entries, standard);
  QPointer<app::CommandSearch> search = new app::CommandSearch(&commands.actions(), window.get());
  search->searchField->setText(QStringLiteral("Messen (M)"));
  EXPECT_EQ(search->resultList->count(), 0);
  search->close();
}

TEST(BrowserMenu, BodyEntriesRenameAndExportOneBody) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  committed(*controller, QStringLiteral("box"));
  const int body = controller->document().finalState.bodies.begin()->first;
  const QString original = controller->document().bodyName(body);
  EXPECT_EQ(
      browserMenu(*window, Browser::BodyRow, body).entries,
      (QStringList{QStringLiteral("Material und Farbe …"), QStringLiteral("Umbenennen …"),
                   QStringLiteral("Als STEP/STL exportieren …"), QStringLiteral("Masseeigenschaften")}));

  // Blank or cancelled prompts change nothing.
  for (const auto& [button, text] : {std::pair{"OK", "   "}, std::pair{"Abbrechen", "Welle"}}) {
    ModalAnswer answer(QString::fromLatin1(button), QString::fromLatin1(text));
    browserMenu(*window, Browser::BodyRow, body, QStringLiteral("Umbenennen …"));
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_EQ(controller->document().bodyName(body), original);
    // The last undo step is still the creation of the box, so the refused renaming left no entry
    // in the history either.
    EXPECT_EQ(controller->undoLabel(), QStringLiteral("box erstellen"));
  }
  {
    // The blanks around the name are there to be trimmed; the document must end up with "Welle"
    // alone.
    ModalAnswer answer(QStringLiteral("OK"), QStringLiteral("  Welle "));
    browserMenu(*window, Browser::BodyRow, body, QStringLiteral("Umbenennen …"));
    EXPECT_EQ(answer.seen().title, QStringLiteral("Körper umbenennen"));
  }
  EXPECT_EQ(controller->document().bodyName(body), QStringLiteral("Welle"));
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Körper umbenennen"));

  {
    // The entry exports this one body, beside a second one that is visible.
    committed(*controller, QStringLiteral("box"));
    ASSERT_EQ(controller->document().finalState.bodies.size(), 2u);
    TempDir dir;
    const QString path = dir.file("welle.step");
    FileDialogAnswers files(path);
    browserMenu(*window, Browser::BodyRow, body, QStringLiteral("Als STEP/STL exportieren …"));
    // Exactly one file dialog is asked for: the entry goes straight to the file name.
    EXPECT_EQ(files.requests.size(), 1);
    const io::ImportResult exported = io::importShapes(path);
    // The file is read back: one body out of the two in the document, under the name given above.
    ASSERT_EQ(exported.bodies.size(), 1);
    EXPECT_EQ(exported.bodies[0].name, QStringLiteral("Welle"));
  }
  // The mass dialog opens over the window.
  {
    ModalAnswer answer(QStringLiteral("Schließen"));
    browserMenu(*window, Browser::BodyRow, body, QStringLiteral("Masseeigenschaften"));
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_EQ(answer.seen().title, QStringLiteral("Masseeigenschaften"));
  }
}

TEST(BrowserMenu, RowsOfOtherKinds) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  EXPECT_EQ(browserMenu(*window, Browser::ParametersRow, 0).entries,
            QStringList{QStringLiteral("Parameter bearbeiten …")});
  // For these rows no popup may open at all, which probeMenu() reports as not shown.
  for (const int kind : {Browser::DocumentRow, Browser::BodiesFolder, Browser::OriginAxisRow})
    EXPECT_FALSE(browserMenu(*window, kind, 0).shown) << kind;

  EXPECT_EQ(browserMenu(*window, Browser::OriginPlaneRow, model::OriginXZ,
                        QStringLiteral("Skizze auf dieser Ebene"))
                .entries,
            QStringList{QStringLiteral("Skizze auf dieser Ebene")});
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  const model::Feature& sketch = *controller->document().features.back();
  // The row's id selects the plane: the new sketch must lie on XZ, the one asked for, and not on a
  // default plane.
  EXPECT_EQ(sketch.params.value("plane").toObject(), model::datumRef(model::OriginXZ));
  window->finishSketch(false);

  const int sketchId = committed(*controller, QStringLiteral("sketch"));
  // Only the first entry is of interest here. value(0) gives an empty string if no menu opened, so
  // the check fails cleanly instead of reading past the list.
  EXPECT_EQ(browserMenu(*window, Browser::SketchRow, sketchId).entries.value(0),
            QStringLiteral("Skizze bearbeiten"));
  const int datum = committed(*controller, QStringLiteral("plane"));
  EXPECT_EQ(browserMenu(*window, Browser::DatumPlaneRow, datum).entries.value(0),
            QStringLiteral("Feature bearbeiten"));
}

TEST(BrowserMenu, ComponentsAndMates) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  model::Document& document = controller->document();
  // The component's path is relative, and this folder is what it is resolved against when the part
  // is opened below.
  document.folder = QDir::tempPath();
  model::Component fixed;
  fixed.id = 50;
  fixed.name = QStringLiteral("Welle");
  fixed.path = QStringLiteral("teile/welle.tvpart");
  fixed.grounded = true;
  model::Component loose;
  loose.id = 51;
  loose.name = QStringLiteral("Lager");
  loose.hidden = true;
  document.components = {fixed, loose};
  // The first mate joins the two components; the second joins 51 to an id for which the document
  // has no component. Removing component 50 may therefore take only the first one along.
  model::Mate between, other;
  between.id = 60;
  between.a.comp = 51;
  between.b.comp = 50;
  other.id = 61;
  other.a.comp = 51;
  other.b.comp = 52;
  document.mates = {between, other};
  // The ids above are set by hand, up to 61. The counter is moved past them so that anything
  // created later cannot receive one of them again.
  document.nextId = 70;
  controller->commit(QStringLiteral("Baugruppe"));

  QString program;
  QStringList arguments;
  // Records the call instead of starting a second program, and reports success to the window.
  app::platform::setProgramLauncher([&](const QString& p, const QStringList& a) {
    program = p;
    arguments = a;
    return true;
  });
  EXPECT_EQ(
      browserMenu(*window, Browser::ComponentRow, 50, QStringLiteral("In neuem Fenster öffnen")).entries,
      (QStringList{QStringLiteral("Fixierung lösen"), QStringLiteral("Bewegen …"),
                   QStringLiteral("Ausblenden"), QStringLiteral("In neuem Fenster öffnen"), kSeparator,
                   QStringLiteral("Entfernen")}));
  // Put back before the checks, as the launcher is shared by the process and the lambda refers to
  // local variables.
  app::platform::setProgramLauncher({});
  EXPECT_EQ(program, QCoreApplication::applicationFilePath());
  EXPECT_EQ(arguments, QStringList{QDir(QDir::tempPath()).filePath(QStringLiteral("teile/welle.tvpart"))});

  // This component has no path, so there is nothing to open in a new window; and as it is loose
  // and hidden, the entries read "Fixieren" and "Einblenden".
  EXPECT_EQ(browserMenu(*window, Browser::ComponentRow, 51, QStringLiteral("Fixieren")).entries,
            (QStringList{QStringLiteral("Fixieren"), QStringLiteral("Bewegen …"),
                         QStringLiteral("Einblenden"), kSeparator, QStringLiteral("Entfernen")}));
  EXPECT_EQ(toastText(*window), QStringLiteral("Lager ist fixiert"));
  EXPECT_TRUE(controller->document().findComponent(51)->grounded);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Komponente fixieren"));
  // The component was fixed by the previous choice, so moving it is refused with a hint instead of
  // starting.
  browserMenu(*window, Browser::ComponentRow, 51, QStringLiteral("Bewegen …"));
  EXPECT_EQ(toastText(*window), QStringLiteral("Die Komponente ist fixiert – zuerst lösen"));
  browserMenu(*window, Browser::ComponentRow, 51, QStringLiteral("Einblenden"));
  EXPECT_FALSE(controller->document().findComponent(51)->hidden);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Komponente ein-/ausblenden"));
  // No component has this id, so no menu may open.
  EXPECT_FALSE(browserMenu(*window, Browser::ComponentRow, 99).shown);

  EXPECT_EQ(browserMenu(*window, Browser::MateRow, 61, QStringLiteral("Unterdrücken / aktivieren")).entries,
            (QStringList{QStringLiteral("Unterdrücken / aktivieren"), QStringLiteral("Löschen")}));
  EXPECT_TRUE(controller->document().mates.back().suppressed);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Beziehung unterdrücken"));

  // Removing the shaft takes the mate that names it along, in one step.
  browserMenu(*window, Browser::ComponentRow, 50, QStringLiteral("Entfernen"));
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Komponente entfernen"));
  // One component and one mate remain, and the mate left is the one that does not name component
  // 50.
  ASSERT_EQ(controller->document().components.size(), 1u);
  ASSERT_EQ(controller->document().mates.size(), 1u);
  EXPECT_EQ(controller->document().mates.front().id, 61);
  // A single undo has to restore both lists; if the mate had been removed in a step of its own, it
  // would still be missing here.
  window->context().commands().action(QStringLiteral("undo"))->trigger();
  EXPECT_EQ(controller->document().components.size(), 2u);
  EXPECT_EQ(controller->document().mates.size(), 2u);

  browserMenu(*window, Browser::MateRow, 61, QStringLiteral("Löschen"));
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Beziehung löschen"));
  ASSERT_EQ(controller->document().mates.size(), 1u);
  EXPECT_EQ(controller->document().mates.front().id, 60);
}

TEST(TimelineMenu, EditRollbackSuppressRenameAndDelete) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int sketch = committed(*controller, QStringLiteral("sketch"));
  const int box = committed(*controller, QStringLiteral("box"));
  committed(*controller, QStringLiteral("cylinder"));
  // An id without a feature opens no menu.
  EXPECT_FALSE(timelineMenu(*window, 12345).shown);
  EXPECT_EQ(timelineMenu(*window, sketch).entries.value(0), QStringLiteral("Skizze bearbeiten"));
  EXPECT_EQ(timelineMenu(*window, box, QStringLiteral("Zeitachse hierher zurückrollen")).entries,
            (QStringList{QStringLiteral("Feature bearbeiten"),
                         QStringLiteral("Zeitachse hierher zurückrollen"), QStringLiteral("Unterdrücken"),
                         QStringLiteral("Umbenennen …"), kSeparator, QStringLiteral("Löschen")}));
  // The position counts the features that stay in effect: the sketch and the box, with the
  // cylinder behind it rolled back.
  EXPECT_EQ(controller->document().rollback, 2);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Zeitachse verschieben"));

  timelineMenu(*window, box, QStringLiteral("Unterdrücken"));
  EXPECT_TRUE(controller->document().findFeature(box)->suppressed);
  // The third entry changes its caption with the state. It is read while the box is suppressed,
  // then triggered, which lifts the suppression again.
  EXPECT_EQ(timelineMenu(*window, box, QStringLiteral("Unterdrückung aufheben")).entries.value(2),
            QStringLiteral("Unterdrückung aufheben"));
  EXPECT_FALSE(controller->document().findFeature(box)->suppressed);
  // The undo command names the step it would take back, so its tool tip has to follow the latest
  // label.
  EXPECT_EQ(window->context().commands().action(QStringLiteral("undo"))->toolTip(),
            QStringLiteral("Rückgängig: Unterdrückung aufheben"));

  {
    ModalAnswer answer(QStringLiteral("OK"), QStringLiteral(" Grundplatte  "));
    timelineMenu(*window, box, QStringLiteral("Umbenennen …"));
    EXPECT_EQ(answer.seen().title, QStringLiteral("Umbenennen"));
  }
  EXPECT_EQ(controller->document().findFeature(box)->name, QStringLiteral("Grundplatte"));
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Umbenennen"));
  {
    // A name of blanks is accepted by the button but must leave the earlier name in place.
    ModalAnswer answer(QStringLiteral("OK"), QStringLiteral("  "));
    timelineMenu(*window, box, QStringLiteral("Umbenennen …"));
  }
  EXPECT_EQ(controller->document().findFeature(box)->name, QStringLiteral("Grundplatte"));

  timelineMenu(*window, box, QStringLiteral("Feature bearbeiten"));
  EXPECT_EQ(window->context().commandPanel()->featureId, box);
  // Closes the panel without a change, so that the deletion below does not meet an open edit.
  window->context().commandPanel()->cancel();
  timelineMenu(*window, box, QStringLiteral("Löschen"));
  EXPECT_EQ(controller->document().findFeature(box), nullptr);
  // The label carries the name given above, not the type or the original name.
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Grundplatte löschen"));
}

// The window's picture with a popup of its own drawn where it stands.
QImage withPopup(MainWindow& window, QWidget& popup) {
  // The popup is a window of its own and therefore missing from the main window's picture; it is
  // grabbed separately and painted in.
  QImage image = grabWidgetImage(&window);
  QPainter painter(&image);
  // The popup's top left corner is taken to screen coordinates and from there into the window's,
  // which gives the place where it stands on screen.
  painter.drawPixmap(window.mapFromGlobal(popup.mapToGlobal(QPoint(0, 0))), popup.grab());
  return image;
}

TEST(ViewBarAndMenusScreens, BarMenuAndCommandSearch) {
  auto window = shownWindow();
  window->resize(1400, 860);
  DocumentController* controller = window->context().document();
  committed(*controller, QStringLiteral("box"));
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  // Saving a picture does not create its folder, so the folder has to exist first.
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(grabWidgetImage(window.get()).save(QStringLiteral(TVK_SCREENS_DIR "/view-bar.png")));

  const model::BuildState& built = controller->document().finalState;
  const Bnd_Box bounds = boundsOf(built.bodies.begin()->second.shape);
  const gp_Pnt lo = bounds.CornerMin(), hi = bounds.CornerMax();
  const gp_Pnt top((lo.X() + hi.X()) / 2, (lo.Y() + hi.Y()) / 2, hi.Z());
  ASSERT_EQ(hoverAt(*window, top), 1);
  // Fits the view again after the hover and waits for it to be drawn. The point has to be
  // projected anew afterwards, because its place in the widget may have changed.
  window->context().viewer()->fitAll(false);
  QTest::qWait(200);
  const QPoint at = window->context().viewer()->projectToWidget(top);
  // Redraws at once, so that the highlighted face is in the picture together with its menu.
  window->context().viewer()->context->MoveTo(at.x(), at.y(), window->context().viewer()->view, true);
  bool saved = false;
  probeMenu(
      *window, [&] { window->showViewerContextMenu(window->context().viewer()->mapToGlobal(at)); }, {},
      [&](QMenu& menu) {
        QTest::qWait(100);
        // Taken from inside the probe, the one moment when the menu is open; the result is kept
        // and checked after the probe has returned.
        saved = withPopup(*window, menu).save(QStringLiteral(TVK_SCREENS_DIR "/context-menu.png"));
      });
  EXPECT_TRUE(saved);

  QPointer<app::CommandSearch> search =
      new app::CommandSearch(&window->context().commands().actions(), window.get());
  search->show();
  // Typed key by key into the field, so the results are filtered as they are for a user.
  QTest::keyClicks(search->searchField, QStringLiteral("skizze"));
  QTest::qWait(100);
  EXPECT_GT(search->resultList->count(), 1);
  EXPECT_TRUE(withPopup(*window, *search).save(QStringLiteral(TVK_SCREENS_DIR "/command-search.png")));
  search->close();
}

// The popup is a rectangular window under its rounded border: over a white
// window, the screen shows white in its corners and its own background inside.
TEST(CommandSearchLook, NothingOfThePopupShowsOutsideItsRoundedBorder) {
  auto window = shownWindow();
  QWidget white;
  // Without a frame the white area fills the whole geometry, so the popup's corners have nothing
  // but white behind them.
  white.setWindowFlag(Qt::FramelessWindowHint);
  white.setAutoFillBackground(true);
  QPalette palette = white.palette();
  palette.setColor(QPalette::Window, Qt::white);
  white.setPalette(palette);
  white.setGeometry(window->geometry());
  white.show();
  // Both windows must really be on the screen before it is grabbed; before that the picture could
  // show what lay there earlier.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&white));
  QPointer<app::CommandSearch> search =
      new app::CommandSearch(&window->context().commands().actions(), &white);
  search->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(search.data()));
  QTest::qWait(200);

  // All window tests share one X server: a window of a test running beside
  // this one may cover the popup. Without a window manager a raise takes effect
  // at once, so raising and grabbing again tells such a passer-by from a popup
  // whose corners really show.
  const QRect frame(search->mapToGlobal(QPoint(0, 0)), search->size());
  QImage screen;
  const auto looksRounded = [&] {
    // Pixels count from 0, so the last column and row are one less than the size; the four points
    // are the outermost corners of the picture.
    const int w = screen.width() - 1, h = screen.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
      if (screen.pixelColor(corner) != QColor(Qt::white)) return false;
    // Two points three pixels inside the left and the top edge must not be white. Without them a
    // popup that was not drawn at all would pass, as the white window alone satisfies the corners.
    for (const QPoint inside : {QPoint(3, screen.height() / 2), QPoint(screen.width() / 2, 3)})
      if (screen.pixelColor(inside) == QColor(Qt::white)) return false;
    return true;
  };
  // Up to five grabs, ending with the first that looks right. From the second on, the white window
  // is raised first and the popup after it, so the popup ends up on top.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) {
      white.raise();
      search->raise();
      QTest::qWait(300);
    }
    // Grabs the screen and not the widget: a picture of the widget alone would not show what
    // stands behind its corners.
    screen = search->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    // The grab is in device pixels: at a ratio of 2, a popup of 400 × 300 gives 800 × 600. Another
    // size would mean that the corners looked at are not the popup's.
    ASSERT_EQ(screen.size(), frame.size() * search->devicePixelRatio());
    if (looksRounded()) break;
  }
  const int w = screen.width() - 1, h = screen.height() - 1;
  // Repeats the test point by point on the last picture, so that a failure names the position and
  // colour instead of a bare false.
  for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
    EXPECT_EQ(screen.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
  for (const QPoint inside : {QPoint(3, screen.height() / 2), QPoint(screen.width() / 2, 3)})
    EXPECT_NE(screen.pixelColor(inside), QColor(Qt::white)) << inside.x() << "," << inside.y();
  search->close();
}

}  // namespace
}  // namespace tvk::test
