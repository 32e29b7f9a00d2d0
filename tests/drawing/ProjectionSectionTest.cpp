// Section cuts, hatching, thread representation and region clipping, checked
// against closed-form geometry.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <QElapsedTimer>
#include <TopoDS_Compound.hxx>
#include <cmath>

#include "drawing/Projection.h"
#include "tests/support/HangGuard.h"

using namespace tvk::drawing;

namespace {

// Checks sectionCut, hatchSection, viewCallouts and clipPolylines against numbers that can be
// worked out by hand. The hatch tests cut a solid or take it whole, pass it through hatch and
// measure the lines that come back. The thread tests need no solid: they fill a ViewProjection and
// its ThreadMarks by hand and look at the lines, callouts and circle flags that are added. The
// clip tests pass polylines and a yes/no predicate. Hatch lines run at 45°, which brings √2 into
// their spacing and length.
constexpr double kSqrt2 = 1.4142135623730951;

TopoDS_Shape box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

TopoDS_Shape compound(std::initializer_list<TopoDS_Shape> shapes) {
  TopoDS_Compound c;
  BRep_Builder b;
  b.MakeCompound(c);
  for (const TopoDS_Shape& s : shapes) b.Add(c, s);
  return c;
}

std::vector<ViewLine> hatch(const TopoDS_Shape& cut, double spacing, int type = ViewFront) {
  ViewProjection p;
  hatchSection(p, cut, type, spacing);
  for (const ViewLine& l : p.lines) EXPECT_EQ(l.lineClass, LineHatch);
  return p.lines;
}

// x − y of a hatch line, its constant.
double hatchConstant(const ViewLine& l) {
  // Any point serves, as x and y grow alike along a 45° line. Two lines whose constants differ by
  // d lie d/√2 apart.
  return l.points[0].x - l.points[0].y;
}

}  // namespace

TEST(Section, CubeCutAndHatch) {
  const TopoDS_Shape cube = box(-10, -10, -10, 10, 10, 10);
  const TopoDS_Shape cut = sectionCut(cube, ViewFront);
  Bnd_Box bounds;
  BRepBndLib::Add(cut, bounds, false);
  double x0, y0, z0, x1, y1, z1;
  bounds.Get(x0, y0, z0, x1, y1, z1);
  EXPECT_NEAR(y0, 0, 1e-6);  // the viewer's half is gone
  EXPECT_NEAR(y1, 10, 1e-6);
  EXPECT_NEAR(x1 - x0, 20, 1e-6);

  for (double spacing : {3.0, 1.5}) {
    const std::vector<ViewLine> lines = hatch(cut, spacing);
    ASSERT_FALSE(lines.empty());
    // Lines x − y = c at multiples of spacing·√2 within the square's range
    // of c (−20, 20), each as long as the square's chord √2·(20 − |c|).
    const double step = spacing * kSqrt2;
    // For spacing 3 the step is 4.243 and 20/4.243 = 4.71, so four lines on each side of c = 0,
    // nine in all; spacing 1.5 gives nineteen. The 1e-12 drops a line that would only touch a
    // corner, where the chord has no length.
    const int expected = 2 * static_cast<int>(std::floor(20 / step - 1e-12)) + 1;
    EXPECT_EQ(static_cast<int>(lines.size()), expected) << spacing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const ViewLine& l = lines[i];
      ASSERT_EQ(l.points.size(), 2u);
      EXPECT_NEAR(l.points[1].x - l.points[0].x, l.points[1].y - l.points[0].y, 1e-9);
      for (const P2& q : l.points) {
        EXPECT_LE(std::abs(q.x), 10 + 1e-6);
        EXPECT_LE(std::abs(q.y), 10 + 1e-6);
      }
      const double c = hatchConstant(l);
      EXPECT_NEAR(std::hypot(l.points[1].x - l.points[0].x, l.points[1].y - l.points[0].y),
                  kSqrt2 * (20 - std::abs(c)), 1e-6);
      // The difference is signed, so this also demands lines in order of rising c.
      if (i > 0) {
        EXPECT_NEAR((c - hatchConstant(lines[i - 1])) / kSqrt2, spacing, 1e-9);  // perpendicular gap
      }
    }
  }
  EXPECT_TRUE(sectionCut(TopoDS_Shape(), ViewFront).IsNull());
}

TEST(Section, HatchFollowsTheCutFaces) {
  // A bore across the cut plane: its circle is a hole in the cut face.
  const TopoDS_Shape plate =
      BRepAlgoAPI_Cut(box(0, 0, 0, 60, 40, 30),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 0, 15), gp_Dir(0, 1, 0)), 8, 40).Shape())
          .Shape();
  const std::vector<ViewLine> bored = hatch(sectionCut(plate, ViewFront), 3);
  ASSERT_FALSE(bored.empty());
  int split = 0;
  for (const ViewLine& l : bored) {
    // Distance of the segment from the bore's centre (30, 15) stays at r.
    const P2 a = l.points[0], b = l.points[1];
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    // Parameter of the segment's point nearest the centre, clamped because the foot of the
    // perpendicular may lie beyond an end.
    const double t = std::clamp(((30 - a.x) * (b.x - a.x) + (15 - a.y) * (b.y - a.y)) / len2, 0.0, 1.0);
    EXPECT_GE(std::hypot(a.x + t * (b.x - a.x) - 30, a.y + t * (b.y - a.y) - 15), 8 - 0.05);
    // The centre has x − y = 15, so a line crosses the bore when its constant is within 8·√2 =
    // 11.3 of that; at a step of 4.243 those are the multiples 1 to 6. Without such pieces the
    // distance check above would prove little.
    if (std::abs(hatchConstant(l) - 15) < 8 * kSqrt2 - 0.1) ++split;
  }
  EXPECT_GT(split, 0);

  // Two blocks side by side: one pattern anchored at multiples of the step,
  // nothing in the gap.
  const std::vector<ViewLine> pair =
      hatch(sectionCut(compound({box(0, -10, 0, 20, 10, 20), box(30, -10, 0, 50, 10, 20)}), ViewFront), 3);
  ASSERT_FALSE(pair.empty());
  bool left = false, right = false;
  for (const ViewLine& l : pair) {
    // Whole multiples for both blocks mean that the pattern is anchored at the view's origin and
    // not at each face.
    const double k = hatchConstant(l) / (3 * kSqrt2);
    EXPECT_NEAR(k, std::round(k), 1e-9);
    for (const P2& q : l.points) EXPECT_FALSE(q.x > 20 + 1e-6 && q.x < 30 - 1e-6);
    left = left || l.points[0].x < 20;
    right = right || l.points[0].x > 30 - 1e-6;
  }
  EXPECT_TRUE(left && right);

  // No material at the centre plane: the front-most remaining faces (y = 5)
  // are hatched.
  const TopoDS_Shape gapped = compound({box(0, -20, 0, 20, -5, 20), box(0, 5, 0, 20, 20, 20)});
  const std::vector<ViewLine> behind = hatch(sectionCut(gapped, ViewFront), 3);
  EXPECT_EQ(behind.size(), hatch(box(0, 5, 0, 20, 20, 20), 3).size());
  EXPECT_FALSE(behind.empty());
  // A cylinder lying across the view has no face towards the viewer.
  EXPECT_TRUE(
      hatch(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 5, 20).Shape(), 3).empty());
}

TEST(Section, HatchSpacingIsBounded) {
  const TopoDS_Shape part = box(-50, 0, -50, 50, 10, 50);
  // On this 100 × 100 face x − y runs from −100 to 100, so at such a step only the line through
  // the origin can be left.
  const std::vector<ViewLine> wide = hatch(part, 3e6);
  ASSERT_LE(wide.size(), 1u);
  if (!wide.empty()) {
    EXPECT_NEAR(hatchConstant(wide[0]), 0, 1e-9);
  }
  EXPECT_TRUE(hatch(part, 0).empty());
  EXPECT_TRUE(hatch(part, -1).empty());
  // NaN fails every ordering comparison, so a check for a spacing at or below zero would let it
  // through.
  EXPECT_TRUE(hatch(part, std::nan("")).empty());
  EXPECT_LE(hatch(part, 1e300).size(), 1u);

  QElapsedTimer timer;
  timer.start();
  // Taken literally this asks for about 1.4·10^11 lines. The number has to be held to 10000, and
  // the lower limit shows that the face is still hatched densely.
  const std::vector<ViewLine> dense = hatch(part, 1e-9);
  EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs);
  EXPECT_LE(dense.size(), 10000u);
  EXPECT_GT(dense.size(), 9000u);
}

TEST(Section, ThreadsSeenEndOn) {
  ViewProjection base;
  base.min = {0, 0};
  base.max = {100, 50};
  base.vertices = {{1, 2}};
  // Radius 3.4 is half the marks' core diameter 6.8, radius 4 half the nominal 8. Both at one
  // centre tell whether only the core circle gets flagged.
  base.circles = {{{20, 10}, 3.4, false}, {{20, 10}, 4, false}, {{80, 10}, 3.4, false}};
  std::vector<ThreadMark> marks;
  for (P2 c : {P2{20, 10}, P2{80, 10}, P2{20, 40}, P2{80, 40}})
    marks.push_back({{c.x, c.y, 20}, {0, 0, -1}, 8, 6.8, 12, true, QStringLiteral("M8")});

  ViewProjection top = base;
  viewCallouts(top, marks, ViewTop, false);
  ASSERT_EQ(top.lines.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const ViewLine& l = top.lines[i];
    EXPECT_EQ(l.lineClass, LineThread);
    EXPECT_TRUE(l.arc);
    // Three quarters of a circle, open at the upper right. 64 steps of 270/64 ≈ 4.2° give the 65
    // points.
    EXPECT_EQ(l.startAngle, 90);
    EXPECT_EQ(l.endAngle, 360);
    ASSERT_EQ(l.points.size(), 65u);
    EXPECT_NEAR(l.points[0].x, l.center.x, 1e-9);  // 90°: straight up
    EXPECT_NEAR(l.points[0].y, l.center.y + 4, 1e-9);
    EXPECT_NEAR(l.points[64].x, l.center.x + 4, 1e-9);
  }
  ASSERT_EQ(top.callouts.size(), 1u);
  EXPECT_EQ(top.callouts[0].text, QStringLiteral("4× M8"));
  // The first hole lies left of the centre (50, 25): turned clockwise by 25°.
  const double a = std::atan2(10 - 25, 20 - 50) - 25 * M_PI / 180;
  EXPECT_NEAR(top.callouts[0].direction.x, std::cos(a), 1e-12);
  EXPECT_NEAR(top.callouts[0].direction.y, std::sin(a), 1e-12);
  EXPECT_NEAR(top.callouts[0].anchor.x, 20 + 4 * std::cos(a), 1e-12);
  EXPECT_NEAR(top.callouts[0].anchor.y, 10 + 4 * std::sin(a), 1e-12);
  // Only the core circles at a thread centre are flagged; nothing else moves.
  EXPECT_TRUE(top.circles[0].threadCore);
  EXPECT_FALSE(top.circles[1].threadCore);
  EXPECT_TRUE(top.circles[2].threadCore);
  EXPECT_EQ(top.vertices.size(), 1u);
  EXPECT_EQ(top.max.x, 100);

  ViewProjection bottom = base;
  // From below the view's y is mirrored, so the thread at (20, 10) appears at (20, −10);
  // circles[0], left at (20, 10), must stay unflagged.
  bottom.circles.push_back({{20, -10}, 3.4, false});  // the first hole, seen from below
  viewCallouts(bottom, marks, ViewBottom, false);
  ASSERT_EQ(bottom.lines.size(), 4u);
  for (const ViewLine& l : bottom.lines) {
    EXPECT_EQ(l.lineClass, LineHidden);
    EXPECT_EQ(l.endAngle - l.startAngle, 360);
  }
  EXPECT_TRUE(bottom.callouts.empty());
  EXPECT_FALSE(bottom.circles[0].threadCore);
  EXPECT_TRUE(bottom.circles[3].threadCore);

  ViewProjection single = base;
  viewCallouts(single, {{{50, 25, 20}, {0, 0, -1}, 6, 5, 10, true, QStringLiteral("M6")}}, ViewTop, false);
  ASSERT_EQ(single.callouts.size(), 1u);
  EXPECT_EQ(single.callouts[0].text, QStringLiteral("M6"));
  // At the very centre the leader goes down-left, turned by 25° clockwise.
  EXPECT_NEAR(std::atan2(single.callouts[0].direction.y, single.callouts[0].direction.x) * 180 / M_PI, -160,
              1e-9);

  // The isometric view, and a thread whose axis is 36.9° off the top view's direction: neither is
  // seen end-on or square from the side, so nothing may be added.
  for (const auto& [type, axis] : {std::pair{int(ViewIso), std::array<double, 3>{0, 0, -1}},
                                   std::pair{int(ViewTop), std::array<double, 3>{0, 0.6, -0.8}}}) {
    ViewProjection untouched = base;
    viewCallouts(untouched, {{{50, 25, 20}, axis, 8, 6.8, 12, true, QStringLiteral("M8")}}, type, false);
    EXPECT_TRUE(untouched.lines.empty());
    EXPECT_TRUE(untouched.callouts.empty());
  }
}

TEST(Section, ThreadsSeenFromTheSide) {
  // threadClass is expected for the two flank lines, limitClass for the line across the thread's
  // end. In an uncut view a tapped hole is hidden throughout; in a section its flanks become
  // thread lines and its end a visible one.
  struct Case {
    bool internal, section;
    int threadClass, limitClass;
    double halfWidth;
  };
  // A tapped M8 (core 6.8) from (50, 25, 20) down 12 mm, and a bolt M10
  // (core 10 − 1.2269 · 1.5) along +x.
  for (const Case& c :
       {Case{true, false, LineHidden, LineHidden, 4}, Case{true, true, LineThread, LineVisible, 4}}) {
    ViewProjection p;
    viewCallouts(p, {{{50, 25, 20}, {0, 0, -1}, 8, 6.8, 12, c.internal, QStringLiteral("M8")}}, ViewFront,
                 c.section);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0].lineClass, c.threadClass);
    EXPECT_EQ(p.lines[1].lineClass, c.threadClass);
    EXPECT_EQ(p.lines[2].lineClass, c.limitClass);
    // u = (0, −1), n = (1, 0): the first line on the +x side.
    EXPECT_NEAR(p.lines[0].points[0].x, 54, 1e-12);
    EXPECT_NEAR(p.lines[0].points[0].y, 20, 1e-12);
    EXPECT_NEAR(p.lines[0].points[1].y, 8, 1e-12);
    EXPECT_NEAR(p.lines[1].points[0].x, 46, 1e-12);
    EXPECT_NEAR(p.lines[2].points[0].x, 54, 1e-12);
    EXPECT_NEAR(p.lines[2].points[1].x, 46, 1e-12);
    EXPECT_NEAR(p.lines[2].points[1].y, 8, 1e-12);
    EXPECT_TRUE(p.callouts.empty());  // internal threads are labelled end-on only
  }

  // About 8.16. The bolt's flank lines lie at this core radius, ±4.08, while the tapped hole's lie
  // at the nominal radius, 50 ± 4; the end line spans the nominal diameter in both.
  const double minor = 10 - 1.2269 * 1.5;
  ViewProjection bolt;
  viewCallouts(bolt, {{{0, 0, 0}, {1, 0, 0}, 10, minor, 20, false, QStringLiteral("M10")}}, ViewFront, false);
  ASSERT_EQ(bolt.lines.size(), 3u);
  EXPECT_EQ(bolt.lines[0].lineClass, LineThread);
  EXPECT_NEAR(bolt.lines[0].points[0].y, minor / 2, 1e-12);
  EXPECT_NEAR(bolt.lines[1].points[1].y, -minor / 2, 1e-12);
  EXPECT_NEAR(bolt.lines[1].points[1].x, 20, 1e-12);
  EXPECT_EQ(bolt.lines[2].lineClass, LineVisible);
  EXPECT_NEAR(bolt.lines[2].points[0].y, 5, 1e-12);
  EXPECT_NEAR(bolt.lines[2].points[1].y, -5, 1e-12);
  ASSERT_EQ(bolt.callouts.size(), 1u);
  EXPECT_EQ(bolt.callouts[0].text, QStringLiteral("M10"));
  // Half of the length 20, on the nominal radius. The direction (0.7, 0.7) is expected as written,
  // not scaled to length one.
  EXPECT_NEAR(bolt.callouts[0].anchor.x, 10, 1e-12);
  EXPECT_NEAR(bolt.callouts[0].anchor.y, 5, 1e-12);
  EXPECT_NEAR(bolt.callouts[0].direction.x, 0.7, 1e-12);
  EXPECT_NEAR(bolt.callouts[0].direction.y, 0.7, 1e-12);
}

namespace {

ViewLine polyline(std::vector<P2> points, int lineClass = LineVisible) {
  ViewLine l;
  l.lineClass = lineClass;
  l.points = std::move(points);
  return l;
}

// 73 points 5° apart, the last falling on the first, so the polyline is closed. The arc data is
// set too, for the clip to keep or drop.
ViewLine circle(P2 c, double r) {
  ViewLine l;
  l.arc = true;
  l.center = c;
  l.radius = r;
  l.endAngle = 360;
  for (int i = 0; i <= 72; ++i)
    l.points.push_back({c.x + r * std::cos(i * M_PI / 36), c.y + r * std::sin(i * M_PI / 36)});
  return l;
}

// Strict, so a point on the circle itself counts as outside.
bool inUnitCircle(P2 p) {
  return p.x * p.x + p.y * p.y < 1;
}

}  // namespace

TEST(Clip, UnitCircleRegion) {
  // A small circle inside comes back as it was, arc data and all.
  const ViewLine small = circle({0.2, 0.1}, 0.3);
  const std::vector<ViewLine> kept = clipPolylines({small}, inUnitCircle, true);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].arc);
  EXPECT_EQ(kept[0].points.size(), small.points.size());
  EXPECT_EQ(kept[0].radius, 0.3);

  // A circle through the boundary: plain pieces ending on it.
  const std::vector<ViewLine> cut = clipPolylines({circle({1, 0}, 0.5)}, inUnitCircle, true);
  ASSERT_FALSE(cut.empty());
  // The circles meet at x = 0.875, y ≈ ±0.484, between the 5° samples. To end within 1e-6 of the
  // boundary, a piece needs its crossing searched for between two points, with nothing but the
  // predicate to go by.
  for (const ViewLine& l : cut) {
    EXPECT_FALSE(l.arc);
    EXPECT_GT(l.points.size(), 2u);
    for (const P2* q : {&l.points.front(), &l.points.back()}) EXPECT_NEAR(std::hypot(q->x, q->y), 1, 1e-6);
  }

  struct Case {
    std::vector<P2> points;
    bool keepInside;
    std::vector<std::pair<P2, P2>> pieces;
  };
  const double s = std::sqrt(0.75);
  // The third case has both points outside and only its middle inside, so testing the vertices
  // alone would lose it; it enters and leaves where y = 0.5, at x = ±s ≈ ±0.866.
  const std::vector<Case> cases = {
      {{{0, 0}, {2, 0}}, true, {{{0, 0}, {1, 0}}}},
      {{{0, 0}, {2, 0}}, false, {{{1, 0}, {2, 0}}}},
      {{{-2, 0.5}, {2, 0.5}}, true, {{{-s, 0.5}, {s, 0.5}}}},
      // Leaves and comes back: two pieces, in order along the line.
      {{{0, -0.5}, {0, 0.5}, {2, 0.5}, {2, -0.5}, {0.5, -0.5}},
       true,
       {{{0, -0.5}, {s, 0.5}}, {{s, -0.5}, {0.5, -0.5}}}},
  };
  for (const Case& c : cases) {
    const std::vector<ViewLine> pieces =
        clipPolylines({polyline(c.points, LineHidden)}, inUnitCircle, c.keepInside);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].lineClass, LineHidden);
      EXPECT_TRUE(std::hypot(pieces[i].points.front().x - c.pieces[i].first.x,
                             pieces[i].points.front().y - c.pieces[i].first.y) < 1e-6);
      EXPECT_TRUE(std::hypot(pieces[i].points.back().x - c.pieces[i].second.x,
                             pieces[i].points.back().y - c.pieces[i].second.y) < 1e-6);
    }
  }
  // Straight pieces leave with two points, the bent one keeps its corner.
  EXPECT_EQ(clipPolylines({polyline(cases[2].points)}, inUnitCircle, true)[0].points.size(), 2u);
  EXPECT_GT(clipPolylines({polyline(cases[3].points)}, inUnitCircle, true)[0].points.size(), 2u);

  EXPECT_TRUE(clipPolylines({polyline({{0, 0}})}, inUnitCircle, true).empty());
  // A closed outline wholly inside stays one piece of four points and is not split where it begins
  // and ends.
  const ViewLine closed = polyline({{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0}});
  const std::vector<ViewLine> whole = clipPolylines({closed}, inUnitCircle, true);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].points.size(), 4u);
  EXPECT_TRUE(clipPolylines({closed}, inUnitCircle, false).empty());

  // Thrown although there is no line to clip: an empty predicate has to be noticed even when no
  // point would be tested.
  EXPECT_THROW(clipPolylines({}, std::function<bool(P2)>(), true), std::bad_function_call);
}
