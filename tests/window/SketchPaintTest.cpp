// Painting the edited sketch on its overlay: colours of determined, free,
// construction, conflicting and selected geometry, glyphs, dimension lines and
// the tool preview, probed in an image painted at a fixed camera.
#include "app/sketcher/SketchMeasureText.h"
#include "app/view/GrabWidgetImage.h"
#include "tests/TestPaths.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/SketchPaintFixture.h"

#include <QDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

class SketchPaint : public SketchPaintFixture {
 protected:
  void SetUp() override {
    SketchPaintFixture::SetUp();
    if (!HasFatalFailure()) {
      ASSERT_TRUE(projects()) << "the editor projects the plane onto the view";
    }
  }

  // Of the rectangle's label area, the colour of its brightest pixel: the text's own.
  QColor brightestIn(const QImage& image, QRectF rect) {
    QColor best(Qt::black);
    const QRect area = rect.toRect().adjusted(2, 2, -2, -2);
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y).lightness() > best.lightness()) best = image.pixelColor(x, y);
    return best;
  }
};

using SketchRegionFill = SketchPaintFixture;

TEST_F(SketchRegionFill, ADragShowsTheRegionsOfItsStartAndTheReleaseFollows) {
  const auto lines = addRectangle(sketch(), {0, 0}, {20, 10});
  paint();
  const std::uint64_t computed = model::Document::sketchRegionComputations();
  // A point drag changes the sketch on every move; the fill stays that of the drag's start.
  editor->drag() = true;
  editor->dragPoint() = sketch().startPoint(lines[1]);
  for (const double x : {22.0, 24.0, 26.0}) {
    ASSERT_TRUE(sketch().dragPoint(editor->dragPoint(), {x, 0}));
    paint();
  }
  EXPECT_EQ(model::Document::sketchRegionComputations(), computed);
  // After the release the regions of the changed sketch are computed once and kept.
  editor->drag() = false;
  editor->dragPoint() = -1;
  paint();
  paint();
  EXPECT_EQ(model::Document::sketchRegionComputations(), computed + 1);
}

TEST_F(SketchPaint, DeterminedGeometryIsBrightFreeGeometryAccent) {
  const QColor determined("#F2F6FF");
  sketch::Sketch& s = sketch();
  const auto lines = addAnchoredRectangle(s, {-20, -10}, {20, 10});
  s.findConstraint(s.addConstraint(sketch::Distance, lines[0], -1, -1, 40))->labelOffset = {0, -5};
  const int height = s.addConstraint(sketch::Distance, lines[1], -1, -1, 20);
  s.findConstraint(height)->labelOffset = {5, 0};

  // Probes on each side away from corners, glyphs and labels, and on the ring of the top left
  // corner, whose centre lies on a pixel corner.
  const Vec2 probes[] = {{-10, -10}, {20, 5}, {-10, 10}, {-20, 5}};
  const QPoint centre = pixel({-20, 10}) - QPoint(1, 1);
  const QPoint corner = centre - QPoint(2, 0);
  QImage image = paint();
  EXPECT_EQ(editor->freeDegrees(), 0);
  for (const Vec2& p : probes) EXPECT_TRUE(near(image, pixel(p), determined)) << p.x << ", " << p.y;
  EXPECT_TRUE(near(image, corner, determined, 150, 40));
  // Owned points are hollow.
  EXPECT_TRUE(near(image, centre, theme().bg0));

  // Without the height the bottom stays, the rest moves freely.
  s.removeConstraint(height);
  image = paint();
  EXPECT_TRUE(near(image, pixel(probes[0]), determined));
  for (const Vec2& p : {probes[1], probes[2], probes[3]})
    EXPECT_TRUE(near(image, pixel(p), theme().accent)) << p.x << ", " << p.y;
  EXPECT_TRUE(near(image, corner, theme().accent, 150, 40));
}

TEST_F(SketchPaint, ConstructionLinesAreDashedInWarningDangerOrSelection) {
  struct Case {
    const char* name;
    bool conflict;
    bool selected;
    QColor colour;
  };
  const Case cases[] = {
      {"plain", false, false, theme().warning},
      {"in an unsatisfied constraint", true, false, theme().danger},
      {"selected", true, true, theme().accent3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sketch::Sketch& s = sketch();
    s.clear();
    const int a = s.addPoint({-20, 15}, true), b = s.addPoint({20, 15}, true);
    const int line = s.addLine(a, b, true);
    if (c.conflict) {
      s.addConstraint(sketch::Fixed, a);
      s.addConstraint(sketch::Fixed, b);
      s.addConstraint(sketch::Vertical, line);
    }
    editor->selectedEntities().clear();
    if (c.selected) editor->selectedEntities().insert(line);
    const QImage image = paint();
    EXPECT_EQ(!editor->unsatisfied().empty(), c.conflict);
    // Dashes and gaps along the line's pixel row.
    int dash = 0, gap = 0;
    const QPoint from = pixel({-10, 15}), to = pixel({10, 15});
    for (int x = from.x(); x <= to.x(); ++x) {
      dash += near(image, {x, from.y()}, c.colour, 100) ? 1 : 0;
      gap += image.pixelColor(x, from.y()).alpha() < 20 ? 1 : 0;
    }
    EXPECT_GT(dash, 40);
    EXPECT_GT(gap, 40);
  }
}

TEST_F(SketchPaint, GlyphsArrowsAndReferenceDimensions) {
  sketch::Sketch& s = sketch();
  // Parallel shows a glyph beside each line; Deckungsgleich none.
  const int top = s.addLine(Vec2{-20, 5}, Vec2{20, 5});
  const int bottom = s.addLine(Vec2{-20, -5}, Vec2{20, -5});
  s.addConstraint(sketch::Parallel, top, bottom);
  const int p = s.addPoint({-30, 10}), q = s.addPoint({-30, 10});
  s.addConstraint(sketch::Coincident, p, q);

  // Two point distances, 2 px and 0.5 px long, their labels far to the right.
  struct Arrow {
    double length;
    bool arrows;
    Vec2 start;
  };
  const Arrow arrows[] = {{0.2, true, {-30, -20}}, {0.05, false, {-30, -12}}};
  for (const Arrow& a : arrows) {
    const int from = s.addPoint(a.start), to = s.addPoint(a.start + Vec2{a.length, 0});
    s.findConstraint(s.addConstraint(sketch::Distance, from, to, -1, a.length))->labelOffset = {15, 0};
  }

  // A reference dimension and a driving one.
  const int reference = s.addLine(Vec2{0, -20}, Vec2{20, -20});
  const int driving = s.addLine(Vec2{0, 20}, Vec2{20, 20});
  sketch::Constraint& ref = *s.findConstraint(s.addConstraint(sketch::Distance, reference, -1, -1, 20));
  ref.driven = true;
  ref.labelOffset = {0, -4};
  s.findConstraint(s.addConstraint(sketch::Distance, driving, -1, -1, 20))->labelOffset = {0, 4};

  const QImage image = paint();
  const std::vector<app::GlyphBox> glyphs = editor->glyphRects();
  ASSERT_EQ(glyphs.size(), 2u);
  for (const app::GlyphBox& glyph : glyphs) {
    const QRect box = glyph.rect.toRect();
    EXPECT_TRUE(near(image, {box.left() + 1, box.center().y()}, theme().bg2));
    // Thin icon strokes blend with the box: near the colour, not on it.
    EXPECT_GT(count(image, box.adjusted(2, 2, -2, -2), theme().warning, 150, 70), 2);
    EXPECT_EQ(count(image, box.adjusted(2, 2, -2, -2), theme().accent3, 150, 70), 0);
  }
  EXPECT_EQ(count(image, QRect(pixel({-30, 10}) + QPoint(8, 6), QSize(17, 17)), theme().bg2), 0);

  for (const Arrow& a : arrows) {
    SCOPED_TRACE(a.length);
    const QPoint beside = pixel(a.start) + QPoint(6, 0);
    EXPECT_EQ(near(image, beside, theme().textDim, 200, 30), a.arrows);
    if (!a.arrows) {
      EXPECT_LT(image.pixelColor(beside).alpha(), 20);
    }
  }

  // Reference: extension lines in TextMute, text in TextDim; driving text in Text.
  EXPECT_GT(count(image, QRect(pixel({0, -22}) - QPoint(1, 1), QSize(3, 3)), theme().textMute, 100), 0);
  for (const sketch::Constraint& c : s.constraints) {
    if (c.a != reference && c.a != driving) continue;
    const QColor text = brightestIn(image, editor->dimensionLayout(c));
    EXPECT_LE(distance(text, c.driven ? theme().textDim : theme().text), 30) << c.driven;
  }
}

TEST(SketchMeasureText, LengthsAndAnglesOfTheShapeInProgress) {
  struct Case {
    SketchEditor::Tool tool;
    std::vector<Vec2> clicks;
    Vec2 live;
    QString text;
  };
  const Case cases[] = {
      {SketchEditor::Line, {{0, 0}}, {30, 40}, QStringLiteral("50 mm  ·  53,1°")},
      {SketchEditor::Line, {}, {30, 40}, QString()},
      {SketchEditor::Rect, {{0, 0}}, {-3, 4}, QStringLiteral("3 × 4")},
      {SketchEditor::RectCenter, {{0, 0}}, {3, 4}, QStringLiteral("6 × 8")},
      {SketchEditor::Circle, {{1, 1}}, {4, 5}, QStringLiteral("⌀ 10")},
      {SketchEditor::Ellipse, {{0, 0}}, {5, 0}, QString()},
      {SketchEditor::Ellipse, {{0, 0}, {5, 0}}, {1, 2}, QStringLiteral("10 × 4")},
      {SketchEditor::ImageMove, {{0, 0}}, {3, 4}, QStringLiteral("5 mm")},
      {SketchEditor::Arc3, {{0, 0}}, {3, 4}, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(app::toolMeasureText(c.tool, c.clicks, c.live), c.text) << c.tool;
}

TEST_F(SketchPaint, ToolPreviewShowsMeasuresAndAlignmentSnaps) {
  // The Line tool paints its measure box beside the mouse.
  editor->setTool(SketchEditor::Line);
  editor->clickPoints() = {{0, 0}};
  editor->cursor() = {3, 4};
  editor->mouse() = pixel({3, 4});
  QImage image = paint();
  const QPoint corner = editor->mouse() + QPoint(16, 18);
  EXPECT_TRUE(near(image, corner + QPoint(3, 3), theme().bg1));
  EXPECT_GT(count(image, QRect(corner, QSize(80, 16)), theme().accent, 100, 60), 20);
  EXPECT_EQ(count(image, QRect(corner + QPoint(0, 30), QSize(80, 16)), theme().accent, 100, 60), 0);

  // A horizontal alignment snap: the dotted guide from the last click and the icon beside the cursor.
  editor->clickPoints() = {{-10, -20}};
  editor->currentSnap() = app::SnapResult{app::SnapHorizontal, {10, -20}, -1, -1};
  editor->cursor() = {10, -19};
  editor->mouse() = pixel({10, -19});
  image = paint();
  const QPoint k = pixel({10, -20});
  int dots = 0;
  for (int x = pixel({-8, -20}).x(); x <= pixel({8, -20}).x(); ++x)
    dots += count(image, QRect(x, k.y() - 1, 1, 3), theme().accent3, 100, 60) > 0 ? 1 : 0;
  EXPECT_GT(dots, 10);
  EXPECT_GT(count(image, QRect(k + QPoint(10, -22), QSize(14, 14)), theme().accent3, 150, 70), 2);
  EXPECT_EQ(count(image, QRect(k + QPoint(-24, -22), QSize(14, 14)), theme().accent3, 150, 70), 0);
}

TEST_F(SketchPaint, ScreenshotOfADimensionedRectangle) {
  sketch::Sketch& s = sketch();
  const auto lines = addAnchoredRectangle(s, {0, 0}, {60, 40});
  s.findConstraint(s.addConstraint(sketch::Distance, lines[0], -1, -1, 60))->labelOffset = {0, -8};
  s.findConstraint(s.addConstraint(sketch::Distance, lines[1], -1, -1, 40))->labelOffset = {10, 0};
  const int diagonal = s.addLine(s.startPoint(lines[0]), s.startPoint(lines[2]), true);
  sketch::Constraint& reference = *s.findConstraint(s.addConstraint(sketch::Distance, diagonal, -1, -1, 0));
  reference.driven = true;
  reference.labelOffset = {-6, 6};
  editor->refresh();
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  const QImage shot = app::grabWidgetImage(window.get());
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(shot.save(QStringLiteral(TVK_SCREENS_DIR "/sketch-paint-view.png")));
  EXPECT_EQ(editor->statusText(), QStringLiteral("Vollständig bestimmt"));
}

}  // namespace
}  // namespace tvk::test
