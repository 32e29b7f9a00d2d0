// Sketch input in the shown main window: keys, drawing with the tools and
// their automatic constraints, selecting and dragging, the editing keys and
// the sketch commands, driven through the real 3D view at a fixed top view
// where one pixel is 0.1 mm.
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineActions.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/SketchWindowFixture.h"

#include <AIS_AnimationCamera.hxx>

#include <QAction>
#include <QCommandLineParser>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

class SketchInputTest : public SketchWindowFixture {
 protected:
  // Window shortcuts fire only in the active window; without a window
  // manager (or with other windows on the same display) the test makes it so.
  void activate() {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isActiveWindow(); }, tvk::test::kHangGuardMs));
  }

  // Hit testing and snapping belong to the editor's core; without them no
  // click reaches the plane and a test through the view means nothing.
  bool coreMissing() const {
    Vec2 at;
    return !editor->planePoint(
        QPoint(window->context().viewer()->width() / 2, window->context().viewer()->height() / 2), at);
  }

  // Where a click at p lands on the plane: p within one pixel.
  Vec2 at(Vec2 p) const {
    Vec2 v;
    editor->planePoint(pixel(p), v);
    return v;
  }

  void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    app::Viewer* viewer = window->context().viewer();
    QMouseEvent event(type, QPointF(at), viewer->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(viewer, &event);
  }
  void clickAt(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, modifiers);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  void click(Vec2 p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { clickAt(pixel(p), modifiers); }
  void doubleClick(Vec2 p) {
    click(p);
    send(QEvent::MouseButtonDblClick, pixel(p), Qt::LeftButton, Qt::LeftButton);
    if (window->context().sketchEditor())
      send(QEvent::MouseButtonRelease, pixel(p), Qt::LeftButton, Qt::NoButton);
  }
  // Press at a, moves in steps to b, release there.
  void dragFromTo(QPoint a, QPoint b, int steps = 4) {
    send(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
      send(QEvent::MouseMove, a + (b - a) * i / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  }
  // Offered to the editor directly: true when it consumed the key.
  bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    return editor->keyPress(&event);
  }

  // Empties the sketch and both histories of the editor.
  void clearSketch() {
    sketch().clear();
    editor->selectedEntities().clear();
    editor->selectedConstraints().clear();
    editor->setTool(SketchEditor::Select);
    editor->refresh();
    editor->undoStack().clear();
    editor->redoStack().clear();
  }

  int count(int kind) {
    return int(std::count_if(sketch().entities.begin(), sketch().entities.end(),
                             [kind](const sketch::Entity& e) { return e.kind == kind; }));
  }
  int countConstraints(int type) {
    return int(std::count_if(sketch().constraints.begin(), sketch().constraints.end(),
                             [type](const sketch::Constraint& c) { return c.type == type; }));
  }
  std::vector<int> constraintTypes() {
    std::vector<int> types;
    for (const sketch::Constraint& c : sketch().constraints) types.push_back(c.type);
    return types;
  }
  const sketch::Entity* first(int kind, bool construction = false) {
    for (const sketch::Entity& e : sketch().entities)
      if (e.kind == kind && e.construction == construction) return &e;
    return nullptr;
  }
};

#define REQUIRE_CORE() ASSERT_FALSE(coreMissing()) << "the editor maps view pixels to the sketch plane"

TEST_F(SketchInputTest, KeysChooseToolsAndConstraintsAndPassOnWhatTheyLeave) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool consumed;
    int tool;  // -1: unchanged (Select)
    int kind;  // constraint kind, -1: not asked
  };
  const Case cases[] = {
      {Qt::Key_L, Qt::NoModifier, true, SketchEditor::Line, -1},
      {Qt::Key_R, Qt::NoModifier, true, SketchEditor::Rect, -1},
      {Qt::Key_C, Qt::NoModifier, true, SketchEditor::Circle, -1},
      {Qt::Key_A, Qt::NoModifier, true, SketchEditor::Arc3, -1},
      {Qt::Key_P, Qt::NoModifier, true, SketchEditor::Point, -1},
      {Qt::Key_E, Qt::NoModifier, true, SketchEditor::Ellipse, -1},
      {Qt::Key_S, Qt::NoModifier, true, SketchEditor::Spline, -1},
      {Qt::Key_T, Qt::NoModifier, true, SketchEditor::Trim, -1},
      {Qt::Key_D, Qt::NoModifier, true, SketchEditor::Dimension, -1},
      {Qt::Key_F, Qt::ShiftModifier, true, SketchEditor::Fillet, -1},
      {Qt::Key_L, Qt::ShiftModifier, true, SketchEditor::Line, -1},
      {Qt::Key_L, Qt::ControlModifier, false, -1, -1},
      {Qt::Key_L, Qt::AltModifier, false, -1, -1},
      {Qt::Key_Q, Qt::NoModifier, false, -1, -1},
      {Qt::Key_H, Qt::NoModifier, true, SketchEditor::Constraint, sketch::Horizontal},
      {Qt::Key_V, Qt::NoModifier, true, SketchEditor::Constraint, sketch::Vertical},
  };
  for (const Case& c : cases) {
    editor->setTool(SketchEditor::Select);
    EXPECT_EQ(key(c.key, c.modifiers), c.consumed) << c.key;
    EXPECT_EQ(editor->tool(), c.tool < 0 ? SketchEditor::Select : c.tool) << c.key;
    if (c.kind >= 0) {
      EXPECT_EQ(editor->constraintKind(), c.kind) << c.key;
    }
  }

  // Through the window: F stays with "fit", the letters of the disabled
  // feature and sketch commands reach the editor.
  activate();
  QSignalSpy fit(window->context().commands().action(QStringLiteral("fit")), &QAction::triggered);
  editor->setTool(SketchEditor::Select);
  QTest::keyClick(window->context().viewer(), Qt::Key_F);
  EXPECT_EQ(fit.count(), 1);
  EXPECT_EQ(editor->tool(), SketchEditor::Select);
  QTest::keyClick(window->context().viewer(), Qt::Key_F, Qt::ShiftModifier);
  EXPECT_EQ(editor->tool(), SketchEditor::Fillet);
  QTest::keyClick(window->context().viewer(), Qt::Key_E);
  EXPECT_EQ(editor->tool(), SketchEditor::Ellipse);
  QTest::keyClick(window->context().viewer(), Qt::Key_S);
  EXPECT_EQ(editor->tool(), SketchEditor::Spline);
  QTest::keyClick(window->context().viewer(), Qt::Key_H);
  EXPECT_EQ(editor->tool(), SketchEditor::Constraint);
  EXPECT_EQ(window->context().sketchEditor(), editor);
  EXPECT_TRUE(app::pickingPlane(*window) == false);
}

TEST_F(SketchInputTest, EscUnwindsStepToolThenSelection) {
  editor->setTool(SketchEditor::Line);
  editor->clickPoints() = {Vec2{1, 1}};
  editor->clickSnaps() = {app::SnapResult{}};
  EXPECT_TRUE(key(Qt::Key_Escape));
  EXPECT_TRUE(editor->clickPoints().empty());
  EXPECT_EQ(editor->tool(), SketchEditor::Line);
  EXPECT_TRUE(key(Qt::Key_Escape));
  EXPECT_EQ(editor->tool(), SketchEditor::Select);
  editor->selectedEntities() = {sketch().addPoint({5, 5})};
  EXPECT_TRUE(key(Qt::Key_Escape));
  EXPECT_TRUE(editor->selectedEntities().empty());
  EXPECT_FALSE(key(Qt::Key_Escape));

  // A spline of two points is kept, one of a single point is dropped.
  editor->setTool(SketchEditor::Spline);
  editor->clickPoints() = {Vec2{1, 1}, Vec2{5, 3}};
  editor->clickSnaps().assign(2, app::SnapResult{});
  for (size_t k = 0; k < 2; ++k) editor->clickSnaps()[k].position = editor->clickPoints()[k];
  EXPECT_TRUE(key(Qt::Key_Escape));
  EXPECT_EQ(count(sketch::Spline), 1);
  EXPECT_TRUE(editor->clickPoints().empty());
  EXPECT_EQ(editor->tool(), SketchEditor::Spline);
  editor->clickPoints() = {Vec2{1, 1}};
  editor->clickSnaps() = {app::SnapResult{}};
  EXPECT_TRUE(key(Qt::Key_Escape));
  EXPECT_EQ(count(sketch::Spline), 1);
  EXPECT_TRUE(editor->clickPoints().empty());
}

TEST_F(SketchInputTest, ReturnOrADoubleClickOnEmptySpaceFinishesTheSketchAsOneUndoEntry) {
  for (const bool byKey : {true, false}) {
    if (!byKey) {
      window->startSketch(model::datumRef(model::OriginXY));
      editor = window->context().sketchEditor();
      topView();
      ASSERT_FALSE(coreMissing()) << "the double click needs hit testing";
    }
    app::DocumentController* controller = window->context().document();
    const int entries = controller->entryCount();
    addRectangle(sketch(), {10, 10}, {30, 20});
    const QString name = controller->document().features.back()->name;
    if (byKey) {
      EXPECT_EQ(name, QStringLiteral("Skizze1"));
    }
    editor->setTool(SketchEditor::Line);
    if (byKey)
      QTest::keyClick(window->context().viewer(), Qt::Key_Return);
    else {
      editor->setTool(SketchEditor::Select);
      doubleClick({-40, -30});
    }
    EXPECT_EQ(window->context().sketchEditor(), nullptr) << byKey;
    EXPECT_EQ(controller->entryCount(), entries + 1) << byKey;
    EXPECT_EQ(controller->undoLabel(), name + QStringLiteral(" bearbeiten")) << byKey;
  }
}

TEST_F(SketchInputTest, EachToolDrawsItsShapeWithTheConstraintsThatKeepIt) {
  REQUIRE_CORE();
  using T = SketchEditor;
  const int H = sketch::Horizontal, V = sketch::Vertical;

  // Rectangle by two corners: 4 lines on 4 points, H, H, V, V.
  clearSketch();
  editor->setTool(T::Rect);
  click({5, 5});
  click({25, 15});
  EXPECT_EQ(count(sketch::Line), 4);
  EXPECT_EQ(count(sketch::Point), 4);
  EXPECT_EQ(constraintTypes(), (std::vector<int>{H, H, V, V}));
  EXPECT_EQ(editor->undoStack().size(), 1u);
  EXPECT_TRUE(editor->clickPoints().empty());
  EXPECT_EQ(editor->tool(), T::Rect);

  // A second corner on an existing point reuses it.
  clearSketch();
  const int corner = sketch().addPoint({40, 30});
  editor->refresh();
  editor->setTool(T::Rect);
  click({30, 20});
  click({40, 30});
  EXPECT_EQ(count(sketch::Point), 4);
  EXPECT_EQ(std::count_if(sketch().entities.begin(), sketch().entities.end(),
                          [corner](const sketch::Entity& e) {
                            return e.kind == sketch::Line && (e.point0 == corner || e.point1 == corner);
                          }),
            2);

  // A first corner on a line's midpoint adds Mittelpunkt.
  clearSketch();
  const int line = sketch().addLine(Vec2{20, -20}, Vec2{40, -20});
  editor->refresh();
  editor->setTool(T::Rect);
  click({30, -20});
  click({45, -10});
  EXPECT_EQ(countConstraints(sketch::Midpoint), 1);
  EXPECT_EQ(sketch().constraints.back().b, line);

  // Rectangle from its centre: two construction diagonals, the centre on the first.
  clearSketch();
  editor->setTool(T::RectCenter);
  click({20, 20});
  click({30, 26});
  EXPECT_EQ(count(sketch::Line), 6);
  ASSERT_NE(first(sketch::Line, true), nullptr);
  EXPECT_EQ(std::count_if(sketch().entities.begin(), sketch().entities.end(),
                          [](const sketch::Entity& e) { return e.construction; }),
            2);
  EXPECT_EQ(constraintTypes(), (std::vector<int>{H, H, V, V, sketch::Midpoint}));
  EXPECT_EQ(sketch().constraints.back().b, first(sketch::Line, true)->id);
  const Vec2 centre = sketch().pointPos(sketch().constraints.back().a);
  EXPECT_NEAR(centre.x, at({20, 20}).x, 1e-6);
  EXPECT_NEAR(centre.y, at({20, 20}).y, 1e-6);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // Polygon: six sides on a construction circle; its first vertex is new even
  // on an existing point.
  clearSketch();
  const int existing = sketch().addPoint({30, 10});
  editor->refresh();
  editor->setTool(T::Polygon);
  click({20, 10});
  click({30, 10});
  EXPECT_EQ(count(sketch::Line), 6);
  ASSERT_NE(first(sketch::Circle, true), nullptr);
  EXPECT_EQ(countConstraints(sketch::PointOnCurve), 6);
  EXPECT_EQ(countConstraints(sketch::Equal), 5);
  EXPECT_EQ(count(sketch::Point), 1 + 1 + 6);
  EXPECT_NE(first(sketch::Line)->point0, existing);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // Slot: two sides, two end arcs, four tangencies, equal arcs and the axis;
  // a width click on the axis gives a quarter of the centre distance.
  clearSketch();
  editor->setTool(T::Slot);
  click({10, 30});
  click({30, 30});
  click({20, 30});
  EXPECT_EQ(count(sketch::Line), 3);
  EXPECT_EQ(count(sketch::Arc), 2);
  EXPECT_EQ(countConstraints(sketch::Tangent), 4);
  EXPECT_EQ(countConstraints(sketch::Equal), 1);
  ASSERT_NE(first(sketch::Line, true), nullptr);
  ASSERT_NE(first(sketch::Arc), nullptr);
  EXPECT_NEAR(sketch().radius(first(sketch::Arc)->id), 5, 1e-6);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // Ellipse with its width click on the axis: minor radius half the axis.
  clearSketch();
  editor->setTool(T::Ellipse);
  click({10, 40});
  click({30, 40});
  click({25, 40});
  ASSERT_NE(first(sketch::Ellipse), nullptr);
  EXPECT_NEAR(sketch().params[size_t(first(sketch::Ellipse)->param0)], 10, 1e-6);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // The other tools: their curve, no constraint, one undo entry.
  struct Case {
    SketchEditor::Tool tool;
    std::vector<Vec2> clicks;
    int kind;
  };
  const Case cases[] = {
      {T::Circle, {{20, 20}, {26, 28}}, sketch::Circle},
      {T::Circle3, {{10, 10}, {30, 14}, {22, 30}}, sketch::Circle},
      {T::Arc3, {{10, 10}, {30, 14}, {22, 30}}, sketch::Arc},
      {T::Point, {{12, 34}}, sketch::Point},
  };
  for (const Case& c : cases) {
    clearSketch();
    editor->setTool(c.tool);
    for (const Vec2 p : c.clicks) click(p);
    EXPECT_EQ(count(c.kind), 1) << c.tool;
    EXPECT_TRUE(sketch().constraints.empty()) << c.tool;
    EXPECT_EQ(editor->undoStack().size(), 1u) << c.tool;
    EXPECT_TRUE(editor->clickPoints().empty()) << c.tool;
  }
}

TEST_F(SketchInputTest, ThreeClickToolsRefuseCollinearClicksAndArcsStayShort) {
  REQUIRE_CORE();
  using T = SketchEditor;
  // Circle through three points on one line: a warning, nothing drawn.
  clearSketch();
  editor->setTool(T::Circle3);
  click({10, 10});
  click({20, 10});
  click({30, 10});
  EXPECT_TRUE(sketch().entities.empty());
  EXPECT_TRUE(editor->clickPoints().empty());
  EXPECT_TRUE(editor->undoStack().empty());
  EXPECT_EQ(toastText(*window), QStringLiteral("Die drei Punkte liegen auf einer Geraden"));
  EXPECT_TRUE(toastWarns(*window));

  // The arc through three such points starts over without a word.
  window->showToast(QStringLiteral("vorher"), false);
  editor->setTool(T::Arc3);
  click({10, 10});
  click({30, 10});
  click({20, 10});
  EXPECT_TRUE(sketch().entities.empty());
  EXPECT_TRUE(editor->clickPoints().empty());
  EXPECT_EQ(toastText(*window), QStringLiteral("vorher"));

  // Arc by centre: whichever side the end click lies, the sweep stays below half a turn.
  // Exactly opposite the start it runs counter-clockwise from the start.
  for (const Vec2 end : {Vec2{20, 30}, Vec2{20, -10}, Vec2{12, 10}}) {
    clearSketch();
    editor->setTool(T::ArcCenter);
    click({20, 10});
    click({30, 10});
    click(end);
    const sketch::Entity* arc = first(sketch::Arc);
    ASSERT_NE(arc, nullptr);
    const Vec2 c = sketch().pointPos(arc->point0);
    const Vec2 a = sketch().pointPos(arc->point1) - c, b = sketch().pointPos(arc->point2) - c;
    double sweep = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    EXPECT_LE(sweep, std::numbers::pi + 1e-9);
    EXPECT_NEAR((sketch().pointPos(arc->point2) - c).length(), 10, 1e-6);
    EXPECT_EQ(editor->undoStack().size(), 1u);
    if (end.x == 12) {
      EXPECT_NEAR(sketch().pointPos(arc->point1).x, at({30, 10}).x, 1e-9);
    }
  }

  // Arc through three points passes the third click.
  clearSketch();
  editor->setTool(T::Arc3);
  click({10, 10});
  click({30, 10});
  click({20, 20});
  const sketch::Entity* arc = first(sketch::Arc);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->point1, first(sketch::Point)->id + 1);  // from the second click, counter-clockwise
}

TEST_F(SketchInputTest, PolylinesAlignAndEndOnExistingPoints) {
  REQUIRE_CORE();
  clearSketch();
  editor->setTool(SketchEditor::Line);
  click({10, 10});
  EXPECT_EQ(editor->hintText(), QStringLiteral("Nächsten Punkt klicken · Doppelklick/Esc beendet"));
  click({30, 10.3});  // three pixels above the start's height: horizontal alignment
  ASSERT_EQ(count(sketch::Line), 1);
  EXPECT_EQ(constraintTypes(), (std::vector<int>{sketch::Horizontal}));
  EXPECT_EQ(sketch().pointPos(first(sketch::Line)->point1).y,
            sketch().pointPos(first(sketch::Line)->point0).y);
  click({40, 25});  // off any alignment
  EXPECT_EQ(count(sketch::Line), 2);
  EXPECT_EQ(sketch().constraints.size(), 1u);
  EXPECT_EQ(editor->undoStack().size(), 2u);
  // Back on the start point: the chain closes and ends.
  click({10, 10});
  EXPECT_EQ(count(sketch::Line), 3);
  EXPECT_EQ(count(sketch::Point), 3);
  EXPECT_TRUE(editor->clickPoints().empty());
  // The strip follows: the next click starts a new chain.
  EXPECT_TRUE(window->context().modeLabel()->text().contains(QStringLiteral("Startpunkt klicken")))
      << window->context().modeLabel()->text().toStdString();
  click({50, 50});
  EXPECT_EQ(count(sketch::Line), 3);
  EXPECT_EQ(editor->clickPoints().size(), 1u);
}

TEST_F(SketchInputTest, ClicksAfterAnUndoOrADeleteNeverBuildOnRemovedPoints) {
  REQUIRE_CORE();
  // Curves whose points, and constraints whose elements, are not in the sketch.
  const auto danglingReferences = [this] {
    int dangling = 0;
    for (const sketch::Entity& e : sketch().entities)
      if (e.kind != sketch::Point)
        for (std::int32_t id : sketch().pointIds(e.id)) {
          const sketch::Entity* p = sketch().findEntity(id);
          if (!p || p->kind != sketch::Point) ++dangling;
        }
    for (const sketch::Constraint& c : sketch().constraints)
      for (std::int32_t id : {c.a, c.b})
        if (id >= 0 && !sketch().findEntity(id)) ++dangling;
    return dangling;
  };

  // The last segment of a polyline undone: the chain goes on from its last click.
  clearSketch();
  editor->setTool(SketchEditor::Line);
  click({10, 10});
  click({30, 20});
  ASSERT_EQ(count(sketch::Line), 1);
  editor->undo();
  ASSERT_EQ(count(sketch::Line), 0);
  click({40, -10});
  ASSERT_EQ(count(sketch::Line), 1);
  EXPECT_EQ(danglingReferences(), 0);
  const Vec2 start = sketch().pointPos(first(sketch::Line)->point0);
  EXPECT_NEAR(start.x, at({30, 20}).x, 1e-9);
  EXPECT_NEAR(start.y, at({30, 20}).y, 1e-9);

  // The point the first corner snapped to deleted before the second corner.
  clearSketch();
  const int lone = sketch().addPoint({-20, -20}, false);
  editor->refresh();
  editor->setTool(SketchEditor::Rect);
  click({-20, -20});
  ASSERT_EQ(editor->clickSnaps().size(), 1u);
  ASSERT_EQ(editor->clickSnaps()[0].pointId, lone);
  editor->selectedEntities() = {lone};
  editor->deleteSelection();
  ASSERT_EQ(sketch().findEntity(lone), nullptr);
  click({-5, -8});
  EXPECT_EQ(count(sketch::Line), 4);
  EXPECT_EQ(danglingReferences(), 0);
}

TEST_F(SketchInputTest, SplinesCloseOnTheirFirstPointOnlyAfterThreePoints) {
  REQUIRE_CORE();
  clearSketch();
  editor->setTool(SketchEditor::Spline);
  for (const Vec2 p : {Vec2{10, 10}, Vec2{30, 20}, Vec2{50, 10}}) click(p);
  click({10.5, 10.3});  // eight pixels from the first point
  const sketch::Entity* spline = first(sketch::Spline);
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->closed);
  EXPECT_EQ(spline->splinePoints.size(), 3u);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // After two points the same click is a third point.
  clearSketch();
  editor->setTool(SketchEditor::Spline);
  click({10, 40});
  click({30, 50});
  click({10.5, 40.3});
  EXPECT_EQ(editor->clickPoints().size(), 3u);
  EXPECT_TRUE(sketch().entities.empty());
  QTest::keyClick(window->context().viewer(), Qt::Key_Return);
  ASSERT_NE(first(sketch::Spline), nullptr);
  EXPECT_FALSE(first(sketch::Spline)->closed);

  // One click and Return: nothing, and the sketch stays open.
  clearSketch();
  editor->setTool(SketchEditor::Spline);
  click({10, 40});
  EXPECT_TRUE(key(Qt::Key_Return));
  EXPECT_TRUE(sketch().entities.empty());
  EXPECT_TRUE(editor->undoStack().empty());
  EXPECT_EQ(window->context().sketchEditor(), editor);
}

TEST_F(SketchInputTest, SelectingAndDraggingMoveOnlyWhatThePressHeld) {
  REQUIRE_CORE();
  clearSketch();
  const int lone = sketch().addPoint({-20, -20});
  const int circle = sketch().addCircle(Vec2{20, 20}, 5);
  const int arc = sketch().addArc(Vec2{-20, 20}, Vec2{-10, 20}, Vec2{-20, 30});
  const int pinned = sketch().addPoint({20, -20});
  sketch().addConstraint(sketch::Fixed, pinned);
  editor->refresh();
  editor->undoStack().clear();

  // A click on a point selects it and leaves no undo entry; Shift-click deselects it.
  click({-20, -20});
  EXPECT_EQ(editor->selectedEntities(), std::set<int>{lone});
  EXPECT_TRUE(editor->undoStack().empty());
  click({-20, -20}, Qt::ShiftModifier);
  EXPECT_TRUE(editor->selectedEntities().empty());
  EXPECT_TRUE(editor->undoStack().empty());

  // The circle's rim: only the radius follows; the document is rebuilt once, at the release.
  QSignalSpy rebuilt(window->context().document(), &app::DocumentController::changed);
  const int centreId = sketch().findEntity(circle)->point0;
  send(QEvent::MouseMove, pixel({25, 20}), Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, pixel({25, 20}), Qt::LeftButton, Qt::LeftButton);
  for (const Vec2 p : {Vec2{26, 20}, Vec2{27, 20}, Vec2{28, 20}})
    send(QEvent::MouseMove, pixel(p), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(rebuilt.count(), 0);
  send(QEvent::MouseButtonRelease, pixel({28, 20}), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(rebuilt.count(), 1);
  EXPECT_NEAR(sketch().radius(circle), (at({28, 20}) - Vec2{20, 20}).length(), 1e-6);
  EXPECT_NEAR(sketch().pointPos(centreId).x, 20, 1e-9);
  EXPECT_NEAR(sketch().pointPos(centreId).y, 20, 1e-9);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // The arc moves as a whole: centre and both ends.
  const sketch::Entity arcCopy = *sketch().findEntity(arc);
  const Vec2 mid{-20 + 10 * std::cos(0.7), 20 + 10 * std::sin(0.7)};
  dragFromTo(pixel(mid), pixel(mid + Vec2{5, -3}));
  for (const int p : {arcCopy.point0, arcCopy.point1, arcCopy.point2}) {
    const Vec2 was = p == arcCopy.point0   ? Vec2{-20, 20}
                     : p == arcCopy.point1 ? Vec2{-10, 20}
                                           : Vec2{-20, 30};
    EXPECT_NEAR(sketch().pointPos(p).x, was.x + 5, 1e-6);
    EXPECT_NEAR(sketch().pointPos(p).y, was.y - 3, 1e-6);
  }

  // A fixed point stays where it is.
  dragFromTo(pixel({20, -20}), pixel({26, -14}));
  EXPECT_NEAR(sketch().pointPos(pinned).x, 20, 1e-9);
  EXPECT_NEAR(sketch().pointPos(pinned).y, -20, 1e-9);
}

TEST_F(SketchInputTest, RubberBandsSelectWhatLiesWhollyInside) {
  REQUIRE_CORE();
  clearSketch();
  const int line = sketch().addLine(Vec2{10, 10}, Vec2{20, 10});
  const int circle = sketch().addCircle(Vec2{40, 10}, 5);
  const int lone = sketch().addPoint({30, -10});
  editor->refresh();
  struct Case {
    Vec2 from, to;
    std::set<int> selected;
  };
  const Case cases[] = {
      {{0, 0}, {0.2, 0.2}, {}},       // 4 px: too small to count
      {{5, 5}, {25, 15}, {line}},     // the line, not its ends
      {{37, 3}, {47, 17}, {}},        // the centre inside, the rim across
      {{33, 3}, {47, 17}, {circle}},  // the whole circle
      {{25, -15}, {35, -5}, {lone}},  // a standalone point
  };
  for (const Case& c : cases) {
    editor->selectedEntities().clear();
    dragFromTo(pixel(c.from), pixel(c.to));
    EXPECT_EQ(editor->selectedEntities(), c.selected) << c.from.x;
    EXPECT_TRUE(editor->undoStack().empty());
  }
}

TEST_F(SketchInputTest, GroupsStaySelectedLabelsDragAndOtherToolsPick) {
  REQUIRE_CORE();
  clearSketch();
  const int a = sketch().addPoint({-20, -20});
  const int b = sketch().addPoint({0, -20});
  const int line = sketch().addLine(Vec2{10, 10}, Vec2{30, 10});
  const int dimension =
      sketch().addMeasuredConstraint(sketch::Distance, sketch().startPoint(line), sketch().endPoint(line));
  editor->refresh();
  editor->undoStack().clear();

  // A plain press on a member of the selection keeps the group.
  editor->selectedEntities() = {a, b};
  click({-20, -20});
  EXPECT_EQ(editor->selectedEntities(), (std::set<int>{a, b}));

  // Dragging a dimension label moves only its offset and leaves no undo entry.
  const QPoint label = editor->dimensionLayout(*sketch().findConstraint(dimension)).center().toPoint();
  const sketch::Vec2 before = sketch().findConstraint(dimension)->labelOffset;
  dragFromTo(label, label + QPoint(50, 0));
  EXPECT_NEAR(sketch().findConstraint(dimension)->labelOffset.x - before.x, 5, 1e-6);
  EXPECT_EQ(editor->selectedConstraints(), std::set<int>{dimension});
  EXPECT_TRUE(editor->undoStack().empty());

  // The dimension tool keeps the last two different picks.
  editor->setTool(SketchEditor::Dimension);
  for (const Vec2 p : {Vec2{-20, -20}, Vec2{0, -20}, Vec2{0, -20}, Vec2{20, 10}}) click(p);
  EXPECT_EQ(editor->picks(), (std::vector<int>{b, line}));

  // The mirror axis must be a line.
  editor->setTool(SketchEditor::MirrorAxis);
  click({-40, 30});
  EXPECT_EQ(toastText(*window), QStringLiteral("Eine Linie als Spiegelachse anklicken"));
  EXPECT_FALSE(toastWarns(*window));
}

TEST_F(SketchInputTest, EditingKeysToggleSelectAndDelete) {
  clearSketch();
  window->showToast(QStringLiteral("vorher"), false);
  EXPECT_TRUE(key(Qt::Key_X));
  EXPECT_EQ(toastText(*window), QStringLiteral("Zuerst Elemente auswählen, dann X drücken"));
  EXPECT_TRUE(editor->undoStack().empty());

  const auto lines = addRectangle(sketch(), {0, 0}, {20, 10});
  const int lone = sketch().addPoint({30, 30});
  const int circle = sketch().addCircle(Vec2{50, 50}, 4);
  sketch().addConstraint(sketch::Horizontal, lines[0]);
  editor->refresh();

  // X flips curves only.
  editor->selectedEntities() = {lone, lines[1]};
  EXPECT_TRUE(key(Qt::Key_X));
  EXPECT_TRUE(sketch().findEntity(lines[1])->construction);
  EXPECT_FALSE(sketch().findEntity(lone)->construction);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // Ctrl+A: every curve and standalone point, no curve-owned point, no constraint.
  editor->selectedEntities().clear();
  EXPECT_TRUE(key(Qt::Key_A, Qt::ControlModifier));
  EXPECT_EQ(editor->selectedEntities(),
            (std::set<int>{lines[0], lines[1], lines[2], lines[3], lone, circle}));
  EXPECT_TRUE(editor->selectedConstraints().empty());
  EXPECT_EQ(editor->tool(), SketchEditor::Select);

  // Delete: the selection and what hangs on it, in one undo step.
  editor->selectedEntities() = {lines[0], circle};
  EXPECT_TRUE(key(Qt::Key_Delete));
  EXPECT_EQ(sketch().findEntity(lines[0]), nullptr);
  EXPECT_EQ(sketch().findEntity(circle), nullptr);
  EXPECT_NE(sketch().findEntity(lines[1]), nullptr);
  EXPECT_TRUE(sketch().constraints.empty());
  EXPECT_TRUE(editor->selectedEntities().empty());
  EXPECT_EQ(editor->undoStack().size(), 2u);
  editor->undo();
  EXPECT_NE(sketch().findEntity(lines[0]), nullptr);
  EXPECT_NE(sketch().findEntity(circle), nullptr);
  EXPECT_EQ(sketch().constraints.size(), 1u);
  // Nothing selected: nothing happens.
  EXPECT_TRUE(key(Qt::Key_Backspace));
  EXPECT_EQ(editor->undoStack().size(), 1u);
}

TEST_F(SketchInputTest, SketchCommandsDriveTheEditorAndNothingElse) {
  // The tool commands set their tools.
  const std::pair<const char*, int> tools[] = {
      {"sk_line", SketchEditor::Line},
      {"sk_rect", SketchEditor::Rect},
      {"sk_rect_center", SketchEditor::RectCenter},
      {"sk_circle", SketchEditor::Circle},
      {"sk_circle3", SketchEditor::Circle3},
      {"sk_arc3", SketchEditor::Arc3},
      {"sk_arc_center", SketchEditor::ArcCenter},
      {"sk_point", SketchEditor::Point},
      {"sk_polygon", SketchEditor::Polygon},
      {"sk_slot", SketchEditor::Slot},
      {"sk_ellipse", SketchEditor::Ellipse},
      {"sk_spline", SketchEditor::Spline},
      {"sk_image_cal", SketchEditor::ImageCalibrate},
      {"sk_image_move", SketchEditor::ImageMove},
      {"sk_trim", SketchEditor::Trim},
      {"sk_project", SketchEditor::Project},
      {"sk_dimension", SketchEditor::Dimension},
      {"sk_select", SketchEditor::Select},
  };
  // The image tools work on an image of the sketch.
  editor->setImageBlock(QJsonObject{{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}});
  for (const auto& [id, tool] : tools) {
    editor->setTool(SketchEditor::Point);
    window->context().commands().action(QString::fromLatin1(id))->trigger();
    EXPECT_EQ(editor->tool(), tool) << id;
  }
  const std::pair<const char*, int> kinds[] = {
      {"c_horizontal", sketch::Horizontal},
      {"c_parallel", sketch::Parallel},
      {"c_fix", sketch::Fixed},
      {"c_symmetric", sketch::Symmetric},
  };
  for (const auto& [id, kind] : kinds) {
    window->context().commands().action(QString::fromLatin1(id))->trigger();
    EXPECT_EQ(editor->tool(), SketchEditor::Constraint) << id;
    EXPECT_EQ(editor->constraintKind(), kind) << id;
  }
  window->context().commands().action(QStringLiteral("sk_construction"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Zuerst Elemente auswählen, dann X drücken"));

  // sk_fillet asks for the radius; expressions count, 0 keeps it, Cancel changes nothing.
  struct Answer {
    const char* text;
    bool accept;
    double radius;
    int tool;
  };
  const Answer answers[] = {
      {"2*3", true, 6, SketchEditor::Fillet},
      {"0", true, 6, SketchEditor::Fillet},
      {"1e999", true, 6, SketchEditor::Fillet},
      {"7", false, 6, SketchEditor::Line},
  };
  bool first = true;
  for (const Answer& a : answers) {
    editor->setTool(SketchEditor::Line);
    QString title, label, preset;
    answerNextDialog([&](QDialog* dialog) {
      title = dialog->windowTitle();
      for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Radius")) label = l->text();
      auto* field = dialog->findChild<QLineEdit*>();
      preset = field->text();
      field->setText(QString::fromUtf8(a.text));
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == (a.accept ? QStringLiteral("OK") : QStringLiteral("Abbrechen"))) b->click();
    });
    window->context().commands().action(QStringLiteral("sk_fillet"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Skizzenverrundung"));
    EXPECT_EQ(label, QStringLiteral("Radius"));
    if (first) {
      EXPECT_EQ(preset, QStringLiteral("3"));
    }
    first = false;
    EXPECT_DOUBLE_EQ(editor->filletRadius(), a.radius) << a.text;
    EXPECT_EQ(editor->tool(), a.tool) << a.text;
  }
  editor->setTool(SketchEditor::Fillet);
  EXPECT_EQ(editor->hintText(), QStringLiteral("Ecke zweier Linien anklicken (Radius 6 mm)"));

  // sk_cancel discards, sk_finish commits.
  app::DocumentController* controller = window->context().document();
  addRectangle(sketch(), {0, 0}, {10, 10});
  window->context().commands().action(QStringLiteral("sk_cancel"))->trigger();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_TRUE(controller->document().features.empty());
  window->startSketch(model::datumRef(model::OriginXY));
  addRectangle(*window->context().sketchEditor()->sketch(), {0, 0}, {10, 10});
  const int entries = controller->entryCount();
  window->context().commands().action(QStringLiteral("sk_finish"))->trigger();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller->entryCount(), entries + 1);
  EXPECT_EQ(controller->document().features.size(), 1u);

  // Without an editor the sketch commands do nothing.
  const int after = controller->entryCount();
  for (const char* id :
       {"sk_line", "c_parallel", "sk_fillet", "sk_construction", "sk_offset", "sk_finish", "sk_cancel"})
    window->context().commands().action(QString::fromLatin1(id))->trigger();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller->entryCount(), after);
  EXPECT_FALSE(QApplication::activeModalWidget());

  // `sketch` (S) enters pick-plane mode; `f_box` opens the panel on a new box.
  activate();
  QTest::keyClick(window->context().viewer(), Qt::Key_S);
  EXPECT_TRUE(app::pickingPlane(*window));
  EXPECT_EQ(toastText(*window), QStringLiteral("Ebene oder ebene Fläche für die Skizze wählen"));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  window->context().commands().action(QStringLiteral("f_box"))->trigger();
  ASSERT_EQ(controller->document().features.size(), 2u);
  EXPECT_EQ(controller->document().features.back()->type, QStringLiteral("box"));
  EXPECT_EQ(window->context().commandPanel()->featureId, controller->document().features.back()->id);
}

TEST_F(SketchInputTest, SketchCommandsFromTheCommandSearchActOnlyWhileASketchIsEdited) {
  // Chosen in the command palette as a user would: the entry of that command, then Return.
  const auto runFromSearch = [this](const char* id) {
    QAction* wanted = window->context().commands().action(QString::fromLatin1(id));
    ASSERT_NE(wanted, nullptr) << id;
    window->context().commands().action(QStringLiteral("cmd_search"))->trigger();
    auto* search = window->findChild<app::CommandSearch*>(QStringLiteral("CommandSearch"));
    ASSERT_NE(search, nullptr);
    search->refilter(wanted->text());
    QListWidgetItem* entry = nullptr;
    for (int row = 0; row < search->resultList->count(); ++row)
      if (search->resultList->item(row)->data(Qt::UserRole).value<QObject*>() == wanted)
        entry = search->resultList->item(row);
    ASSERT_NE(entry, nullptr) << id;
    // The sketch commands stay enabled and look for the editor when they run.
    EXPECT_TRUE(entry->flags() & Qt::ItemIsEnabled) << id;
    search->resultList->setCurrentItem(entry);
    search->activateCurrent();
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  runFromSearch("sk_line");
  EXPECT_EQ(editor->tool(), SketchEditor::Line);
  runFromSearch("c_parallel");
  EXPECT_EQ(editor->tool(), SketchEditor::Constraint);
  EXPECT_EQ(editor->constraintKind(), sketch::Parallel);

  window->finishSketch(false);
  ASSERT_EQ(window->context().sketchEditor(), nullptr);
  app::DocumentController* controller = window->context().document();
  const int entries = controller->entryCount();
  const size_t features = controller->document().features.size();
  for (const char* id : {"sk_line", "c_parallel", "sk_fillet", "sk_construction"}) runFromSearch(id);
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_EQ(controller->document().features.size(), features);
  EXPECT_FALSE(QApplication::activeModalWidget());
  EXPECT_FALSE(app::pickingPlane(*window));
}

TEST_F(SketchInputTest, ScreenshotOfARectangleAndAPolylineInProgress) {
  REQUIRE_CORE();
  clearSketch();
  editor->setTool(SketchEditor::Rect);
  click({-30, -15});
  click({-5, 10});
  editor->setTool(SketchEditor::Line);
  click({5, -10});
  click({20, -10});
  click({28, 6});
  send(QEvent::MouseMove, pixel({12, 14}), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(count(sketch::Line), 6);
  EXPECT_EQ(editor->clickPoints().size(), 3u);
  QTest::qWait(300);
  ASSERT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-tools.png"))));
}

TEST_F(SketchInputTest, CommandLineEditsTheSketchWithTheLineTool) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rect.tvpart"));
  {
    model::Document document;
    model::Feature* feature = document.addSketch(model::datumRef(model::OriginXY), -1);
    addRectangle(*feature->sketch, {0, 0}, {30, 20});
    ASSERT_TRUE(document.saveDocument(path));
  }
  window->finishSketch(false);
  ASSERT_TRUE(window->context().document()->openFile(path));
  QCommandLineParser parser;
  app::setupCommandLine(parser);
  parser.process(QStringList{QStringLiteral("tarvik"), path, QStringLiteral("--edit-sketch"),
                             QStringLiteral("1"), QStringLiteral("--sketch-tool"), QStringLiteral("1")});
  EXPECT_EQ(app::runCommandLineActions(parser, window.get()), QString());
  ASSERT_NE(window->context().sketchEditor(), nullptr) << "--edit-sketch opens the editor";
  editor = window->context().sketchEditor();
  EXPECT_EQ(editor->tool(), SketchEditor::Line);
  // The ribbon marks the tool in use, and only it.
  QStringList marked;
  for (const QToolButton* button :
       window->context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (button->property("current").toBool())
      marked << window->context().commands().actions().key(button->defaultAction());
  EXPECT_EQ(marked, QStringList{QStringLiteral("sk_line")});
  topView();
  click({40, 40});
  EXPECT_EQ(editor->hintText(), QStringLiteral("Nächsten Punkt klicken · Doppelklick/Esc beendet"));
  EXPECT_TRUE(window->context().modeLabel()->text().contains(editor->hintText()));
}

}  // namespace
}  // namespace tvk::test
