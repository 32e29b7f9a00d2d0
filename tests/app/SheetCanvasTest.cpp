// The sheet canvas under mouse, wheel and key events: its transform and fit,
// the select tool's picking and dragging, panning, deleting and Escape.
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "model/Feature.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HeldProjections.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using app::SheetCanvas;
using drawing::P2;
using drawing::View;

// Drives the sheet canvas with synthetic mouse, wheel and key events and reads the outcome from
// its zoom and pan, the window's selection and tool, the sheet and the undo entries. canvasPoint
// turns sheet coordinates into widget pixels through the current transform, so the tests can aim
// at a view whatever the zoom is. Events are delivered directly, and their effect can be checked
// on the next line. Most tests share one fixture; the last two build their own windows, one with
// held-back projections and one for a picture.
QPoint canvasPoint(SheetCanvas& canvas, P2 sheet) {
  const QPointF p = canvas.sheetTransform().map(QPointF(sheet.x, sheet.y));
  return {int(std::lround(p.x())), int(std::lround(p.y()))};
}

// 8-bit pixels against a colour mixed in 16 bits.
bool sameColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1;
}

// The delta counts eighths of a degree, so 120 is one notch of a common wheel. sendEvent returns
// only after the canvas has handled the event.
void wheel(SheetCanvas& canvas, QPoint at, int delta) {
  QWheelEvent event(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &event);
}

// No button causes a move, so the first button argument stays empty. The held ones go into the
// second, where a drag can see that its button is still down.
void move(SheetCanvas& canvas, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &event);
}

// Members are destroyed in reverse order, so the window goes before the document whose controller
// it uses. Keep doc first.
struct Canvas : ::testing::Test {
  BoxDocument doc;
  WindowGuard w{doc.controller};
  SheetCanvas& canvas() { return *w->canvas(); }
};

TEST_F(Canvas, TransformFitAndWheel) {
  w->currentSheet().format = QStringLiteral("A3");
  SheetCanvas& c = canvas();
  c.zoom = 2;
  c.pan = {17, 23};
  // Sheet y points up and widget y down: the paper's top left corner (0, 297) lands on the pan
  // itself. The opposite corner lies 420 * 2 = 840 to the right and 297 * 2 = 594 below.
  EXPECT_EQ(c.sheetTransform().map(QPointF(0, 297)), QPointF(17, 23));
  EXPECT_EQ(c.sheetTransform().map(QPointF(420, 0)), QPointF(17 + 840, 23 + 594));

  // A fresh canvas: too small, then the first real size fits, later ones keep.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  auto* fresh = new SheetCanvas(w.window.data());
  fresh->show();
  // A margin of 30 on each side leaves nothing of a width of 40. The canvas keeps its initial zoom
  // and waits for a usable size.
  fresh->resize(40, 300);
  EXPECT_FALSE(fresh->fitted);
  EXPECT_EQ(fresh->zoom, 2);
  fresh->resize(900, 700);
  ASSERT_TRUE(fresh->fitted);
  // The width decides here: (900 - 60) / 420 = 2.0 is less than (700 - 60) / 297, about 2.15. The
  // paper starts at 30 from the left and at (700 - 594) / 2 = 53 from the top.
  const QRectF paper = fresh->sheetTransform().mapRect(QRectF(0, 0, 420, 297));
  EXPECT_GE(paper.left(), 30 - 1e-9);
  EXPECT_GE(paper.top(), 30 - 1e-9);
  EXPECT_LE(paper.right(), 900 - 30 + 1e-9);
  EXPECT_LE(paper.bottom(), 700 - 30 + 1e-9);
  // The bounds above would also hold for paper that is far too small. One margin of exactly 30
  // shows that the fit uses all the room it has.
  EXPECT_NEAR(std::min(paper.left(), paper.top()), 30, 1e-9);
  const double zoom = fresh->zoom;
  const QPointF pan = fresh->pan;
  fresh->resize(600, 500);
  EXPECT_EQ(fresh->zoom, zoom);
  EXPECT_EQ(fresh->pan, pan);

  // The wheel: 1.0015 per eighth of a degree around the cursor, 0.2 to 60.
  const QPoint cursor(300, 200);
  // The sheet point under the cursor before the zoom. It must map back to the cursor afterwards,
  // which ties the change of pan to the change of zoom. One notch gives a factor of about 1.197.
  const QPointF under = fresh->sheetTransform().inverted().map(QPointF(cursor));
  wheel(*fresh, cursor, 120);
  EXPECT_NEAR(fresh->zoom, zoom * std::pow(1.0015, 120), 1e-9);
  const QPointF again = fresh->sheetTransform().map(under);
  EXPECT_NEAR(again.x(), cursor.x(), 1e-6);
  EXPECT_NEAR(again.y(), cursor.y(), 1e-6);
  // Ten notches per event multiply the zoom by about 6, so the limit is reached after a few
  // events. The rest must leave it exactly there, hence the comparison without tolerance.
  for (int i = 0; i < 100; ++i) wheel(*fresh, cursor, 1200);
  EXPECT_EQ(fresh->zoom, 60);
  for (int i = 0; i < 100; ++i) wheel(*fresh, cursor, -1200);
  EXPECT_EQ(fresh->zoom, 0.2);
  // Moves the paper off centre so that the key has to restore the pan as well as the zoom.
  fresh->pan += QPointF(55, -20);
  QTest::keyClick(fresh, Qt::Key_F);
  // The width decides again: 540 / 420 is about 1.286, against 440 / 297, about 1.481. The pan
  // becomes 30 across and about 59 down.
  const double fit = std::min((600 - 60) / 420.0, (500 - 60) / 297.0);
  EXPECT_NEAR(fresh->zoom, fit, 1e-12);
  EXPECT_NEAR(fresh->pan.x(), (600 - fit * 420) / 2, 1e-9);
  EXPECT_NEAR(fresh->pan.y(), (500 - fit * 297) / 2, 1e-9);
}

TEST_F(Canvas, GridFollowsThePanAndShadowLiesBelowRight) {
  // Without views nothing has to be projected, and only the background, the paper and its shadow
  // remain to be compared.
  w->currentSheet().views.clear();
  SheetCanvas& c = canvas();
  c.resize(400, 300);
  c.fitted = true;  // no fit on the pending first resize
  c.zoom = 0.5;
  c.pan = {53, 47};
  QImage image(c.size(), QImage::Format_RGB32);
  c.render(&image);
  const QColor grid = app::Theme::mix(app::Theme::instance().bg0, app::Theme::instance().line, 0.6);
  // 53 % 40 = 13: grid columns at 13, 53, 93 …, rows at 7, 47, …, away from the paper.
  const int paperRight = int(53 + 0.5 * 420);
  // The paper ends at 53 + 210 = 263. From 303 the remainder 250 % 40 = 10 is taken off, giving
  // 293, which is 13 + 7 * 40 and so a grid column to the right of the paper. Row 2 lies above the
  // paper.
  EXPECT_TRUE(sameColour(image.pixelColor(paperRight + 40 - (paperRight - 13) % 40, 2), grid));
  EXPECT_TRUE(sameColour(image.pixelColor(13, 2), grid));
  EXPECT_TRUE(sameColour(image.pixelColor(2, 7), grid));
  // One pixel beside a line the background must be back: the lines are one pixel wide.
  EXPECT_FALSE(sameColour(image.pixelColor(2, 8), grid));
  EXPECT_FALSE(sameColour(image.pixelColor(14, 2), grid));
  // Zooming leaves the grid where the pan puts it.
  c.zoom = 0.3;
  c.render(&image);
  EXPECT_TRUE(sameColour(image.pixelColor(2, 7), grid));
  EXPECT_TRUE(sameColour(image.pixelColor(13, 2), grid));
  // The shadow: 6 px right and 8 px below the paper.
  const QRectF paper = c.sheetTransform().mapRect(QRectF(0, 0, 420, 297));
  // At zoom 0.3 the paper covers about 53 to 179 across and 47 to 136 down. The three samples lie
  // just outside it: below, to the right, and below within the first 6 px, where the shifted
  // shadow has not begun yet.
  const QColor below = image.pixelColor(int(paper.left()) + 20, int(paper.bottom()) + 4);
  const QColor aside = image.pixelColor(int(paper.right()) + 3, int(paper.top()) + 20);
  const QColor clear = image.pixelColor(int(paper.left()) + 3, int(paper.bottom()) + 4);
  EXPECT_LT(below.lightness(), app::Theme::instance().bg0.lightness());
  EXPECT_LT(aside.lightness(), app::Theme::instance().bg0.lightness());
  EXPECT_TRUE(sameColour(clear, app::Theme::instance().bg0) || sameColour(clear, grid))
      << "no shadow left of 6 px";
}

TEST_F(Canvas, SelectDragPanAndRightClick) {
  drawing::Sheet& sheet = w->currentSheet();
  ASSERT_FALSE(sheet.views.empty());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  SheetCanvas& c = canvas();
  // Records the sheet as it stands, so that the entry counted further down comes from the drag
  // alone.
  w->recordChange(QStringLiteral("Ansichten"));
  // A copy, not a reference: the drag changes the view in the sheet, and the expected positions
  // are worked out from where it started.
  const View first = sheet.views.front();
  const int entries = doc.controller.entryCount();

  // A click without moving: recorded, but the unchanged document adds no entry.
  const QPoint on = canvasPoint(c, {first.x, first.y});
  QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, on);
  EXPECT_EQ(w->selectedView(), first.id);
  EXPECT_EQ(doc.controller.entryCount(), entries);

  // A drag moves the view from the first pixel and records one entry.
  QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, on);
  move(c, on + QPoint(2, 0), Qt::LeftButton);
  EXPECT_NEAR(sheet.views.front().x, first.x + 2 / c.zoom, 1e-9) << "no threshold for views";
  move(c, on + QPoint(30, -20), Qt::LeftButton);
  EXPECT_EQ(doc.controller.entryCount(), entries);
  QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, on + QPoint(30, -20));
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ansicht verschieben"));
  EXPECT_NEAR(sheet.views.front().x, first.x + 30 / c.zoom, 1e-9);
  // The pointer went up by 20 px, which is minus in the widget and plus on the sheet, where y
  // points up.
  EXPECT_NEAR(sheet.views.front().y, first.y + 20 / c.zoom, 1e-9);

  // Empty paper and outside the paper clear the selection.
  for (const QPoint empty : {canvasPoint(c, {25, 15}), QPoint(3, 3)}) {
    w->selectedView() = first.id;
    // The numbers need not belong to anything on the sheet. They only have to be different from 0,
    // so that clearing each of them shows in the sum.
    w->selectedDim() = 7;
    w->selectedNote() = 8;
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(w->selectedView() + w->selectedDim() + w->selectedNote(), 0);
  }

  // Middle and right drags pan by whole pixels.
  for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
    // A tool other than select is set on purpose. A right click without movement ends the tool, so
    // this tells a drag from a click.
    w->setTool(DrawingWindow::ToolNote);
    const QPointF pan = c.pan;
    const QPoint start(100, 100);
    QTest::mousePress(&c, button, Qt::NoModifier, start);
    move(c, start + QPoint(15, 9), button);
    QTest::mouseRelease(&c, button, Qt::NoModifier, start + QPoint(15, 9));
    EXPECT_EQ(c.pan, pan + QPointF(15, 9));
    EXPECT_EQ(w->tool(), DrawingWindow::ToolNote) << "a drag only pans";
  }
  // A right click on empty paper ends the tool.
  QTest::mouseClick(&c, Qt::RightButton, Qt::NoModifier, canvasPoint(c, {25, 15}));
  EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);

  // A double click reaches only its own handler: the view is not picked.
  w->selectedView() = 0;
  const QPoint onView = canvasPoint(c, {sheet.views.front().x, sheet.views.front().y});
  // Only the double click itself is sent, without the press and release that precede it in real
  // use and would pick the view.
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, onView, c.mapToGlobal(onView), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&c, &doubleClick);
  EXPECT_EQ(w->selectedView(), 0);
  EXPECT_EQ(c.dragView, 0);
}

TEST_F(Canvas, DeleteAndEscape) {
  drawing::Sheet& sheet = w->currentSheet();
  // View 51 is a detail of 50, and 52 stands alone. Each view gets one dimension and one note, and
  // note 73 belongs to no view. This shows how far a deletion reaches.
  View parent;
  parent.id = 50;
  parent.x = 100;
  parent.y = 100;
  View detail = parent;
  detail.id = 51;
  detail.detailOf = 50;
  detail.detailR = 5;
  detail.letter = QStringLiteral("Z");
  View other = parent;
  other.id = 52;
  sheet.views = {parent, detail, other};
  const auto dim = [](int id, int view) {
    drawing::Dim d;
    d.id = id;
    d.view = view;
    return d;
  };
  const auto note = [](int id, int view) {
    drawing::Note n;
    n.id = id;
    n.view = view;
    return n;
  };
  sheet.dims = {dim(60, 50), dim(61, 51), dim(62, 52)};
  sheet.notes = {note(70, 50), note(71, 51), note(72, 52), note(73, 0)};
  w->recordChange(QStringLiteral("Vorbereitung"));
  const int entries = doc.controller.entryCount();

  QTest::keyClick(&canvas(), Qt::Key_Delete);
  EXPECT_EQ(doc.controller.entryCount(), entries) << "nothing selected, nothing recorded";

  w->selectedView() = 50;
  QTest::keyClick(&canvas(), Qt::Key_Delete);
  // Deleting 50 takes its detail 51 along, and with both views their dimensions and notes. What
  // remains are 52 with 62 and 72, and the free note 73.
  ASSERT_EQ(sheet.views.size(), 1u);
  EXPECT_EQ(sheet.views[0].id, 52);
  ASSERT_EQ(sheet.dims.size(), 1u);
  EXPECT_EQ(sheet.dims[0].id, 62);
  ASSERT_EQ(sheet.notes.size(), 2u);
  EXPECT_EQ(sheet.notes[0].id, 72);
  EXPECT_EQ(sheet.notes[1].id, 73);
  EXPECT_EQ(w->selectedView(), 0);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ansicht löschen"));

  // Backspace, and the order note, dimension, view.
  w->selectedNote() = 72;
  // Both are selected at once. The first key press removes only the note and leaves the dimension
  // selected, so the second press finds it without a new selection.
  w->selectedDim() = 62;
  QTest::keyClick(&canvas(), Qt::Key_Backspace);
  EXPECT_EQ(sheet.notes.size(), 1u);
  EXPECT_EQ(sheet.dims.size(), 1u);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Hinweis löschen"));
  QTest::keyClick(&canvas(), Qt::Key_Backspace);
  EXPECT_TRUE(sheet.dims.empty());
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Maß löschen"));

  // Escape: pending clicks first, then the tool.
  w->setTool(DrawingWindow::ToolDetail);
  w->clickTool<app::DetailTool>().points = {{10, 10}};
  QTest::keyClick(&canvas(), Qt::Key_Escape);
  EXPECT_TRUE(w->clickTool<app::DetailTool>().points.empty());
  EXPECT_EQ(w->tool(), DrawingWindow::ToolDetail);
  QTest::keyClick(&canvas(), Qt::Key_Escape);
  EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);
  w->setTool(DrawingWindow::ToolDimension);
  app::DimensionTool& dimension = w->clickTool<app::DimensionTool>();
  // Puts the tool into the middle of its work: two points picked, the dimension about to be
  // placed. A single Escape must reset the picks, their view and the placing flag together and
  // still keep the tool.
  dimension.dimPicks = {app::DimPick{app::DimPick::Point, {0, 0}, {0, 0}, 0},
                        app::DimPick{app::DimPick::Point, {1, 0}, {1, 0}, 0}};
  dimension.dimPickView = 52;
  dimension.dimPlacing = true;
  QTest::keyClick(&canvas(), Qt::Key_Escape);
  EXPECT_TRUE(dimension.dimPicks.empty());
  EXPECT_EQ(dimension.dimPickView, 0);
  EXPECT_FALSE(dimension.dimPlacing);
  EXPECT_EQ(w->tool(), DrawingWindow::ToolDimension);
}

// The window opens on previews while the exact projections are held back;
// each exact one arriving repaints the canvas.
TEST(SheetCanvasPreviews, WindowOpensOnPreviews) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  // Views whose projections are not there yet: their exact ones are held.
  holdFinals = true;
  // Set before the window is shown, so that the exact projections needed for painting already meet
  // the hook.
  drawing::detail::setStageHook(holdExactProjections);
  // One view keeps the test short where the preview's low-priority thread
  // waits for busy cores.
  w->currentSheet().views.resize(1);
  // Flipping the flag asks for geometry other than what the window may have prepared when it was
  // built, before the hook was set.
  for (View& view : w->currentSheet().views) view.hidden = !view.hidden;
  struct Counter : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      // Only counts; returning false lets the event go on to the canvas, which still paints.
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
    int paints = 0;
  } counter;
  w->canvas()->installEventFilter(&counter);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, tvk::test::kHangGuardMs));
  QImage image(w->canvas()->size(), QImage::Format_RGB32);
  w->canvas()->render(&image);
  // Black line work on the paper, from the previews.
  int dark = 0;
  // Every second pixel in both directions is enough for a count. The comparison adds 1 for each
  // dark sample.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 60;
  EXPECT_GT(dark, 50);
  std::size_t exact = 0;
  for (const View& view : w->currentSheet().views)
    exact += w->geometryCache().count(app::viewGeometryKey(view));
  EXPECT_EQ(exact, 0u) << "painted without waiting for them";
  // Reset after the rendering above, so that only paints from here on count. It comes before the
  // release because the first exact projection may arrive at once.
  counter.paints = 0;
  holdFinals = false;
  // Waiting for the threads first means that no projection is still inside the hook when it is
  // removed below. Paints that happen during this wait are counted as well.
  EXPECT_TRUE(QTest::qWaitFor([] { return drawing::ProjectionJob::runningThreads() == 0; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, tvk::test::kHangGuardMs))
      << "the finals repaint";
  // The hook is global and would otherwise hold for tests that run later in the same process.
  drawing::detail::setStageHook(nullptr);
}

TEST(SheetCanvasScreens, DrawingWindow) {
  app::DocumentController controller;
  model::Document& document = controller.document();
  // Lengths are handed over as text with their unit: mm(120) gives "120 mm".
  const auto mm = [](double v) { return QStringLiteral("%1 mm").arg(v); };
  document.addFeature(QStringLiteral("box"),
                      QJsonObject{{"length", mm(120)}, {"width", mm(80)}, {"height", mm(15)}}, -1);
  // Four through bores in the corners, drilled upwards from the bottom face.
  model::Feature* bores = document.addSketch(model::datumRef(model::OriginXY), -1);
  for (const sketch::Vec2 p : {sketch::Vec2{-45, -25}, {45, -25}, {-45, 25}, {45, 25}})
    bores->sketch->addPoint(p);
  document.addFeature(
      QStringLiteral("hole"),
      QJsonObject{
          {"points", QJsonObject{{"id", bores->id}}}, {"diameter", mm(9)}, {"extent", "all"}, {"flip", true}},
      -1);
  // The tapped hole from the top face downwards, so that the top view sees it end-on.
  model::Feature* top = document.addFeature(QStringLiteral("plane"), QJsonObject{{"offset", mm(15)}}, -1);
  model::Feature* tapped = document.addSketch(QJsonObject{{"kind", "feature"}, {"id", top->id}}, -1);
  tapped->sketch->addPoint({0, 0});
  // The sketch lies on the plane at 15 mm, the height of the box. With a depth of 12 mm the hole
  // ends 3 mm above the bottom, unlike the four that go through.
  document.addFeature(QStringLiteral("hole"),
                      QJsonObject{{"points", QJsonObject{{"id", tapped->id}}},
                                  {"thread", "M10"},
                                  {"fit", "threaded"},
                                  {"depth", mm(12)}},
                      -1);
  controller.commit(QStringLiteral("Platte"));
  // A failed feature reports through its error text. Without these checks a plate lacking its
  // holes could end up in the picture.
  ASSERT_EQ(document.finalState.bodies.size(), 1u);
  for (const auto& f : document.features) ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();

  WindowGuard w(controller);
  w->currentSheet().format = QStringLiteral("A3");
  // Section and parts list are set on views that must exist first, and the change is recorded
  // once, after both.
  w->insertStandardViews();
  for (View& view : w->currentSheet().views)
    if (view.type == drawing::ViewFront) view.section = true;
  w->currentSheet().bom = true;
  w->recordChange(QStringLiteral("Schnitt und Stückliste"));
  w->resize(1400, 900);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  w->canvas()->fitSheet();
  // The exact projections, so that the picture shows the final drawing.
  for (const View& view : w->currentSheet().views) w->geometry(view);
  // Gives the event loop time to repaint with the projections just fetched before the window is
  // grabbed.
  QTest::qWait(50);
  const QImage picture = w->grab().toImage();
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("drawing-window.png"))));
}

}  // namespace
}  // namespace tvk::test
