// Mouse, wheel, keys and touch: which gestures navigate, which select, which
// ask for a context menu and which an editor takes over.
#include "app/view/InputHandler.h"
#include "app/view/Viewer.h"
#include "tests/support/HangGuard.h"
#include "tests/view/ViewerFixtures.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

using test::flush;
using test::showViewer;
using test::viewDirection;
using test::viewScale;

void mouse(Viewer& viewer, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(pos), QPointF(viewer.mapToGlobal(pos)), button, held, modifiers);
  QCoreApplication::sendEvent(&viewer, &event);
}

// Press, moves to each point with the button held, release; one frame.
void drag(Viewer& viewer, Qt::MouseButton button, QPoint from, const QList<QPoint>& to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  mouse(viewer, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
  mouse(viewer, QEvent::MouseButtonPress, from, button, button, modifiers);
  for (const QPoint& p : to) mouse(viewer, QEvent::MouseMove, p, Qt::NoButton, button, modifiers);
  flush(viewer);
  mouse(viewer, QEvent::MouseButtonRelease, to.isEmpty() ? from : to.last(), button, Qt::NoButton, modifiers);
  flush(viewer);
}

class ViewerInput : public ::testing::Test {
 protected:
  void SetUp() override {
    showViewer(viewer);
    box = test::addBox(viewer, 40);
    viewer.setStandardView(V3d_XposYnegZpos, false);
    flush(viewer);
  }
  // Whether the camera kept its direction, and its scale.
  bool turned(const gp_Dir& before) const { return !viewDirection(viewer).IsEqual(before, 1e-6); }

  Viewer viewer;
  Handle(AIS_Shape) box;
};

TEST_F(ViewerInput, RightClickAsksForTheMenuAndRightDragOrbits) {
  QSignalSpy menu(&viewer, &Viewer::contextMenuAt);
  const gp_Dir start = viewDirection(viewer);
  drag(viewer, Qt::RightButton, QPoint(400, 300), {QPoint(402, 301)});
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.first().first().toPoint(), viewer.mapToGlobal(QPoint(402, 301)));
  EXPECT_FALSE(turned(start));

  for (const Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const gp_Dir before = viewDirection(viewer);
    const gp_Pnt eye = viewer.view->Camera()->Eye();
    mouse(viewer, QEvent::MouseButtonPress, QPoint(400, 300), Qt::RightButton, Qt::RightButton, modifiers);
    mouse(viewer, QEvent::MouseMove, QPoint(402, 302), Qt::NoButton, Qt::RightButton, modifiers);
    EXPECT_EQ(viewer.cursor().shape(), shift ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
    mouse(viewer, QEvent::MouseMove, QPoint(460, 330), Qt::NoButton, Qt::RightButton, modifiers);
    flush(viewer);
    mouse(viewer, QEvent::MouseButtonRelease, QPoint(460, 330), Qt::RightButton, Qt::NoButton, modifiers);
    flush(viewer);
    EXPECT_EQ(turned(before), !shift) << "Shift pans";
    EXPECT_GT(viewer.view->Camera()->Eye().Distance(eye), 1e-3);
    EXPECT_EQ(viewer.cursor().shape(), Qt::ArrowCursor);
  }
  EXPECT_EQ(menu.count(), 1) << "a drag asks for no menu";
}

TEST_F(ViewerInput, PanModeOrbitsWithTheLeftButtonAndSelectsNothing) {
  QSignalSpy selections(&viewer, &Viewer::selectionChanged);
  drag(viewer, Qt::LeftButton, QPoint(400, 300), {});
  EXPECT_EQ(viewer.context->NbSelected(), 1) << "without pan mode a click selects the box";
  viewer.context->ClearSelected(false);

  viewer.setPanMode(true);
  EXPECT_EQ(viewer.cursor().shape(), Qt::OpenHandCursor);
  drag(viewer, Qt::LeftButton, QPoint(400, 300), {});
  EXPECT_EQ(viewer.context->NbSelected(), 0);

  gp_Dir before = viewDirection(viewer);
  drag(viewer, Qt::LeftButton, QPoint(400, 300), {QPoint(410, 300), QPoint(470, 320)});
  EXPECT_TRUE(turned(before));
  EXPECT_EQ(viewer.context->NbSelected(), 0);

  before = viewDirection(viewer);
  const double scale = viewScale(viewer);
  drag(viewer, Qt::LeftButton, QPoint(400, 300), {QPoint(410, 300), QPoint(480, 300)}, Qt::ControlModifier);
  EXPECT_FALSE(turned(before));
  EXPECT_GT(std::abs(viewScale(viewer) - scale), 1e-3 * scale);
}

// An editor that takes every event it is offered.
struct ConsumingHandler : InputHandler {
  int presses = 0;
  bool mousePress(QMouseEvent*) override { return ++presses > 0; }
  bool mouseMove(QMouseEvent*) override { return true; }
  bool mouseRelease(QMouseEvent*) override { return true; }
  bool mouseDoubleClick(QMouseEvent*) override { return true; }
  bool keyPress(QKeyEvent*) override { return true; }
};

TEST_F(ViewerInput, EditorTakesTheLeftButtonButNotTheMiddleOne) {
  const QList<QPoint> across = {QPoint(30, 30), QPoint(790, 590)};
  drag(viewer, Qt::LeftButton, QPoint(5, 5), across);
  EXPECT_EQ(viewer.context->NbSelected(), 1) << "without an editor the rectangle selects the box";
  viewer.context->ClearSelected(false);

  ConsumingHandler handler;
  viewer.inputHandler = &handler;
  drag(viewer, Qt::LeftButton, QPoint(5, 5), across);
  EXPECT_EQ(handler.presses, 1);
  EXPECT_EQ(viewer.context->NbSelected(), 0);

  for (const int style : {0, 1}) {
    viewer.setNavigationStyle(style);
    const gp_Dir before = viewDirection(viewer);
    const gp_Pnt centre = viewer.view->Camera()->Center();
    drag(viewer, Qt::MiddleButton, QPoint(400, 300), {QPoint(410, 305), QPoint(470, 330)});
    EXPECT_EQ(turned(before), style == 0) << style;
    EXPECT_GT(viewer.view->Camera()->Center().Distance(centre), style == 1 ? 1e-3 : -1) << style;
  }
  viewer.inputHandler = nullptr;
}

TEST_F(ViewerInput, CtrlAndShiftClicksAddToTheSelectionAndTakeAway) {
  const Handle(AIS_Shape) second = test::addBox(viewer, 40, gp_Pnt(80, 0, 0));
  viewer.fitAll(false);
  flush(viewer);
  const QPoint first = viewer.projectToWidget(gp_Pnt(20, 20, 40));
  const QPoint other = viewer.projectToWidget(gp_Pnt(100, 20, 40));
  const auto click = [this](QPoint at, Qt::KeyboardModifiers modifiers) {
    drag(viewer, Qt::LeftButton, at, {}, modifiers);
    return viewer.context->NbSelected();
  };
  ASSERT_EQ(click(first, Qt::NoModifier), 1);
  const struct {
    const char* name;
    QPoint at;
    Qt::KeyboardModifiers modifiers;
    int selected;
  } steps[] = {
      {"Strg adds", other, Qt::ControlModifier, 2},
      {"Strg again takes it away", other, Qt::ControlModifier, 1},
      {"Umschalt adds", other, Qt::ShiftModifier, 2},
      {"Strg+Umschalt takes away", first, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {"a plain click replaces", first, Qt::NoModifier, 1},
  };
  for (const auto& step : steps) EXPECT_EQ(click(step.at, step.modifiers), step.selected) << step.name;
  EXPECT_TRUE(viewer.context->IsSelected(box));
}

TEST_F(ViewerInput, TheViewCubeTurnsTheViewWhileAnEditorHasIt) {
  ConsumingHandler handler;
  viewer.inputHandler = &handler;
  const gp_Dir before = viewDirection(viewer);
  // The cube's top face, above its centre in the top right corner: the view
  // turns to look from above.
  drag(viewer, Qt::LeftButton, QPoint(viewer.width() - 90, 66), {});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.viewCube->HasAnimation(); }, test::kHangGuardMs));
  flush(viewer);
  EXPECT_EQ(handler.presses, 0) << "the editor got the click on the cube";
  EXPECT_TRUE(turned(before));
  EXPECT_TRUE(viewDirection(viewer).IsEqual(-gp::DZ(), 1e-6));
  // Beside the cube the editor has the click.
  drag(viewer, Qt::LeftButton, QPoint(400, 300), {});
  EXPECT_EQ(handler.presses, 1);
  viewer.inputHandler = nullptr;
}

void wheel(Viewer& viewer, QPoint pixel, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool inverted = false) {
  QWheelEvent event(QPointF(300, 200), QPointF(viewer.mapToGlobal(QPoint(300, 200))), pixel, angle,
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, inverted);
  QCoreApplication::sendEvent(&viewer, &event);
  flush(viewer);
}

TEST_F(ViewerInput, WheelStepsZoomAtTheCursorAndTrackpadsOrbit) {
  const struct {
    const char* name;
    QPoint pixel, angle;
    Qt::KeyboardModifiers modifiers;
    bool orbitOn;
    bool zooms;
  } cases[] = {
      {"mouse wheel step", {0, 0}, {0, 120}, Qt::NoModifier, true, true},
      {"trackpad pixels", {0, 30}, {0, 0}, Qt::NoModifier, true, false},
      {"trackpad angle not a step", {0, 0}, {0, 40}, Qt::NoModifier, true, false},
      {"trackpad with Ctrl", {0, 30}, {0, 90}, Qt::ControlModifier, true, true},
      {"trackpad set to zoom", {0, 30}, {0, 90}, Qt::NoModifier, false, true},
  };
  for (const auto& c : cases) {
    viewer.touchpadOrbit = c.orbitOn;
    const gp_Dir before = viewDirection(viewer);
    const double scale = viewScale(viewer);
    wheel(viewer, c.pixel, c.angle, c.modifiers);
    EXPECT_EQ(turned(before), !c.zooms) << c.name;
    EXPECT_EQ(std::abs(viewScale(viewer) - scale) > 1e-6 * scale, c.zooms) << c.name;
  }
  viewer.touchpadOrbit = true;

  // Natural scrolling turns the other way.
  const gp_Dir start = viewDirection(viewer);
  wheel(viewer, {0, 30}, {}, Qt::NoModifier, false);
  const gp_Dir normal = viewDirection(viewer);
  wheel(viewer, {0, 30}, {}, Qt::NoModifier, true);
  wheel(viewer, {0, 30}, {}, Qt::NoModifier, true);
  EXPECT_LT(viewDirection(viewer).Angle(start), normal.Angle(start) + 1e-9);
  EXPECT_NEAR(viewDirection(viewer).Angle(normal), 2 * normal.Angle(start), 1e-6);
}

TEST_F(ViewerInput, ArrowKeysTurnAndPanAndPageKeysZoom) {
  viewer.setStandardView(V3d_Yneg, false);
  const gp_Dir up = viewer.view->Camera()->Up();
  const gp_Dir before = viewDirection(viewer);
  QTest::keyClick(&viewer, Qt::Key_Left);
  EXPECT_NEAR(viewDirection(viewer).Angle(before), M_PI / 12, 1e-9);
  EXPECT_NEAR(viewDirection(viewer).Dot(up), 0, 1e-9) << "turned about the up axis";
  EXPECT_TRUE(viewer.view->Camera()->Up().IsEqual(up, 1e-9));

  const gp_Pnt corner(40, 0, 40);
  const QPoint at = viewer.projectToWidget(corner);
  QTest::keyClick(&viewer, Qt::Key_Left, Qt::ShiftModifier);
  const QPoint moved = viewer.projectToWidget(corner);
  EXPECT_NEAR(std::abs(moved.x() - at.x()), 40, 1);
  EXPECT_NEAR(moved.y(), at.y(), 1);

  const double scale = viewScale(viewer);
  QTest::keyClick(&viewer, Qt::Key_PageUp);
  EXPECT_NEAR(viewScale(viewer), scale / 1.25, 1e-9 * scale);
  QTest::keyClick(&viewer, Qt::Key_PageDown);
  EXPECT_NEAR(viewScale(viewer), scale, 1e-9 * scale);
}

class ViewerTouch : public ViewerInput {
 protected:
  void tap(QPoint at) {
    QTest::touchEvent(&viewer, device).press(0, at);
    QTest::touchEvent(&viewer, device).release(0, at);
  }
  QPointingDevice* device = QTest::createTouchDevice();
};

TEST_F(ViewerTouch, DoubleTapFitsAllOnlyWhenQuick) {
  // The quick case keeps 100 ms from the limit of 349 ms, so that a loaded
  // machine pausing the test between the two lines below cannot tip it.
  for (const auto& [gapMs, fits] : {std::pair{250, true}, std::pair{400, false}}) {
    viewer.AbortViewAnimation();
    tap(QPoint(300, 300));
    QTest::touchEvent(&viewer, device).press(0, QPoint(320, 300));
    // As if the first tap lay that far back when the second one ends.
    viewer.lastTapTime = QDateTime::currentMSecsSinceEpoch() - gapMs;
    QTest::touchEvent(&viewer, device).release(0, QPoint(320, 300));
    EXPECT_EQ(!viewer.ViewAnimation()->IsStopped(), fits) << gapMs;
    EXPECT_EQ(viewer.lastTapTime == 0, fits) << gapMs;
    viewer.lastTapTime = 0;
  }
}

TEST_F(ViewerTouch, HeldFingerAsksForTheMenuUnlessItMoves) {
  QSignalSpy menu(&viewer, &Viewer::contextMenuAt);
  QTest::touchEvent(&viewer, device).press(0, QPoint(250, 200));
  ASSERT_TRUE(menu.wait(2000));
  EXPECT_EQ(menu.first().first().toPoint(), viewer.mapToGlobal(QPoint(250, 200)));
  QTest::touchEvent(&viewer, device).release(0, QPoint(250, 200));
  EXPECT_EQ(menu.count(), 1) << "the release after a long press is no tap";

  QTest::touchEvent(&viewer, device).press(0, QPoint(250, 200));
  QTest::touchEvent(&viewer, device).move(0, QPoint(261, 200));
  EXPECT_FALSE(menu.wait(900));
  QTest::touchEvent(&viewer, device).release(0, QPoint(261, 200));
  EXPECT_EQ(menu.count(), 1);
}

TEST_F(ViewerTouch, SpreadingTwoFingersZoomsIn) {
  const double scale = viewScale(viewer);
  QTest::touchEvent(&viewer, device).press(0, QPoint(350, 300)).press(1, QPoint(450, 300));
  QTest::touchEvent(&viewer, device).move(0, QPoint(300, 300)).move(1, QPoint(500, 300));
  QTest::touchEvent(&viewer, device).release(0, QPoint(300, 300)).release(1, QPoint(500, 300));
  EXPECT_NEAR(viewScale(viewer), scale / 2, 1e-6 * scale);
}

// An editor that notes what reaches it and takes the left button.
struct RecordingHandler : InputHandler {
  QStringList seen;
  bool note(const char* what, QMouseEvent* event) {
    seen << QStringLiteral("%1 %2,%3")
                .arg(QLatin1String(what))
                .arg(event->position().x())
                .arg(event->position().y());
    return true;
  }
  bool mousePress(QMouseEvent* e) override { return note("press", e); }
  bool mouseMove(QMouseEvent* e) override { return e->buttons() & Qt::LeftButton ? note("drag", e) : true; }
  bool mouseRelease(QMouseEvent* e) override { return note("release", e); }
  bool mouseDoubleClick(QMouseEvent* e) override { return note("double", e); }
  bool keyPress(QKeyEvent*) override { return false; }
};

TEST_F(ViewerTouch, FingerDragsGoToTheEditorExceptInPanMode) {
  RecordingHandler handler;
  viewer.inputHandler = &handler;
  for (const bool pan : {false, true}) {
    viewer.setPanMode(pan);
    handler.seen.clear();
    const gp_Dir before = viewDirection(viewer);
    QTest::touchEvent(&viewer, device).press(0, QPoint(200, 200));
    QTest::touchEvent(&viewer, device).move(0, QPoint(220, 200));
    QTest::touchEvent(&viewer, device).move(0, QPoint(260, 210));
    QTest::touchEvent(&viewer, device).release(0, QPoint(260, 210));
    flush(viewer);
    if (pan) {
      EXPECT_TRUE(handler.seen.isEmpty()) << handler.seen.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(turned(before));
    } else {
      EXPECT_EQ(handler.seen,
                QStringList({QStringLiteral("press 200,200"), QStringLiteral("drag 220,200"),
                             QStringLiteral("drag 260,210"), QStringLiteral("release 260,210")}));
      EXPECT_FALSE(turned(before));
    }
  }
  viewer.setPanMode(false);
  viewer.inputHandler = nullptr;
}

TEST_F(ViewerTouch, FingerOnAnOverlayBelongsToIt) {
  QWidget overlay(&viewer);
  overlay.setGeometry(10, 10, 80, 60);
  overlay.show();
  QTest::touchEvent(&viewer, device).press(0, QPoint(30, 30));
  EXPECT_FALSE(viewer.longPressTimer->isActive());
  QTest::touchEvent(&viewer, device).release(0, QPoint(30, 30));
  QTest::touchEvent(&viewer, device).press(0, QPoint(300, 300));
  EXPECT_TRUE(viewer.longPressTimer->isActive());
  QTest::touchEvent(&viewer, device).release(0, QPoint(300, 300));
}

void nativeGesture(Viewer& viewer, Qt::NativeGestureType type, qreal value, QPointF delta = {}) {
  const QPointF at(300, 200);
  QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                            QPointF(viewer.mapToGlobal(at.toPoint())), value, delta);
  QCoreApplication::sendEvent(&viewer, &event);
}

TEST_F(ViewerInput, NativeGesturesZoomOrbitRollAndFit) {
  double scale = viewScale(viewer);
  nativeGesture(viewer, Qt::ZoomNativeGesture, 0.5);
  EXPECT_NEAR(viewScale(viewer), scale / 1.5, 1e-9 * scale);

  gp_Dir before = viewDirection(viewer);
  nativeGesture(viewer, Qt::PanNativeGesture, 0, QPointF(20, 0));
  EXPECT_NEAR(viewDirection(viewer).Angle(before), 20 * M_PI / 400, 1e-9);

  before = viewDirection(viewer);
  const gp_Dir up = viewer.view->Camera()->Up();
  nativeGesture(viewer, Qt::RotateNativeGesture, 90);
  EXPECT_TRUE(viewDirection(viewer).IsEqual(before, 1e-9));
  EXPECT_NEAR(viewer.view->Camera()->Up().Angle(up), M_PI / 2, 1e-9);

  nativeGesture(viewer, Qt::SmartZoomNativeGesture, 0);
  EXPECT_FALSE(viewer.ViewAnimation()->IsStopped()) << "fits all, animated";
}

}  // namespace
}  // namespace tvk::app
