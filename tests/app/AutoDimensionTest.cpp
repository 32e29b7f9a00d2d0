// Automatic dimensions on views whose projections the tests set: overall
// sizes, baseline hole positions, pitch circles of hole patterns and one
// diameter per hole size, and the ribbon command that asks before replacing.
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/ModalAnswer.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::test {
namespace {

using drawing::Dim;
using drawing::P2;
using drawing::ViewCircle;
using drawing::ViewProjection;

ViewCircle hole(double x, double y, double r = 3, bool threadCore = false) {
  ViewCircle c;
  c.center = {x, y};
  c.radius = r;
  c.threadCore = threadCore;
  return c;
}

struct AutoDimension : ::testing::Test, OneViewWindow {
  void SetUp() override {
    oneView(100, 100);
    sheet().views.clear();
  }
  // A view of the type whose projection is the box lo–hi with the circles.
  int addView(int type, P2 lo, P2 hi, std::vector<ViewCircle> circles = {}) {
    drawing::View v = view(sheet().next++, type, 200, 150);
    sheet().views.push_back(v);
    ViewProjection g;
    g.min = lo;
    g.max = hi;
    g.circles = std::move(circles);
    w->geometry(v);
    w->geometryCache()[app::viewGeometryKey(v)] = std::move(g);
    return v.id;
  }
  std::vector<Dim> dimsOf(int viewId) {
    std::vector<Dim> out;
    for (const Dim& d : sheet().dims)
      if (d.view == viewId) out.push_back(d);
    return out;
  }
  static std::vector<Dim> ofKind(const std::vector<Dim>& dims, int kind, bool pitch = false) {
    std::vector<Dim> out;
    std::copy_if(dims.begin(), dims.end(), std::back_inserter(out),
                 [&](const Dim& d) { return d.kind == kind && d.pitch == pitch; });
    return out;
  }
  static std::vector<double> offsets(const std::vector<Dim>& dims) {
    std::vector<double> out;
    for (const Dim& d : dims) out.push_back(d.offset);
    return out;
  }
};

// A 100 × 60 plate with four holes on the corners of a 40 mm square: a bolt
// circle of diameter 40·√2 in the top view, no hole positions there.
TEST_F(AutoDimension, PlateWithBoltCircleInFrontAndTopView) {
  const int front = addView(drawing::ViewFront, {0, 0}, {100, 10});
  const int top =
      addView(drawing::ViewTop, {0, 0}, {100, 60}, {hole(30, 10), hole(70, 10), hole(70, 50), hole(30, 50)});
  w->autoDimension();

  const std::vector<Dim> topDims = dimsOf(top);
  const auto pitch = ofKind(topDims, drawing::DimDiameter, true);
  ASSERT_EQ(pitch.size(), 1u);
  EXPECT_NEAR(pitch[0].a.x, 50, 1e-9);
  EXPECT_NEAR(pitch[0].a.y, 30, 1e-9);
  EXPECT_NEAR(2 * pitch[0].b.x, 40 * std::sqrt(2.0), 1e-9);
  EXPECT_EQ(pitch[0].offset, 4);
  EXPECT_EQ(pitch[0].leader, 45);
  const auto diameters = ofKind(topDims, drawing::DimDiameter);
  ASSERT_EQ(diameters.size(), 1u);
  EXPECT_EQ(diameters[0].prefix, QStringLiteral("4× ⌀"));
  EXPECT_EQ(diameters[0].leader, 135);
  EXPECT_EQ(diameters[0].offset, 6);
  // The hole furthest towards 135° (up and left).
  EXPECT_NEAR(diameters[0].a.x, 30, 1e-9);
  EXPECT_NEAR(diameters[0].a.y, 50, 1e-9);
  EXPECT_NEAR(diameters[0].b.x, 3, 1e-9);
  // Only the overall sizes remain: no positions for the pattern's centres.
  EXPECT_EQ(offsets(ofKind(topDims, drawing::DimHorizontal)), std::vector<double>{-10});
  EXPECT_EQ(offsets(ofKind(topDims, drawing::DimVertical)), std::vector<double>{-10});

  const std::vector<Dim> frontDims = dimsOf(front);
  ASSERT_EQ(frontDims.size(), 2u);
  EXPECT_EQ(frontDims[0].kind, drawing::DimHorizontal);
  EXPECT_NEAR(frontDims[0].b.x - frontDims[0].a.x, 100, 1e-9);
  EXPECT_EQ(frontDims[1].kind, drawing::DimVertical);
  EXPECT_NEAR(frontDims[1].b.y - frontDims[1].a.y, 10, 1e-9);
  for (const Dim& d : sheet().dims) {
    EXPECT_TRUE(d.fitDev);
    EXPECT_EQ(d.decimals, -1);
  }

  // A second run: the same set, with ids the sheet had not handed out yet.
  const std::vector<Dim> before = sheet().dims;
  const int next = sheet().next;
  w->autoDimension();
  ASSERT_EQ(sheet().dims.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_GE(sheet().dims[i].id, next);
    EXPECT_EQ(sheet().dims[i].kind, before[i].kind);
    EXPECT_EQ(sheet().dims[i].offset, before[i].offset);
    EXPECT_EQ(sheet().dims[i].prefix, before[i].prefix);
  }
}

// Equal distances from the centroid are not enough: a rectangle's corners have
// them too, and its holes are positioned instead; a square's form a pattern.
TEST_F(AutoDimension, RectangleOfHolesGetsPositionsSquareGetsPitchCircle) {
  const int rect =
      addView(drawing::ViewTop, {0, 0}, {100, 70}, {hole(10, 10), hole(90, 10), hole(90, 60), hole(10, 60)});
  w->autoDimension();
  const std::vector<Dim> dims = dimsOf(rect);
  EXPECT_TRUE(ofKind(dims, drawing::DimDiameter, true).empty());
  const auto horizontal = ofKind(dims, drawing::DimHorizontal);
  EXPECT_EQ(offsets(horizontal), (std::vector<double>{-10, -17, -24}));
  EXPECT_NEAR(horizontal[0].b.x, 10, 1e-9);
  EXPECT_NEAR(horizontal[1].b.x, 90, 1e-9);
  EXPECT_EQ(offsets(ofKind(dims, drawing::DimVertical)), (std::vector<double>{-10, -17, -24}));
  ASSERT_EQ(ofKind(dims, drawing::DimDiameter).size(), 1u);
  EXPECT_EQ(ofKind(dims, drawing::DimDiameter)[0].prefix, QStringLiteral("4× ⌀"));

  sheet().views.clear();
  const int square =
      addView(drawing::ViewTop, {0, 0}, {100, 100}, {hole(20, 20), hole(80, 20), hole(80, 80), hole(20, 80)});
  w->autoDimension();
  EXPECT_EQ(ofKind(dimsOf(square), drawing::DimDiameter, true).size(), 1u);
  EXPECT_EQ(ofKind(dimsOf(square), drawing::DimHorizontal).size(), 1u);
}

TEST_F(AutoDimension, HolePositionsInFrontViewWithoutTopView) {
  struct Case {
    const char* what;
    std::vector<ViewCircle> circles;
    std::vector<double> xs;  // positions, then the overall width
    std::vector<double> horizontalOffsets;
    size_t verticals;
    size_t diameters;
  };
  const std::vector<Case> cases = {
      // The centroid of a row is its middle hole: the distances differ.
      {"three holes in a row",
       {hole(20, 15), hole(50, 15), hole(80, 15)},
       {20, 50, 80, 100},
       {-10, -17, -24, -31},
       2,
       1},
      // x = 0 lies on the box's left edge: only its height is positioned.
      {"a centre on the box edge", {hole(0, 15, 5)}, {100}, {-10}, 2, 1},
      {"seven x positions",
       {hole(5, 10), hole(15, 10), hole(25, 10), hole(35, 10), hole(45, 10), hole(55, 10), hole(65, 10)},
       {5, 15, 25, 35, 45, 55, 100},
       {-10, -17, -24, -31, -38, -45, -52},
       2,
       1},
      // A tapped hole seen end-on: its core circle is the only circle.
      {"a tapped hole end-on", {hole(30, 15, 2.5, true)}, {30, 100}, {-10, -17}, 2, 0},
  };
  for (const Case& c : cases) {
    sheet().views.clear();
    const int id = addView(drawing::ViewFront, {0, 0}, {100, 30}, c.circles);
    w->autoDimension();
    const std::vector<Dim> dims = dimsOf(id);
    const auto horizontal = ofKind(dims, drawing::DimHorizontal);
    EXPECT_EQ(offsets(horizontal), c.horizontalOffsets) << c.what;
    std::vector<double> xs;
    for (const Dim& d : horizontal) xs.push_back(d.b.x);
    EXPECT_EQ(xs, c.xs) << c.what;
    EXPECT_EQ(ofKind(dims, drawing::DimVertical).size(), c.verticals) << c.what;
    EXPECT_EQ(ofKind(dims, drawing::DimDiameter).size(), c.diameters) << c.what;
    EXPECT_TRUE(ofKind(dims, drawing::DimDiameter, true).empty()) << c.what;
  }
}

TEST_F(AutoDimension, OverallSizesByViewType) {
  addView(drawing::ViewTop, {0, 0}, {100, 60});
  struct Case {
    const char* what;
    int type;
    size_t widths;
    size_t heights;
  };
  const std::vector<Case> cases = {
      {"left view on a sheet with a top view", drawing::ViewLeft, 0, 0},
      {"bottom view", drawing::ViewBottom, 1, 0},
      {"right view", drawing::ViewRight, 1, 0},
      {"back view", drawing::ViewBack, 1, 0},
      {"isometric view", drawing::ViewIso, 0, 0},
  };
  for (const Case& c : cases) {
    const int id = addView(c.type, {0, 0}, {40, 20}, {hole(20, 10, 8)});
    w->autoDimension();
    const std::vector<Dim> dims = dimsOf(id);
    const size_t positions = c.type == drawing::ViewIso ? 0 : 1;
    EXPECT_EQ(ofKind(dims, drawing::DimHorizontal).size(), c.widths + positions) << c.what;
    EXPECT_EQ(ofKind(dims, drawing::DimVertical).size(), c.heights + positions) << c.what;
    sheet().views.pop_back();
  }

  // Sections and details measure nothing; the circle's size goes to the top view.
  const drawing::View top = sheet().views.front();
  drawing::View section = view(sheet().next++, drawing::ViewFront);
  section.section = true;
  sheet().views.push_back(section);
  drawing::View detail = view(sheet().next++, drawing::ViewTop);
  detail.detailOf = top.id;
  detail.detailC = {50, 30};
  detail.detailR = 10;
  sheet().views.push_back(detail);
  w->geometryCache()[app::viewGeometryKey(section)] = w->geometryCache()[app::viewGeometryKey(top)];
  w->autoDimension();
  EXPECT_TRUE(dimsOf(section.id).empty());
  EXPECT_TRUE(dimsOf(detail.id).empty());
  EXPECT_EQ(dimsOf(top.id).size(), 2u);

  // A left view without a top view has its height but no width.
  sheet().views.clear();
  const int left = addView(drawing::ViewLeft, {0, 0}, {40, 20});
  w->autoDimension();
  ASSERT_EQ(dimsOf(left).size(), 1u);
  EXPECT_EQ(dimsOf(left)[0].kind, drawing::DimVertical);
}

// The same hole size gets its diameter once, in the first view showing it.
TEST_F(AutoDimension, EachHoleSizeOnceAcrossViewsLargestFirst) {
  const int top = addView(drawing::ViewTop, {0, 0}, {100, 60}, {hole(20, 20, 3), hole(60, 20, 5)});
  const int bottom = addView(drawing::ViewBottom, {0, 0}, {100, 60}, {hole(20, 40, 3.0005), hole(60, 40, 7)});
  w->autoDimension();
  const auto topDiameters = ofKind(dimsOf(top), drawing::DimDiameter);
  ASSERT_EQ(topDiameters.size(), 2u);
  EXPECT_EQ(topDiameters[0].b.x, 5);
  EXPECT_EQ(topDiameters[0].leader, 45);
  EXPECT_EQ(topDiameters[1].b.x, 3);
  EXPECT_EQ(topDiameters[1].leader, 135);
  EXPECT_TRUE(topDiameters[0].prefix.isEmpty());
  const auto bottomDiameters = ofKind(dimsOf(bottom), drawing::DimDiameter);
  ASSERT_EQ(bottomDiameters.size(), 1u);
  EXPECT_EQ(bottomDiameters[0].b.x, 7);
}

// A flange seen along its axis: its outline circle gives the overall sizes
// and places the centre, its chamfer's edge is no size of its own, and the
// diameters around the one centre lead off on lines of their own.
TEST_F(AutoDimension, RoundPartGivesEachSizeOnceWithConcentricLeadersApart) {
  std::vector<ViewCircle> circles = {hole(60, 60, 60), hole(60, 60, 59), hole(60, 60, 20)};
  circles[1].chamferEdge = true;
  for (int i = 0; i < 6; ++i)
    circles.push_back(hole(60 + 45 * std::cos(i * std::numbers::pi / 3),
                           60 + 45 * std::sin(i * std::numbers::pi / 3), 4.5));
  const int top = addView(drawing::ViewTop, {0, 0}, {120, 120}, circles);
  // A lever: its boss's circle spans the height only. Where the bore's size
  // was given in the view before, a boss of that size leaves the height to
  // its own view.
  const int front = addView(drawing::ViewFront, {0, 0}, {100, 30}, {hole(15, 15, 15), hole(80, 20, 5)});
  const int right = addView(drawing::ViewRight, {0, 0}, {100, 40}, {hole(20, 20, 20)});
  w->autoDimension();

  const std::vector<Dim> topDims = dimsOf(top);
  EXPECT_TRUE(ofKind(topDims, drawing::DimHorizontal).empty());
  EXPECT_TRUE(ofKind(topDims, drawing::DimVertical).empty());
  std::vector<double> radii;
  std::vector<double> courses;  // leader angles modulo 180° of the centre's diameters
  for (const Dim& d : topDims) {
    ASSERT_EQ(d.kind, drawing::DimDiameter);
    radii.push_back(d.b.x);
    if (std::hypot(d.a.x - 60, d.a.y - 60) < 1e-9) {
      const double course = std::fmod(d.leader + 360, 180);
      for (const double other : courses) EXPECT_NE(course, other) << d.b.x;
      courses.push_back(course);
    }
  }
  EXPECT_EQ(radii, (std::vector<double>{45, 60, 20, 4.5}));
  EXPECT_EQ(courses.size(), 3u);

  const std::vector<Dim> frontDims = dimsOf(front);
  std::vector<double> xs;
  for (const Dim& d : ofKind(frontDims, drawing::DimHorizontal)) xs.push_back(d.b.x);
  EXPECT_EQ(xs, (std::vector<double>{15, 80, 100}));
  std::vector<double> ys;
  for (const Dim& d : ofKind(frontDims, drawing::DimVertical)) ys.push_back(d.b.y);
  EXPECT_EQ(ys, std::vector<double>{20}) << "the boss's ⌀30 gives the height";
  EXPECT_TRUE(ofKind(dimsOf(right), drawing::DimDiameter).empty());
  EXPECT_EQ(ofKind(dimsOf(right), drawing::DimHorizontal).size(), 2u);
}

// Standard views of a plate with six holes at distinct places (a stack of
// seven baseline dimensions below and left of the top view); the plate is
// deep enough in the second run that even the moved views leave no room
// below at 1:1.
struct AutoDimensionLayout : AutoDimension {
  void standardViews(double depth) {
    std::vector<ViewCircle> holes;
    for (int i = 0; i < 6; ++i) holes.push_back(hole(10 + 17 * i, 8 + 11 * i));
    const auto seed = [&] {
      const std::pair<int, ViewProjection> projections[] = {
          {drawing::ViewFront, box({0, 0}, {120, 10})},
          {drawing::ViewTop, box({0, 0}, {120, depth}, holes)},
          {drawing::ViewLeft, box({0, 0}, {80, 10})},
          {drawing::ViewIso, box({0, 0}, {100, 60})}};
      for (const auto& [type, g] : projections) {
        drawing::View v;
        v.type = type;
        v.hidden = v.center = true;
        w->geometryCache()[app::viewGeometryKey(v)] = g;
      }
    };
    sheet().views.clear();
    seed();
    w->insertStandardViews();
    seed();  // placing the views forgot the projections
  }
  static ViewProjection box(P2 lo, P2 hi, std::vector<ViewCircle> circles = {}) {
    ViewProjection g;
    g.min = lo;
    g.max = hi;
    g.circles = std::move(circles);
    return g;
  }
  const drawing::View& ofType(int type) {
    return *std::find_if(sheet().views.begin(), sheet().views.end(),
                         [type](const drawing::View& v) { return v.type == type; });
  }
  // Every line of every dimension inside the A3 frame (20…410 × 10…287 mm).
  void expectLinesInsideTheFrame() {
    for (const Dim& dim : sheet().dims) {
      const app::DimGeometry g = w->dimGeometry(dim);
      ASSERT_TRUE(g.valid);
      for (const app::DimGeometry::Segment& line : g.lines)
        for (const P2 p : {line.from, line.to}) {
          EXPECT_GT(p.x, 20) << dim.id;
          EXPECT_LT(p.x, 410) << dim.id;
          EXPECT_GT(p.y, 10) << dim.id;
          EXPECT_LT(p.y, 287) << dim.id;
        }
    }
  }
};

TEST_F(AutoDimensionLayout, StandardViewsMoveApartOrTheScaleGoesDown) {
  // At the standard place the top view's left side is 27 mm from the frame:
  // seven dimensions 7 mm apart from 10 mm need more.
  standardViews(80);
  ASSERT_EQ(sheet().scale, 1);
  const double frontBefore = ofType(drawing::ViewFront).x;
  w->autoDimension();
  EXPECT_EQ(offsets(ofKind(dimsOf(ofType(drawing::ViewTop).id), drawing::DimVertical)),
            (std::vector<double>{-10, -17, -24, -31, -38, -45, -52}));
  EXPECT_EQ(sheet().scale, 1);
  EXPECT_GT(ofType(drawing::ViewFront).x, frontBefore + 30);
  EXPECT_EQ(ofType(drawing::ViewTop).x, ofType(drawing::ViewFront).x);
  expectLinesInsideTheFrame();
  EXPECT_TRUE(w->dimensionsFitTheFrame());

  // The views come together up to the frame before the scale goes down:
  // 180 mm deep, the top view still fits at 1:1; 190 mm deep it does not.
  standardViews(180);
  ASSERT_EQ(sheet().scale, 1);
  w->autoDimension();
  EXPECT_EQ(sheet().scale, 1);
  expectLinesInsideTheFrame();
  EXPECT_TRUE(w->dimensionsFitTheFrame());
  standardViews(190);
  ASSERT_EQ(sheet().scale, 1);
  w->autoDimension();
  EXPECT_EQ(sheet().scale, 0.5);
  EXPECT_EQ(w->hintLabel()->text(),
            QStringLiteral("Maßstab auf 1:2 verkleinert, damit die Maße in den Zeichnungsrahmen passen"));
  expectLinesInsideTheFrame();

  // A view the user placed stays where it is; the hint says what is wrong.
  standardViews(80);
  drawing::View& front = sheet().views.front();
  front.x += 1;
  const double x = front.x;
  w->autoDimension();
  EXPECT_EQ(sheet().views.front().x, x);
  EXPECT_EQ(sheet().scale, 1);
  EXPECT_TRUE(
      w->hintLabel()->text().startsWith(QStringLiteral("Nicht alle Maße passen in den Zeichnungsrahmen")));
}

TEST_F(AutoDimension, RibbonCommandAsksBeforeReplacing) {
  addView(drawing::ViewFront, {0, 0}, {100, 10});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  const int entries = controller.entryCount();

  // Nothing to replace: no question.
  w->autoDimensionCommand();
  ASSERT_EQ(sheet().dims.size(), 2u);
  EXPECT_EQ(controller.entryCount(), entries + 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Automatisch bemaßen"));

  sheet().dims.push_back(sheet().dims.front());
  sheet().dims.back().id = sheet().next++;
  const std::vector<Dim> before = sheet().dims;
  {
    ModalAnswer no(QStringLiteral("Nein"));
    no.screenshot(QStringLiteral("auto-dimension-question.png"));
    w->autoDimensionCommand();
    EXPECT_TRUE(no.seen().shown);
    EXPECT_EQ(no.seen().title, QStringLiteral("Auto-Maße"));
    EXPECT_EQ(no.seen().text,
              QStringLiteral("Die 3 vorhandenen Maße dieses Blatts werden ersetzt. Fortfahren?"));
    EXPECT_FALSE(no.seen().picture.isNull());
  }
  EXPECT_EQ(sheet().dims.size(), before.size());
  EXPECT_EQ(controller.entryCount(), entries + 1);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    w->autoDimensionCommand();
    EXPECT_TRUE(yes.seen().shown);
  }
  EXPECT_EQ(sheet().dims.size(), 2u);
  EXPECT_EQ(controller.entryCount(), entries + 2);
}

}  // namespace
}  // namespace tvk::test
