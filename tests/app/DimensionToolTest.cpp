// The dimension tool and dimension geometry: picks in a view, dimensions made
// from picks, placement, the drawn form of every kind, painting, hit test and
// the click sequences of single, chain and baseline dimensioning.
//
// Most cases run on hand-made projections of a document without bodies, so
// every view point lies on the sheet at the view's position + the point.
#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "drawing/ProjectionDetail.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/HeldProjections.h"
#include "tests/support/ModalAnswer.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace tvk::test {
namespace {

using app::DimGeometry;
using app::DimPick;
using app::DrawingWindow;
using drawing::Dim;
using drawing::P2;
using drawing::ViewLine;
using drawing::ViewProjection;

constexpr double kPi = std::numbers::pi;

// The line class defaults to visible; the pick tests pass other classes where the ranking between
// classes matters. Without an arc flag the line counts as straight, from a to b.
ViewLine segment(P2 a, P2 b, int lineClass = drawing::LineVisible) {
  ViewLine line;
  line.lineClass = lineClass;
  line.points = {a, b};
  return line;
}

// Angles are in degrees, counter-clockwise with y up. The line carries both the exact circle data
// and 25 sample points: for 90 to 180 the point at i = 12 lies at 135°. A full circle is 0 to 360,
// so its last sample falls on the first one again.
ViewLine arc(P2 c, double r, double start, double end) {
  ViewLine line;
  line.arc = true;
  line.center = c;
  line.radius = r;
  line.startAngle = start;
  line.endAngle = end;
  for (int i = 0; i <= 24; ++i) {
    const double a = (start + (end - start) * i / 24) * kPi / 180;
    line.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return line;
}

// Uses EXPECT, not ASSERT, so one wrong coordinate does not hide the remaining checks of a test;
// the label tells which point was off.
void expectNear(P2 p, P2 q, const char* what, double eps = 1e-9) {
  EXPECT_NEAR(p.x, q.x, eps) << what;
  EXPECT_NEAR(p.y, q.y, eps) << what;
}

// A front view at (100, 100) on a 1:1 sheet whose projection the test sets:
// view point p lies at 100 + p.
struct DimWindow : ::testing::Test, OneViewWindow {
  // The default box is symmetric about the origin, so installing the empty projection leaves the
  // view at exactly (100, 100).
  void SetUp() override {
    oneView(100, 100);
    setProjection({});
  }
  // The box decides the view's extent; the view moves so that p stays at 100 + p.
  void setProjection(ViewProjection g, P2 min = {-100, -100}, P2 max = {100, 100}) {
    g.min = min;
    g.max = max;
    // The view's position stands for the middle of its box. With a box from (-10, -10) to (90, 50)
    // the middle is (40, 20), so the view goes to (140, 120) and the view point (0, 0) still lands
    // on (100, 100). This holds at scale 1; at another scale a test has to ask toSheet.
    drawing::View& v = sheet().views.front();
    v.x = 100 + (min.x + max.x) / 2;
    v.y = 100 + (min.y + max.y) / 2;
    // The result is dropped. The lookup runs first so that the projection stored on the next line
    // is the last one written under this view's key.
    w->geometry(v);
    w->geometryCache()[app::viewGeometryKey(v)] = std::move(g);
  }
  // Takes the next free id, so dimensions built here can be told apart in hit tests, but does not
  // put the dimension on the sheet. For linear kinds a and b are the measured points in view
  // coordinates; for a diameter or radius a is the centre and b.x the radius.
  Dim dim(int kind, P2 a, P2 b, double offset = 10) {
    Dim d;
    d.id = sheet().next++;
    d.view = 1;
    d.kind = kind;
    d.a = a;
    d.b = b;
    d.offset = offset;
    return d;
  }
  // Expected text positions are built from this value and not from fixed numbers, so they hold for
  // whatever font metrics the machine has. The 3.5 mm must match the text height in the sheet's
  // style, which is why the geometry tests set that style first.
  double width(const Dim& d) { return app::dimTextWidth(drawing::dimensionText(d, sheet().style), 3.5); }
};

// A part's front view: an edge drawn as three collinear pieces with a hidden
// piece beyond, a vertical edge, a lone hidden edge, a visible edge beside a
// hidden one, a full circle and a quarter arc.
ViewProjection pickFixture() {
  ViewProjection g;
  // The distances are chosen for the cases below: the silhouette at x = -60 and the hidden edge at
  // -61.5 are 1.5 mm apart, near enough that both compete for one click.
  g.lines = {segment({0, 0}, {10, 0}),
             segment({10, 0}, {25, 0}),
             segment({25, 0}, {40, 0}),
             segment({40, 0}, {60, 0}, drawing::LineHidden),
             segment({0, 0}, {0, 30}),
             segment({-40, 0}, {-40, 30}, drawing::LineHidden),
             segment({-60, 0}, {-60, 30}, drawing::LineSilhouette),
             segment({-61.5, 0}, {-61.5, 30}, drawing::LineHidden),
             segment({-80, 0}, {-80, 30}, drawing::LineCentre),
             arc({70, 30}, 10, 0, 360),
             arc({20, 60}, 10, 0, 90)};
  g.vertices = {{0, 0}, {40, 0}, {0, 30}, {70, 30}};
  // The point (0, 15) is the true middle of the vertical edge. The point (1.5, 0) is no edge's
  // middle; it sits next to the end point (0, 0) so that the two kinds of point can be set against
  // each other.
  g.midpoints = {{0, 15}, {1.5, 0}};
  return g;
}

TEST_F(DimWindow, Picks) {
  setProjection(pickFixture());
  const drawing::View v = sheet().views.front();
  const double t = 2;
  struct Case {
    P2 click;
    bool ctrl;
    DimPick::Kind kind;
    P2 a, b;
    double r;
    const char* what;
  };
  // The x and y part of 10 mm at 45°, about 7.07. Added to the arc's centre it gives a point on
  // the arc; with y subtracted it gives a point on the same circle at -45°, outside the 0 to 90°
  // span.
  const double d45 = 10 * std::sqrt(0.5);
  // Subtract 100 to get view points; t is 2. A click at x = 60.7 is 0.7 from the hidden edge,
  // within 0.4 t = 0.8, while 59.1 is 0.9 away. At 38.8 the hidden edge is 0.3 away and the
  // silhouette 1.2: the lead of 0.9 is less than 0.6 t = 1.2, so the silhouette wins. At 38.5 the
  // lead is 1.5 and the hidden edge wins.
  const Case cases[] = {
      {{100.5, 100.5}, false, DimPick::Point, {0, 0}, {0, 0}, 0, "end point"},
      {{101.5, 100}, true, DimPick::Point, {0, 0}, {0, 0}, 0, "an end point within t beats a midpoint"},
      {{100.5, 116}, false, DimPick::Edge, {0, 0}, {0, 30}, 0, "without Ctrl the edge"},
      {{100.5, 116}, true, DimPick::Point, {0, 15}, {0, 15}, 0, "with Ctrl its midpoint"},
      {{102.9, 115}, true, DimPick::Point, {0, 15}, {0, 15}, 0, "midpoint within 1.5 t"},
      {{117, 100.5}, false, DimPick::Edge, {0, 0}, {40, 0}, 0, "three pieces, not the hidden one"},
      {{60.7, 115}, false, DimPick::Edge, {-40, 0}, {-40, 30}, 0, "hidden within 0.4 t"},
      {{59.1, 115}, false, DimPick::None, {}, {}, 0, "hidden beyond 0.4 t"},
      {{38.8, 115}, false, DimPick::Edge, {-60, 0}, {-60, 30}, 0, "silhouette beats a nearer hidden edge"},
      {{38.5, 115},
       false,
       DimPick::Edge,
       {-61.5, 0},
       {-61.5, 30},
       0,
       "hidden when the visible one is 0.6 t farther"},
      {{20, 115}, false, DimPick::None, {}, {}, 0, "centre lines are not picked"},
      {{180.5, 130}, false, DimPick::Circle, {70, 30}, {70, 30}, 10, "full circle"},
      {{120 + d45, 160 + d45}, false, DimPick::Arc, {20, 60}, {20, 60}, 10, "arc inside its span"},
      {{110, 160.5}, false, DimPick::None, {}, {}, 0, "arc's circle outside its span"},
      {{120 + d45, 160 - d45}, false, DimPick::None, {}, {}, 0, "below the start angle"},
      {{150, 150}, false, DimPick::None, {}, {}, 0, "nothing"},
  };
  for (const Case& c : cases) {
    // pickGeometry gets no modifier argument, so the Ctrl state has to be set in the application
    // itself. The key events do that, and the assertion below makes sure that it took effect
    // before the pick is judged.
    if (c.ctrl)
      QTest::keyPress(w->canvas(), Qt::Key_Control, Qt::ControlModifier);
    else
      QTest::keyRelease(w->canvas(), Qt::Key_Control, Qt::NoModifier);
    ASSERT_EQ(bool(QGuiApplication::keyboardModifiers() & Qt::ControlModifier), c.ctrl);
    const DimPick p = w->pickGeometry(v, c.click, t);
    EXPECT_EQ(p.kind, c.kind) << c.what;
    // A wrong kind has been reported already, and comparing its points would only add noise. An
    // expected None has no points to compare.
    if (p.kind != c.kind || c.kind == DimPick::None) continue;
    expectNear(p.a, c.a, c.what);
    expectNear(p.b, c.b, c.what);
    EXPECT_DOUBLE_EQ(p.r, c.r) << c.what;
  }
  // The modifier state belongs to the application and outlives this fixture, so Ctrl is left
  // released for the tests that follow.
  QTest::keyRelease(w->canvas(), Qt::Key_Control, Qt::NoModifier);
}

TEST_F(DimWindow, CollinearPiecesAtMostTwentySweeps) {
  // Pieces listed from the far end: each sweep takes exactly one more.
  ViewProjection g;
  // There are 31 pieces from x = 0 to 310. The picked one, 0 to 10, comes last in the list, and a
  // pass in list order meets 20 to 30 before 10 to 20, when it does not touch the edge yet. So a
  // pass adds one piece, and the limit is reached at 10 + 20 * 10 = 210.
  for (int i = 30; i >= 0; --i) g.lines.push_back(segment({10.0 * i, 0}, {10.0 * i + 10, 0}));
  setProjection(g);
  const DimPick p = w->pickGeometry(sheet().views.front(), {105, 100.5}, 2);
  ASSERT_EQ(p.kind, 2);
  // Which end of the grown edge becomes a is left open, hence the minimum and maximum.
  EXPECT_NEAR(std::min(p.a.x, p.b.x), 0, 1e-9);
  EXPECT_NEAR(std::max(p.a.x, p.b.x), 210, 1e-9) << "the edge and 20 sweeps of one piece each";
}

TEST_F(DimWindow, DimensionsFromPicks) {
  // An edge 20 mm long at 30°, so its far end is at about (17.32, 10).
  const double c30 = 20 * std::cos(kPi / 6), s30 = 10;
  const DimPick edge30{DimPick::Edge, {0, 0}, {c30, s30}, 0};
  const DimPick flat{DimPick::Edge, {0, 0}, {30, 0}, 0};
  const DimPick upright{DimPick::Edge, {0, 0}, {0, 30}, 0};
  const DimPick circle{DimPick::Circle, {70, 30}, {70, 30}, 10};
  const DimPick arcPick{DimPick::Arc, {20, 60}, {20, 60}, 10};
  const auto point = [](P2 p) { return DimPick{DimPick::Point, p, p, 0}; };
  struct Case {
    std::vector<DimPick> picks;
    P2 at;
    int kind;  // -1: none
    P2 a, b;
    double offset;
    const char* what;
  };
  // The middle of the 30° edge on the sheet, about (108.66, 105). Offsets of linear dimensions
  // count from the middle of the two points, not from either end.
  const P2 mid{100 + c30 / 2, 105};
  // Lies within the edge's bounding box, 100 to 117.32 by 100 to 110. A placing point there asks
  // for the dimension along the edge, where one above or beside the box asks for a horizontal or
  // vertical one.
  const P2 inside{105, 108};
  // The unit normal to the left of the edge's direction (cos 30°, sin 30°). The offset of an
  // aligned dimension is the distance along it: for the point inside the box, -3.66 * -0.5 + 3 *
  // 0.866, about 4.43.
  const P2 n{-0.5, std::sqrt(0.75)};
  // The point (0, 20) projected on the edge's direction gives 20 * sin 30° = 10, half the edge's
  // length, so the foot is the edge's middle.
  const P2 foot30{c30 / 2, s30 / 2};  // of (0, 20) on the 30° edge
  // Kind 0 measures along x and is offset in y, 1 measures along y and is offset in x, 2 runs
  // along its points, 3 is a diameter and 4 a radius. For circles the offset counts from the rim:
  // (190, 130) is 20 from the centre at (170, 130), less the radius 10. Two parallel edges are
  // measured from the middle of the first, here (15, 0), straight across to the second.
  const Case cases[] = {
      {{edge30}, {108, 130}, 0, {0, 0}, {c30, s30}, 130 - mid.y, "30° edge, above"},
      {{edge30}, {140, 105}, 1, {0, 0}, {c30, s30}, 140 - mid.x, "30° edge, beside"},
      {{edge30},
       inside,
       2,
       {0, 0},
       {c30, s30},
       (inside.x - mid.x) * n.x + (inside.y - mid.y) * n.y,
       "30° edge, inside its box"},
      {{flat}, {110, 100}, 0, {0, 0}, {30, 0}, 0, "horizontal edge on its own line"},
      {{flat}, {90, 120}, 0, {0, 0}, {30, 0}, 20, "horizontal edge beside it"},
      {{circle}, {190, 130}, 3, {70, 30}, {10, 0}, 10, "circle"},
      {{arcPick}, {120, 180}, 4, {20, 60}, {10, 0}, 10, "arc"},
      {{point({1, 2})}, {150, 150}, -1, {}, {}, 0, "one point"},
      {{point({0, 20}), edge30}, {0, 0}, 2, foot30, {0, 20}, 0, "point and 30° edge"},
      {{flat, point({10, 20})}, {130, 110}, 1, {10, 0}, {10, 20}, 30 - 10, "horizontal edge and point"},
      {{flat, {DimPick::Edge, {5, 10}, {25, 10}, 0}},
       {90, 0},
       1,
       {15, 0},
       {15, 10},
       90 - 115,
       "parallel edges"},
      {{upright, {DimPick::Edge, {20, 30}, {20, 5}, 0}},
       {0, 80},
       0,
       {0, 15},
       {20, 15},
       80 - 115,
       "edges at 0°, reversed"},
      {{point({0, 0}), point({10, 20})}, {105, 130}, 0, {0, 0}, {10, 20}, 20, "two points above"},
      {{circle, point({40, 0})}, {200, 120}, 1, {70, 30}, {40, 0}, 200 - 155, "circle and point, beside"},
  };
  for (const Case& c : cases) {
    // The picks are put into the tool's state directly, without clicks, so a case tests the choice
    // of dimension alone. The picks mean nothing without the view they were made in, so both are
    // set.
    w->clickTool<app::DimensionTool>().dimPickView = 1;
    w->clickTool<app::DimensionTool>().dimPicks = c.picks;
    const std::optional<Dim> d = w->dimensionFromPicks(c.at);
    ASSERT_EQ(d.has_value(), c.kind >= 0) << c.what;
    if (!d) continue;
    EXPECT_EQ(d->kind, c.kind) << c.what;
    // An id of 0 means that the dimension is still a proposal: building it takes no number from
    // the sheet.
    EXPECT_EQ(d->id, 0) << c.what;
    EXPECT_EQ(d->view, 1) << c.what;
    expectNear(d->a, c.a, c.what);
    expectNear(d->b, c.b, c.what);
    // The table gives no worked offset for this case, so its kind and points are compared but not
    // its offset. The conversion to std::string makes this a comparison of text and not of
    // pointers.
    if (c.what != std::string("point and 30° edge")) {
      EXPECT_NEAR(d->offset, c.offset, 1e-9) << c.what;
    }
  }

  // Two crossing edges: an angle whose position is the placing point.
  w->clickTool<app::DimensionTool>().dimPicks = {flat, upright};
  // The first edge becomes a and b, the second c and d. The placing point is stored relative to
  // the view, so (110, 112) on the sheet becomes (10, 12).
  const std::optional<Dim> angle = w->dimensionFromPicks({110, 112});
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->kind, drawing::DimAngle);
  expectNear(angle->c, {0, 0}, "c");
  expectNear(angle->d, {0, 30}, "d");
  expectNear(angle->at, {10, 12}, "at in view coordinates");

  // No picks, or the picks' view gone.
  w->clickTool<app::DimensionTool>().dimPicks.clear();
  EXPECT_FALSE(w->dimensionFromPicks({110, 110}));
  w->clickTool<app::DimensionTool>().dimPicks = {flat};
  // The picks are valid again here, so the missing view 9 alone must make the result empty.
  w->clickTool<app::DimensionTool>().dimPickView = 9;
  EXPECT_FALSE(w->dimensionFromPicks({110, 110}));
}

TEST_F(DimWindow, PlacementOfCircles) {
  sheet().scale = 2;  // the radius counts at the view scale, the centre moves with it
  Dim d = dim(drawing::DimDiameter, {10, 0}, {5, 0});
  // At scale 2 the rule of 100 + p no longer applies, so the centre's place on the sheet is asked
  // for.
  const P2 C = w->toSheet(sheet().views.front(), d.a);
  // The radius 5 is 10 mm on the sheet. A point 14 to the right gives an offset of 14 - 10 = 4,
  // and one 25 above gives 15 at 90°. At 3 to the left the result would be -7 and is raised to 2.
  // The centre itself has no direction, so the leader falls back to 0°.
  for (const auto& [m, leader, offset] : std::vector<std::tuple<P2, double, double>>{
           {{C.x + 14, C.y}, 0, 4}, {{C.x, C.y + 25}, 90, 15}, {{C.x - 3, C.y}, 180, 2}, {C, 0, 2}}) {
    w->placeDimension(d, m);
    EXPECT_NEAR(d.leader, leader, 1e-9);
    EXPECT_NEAR(d.offset, offset, 1e-9) << "inside the circle the leader stays 2 mm out";
  }
  // A dimension whose view is not on the sheet stays as it is.
  d.view = 5;
  // The offset of 2 expected below is what the last case of the loop left behind.
  w->placeDimension(d, {0, 0});
  EXPECT_NEAR(d.offset, 2, 1e-12);
}

TEST_F(DimWindow, LinearGeometry) {
  sheet().style = {3.5, -1, 3};
  // Extension lines: 1 mm off the object, 2 mm beyond the dimension line.
  DimGeometry g = w->dimGeometry(dim(drawing::DimHorizontal, {0, 0}, {40, -5}, 10));
  ASSERT_TRUE(g.valid);
  // The order of the lines matters to these checks: 0 and 1 are the extension lines, 2 is the
  // dimension line, and a fourth one, if there is any, carries text that stands outside.
  ASSERT_GE(g.lines.size(), 3u);
  expectNear(g.lines[0].from, {100, 101}, "gap at A");
  expectNear(g.lines[0].to, {100, 109.5}, "overshoot at D1");
  expectNear(g.lines[1].from, {140, 96}, "gap at B");
  expectNear(g.lines[1].to, {140, 109.5}, "overshoot at D2");
  EXPECT_EQ(g.textAngle, 0);
  EXPECT_FALSE(g.textCentred);

  // 7 mm: arrows outside, the line 6 mm longer each way, heads pointing in.
  g = w->dimGeometry(dim(drawing::DimHorizontal, {0, 0}, {7, 0}));
  ASSERT_EQ(g.arrows.size(), 2u);
  expectNear(g.lines[2].from, {94, 110}, "outside, left");
  expectNear(g.lines[2].to, {113, 110}, "outside, right");
  expectNear(g.arrows[0].tip, {100, 110}, "tip D1");
  expectNear(g.arrows[0].direction, {1, 0}, "D1 points in");
  expectNear(g.arrows[1].direction, {-1, 0}, "D2 points in");
  // 7.5 mm: inside.
  g = w->dimGeometry(dim(drawing::DimHorizontal, {0, 0}, {7.5, 0}));
  expectNear(g.lines[2].from, {100, 110}, "inside");
  expectNear(g.lines[2].to, {107.5, 110}, "inside");
  expectNear(g.arrows[0].direction, {-1, 0}, "D1 points out");

  // The text at the middle from 2 r + w + 2 on, else beside past the end ahead.
  int middles = 0;
  // With a text about 4.5 mm wide the limit is near 6 + 4.5 + 2 = 12.5, so 12 puts the text beside
  // the line and 13 in the middle. The count after the loop fails if a font of another width moves
  // the limit past both lengths and leaves one branch untested.
  for (const double length : {12.0, 13.0}) {
    const Dim d = dim(drawing::DimHorizontal, {0, 0}, {length, 0});
    const bool middle = length >= 6 + width(d) + 2;
    middles += middle;
    g = w->dimGeometry(d);
    EXPECT_EQ(g.lines.size(), middle ? 3u : 4u) << length;
    if (middle) expectNear(g.textPos, {100 + length / 2, 110.8}, "middle");
  }
  EXPECT_EQ(middles, 1) << "two digits of 3.5 mm are about 4.5 mm wide";
  // The points run from right to left, yet the text has to follow the right end at x = 120. It
  // begins 6 mm past that end and the shoulder runs 1 mm beyond it.
  const Dim shortDim = dim(drawing::DimHorizontal, {20, 0}, {12, 0});
  const double ws = width(shortDim);
  g = w->dimGeometry(shortDim);
  ASSERT_EQ(g.lines.size(), 4u);
  expectNear(g.lines[3].from, {120, 110}, "shoulder from the end ahead (reading left to right)");
  expectNear(g.lines[3].to, {120 + 3 + 3 + ws + 1, 110}, "shoulder length");
  expectNear(g.textPos, {120 + 6 + ws / 2, 110.8}, "beside");

  // A text moved along its line: inside the line nothing is added; past an
  // end the line runs on under it to 1 mm beyond the text.
  Dim moved = dim(drawing::DimHorizontal, {0, 0}, {40, 0});
  const double wm = width(moved);
  // The shift counts from the middle of the line at x = 120: -5 puts the text at 115, still
  // between the ends, and -25 puts it at 95, past the left end at 100.
  moved.textShift = -5;
  g = w->dimGeometry(moved);
  EXPECT_EQ(g.lines.size(), 3u);
  expectNear(g.textPos, {115, 110.8}, "moved left inside");
  moved.textShift = -25;
  g = w->dimGeometry(moved);
  ASSERT_EQ(g.lines.size(), 4u);
  expectNear(g.textPos, {95, 110.8}, "moved past the left end");
  expectNear(g.lines[3].from, {100, 110}, "from the end");
  expectNear(g.lines[3].to, {95 - wm / 2 - 1, 110}, "under the text");

  // Vertical dimensions read from below whichever point came first.
  for (const auto& [a, b] : std::vector<std::pair<P2, P2>>{{{0, 0}, {0, 30}}, {{0, 30}, {0, 0}}}) {
    // The line lies at x = 90. The text keeps the usual 0.8 mm clearance, but because it is turned
    // by 90° the clearance shows in x and not in y.
    g = w->dimGeometry(dim(drawing::DimVertical, a, b, -10));
    EXPECT_NEAR(g.textAngle, 90, 1e-9);
    expectNear(g.textPos, {90 - 0.8, 115}, "left of the line, from below");
  }
  // Aligned: along the left normal, text along the line.
  g = w->dimGeometry(dim(drawing::DimAligned, {0, 0}, {30, 30}, 5));
  EXPECT_NEAR(g.textAngle, 45, 1e-9);
  const double k = 5 * std::sqrt(0.5);
  expectNear(g.lines[2].from, {100 - k, 100 + k}, "D1 along the normal");
  // With the points swapped the direction is 225°, which would put the text upside down; half a
  // turn brings it back to 45°.
  g = w->dimGeometry(dim(drawing::DimAligned, {30, 30}, {0, 0}, 5));
  EXPECT_NEAR(g.textAngle, 45, 1e-9) << "turned to read from the left";
}

TEST_F(DimWindow, CircleAndAngleGeometry) {
  sheet().style = {3.5, -1, 3};
  Dim d = dim(drawing::DimDiameter, {0, 0}, {10, 0}, 5);
  d.leader = 0;
  d.pitch = true;
  DimGeometry g = w->dimGeometry(d);
  const double w1 = width(d);
  ASSERT_TRUE(g.valid);
  ASSERT_EQ(g.lines.size(), 2u);
  expectNear(g.lines[0].from, {90, 100}, "from the far rim");
  expectNear(g.lines[0].to, {115, 100}, "to R + offset");
  ASSERT_EQ(g.arrows.size(), 2u);
  expectNear(g.arrows[0].tip, {110, 100}, "near rim");
  expectNear(g.arrows[0].direction, {-1, 0}, "towards the centre");
  expectNear(g.arrows[1].tip, {90, 100}, "far rim");
  expectNear(g.arrows[1].direction, {1, 0}, "towards the centre");
  expectNear(g.lines[1].to, {115 + w1 + 2, 100}, "shoulder");
  expectNear(g.textPos, {115 + (w1 + 2) / 2, 100.8}, "text on the shoulder");
  ASSERT_EQ(g.pitchCircles.size(), 1u);
  // 97 points are 96 steps with the first point repeated at the end, so index 24 is a quarter of
  // the way round.
  EXPECT_EQ(g.pitchCircles[0].size(), 97);
  EXPECT_NEAR(QLineF(g.pitchCircles[0][24], QPointF(100, 100)).length(), 10, 1e-9);

  d.kind = drawing::DimRadius;
  d.pitch = false;
  // With the leader to the left everything is mirrored: the rim is at 90, the bend at 85, and the
  // shoulder runs on to the left so that the text stays clear of the circle.
  d.leader = 180;
  g = w->dimGeometry(d);
  ASSERT_EQ(g.arrows.size(), 1u);
  expectNear(g.arrows[0].tip, {90, 100}, "radius: one head on the rim", 1e-9);
  expectNear(g.arrows[0].direction, {-1, 0}, "pointing out", 1e-9);
  expectNear(g.lines[1].to, {85 - width(d) - 2, 100}, "shoulder to the left", 1e-9);

  // Angle between the +x and +y legs.
  Dim a = dim(drawing::DimAngle, {0, 0}, {30, 0});
  a.c = {0, 0};
  a.d = {0, 30};
  // This point is about 1.41 mm from the apex at (0, 0), less than the smallest arc radius, so the
  // arc is drawn at 3 mm instead.
  a.at = {1, 1};
  g = w->dimGeometry(a);
  ASSERT_TRUE(g.valid);
  ASSERT_EQ(g.arcs.size(), 1u);
  ASSERT_EQ(g.arcs[0].size(), 49);
  EXPECT_NEAR(QLineF(g.arcs[0][10], QPointF(100, 100)).length(), 3, 1e-9) << "never below 3 mm";
  EXPECT_TRUE(g.lines.empty()) << "the arc lies within the legs";
  // Now the arc's radius is about 56.57 mm while the legs end at 30 mm, so each leg needs an
  // extension line to reach the arc.
  a.at = {40, 40};
  g = w->dimGeometry(a);
  const double rho = 40 * std::sqrt(2.0);
  expectNear({g.arcs[0].first().x(), g.arcs[0].first().y()}, {100 + rho, 100}, "arc start");
  expectNear({g.arcs[0].last().x(), g.arcs[0].last().y()}, {100, 100 + rho}, "arc end");
  expectNear(g.arrows[0].direction, {0, -1}, "tangent, away from the arc");
  expectNear(g.arrows[1].direction, {-1, 0}, "tangent, away from the arc");
  ASSERT_EQ(g.lines.size(), 2u);
  expectNear(g.lines[0].from, {131, 100}, "extension 1 mm past the edge");
  expectNear(g.lines[0].to, {100 + rho + 2, 100}, "to 2 mm beyond the arc");
  EXPECT_TRUE(g.textCentred);
  const double wa = width(a);
  // Distance of the text from the apex along the bisector: the arc's radius, a clearance of 0.9
  // text heights (3.15 mm), and a part of the text's width that depends on the slope of the
  // bisector, here 45°.
  const double along = 0.9 * 3.5 + rho + 0.25 * wa * std::sqrt(0.5);
  expectNear(g.textPos, {100 + along * std::sqrt(0.5), 100 + along * std::sqrt(0.5)}, "text on the bisector");

  // What has no geometry.
  Dim gone = dim(drawing::DimHorizontal, {0, 0}, {10, 0});
  gone.view = 42;
  // Both points have the same x, so there is nothing to measure horizontally, although they are 9
  // mm apart in y.
  Dim zero = dim(drawing::DimHorizontal, {5, 0}, {5, 9});
  // The second leg ends up running from (0, 5) to (30, 5), parallel to the first from (0, 0) to
  // (30, 0), so the two have no apex to draw an arc around.
  Dim parallel = a;
  parallel.d = {30, 0};
  parallel.c = {0, 5};
  parallel.d = {30, 5};
  Dim kind7 = dim(7, {0, 0}, {10, 0});
  for (const Dim& bad : {gone, zero, parallel, kind7}) EXPECT_FALSE(w->dimGeometry(bad).valid);
}

TEST(DimensionPaint, TextWidthSums) {
  // The widths are measured in pixels at a text height of 100 and scaled to h. Tolerance lines are
  // set at 70 % of the height, which is why they have a font of their own.
  const QFontMetricsF big(app::sheetFont(100)), small(app::sheetFont(70));
  // The height is rounded to whole pixels but kept at 1 or more, since Qt does not accept a pixel
  // size of 0.
  EXPECT_EQ(app::sheetFont(3.4).pixelSize(), 3);
  EXPECT_EQ(app::sheetFont(0.2).pixelSize(), 1);
  EXPECT_EQ(app::sheetFont(100).family(), QStringLiteral("DejaVu Sans"));
  drawing::DimText plain{QStringLiteral("25"), {}, {}, false, false, false, false};
  drawing::DimText stacked{
      QStringLiteral("⌀25"), QStringLiteral("+0,021"), QStringLiteral("0"), true, false, false, false};
  drawing::DimText limits{
      QStringLiteral("25"), QStringLiteral("25,021"), QStringLiteral("25,000"), true, true, false, false};
  drawing::DimText framed = plain;
  framed.reference = framed.inspection = true;
  const double h = 5;
  const auto advance = [](const QFontMetricsF& m, const char* text) {
    return m.horizontalAdvance(QString::fromUtf8(text));
  };
  EXPECT_NEAR(app::dimTextWidth(plain, h), advance(big, "25") / 100 * h, 1e-12);
  // The stacked text is the nominal value, a gap of 0.15 h and the wider of the two deviations,
  // here "+0,021" and not "0". Limits replace the nominal value, so only the wider limit line
  // counts. A framed reference text adds its parentheses and a fixed 0.8 h.
  EXPECT_NEAR(app::dimTextWidth(stacked, h), (advance(big, "⌀25") + 15 + advance(small, "+0,021")) / 100 * h,
              1e-12);
  EXPECT_NEAR(app::dimTextWidth(limits, h), advance(small, "25,021") / 100 * h, 1e-12);
  EXPECT_NEAR(app::dimTextWidth(framed, h), (advance(big, "25") + advance(big, "()") + 80) / 100 * h, 1e-12);
}

// The right and bottom edges of a QRect are inclusive, so the loops run up to and including them.
// The area has to lie inside the image.
int darkPixels(const QImage& image, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

TEST(DimensionPaint, ArrowHeadAndTextThreshold) {
  // 10 px per mm, y up: an arrowhead 3 mm long, 1 mm wide at its base.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QTransform t(10, 0, 0, -10, 0, 200);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter p(&image);
    p.setTransform(t);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    // The tip is at x = 15 and the base at x = 12. At x = 12.3, 2.7 mm behind the tip, the head is
    // 2.7 / 6 = 0.45 mm wide to each side, so the pixel 0.4 mm off the axis is dark and the one
    // 0.7 mm off is white.
    app::drawArrowHead(p, {15, 10}, {1, 0}, 3);
    app::drawArrowHead(p, {5, 5}, {0, 0}, 3);  // no direction: nothing
  }
  EXPECT_LT(qGray(image.pixel(t.map(QPointF(13, 10)).toPoint())), 60) << "filled although no brush was set";
  EXPECT_LT(qGray(image.pixel(t.map(QPointF(12.3, 10.4)).toPoint())), 128) << "a third as wide as long";
  EXPECT_EQ(qGray(image.pixel(t.map(QPointF(12.3, 10.7)).toPoint())), 255);
  EXPECT_EQ(qGray(image.pixel(t.map(QPointF(11.7, 10)).toPoint())), 255) << "3 mm long";
  // The area spans 2 mm to each side of (5, 5), the place where the head without a direction would
  // have been.
  EXPECT_EQ(darkPixels(image, QRect(30, 130, 40, 40)), 0);

  // 1.4 px high text is left out, 1.6 px is drawn.
  const drawing::DimText text{QStringLiteral("8888"), {}, {}, false, false, false, true};
  for (const auto& [k, drawn] : std::vector<std::pair<double, bool>>{{0.4, false}, {0.46, true}}) {
    image.fill(Qt::white);
    QPainter p(&image);
    app::drawDimText(p, QTransform(k, 0, 0, -k, 0, 200), {100, 200}, 0, text, 3.5, Qt::black, true);
    // The painter would otherwise stay active on the image until the end of the loop body, after
    // the pixels are counted.
    p.end();
    EXPECT_EQ(darkPixels(image, image.rect()) > 0, drawn) << k;
  }
}

TEST_F(DimWindow, PaintingAndHitTest) {
  sheet().style = {3.5, -1, 3};
  Dim h = dim(drawing::DimHorizontal, {0, 0}, {60, 0}, -10);
  Dim pitch = dim(drawing::DimDiameter, {0, 60}, {20, 0}, 5);
  pitch.pitch = true;
  pitch.leader = 0;
  Dim framed = dim(drawing::DimVertical, {-40, 0}, {-40, 40}, -10);
  framed.reference = framed.inspection = true;
  sheet().dims = {h, pitch, framed};

  // 8 px per mm.
  QImage image(1600, 1600, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QTransform t(8, 0, 0, -8, 0, 1600);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(t);
    for (const Dim& d : sheet().dims) w->paintDimension(p, t, w->dimGeometry(d), Qt::black);
  }
  const auto px = [&](P2 s) { return t.map(QPointF(s.x, s.y)).toPoint(); };
  // The dimension line 0.25 mm (2 px) wide.
  int across = 0;
  // Counts dark pixels in a short column through the line at y = 90. It reaches 0.5 mm up, short
  // of the text, which starts 0.8 mm above the line.
  for (int dy = -4; dy <= 4; ++dy) across += qGray(image.pixel(px({130, 90}) + QPoint(0, dy))) < 128;
  EXPECT_EQ(across, 2);
  // Dashed pitch circle: 12 mm dashes, 2 mm gaps, 1 mm dots along its 20 mm radius.
  int on = 0, samples = 0;
  // Samples the circumference every 0.25 mm. A dash, gap, dot, gap sequence of 12 + 2 + 1 + 2 mm
  // is drawn for 13 of 17 mm, about 76 %, so the share must lie between that of a sparse line and
  // that of a solid one.
  for (double s = 0; s < 2 * kPi * 20; s += 0.25, ++samples) {
    const double a = s / 20 + 0.3;
    on += qGray(image.pixel(px({100 + 20 * std::cos(a), 160 + 20 * std::sin(a)}))) < 200;
  }
  EXPECT_GT(on, samples * 0.6);
  EXPECT_LT(on, samples * 0.9) << "with gaps";
  // The framed reference text: "(" "25" ")" within the rounded frame, the
  // vertical text centred at x = 60 − 0.8 mm, reading from below.
  const DimGeometry fg = w->dimGeometry(framed);
  EXPECT_NEAR(fg.textAngle, 90, 1e-9);
  // The image's y axis points down, so the larger sheet y gives the top edge of the rectangle.
  EXPECT_GT(darkPixels(image, QRect(px({fg.textPos.x - 4, fg.textPos.y + 6}),
                                    px({fg.textPos.x + 1, fg.textPos.y - 6}))),
            40);

  // Hit test: the nearest within t, by text box or segment; arrowheads and
  // pitch circles do not count.
  EXPECT_EQ(w->dimensionAt({130, 90.5}, 1), h.id) << "dimension line";
  EXPECT_EQ(w->dimensionAt({100, 97}, 1), h.id) << "extension line";
  const DimGeometry hg = w->dimGeometry(h);
  // The text box ends half a text width from its middle: 0.4 mm beyond is within the tolerance of
  // 0.5 and 0.6 mm is not. The small tolerance also keeps the dimension line, 0.8 mm below the
  // text position, from answering in its place.
  EXPECT_EQ(w->dimensionAt({hg.textPos.x + width(h) / 2 + 0.4, hg.textPos.y}, 0.5), h.id) << "text box";
  EXPECT_EQ(w->dimensionAt({hg.textPos.x + width(h) / 2 + 0.6, hg.textPos.y}, 0.5), 0);
  EXPECT_EQ(w->dimensionAt({100, 140.2}, 1), 0) << "pitch circle";
  EXPECT_EQ(w->dimensionAt({100, 100}, 0.5), 0);
  // The new line lies at y = 89.6, so the click at 89.7 is 0.1 mm from it and 0.3 mm from the
  // older line at 90.
  sheet().dims.push_back(dim(drawing::DimHorizontal, {0, 0}, {60, 0}, -10.4));
  EXPECT_EQ(w->dimensionAt({130, 89.7}, 1), sheet().dims.back().id) << "the nearer of two";
}

// Clicks of the dimension tool on the canvas.
struct DimTool : DimWindow {
  void SetUp() override {
    DimWindow::SetUp();
    ViewProjection g;
    // A plate 80 × 40 with a bore of radius 5 at (60, 20) and a fillet arc.
    g.lines = {segment({0, 0}, {80, 0}), segment({80, 0}, {80, 40}), segment({80, 40}, {0, 40}),
               segment({0, 40}, {0, 0}), arc({60, 20}, 5, 0, 360),   arc({20, 20}, 5, 90, 180)};
    // Besides the corners and the bore's centre, the lower edge has points at x = 10, 30 and 50;
    // the chain and baseline test clicks on them.
    g.vertices = {{0, 0}, {80, 0}, {80, 40}, {0, 40}, {60, 20}, {10, 0}, {30, 0}, {50, 0}};
    setProjection(g, {-10, -10}, {90, 50});
    w->resize(1200, 800);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
    // The whole paper in view, the click tolerance of 6 px below the 5 mm
    // between the bore's rim and its centre.
    app::SheetCanvas& c = *w->canvas();
    c.zoom = std::min(c.width() / 430.0, c.height() / 300.0);
    // The zoom is in pixels per millimetre. At 1.5 the tolerance of 6 px is 4 mm, which keeps a
    // click on the rim from catching the centre 5 mm away.
    ASSERT_GT(c.zoom, 1.5);
    c.pan = {0, 0};
    w->setTool(DrawingWindow::ToolDimension);
  }
  // The position is rounded to a whole pixel, up to a third of a millimetre at this zoom. Placed
  // offsets are therefore compared with a tolerance of 0.3, while picked points snap and are
  // compared exactly.
  void click(P2 sheetPoint) {
    app::SheetCanvas& c = *w->canvas();
    const QPointF p = c.sheetTransform().map(QPointF(sheetPoint.x, sheetPoint.y));
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, p.toPoint());
  }
  QString hint() { return w->hintLabel()->text(); }
};

TEST_F(DimTool, SingleDimensions) {
  const int entries = controller.entryCount();
  click({140, 100.1});
  EXPECT_EQ(hint(),
            QStringLiteral(
                "Kante gewählt: Maß platzieren (Länge) oder zweite Kante/Punkt wählen (Abstand, Winkel)"));
  click({140, 90});  // nothing there: the lone edge is placed
  ASSERT_EQ(sheet().dims.size(), 1u);
  const QString prompt = QStringLiteral(
      "Bemaßen: Kante, Kreis, Bogen oder Eckpunkt anklicken (Strg: Kantenmitte) · Esc beendet");
  EXPECT_EQ(hint(), prompt) << "the picks are used up";
  // The reference holds until the next dimension is added, since growing the vector may move its
  // elements. The later checks index the sheet again.
  const Dim& d = sheet().dims[0];
  EXPECT_EQ(d.kind, drawing::DimHorizontal);
  EXPECT_NEAR(d.offset, -10, 0.3);
  // The dimension took the sheet's next number, 2, as its id and moved the counter on; view 1
  // already uses the number before.
  EXPECT_EQ(d.id, 2);
  EXPECT_EQ(sheet().next, 3);
  EXPECT_EQ(controller.entryCount(), entries + 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Bemaßung"));
  EXPECT_TRUE(w->clickTool<app::DimensionTool>().dimPicks.empty());

  // A lone edge placed by a click outside every view too.
  click({100.1, 120});
  click({20, 20});
  ASSERT_EQ(sheet().dims.size(), 2u);
  EXPECT_EQ(sheet().dims[1].kind, drawing::DimVertical);

  // A circle needs no partner, so one pick leads straight to placing. An edge stays open for a
  // second pick, and a single point requires one.
  click({165, 120});  // the bore's rim
  EXPECT_EQ(hint(), QStringLiteral("Maß platzieren (Durchmesser bzw. Radius)"));
  EXPECT_TRUE(w->clickTool<app::DimensionTool>().dimPlacing);
  click({180, 130});
  ASSERT_EQ(sheet().dims.size(), 3u);
  EXPECT_EQ(sheet().dims[2].kind, drawing::DimDiameter);
  EXPECT_DOUBLE_EQ(sheet().dims[2].measured(), 10);

  click({100.2, 100.2});
  EXPECT_EQ(hint(), QStringLiteral("Punkt gewählt: zweiten Punkt oder eine Kante wählen"));
  // A lone point cannot become a dimension, so unlike the lone edge above it is neither placed nor
  // dropped by a click in the empty part of the sheet.
  click({25, 25});  // outside every view: ignored
  click({300, 300});
  EXPECT_EQ(w->clickTool<app::DimensionTool>().dimPicks.size(), 1u);
  click({180, 140});
  EXPECT_EQ(hint(), QStringLiteral("Maß platzieren · Esc bricht ab"));
  // Straight above the box of the two corners, so the horizontal distance of 80 is chosen although
  // the points also differ by 40 in y.
  click({140, 160});
  ASSERT_EQ(sheet().dims.size(), 4u);
  EXPECT_EQ(sheet().dims[3].kind, drawing::DimHorizontal);
  EXPECT_NEAR(sheet().dims[3].measured(), 80, 1e-9);

  // Escape with picks pending drops them and keeps the tool.
  click({100.2, 100.2});
  QTest::keyClick(w->canvas(), Qt::Key_Escape);
  EXPECT_TRUE(w->clickTool<app::DimensionTool>().dimPicks.empty());
  EXPECT_EQ(w->tool(), DrawingWindow::ToolDimension);
  EXPECT_EQ(hint(), prompt) << "nothing is picked any more";
}

TEST_F(DimTool, BaselineAndChain) {
  struct Mode {
    int mode;
    const char* prompt;
  };
  for (const Mode m : {Mode{2, "Bezugsmaß: nächsten Punkt anklicken · Esc beendet"},
                       Mode{1, "Kettenmaß: nächsten Punkt anklicken · Esc beendet"}}) {
    sheet().dims.clear();
    // The entry is looked up by its mode value, so the test does not depend on the order of the
    // list: 2 is baseline, 1 is chain.
    w->dimModeCombo()->setCurrentIndex(w->dimModeCombo()->findData(m.mode));
    ASSERT_EQ(w->dimMode(), m.mode);
    EXPECT_EQ(hint(), QStringLiteral(
                          "Erstes Maß wie gewohnt setzen, danach nur noch Punkte anklicken · Esc beendet"));
    click({100.2, 100.2});
    click({110.2, 100.2});
    click({105, 90});  // first dimension 10 mm below its points
    ASSERT_EQ(sheet().dims.size(), 1u);
    EXPECT_EQ(hint(), QString::fromUtf8(m.prompt));
    const int entries = controller.entryCount();
    // A baseline sequence starts again from the first point and a chain from the last end. A click
    // on that very point would measure zero, so neither a dimension nor an undo entry may come of
    // it.
    click(m.mode == 2 ? P2{100.2, 100.2} : P2{110.2, 100.2});  // where the next one starts: nothing
    EXPECT_EQ(sheet().dims.size(), 1u);
    EXPECT_EQ(controller.entryCount(), entries);
    // A diameter in between keeps the sequence; its text stands clear of the
    // plate's outline, or the hint would name it as crowded.
    click({165, 120});
    click({195, 130});
    ASSERT_EQ(sheet().dims.size(), 2u);
    EXPECT_TRUE(w->clickTool<app::DimensionTool>().chainActive);
    EXPECT_EQ(hint(), QString::fromUtf8(m.prompt)) << "the sequence goes on";
    for (const double x : {130.0, 150.0, 180.0}) click({x + 0.2, 100.2});
    ASSERT_EQ(sheet().dims.size(), 5u);
    const drawing::View& v = sheet().views.front();
    const double first = 100 + sheet().dims[0].offset;
    EXPECT_NEAR(first, 90, 0.3);
    for (int i = 0; i < 3; ++i) {
      const Dim& d = sheet().dims[2 + i];
      EXPECT_EQ(d.kind, drawing::DimHorizontal);
      EXPECT_EQ(controller.undoLabel(), QStringLiteral("Bemaßung"));
      // With both points at y 0 their middle is there too, so the offset added to either point
      // gives the height of the dimension line.
      const double line = w->toSheet(v, d.a).y + d.offset;  // both points at y 0
      if (m.mode == 2) {
        expectNear(d.a, {0, 0}, "all from the first point");
        // With the first line at 90 the rows follow at 83, 76 and 69, so that the longer
        // dimensions lie clear below the shorter ones.
        EXPECT_NEAR(line, first - 7 * (i + 1), 1e-9) << "staggered 7 mm";
      } else {
        expectNear(d.a, {i == 0 ? 10.0 : i == 1 ? 30.0 : 50.0, 0}, "from the previous end");
        EXPECT_NEAR(line, first, 1e-9) << "on the first line";
      }
    }
    // Another tool ends the sequence.
    w->setTool(DrawingWindow::ToolNote);
    EXPECT_FALSE(w->clickTool<app::DimensionTool>().chainActive);
    w->setTool(DrawingWindow::ToolDimension);
  }
}

TEST_F(DimWindow, ScreenshotOfEveryKind) {
  // A plate with a chamfered corner, a bore and a small hole on a pitch circle.
  ViewProjection g;
  const std::vector<P2> outline{{0, 0}, {120, 0}, {120, 55}, {100, 70}, {0, 70}, {0, 0}};
  for (std::size_t i = 1; i < outline.size(); ++i) g.lines.push_back(segment(outline[i - 1], outline[i]));
  g.lines.push_back(arc({40, 35}, 10, 0, 360));
  g.lines.push_back(arc({80, 35}, 4, 0, 360));
  setProjection(g, {0, 0}, {120, 70});
  sheet().style = {3.5, -1, 3};
  std::vector<Dim> dims;
  for (const auto& [b, step] : std::vector<std::pair<P2, int>>{{{40, 35}, 1}, {{80, 35}, 2}, {{120, 0}, 3}}) {
    Dim d = dim(drawing::DimHorizontal, {0, 0}, b);
    // Offsets count from the middle of the two points, so the middle is subtracted from the wanted
    // row. For (40, 35) the row is 100 - 5 - 7 = 88 and the middle 117.5, which gives -29.5.
    d.offset = 100 - 5 - 7 * step - (200 + b.y) / 2;  // baseline rows 7 mm apart below the plate
    dims.push_back(d);
  }
  Dim vertical = dim(drawing::DimVertical, {0, 0}, {0, 70}, -12);
  vertical.tol = drawing::TolLimits;
  vertical.upper = 0.1;
  vertical.lower = -0.1;
  dims.push_back(vertical);
  dims.push_back(dim(drawing::DimAligned, {120, 55}, {100, 70}, 8));
  Dim bore = dim(drawing::DimDiameter, {40, 35}, {10, 0}, 12);
  bore.tol = drawing::TolFit;
  bore.fit = "H7";
  dims.push_back(bore);
  Dim hole = dim(drawing::DimRadius, {80, 35}, {4, 0}, 8);
  hole.leader = 120;
  dims.push_back(hole);
  Dim pitch = dim(drawing::DimDiameter, {80, 35}, {15, 0}, 16);
  pitch.pitch = true;
  pitch.leader = -35;
  pitch.reference = pitch.inspection = true;
  dims.push_back(pitch);
  Dim angle = dim(drawing::DimAngle, {120, 0}, {120, 55});
  // Both legs share the corner (120, 55): the first is the plate's right edge, the second the
  // chamfer.
  angle.c = {120, 55};
  angle.d = {100, 70};
  angle.at = {117, 68};
  dims.push_back(angle);
  sheet().dims = dims;
  for (const Dim& d : dims) EXPECT_TRUE(w->dimGeometry(d).valid) << d.id;

  // The plate's region of the A3 sheet at 8 px per mm.
  const double k = 8;
  QImage image(int(200 * k), int(140 * k), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    // The transform shifts the sheet point (60, 180) to the image's top left corner, so the image
    // shows x from 60 to 260 and y from 40 to 180.
    w->paintSheet(&p, QTransform(k, 0, 0, -k, -60 * k, 180 * k), false);
  }
  int dark = 0;
  // Looks at every third pixel in both directions, a ninth of the image, which is enough to tell a
  // drawn sheet from an empty one.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 2000);
  EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("drawing-dimensions.png"))));
}

TEST(DimensionToolFinal, PickWaitsForTheFinalProjection) {
  app::DocumentController controller;
  controller.document().addFeature(QStringLiteral("cylinder"),
                                   QJsonObject{{"diameter", "20 mm"}, {"height", "10 mm"}}, -1);
  controller.commit(QStringLiteral("Zylinder"));
  WindowGuard w(controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.views = {view(1, drawing::ViewTop, 100, 100)};
  sheet.dims.clear();
  sheet.scale = 1;
  sheet.next = 2;
  // The flag and the hook have to be set before the first request for geometry, or the exact
  // projection could finish before the pick has anything to wait for.
  holdFinals = true;
  drawing::detail::setStageHook(holdExactProjections);
  // The preview is there; the exact projection is held until a while after
  // the pick has started waiting.
  w->layoutGeometry(sheet.views.front());
  w->setTool(DrawingWindow::ToolDimension);
  // The release has to come from another thread because this one is busy inside the pick while it
  // waits.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holdFinals = false;
  });
  // On the rim away from the seam's end point.
  w->runCommand([&] { w->dimensionTool({100 + 10 * std::cos(1.0), 100 + 10 * std::sin(1.0)}, 1); });
  // Joining the thread and removing the hook come before the assertions: a failed ASSERT leaves
  // the function at once, and destroying a thread that is still joinable ends the program.
  release.join();
  drawing::detail::setStageHook(nullptr);
  ASSERT_EQ(w->clickTool<app::DimensionTool>().dimPicks.size(), 1u);
  EXPECT_EQ(w->clickTool<app::DimensionTool>().dimPicks[0].kind, DimPick::Circle);
  // The circle is already picked, so this second call places it, outside the rim, and the diameter
  // of 20 set in the feature must come back exactly.
  w->dimensionTool({125, 115}, 1);
  ASSERT_EQ(sheet.dims.size(), 1u);
  EXPECT_EQ(sheet.dims[0].kind, drawing::DimDiameter);
  EXPECT_EQ(sheet.dims[0].measured(), 20);
}

}  // namespace
}  // namespace tvk::test
