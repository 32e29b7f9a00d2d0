// Sketch mode in the main window: picking a plane, editing with the sketch
// pages and the HUD, and finishing as one undo step or none.
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/tree/Timeline.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/TestPaths.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_TextLabel.hxx>
#include <Bnd_Box.hxx>
#include <gp_Pnt.hxx>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace tvk::test {
namespace {

using app::DocumentController;

TEST(SketchMode, PickPlaneModeStartsASketchOnThePickedPlaneOrLeavesOnEsc) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int entries = controller->entryCount();
  window->context().commands().action(QStringLiteral("sketch"))->trigger();
  EXPECT_TRUE(app::pickingPlane(*window));
  EXPECT_EQ(window->context().scene()->selectionFilter, 17);
  EXPECT_TRUE(window->context().scene()->originVisible);
  EXPECT_EQ(toastText(*window), QStringLiteral("Ebene oder ebene Fläche für die Skizze wählen"));
  QTest::qWait(100);
  EXPECT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("plane-picker.png"))));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(app::pickingPlane(*window));
  EXPECT_EQ(window->context().scene()->selectionFilter, 51);
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_TRUE(controller->document().features.empty());

  window->startSketch({});
  window->takePlanePick(app::Pick{6, -12});  // an axis: ignored
  EXPECT_TRUE(app::pickingPlane(*window));
  window->takePlanePick(app::Pick{5, -2});
  EXPECT_FALSE(app::pickingPlane(*window));
  ASSERT_EQ(controller->document().features.size(), 1u);
  const model::Feature& sketch = *controller->document().features.front();
  EXPECT_EQ(sketch.params.value("plane").toObject(), model::datumRef(-2));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // The sketch this start made goes away again when it ends empty.
  window->finishSketch(true);
  EXPECT_TRUE(controller->document().features.empty());
  EXPECT_EQ(controller->entryCount(), entries);
}

// A plane's name lies under a body standing on its labelled corner, as the
// plane itself does: the body's lit top shows, not the dark plate of "XY-Ebene".
TEST(SketchMode, PlaneNamesLieUnderABodyStandingOnThem) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"),
                                    QJsonObject{{"length", 200}, {"width", 200}, {"height", 50}}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  window->context().commands().action(QStringLiteral("sketch"))->trigger();
  ASSERT_TRUE(app::pickingPlane(*window));
  app::Viewer* viewer = window->context().viewer();
  window->context().scene()->flush();
  viewer->fitAll(false);
  ASSERT_TRUE(viewFallsQuiet(*viewer));

  Handle(AIS_TextLabel) xy;
  AIS_ListOfInteractive shown;
  viewer->context->DisplayedObjects(shown);
  for (const Handle(AIS_InteractiveObject) & object : shown)
    if (auto label = Handle(AIS_TextLabel)::DownCast(object);
        label && TCollection_AsciiString(label->Text(), '?') == "XY-Ebene")
      xy = label;
  ASSERT_FALSE(xy.IsNull());
  // The corner lies under the body's top face seen from above.
  const gp_Pnt corner = xy->Position();
  ASSERT_LT(std::abs(corner.X()), 100);
  ASSERT_LT(std::abs(corner.Y()), 100);

  const QImage view = viewer->grabFramebuffer();
  view.save(screenshotPath(QStringLiteral("plane-names-over-body.png")));
  const qreal ratio = view.devicePixelRatio();
  const QPoint anchor = viewer->projectToWidget(corner);
  // Right-justified: the name and its plate lie left of the anchor.
  int dark = 0, all = 0;
  for (int x = anchor.x() - 40; x < anchor.x() - 4; ++x)
    for (int y = anchor.y() - 4; y <= anchor.y() + 4; ++y) {
      const QColor colour = view.pixelColor(QPoint(x, y) * ratio);
      dark += colour.lightness() < 60;
      ++all;
    }
  EXPECT_LT(dark, all / 3) << "dark " << dark << " of " << all;
}

// The sketch grid is the viewer's: a click that starts the sketch must not
// leave the kernel's echo of the grid point under the cursor (a light star)
// where the plane was clicked, since the editor takes every later move.
TEST(SketchMode, ClickingThePlaneLeavesNoMarkerAtTheClickPoint) {
  auto window = shownWindow();
  app::Viewer& viewer = *window->context().viewer();
  window->context().commands().action(QStringLiteral("sketch"))->trigger();
  ASSERT_TRUE(cameraAnimationEnded(viewer));
  QTest::qWait(100);

  // Beyond the other two planes' outline in the standard view: only XY is there.
  const Bnd_Box box = viewer.fitBox();
  ASSERT_FALSE(box.IsVoid());
  const gp_Pnt clicked(0.8 * box.CornerMin().X(), 0.8 * box.CornerMin().Y(), 0);
  const QPointF at = viewer.projectToWidget(clicked);
  viewer.sendMouseEvent(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  viewer.sendMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  viewer.sendMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->context().sketchEditor() != nullptr; }, tvk::test::kHangGuardMs));
  const model::Feature& sketch = *window->context().document()->document().features.front();
  EXPECT_EQ(sketch.params.value("plane").toObject(), model::datumRef(model::OriginXY));
  ASSERT_TRUE(cameraAnimationEnded(viewer));
  QTest::qWait(200);

  const QImage frame = viewer.grabImage();
  ASSERT_FALSE(frame.isNull());
  const double ratio = frame.devicePixelRatio();
  const QPoint centre = viewer.projectToWidget(clicked);
  // The echo sits on the grid point nearest the click, at most half the
  // widest grid step (80 px) away; an empty sketch shows only the dark
  // background and the grid lines there.
  constexpr int kReach = 44;
  ASSERT_TRUE(viewer.rect().adjusted(kReach, kReach, -kReach, -kReach).contains(centre));
  int light = 0;
  for (int dy = -kReach; dy <= kReach; ++dy)
    for (int dx = -kReach; dx <= kReach; ++dx) {
      const QColor c = frame.pixelColor(int((centre.x() + dx) * ratio), int((centre.y() + dy) * ratio));
      if (std::min({c.red(), c.green(), c.blue()}) > 170) ++light;
    }
  EXPECT_EQ(light, 0) << "around " << centre.x() << "," << centre.y();
}

TEST(SketchMode, EditingShowsTheSketchPagesAndFinishingCommitsOnlyWhatIsKept) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int entries = controller->entryCount();

  // An empty new sketch vanishes without a trace.
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().ribbon()->currentPage(), window->context().ribbonPages().sketchPage);
  for (const int hidden :
       {window->context().ribbonPages().solidPage, window->context().ribbonPages().assemblyPage}) {
    window->context().ribbon()->setCurrentPage(hidden);  // ignored for hidden pages
    EXPECT_EQ(window->context().ribbon()->currentPage(), window->context().ribbonPages().sketchPage);
  }
  EXPECT_TRUE(window->context().hud()->isVisible());
  EXPECT_EQ(window->context().scene()->selectionFilter, 0);
  EXPECT_EQ(window->context().viewer()->inputHandler, window->context().sketchEditor());
  EXPECT_EQ(window->context().timeline()->activeFeatureId, controller->document().features.front()->id);
  EXPECT_EQ(window->context().sketchEditor()->statusText(),
            QStringLiteral("Leer – Werkzeug wählen und zeichnen"));
  window->context().commands().action(QStringLiteral("sk_finish"))->trigger();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().viewer()->inputHandler, nullptr);
  EXPECT_TRUE(controller->document().features.empty());
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_EQ(window->context().ribbon()->currentPage(), window->context().ribbonPages().solidPage);
  EXPECT_FALSE(window->context().hud()->isVisible());

  // A new sketch with a rectangle is committed with a hint what comes next.
  window->startSketch(model::datumRef(model::OriginXY));
  model::Feature& sketch = *controller->document().features.front();
  addRectangle(*sketch.sketch, {0, 0}, {30, 20});
  window->finishSketch(true);
  EXPECT_EQ(controller->undoLabel(), sketch.name + QStringLiteral(" bearbeiten"));
  EXPECT_EQ(toastText(*window), QStringLiteral("Skizze fertig – mit E extrudieren"));

  // Editing it again commits without the hint; an existing sketch emptied is kept.
  window->showToast(QStringLiteral("anders"), false);
  window->editSketch(sketch.id);
  EXPECT_EQ(window->context().sketchEditor()->statusText(), QStringLiteral("8 Freiheitsgrade offen"));
  controller->document().features.front()->sketch->entities.clear();
  controller->document().features.front()->sketch->constraints.clear();
  window->finishSketch(true);
  EXPECT_EQ(toastText(*window), QStringLiteral("anders"));
  ASSERT_EQ(controller->document().features.size(), 1u);
  EXPECT_EQ(controller->entryCount(), entries + 2);
}

TEST(SketchMode, CancelDiscardsTheEditsAndTheScreenshotShowsTheMode) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  window->startSketch(model::datumRef(model::OriginXY));
  addRectangle(*controller->document().features.back()->sketch, {10, 10}, {40, 25});
  window->context().sketchEditor()->refresh();
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(grabWidgetImage(window.get()).save(QStringLiteral(TVK_SCREENS_DIR "/sketch-mode.png")));

  window->context().commands().action(QStringLiteral("sk_cancel"))->trigger();
  EXPECT_EQ(controller->document().features.size(), 1u);
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
}

}  // namespace
}  // namespace tvk::test
