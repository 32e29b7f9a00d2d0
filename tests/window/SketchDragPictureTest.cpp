// During a drag the overlay paints from a picture of what the drag leaves in
// place: what it shows must equal a full paint of the same state, and the
// picture must go whenever anything but the dragged geometry changes.
#include "app/sketcher/SketchDragPicture.h"
#include "app/sketcher/SketchOverlay.h"
#include "app/view/GrabWidgetImage.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/SketchPaintFixture.h"

#include <QMouseEvent>

#include <array>
#include <functional>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

class SketchDragPicture : public SketchPaintFixture {
 protected:
  void SetUp() override {
    SketchPaintFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(editor->toScreen({10, 0}) != editor->toScreen({0, 0})) << "the editor projects the plane";
    // A dimensioned rectangle that stays, and a free one across it whose
    // corner is dragged: its lines pass under the staying labels and over the
    // staying lines, so that painting order shows wherever it is wrong.
    sketch::Sketch& s = sketch();
    const auto fixed = addAnchoredRectangle(s, {-20, -10}, {20, 10});
    width = s.addConstraint(sketch::Distance, fixed[0], -1, -1, 40);
    s.findConstraint(width)->labelOffset = {0, 4};
    s.findConstraint(s.addConstraint(sketch::Distance, fixed[1], -1, -1, 20))->labelOffset = {-3, 0};
    free = addRectangle(s, {10, -5}, {30, 5});
    s.findConstraint(s.addConstraint(sketch::Distance, free[2], -1, -1, 20))->labelOffset = {0, -6};
    s.addConstraint(sketch::Horizontal, free[0]);
    s.addLine({-15, -8}, {15, 8}, true);
    editor->refresh();
    corner = s.startPoint(free[0]);
  }

  // A transparent image of the view at the pixel ratio under test.
  QImage blank() const {
    QImage image(window->context().viewer()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
  }

  // Every layer painted directly, as outside a drag.
  QImage fullPaint(const std::function<void(QPainter&)>& setup = {}) {
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (setup) setup(painter);
    editor->paintImage(&painter);
    editor->paintSketch(&painter);
    editor->paintDimensions(&painter);
    editor->paintGlyphs(&painter);
    editor->paintToolPreview(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
  }

  static int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
  }

  void startDrag() {
    editor->drag() = true;
    editor->dragPoint() = corner;
  }

  // The overlay's paint on a painter prepared by `setup`, with the editor's
  // state as it stands (no solve: a drag does not analyse on every move).
  QImage editorPaint(const std::function<void(QPainter&)>& setup = {}) {
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (setup) setup(painter);
    editor->paint(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
  }

  // One mouse move of the drag and its paint, which must equal a full paint.
  void moveTo(Vec2 at, bool fromPicture) {
    ASSERT_TRUE(sketch().dragPoint(corner, at));
    const QImage painted = editorPaint();
    EXPECT_EQ(app::paintedFromDragPicture(*editor), fromPicture) << at.x << ", " << at.y;
    const QImage full = fullPaint();
    EXPECT_EQ(differing(painted, full), 0) << at.x << ", " << at.y;
  }

  std::array<std::int32_t, 4> free{};
  int corner = -1;
  int width = -1;  // the staying rectangle's width dimension
  double ratio = 1;
};

TEST_F(SketchDragPicture, MovesPaintFromThePictureExactlyAsAFullPaint) {
  paint();
  startDrag();
  // The first move shows what moves; from the second on the picture serves,
  // also when the corner comes back to where it started.
  moveTo({12, -4}, false);
  for (const Vec2 at : {Vec2{14, -2}, Vec2{-5, -6}, Vec2{16, -6}, Vec2{0, 12}, Vec2{10, -5}})
    moveTo(at, true);
  // The release drops the picture.
  editor->drag() = false;
  editor->dragPoint() = -1;
  paint();
  EXPECT_FALSE(app::paintedFromDragPicture(*editor));
  EXPECT_EQ(editor->dragPicture(), nullptr);
}

TEST_F(SketchDragPicture, AnythingElseThatChangesDropsThePicture) {
  app::Theme& theme = app::Theme::instance();
  const QColor warning = theme.warning;
  paint();
  startDrag();
  moveTo({12, -4}, false);
  moveTo({14, -2}, true);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"selection of a staying line",
       [&] { editor->selectedEntities().insert(sketch().entities.front().id); }},
      {"hover over the width's label",
       [&] {
         editor->hover() = {app::HitLabel, width, 0};
       }},
      {"camera", [&] { sketchTopView(*window->context().viewer(), kMmPerPixel * 1.25); }},
      {"display mode", [&] { editor->setDimDisplayMode(1); }},
      {"a staying dimension left unsatisfied", [&] { editor->unsatisfied().insert(width); }},
      {"a staying point no longer determined",
       [&] {
         const sketch::Entity& p = *sketch().findEntity(sketch().startPoint(sketch().entities[4].id));
         editor->determined()[size_t(p.param0)] = false;
       }},
      {"a staying line made construction", [&] { sketch().entities[4].construction = true; }},
      {"the staying width made a reference", [&] { sketch().findConstraint(width)->driven = true; }},
      {"theme colours", [&] { theme.warning = QColor(Qt::green); }},
      {"view size",
       [&] { window->context().viewer()->resize(window->context().viewer()->size() - QSize(40, 30)); }},
  };
  double x = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The paint after the change shows the changed state in full, the next one from a new picture.
    moveTo({x, -2}, false);
    moveTo({x + 1, -1}, true);
    x += 2;
  }
  editor->setDimDisplayMode(0);
  theme.warning = warning;
}

// Undo while the button is held brings back a staying item's earlier
// geometry: the paint shows it as it is now.
TEST_F(SketchDragPicture, UndoWhileTheButtonIsHeldShowsTheSketchAsItIs) {
  editor->pushUndo();
  sketch().findConstraint(width)->value = 44;
  paint();
  startDrag();
  moveTo({12, -4}, false);
  moveTo({14, -2}, true);
  editor->undo();
  ASSERT_TRUE(editor->drag());
  ASSERT_EQ(sketch().findConstraint(width)->value, 40);
  for (const Vec2 at : {Vec2{15, -2}, Vec2{16, -1}, Vec2{17, -1}}) {
    ASSERT_TRUE(sketch().dragPoint(corner, at));
    EXPECT_EQ(differing(editorPaint(), fullPaint()), 0) << at.x;
  }
  EXPECT_TRUE(app::paintedFromDragPicture(*editor));
}

// Label wording and boxes carried over from the layout before a move must
// not outlive what they show: a reference's value changes with every move, a
// staying dimension may change its value mid-drag, and a label that comes
// back to where it was is shown there. The truth is a paint from a layout
// made afresh.
TEST_F(SketchDragPicture, LabelsShowTheirValueAndPlaceAfterEveryMove) {
  sketch::Sketch& s = sketch();
  const int measured = s.addConstraint(sketch::Distance, free[0], -1, -1, 20);
  s.findConstraint(measured)->driven = true;
  s.findConstraint(measured)->labelOffset = {0, -3};
  editor->refresh();
  paint();
  startDrag();
  const auto afresh = [&] {
    editor->screenCache().reset();
    return fullPaint();
  };
  const struct {
    Vec2 at;
    double widthValue;
  } moves[] = {{{12, -4}, 40}, {{14, -2}, 40}, {{6, -5}, 40}, {{14, -2}, 42}, {{10, -5}, 42}, {{10, -5}, 40}};
  for (const auto& move : moves) {
    SCOPED_TRACE(testing::Message() << move.at.x << ", " << move.at.y << " width " << move.widthValue);
    s.findConstraint(width)->value = move.widthValue;
    ASSERT_TRUE(s.dragPoint(corner, move.at));
    const QImage painted = editorPaint();
    EXPECT_EQ(differing(painted, afresh()), 0);
  }
}

// An arrow head is longer than a short dimension line: it reaches past the
// line's far end, and the repainted box must take all of it. Dragging the
// label moves nothing else whose box could cover it.
TEST_F(SketchDragPicture, ArrowHeadsOfAShortDimensionLineLieInsideTheBox) {
  sketch::Sketch& s = sketch();
  // 1.2 px apart, the second one half a pixel off the pixel grid.
  const int left = s.addPoint({40.03, -15});
  const int right = s.addPoint({40.15, -15});
  s.addConstraint(sketch::Fixed, left);
  s.addConstraint(sketch::Fixed, right);
  const int gap = s.addConstraint(sketch::HorizontalDistance, left, right, -1, 0.12);
  sketch::Constraint& dimension = *s.findConstraint(gap);
  dimension.labelOffset = {-15, -3};
  editor->refresh();
  paint();
  const std::uint64_t regionsFound = model::Document::sketchRegionComputations();
  editor->drag() = true;
  editor->picks() = {gap};
  for (const double x : {-16.0, -17.0, -17.5, -18.0, -19.25}) {
    dimension.labelOffset.x = x;
    const QImage painted = editorPaint();
    EXPECT_EQ(differing(painted, fullPaint()), 0) << x;
    if (x < -16.5) {
      EXPECT_TRUE(app::paintedFromDragPicture(*editor));
    }
  }
  // The label moves no region: the fill stays, and is not found anew on every move.
  EXPECT_EQ(model::Document::sketchRegionComputations(), regionsFound);
}

// On a whole-number pixel ratio the picture's pieces meet on device pixels and
// it serves; on a fractional one every paint is a full one.
TEST_F(SketchDragPicture, PixelRatios) {
  for (const double r : {2.0, 1.5}) {
    SCOPED_TRACE(r);
    ratio = r;
    editorPaint();
    startDrag();
    moveTo({12, -4}, false);
    for (const Vec2 at : {Vec2{14, -2}, Vec2{-5, -6}, Vec2{16.05, -6.1}}) moveTo(at, r == 2);
    editor->drag() = false;
    ASSERT_TRUE(sketch().dragPoint(corner, {10, -5}));
  }
}

// A painter that scales or fades would show the picture's pixels resampled or
// faded as one: such a paint draws every item.
TEST_F(SketchDragPicture, PaintersThatScaleOrFadeGetAFullPaint) {
  paint();
  startDrag();
  moveTo({12, -4}, false);
  moveTo({14, -2}, true);
  struct Case {
    const char* what;
    std::function<void(QPainter&)> setup;
  };
  const QSize size = window->context().viewer()->size();
  const Case cases[] = {
      {"opacity", [](QPainter& p) { p.setOpacity(0.5); }},
      {"viewport", [size](QPainter& p) { p.setViewport(0, 0, size.width() / 2, size.height() / 2); }},
  };
  double x = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(sketch().dragPoint(corner, {x, -2}));
      const QImage painted = editorPaint(c.setup);
      EXPECT_FALSE(app::paintedFromDragPicture(*editor));
      EXPECT_EQ(differing(painted, fullPaint(c.setup)), 0);
      x += 1;
    }
  }
}

TEST_F(SketchDragPicture, TheOverlayPaintsFromThePictureWhileTheMouseDrags) {
  paint();
  app::Viewer* viewer = window->context().viewer();
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), viewer->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewer, &event);
  };
  const QPoint start = pixel({10, -5});
  send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(editor->dragPoint(), corner);
  // Each move painted by the overlay's own paint event, as the window does.
  for (const QPoint step : {QPoint(30, 10), QPoint(60, 20), QPoint(90, 30)}) {
    send(QEvent::MouseMove, start + step, Qt::NoButton, Qt::LeftButton);
    editor->overlay()->grab();
  }
  EXPECT_TRUE(app::paintedFromDragPicture(*editor));
  // The window in the middle of the drag, to be looked at.
  EXPECT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-drag.png"))));
  send(QEvent::MouseButtonRelease, start + QPoint(90, 30), Qt::LeftButton, Qt::NoButton);
  // Gone with the release itself, not only at a paint that may come later.
  EXPECT_EQ(editor->dragPicture(), nullptr);
  EXPECT_FALSE(app::paintedFromDragPicture(*editor));
  editor->overlay()->grab();
  EXPECT_EQ(editor->dragPicture(), nullptr);
  EXPECT_NE(sketch().pointPos(corner).x, 10);
}

}  // namespace
}  // namespace tvk::test
