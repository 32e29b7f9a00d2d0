// Kernel curves turned back into sketch entities, the point cache and the
// offset of chosen curves.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfEllipse.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <array>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <map>
#include <numbers>

#include "sketch/CurveChains.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

using namespace tvk::sketch;

namespace {

// Checks three steps that build on each other: a point cache that merges nearby points, the
// conversion of kernel edges into sketch entities whose end points go through that cache, and the
// offset of chosen sketch curves. The conversion tests put edges into a shape, run
// discretizeCurves with a plane and a cache, and look up the returned ids in the sketch. The
// offset tests draw the curves in the sketch itself and compare the kinds, positions and shared
// points of the new entities. Curves count as joined when they use the same point id, so several
// checks compare ids and not just coordinates.
TopoDS_Compound compoundOf(std::initializer_list<TopoDS_Shape> shapes) {
  TopoDS_Compound c;
  BRep_Builder b;
  b.MakeCompound(c);
  for (const TopoDS_Shape& s : shapes) b.Add(c, s);
  return c;
}

// Kinds that do not occur get no entry, so comparing with a complete map also proves that no other
// kind was made. The ids must exist in the sketch, because the lookup result is dereferenced
// unchecked.
std::map<int, int> kindsOf(const Sketch& s, const std::vector<std::int32_t>& ids) {
  std::map<int, int> kinds;
  for (const std::int32_t id : ids) ++kinds[s.findEntity(id)->kind];
  return kinds;
}

void expectNear(Vec2 p, Vec2 q, double tol = 1e-9) {
  EXPECT_NEAR(p.x, q.x, tol);
  EXPECT_NEAR(p.y, q.y, tol);
}

// The default axes are the world's own, so x and y of a kernel point are its sketch coordinates.
const gp_Ax3 kXY;

}  // namespace

TEST(PointCache, ReusesTheFirstPointWithinTheToleranceInclusive) {
  Sketch s;
  PointCache cache(s, 0.5);
  const std::int32_t a = cache.findOrAdd({0, 0});
  // At 0.75 this point is too far from the first to be merged, yet the two tolerance circles
  // overlap. The query at (0.4, 0) below falls into both: 0.4 from a and 0.35 from b.
  const std::int32_t b = cache.findOrAdd({0.75, 0});
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.findOrAdd({0.4, 0}), a);  // b is nearer, a came first
  EXPECT_EQ(cache.findOrAdd({0, 0.5}), a);  // exactly at the tolerance
  const std::int32_t c = cache.findOrAdd({0, -0.5001});
  EXPECT_NE(c, a);
  EXPECT_TRUE(s.findEntity(c)->owned);
  EXPECT_EQ(cache.points().size(), 3u);
  // Points of the sketch that the cache did not make are never reused.
  const std::int32_t older = s.addPoint({9, 9});
  // An exact match of position is not enough: the lookup goes through the cache's own points, so a
  // second point appears at (9, 9).
  EXPECT_NE(cache.findOrAdd({9, 9}), older);
}

TEST(CurveChains, ThinSamplesKeepsEveryKthPointAndTheLast) {
  struct Case {
    int n;
    std::vector<int> expected;  // numbered from 1
  };
  // For 100 samples the step is four: 1, 5, ... 97 gives 25 points, and sample 100 is added
  // because the steps miss it.
  std::vector<int> every4;
  for (int i = 1; i <= 97; i += 4) every4.push_back(i);
  every4.push_back(100);
  std::vector<int> all30;
  for (int i = 1; i <= 30; ++i) all30.push_back(i);
  // The list for 49 is left empty because the loop checks that case separately. The short inputs
  // cover one sample, which must not appear twice as first and last, and no samples at all.
  const Case cases[] = {{100, every4}, {30, all30}, {2, {1, 2}}, {1, {1}}, {0, {}}, {49, {}}};
  for (const Case& c : cases) {
    std::vector<Vec2> samples;
    // The x coordinate carries the sample's number, so a failed comparison shows which sample was
    // kept.
    for (int i = 1; i <= c.n; ++i) samples.push_back({double(i), 0});
    const std::vector<Vec2> thin = thinSamples(samples);
    if (c.n == 49) {
      // Step 2 ends on the last point itself: it is not repeated.
      EXPECT_EQ(thin.size(), 25u);
      EXPECT_EQ(thin.back().x, 49);
      continue;
    }
    ASSERT_EQ(thin.size(), c.expected.size()) << c.n;
    for (std::size_t i = 0; i < thin.size(); ++i) EXPECT_EQ(thin[i].x, c.expected[i]);
  }
}

TEST(CurveChains, KernelEdgesBecomeTheMatchingEntities) {
  // The plane lies at height 10, as do the edges, so the sketch coordinates expected below are
  // simply the x and y of the kernel points.
  const gp_Ax3 plane(gp_Pnt(0, 0, 10), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  const gp_Ax2 at(gp_Pnt(5, 5, 10), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  const gp_Circ circle(at, 2);
  const gp_Elips ellipse(at, 4, 1);
  // A quarter clockwise about the normal, from (7, 5) to (5, 3).
  const gp_Circ clockwise(gp_Ax2(gp_Pnt(5, 5, 10), gp_Dir(0, 0, -1), gp_Dir(1, 0, 0)), 2);
  const TopoDS_Edge cwArc = BRepBuilderAPI_MakeEdge(clockwise, 0, std::numbers::pi / 2);
  // A counter-clockwise quarter from (7, 5) to (5, 7), used against its direction.
  const TopoDS_Shape reversedArc = BRepBuilderAPI_MakeEdge(circle, 0, std::numbers::pi / 2).Edge().Reversed();
  // Only part of the ellipse, from parameter 0 at (9, 5) to parameter 1 at (5 + 4 cos 1, 5 + sin
  // 1).
  const TopoDS_Edge ellipseArc = BRepBuilderAPI_MakeEdge(GC_MakeArcOfEllipse(ellipse, 0, 1, true).Value());
  // Reversing sets the orientation of the edge and leaves the curve beneath it as it was, so the
  // conversion has to take the orientation into account to get the direction right.
  const TopoDS_Shape reversedLine =
      BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 10), gp_Pnt(3, 0, 10)).Edge().Reversed();

  Sketch s;
  PointCache cache(s, 1e-6);
  // The ids come back in the order of the edges in the compound. A skipped edge leaves no gap: the
  // short line is sixth in the list, so the reversed arc after it becomes ids[5].
  const std::vector<std::int32_t> ids = discretizeCurves(
      s,
      compoundOf({BRepBuilderAPI_MakeEdge(circle).Edge(), cwArc, BRepBuilderAPI_MakeEdge(ellipse).Edge(),
                  ellipseArc, reversedLine,
                  BRepBuilderAPI_MakeEdge(gp_Pnt(1, 1, 10), gp_Pnt(1, 1, 10 + 1e-7)), reversedArc}),
      plane, cache);
  ASSERT_EQ(ids.size(), 6u);  // the line shorter than ten tolerances is left out
  const Entity* c = s.findEntity(ids[0]);
  EXPECT_EQ(c->kind, Circle);
  EXPECT_DOUBLE_EQ(s.radius(c->id), 2);

  const Entity* arc = s.findEntity(ids[1]);
  ASSERT_EQ(arc->kind, Arc);
  expectNear(s.pointPos(arc->point1), {5, 3});  // runs counter-clockwise from the old end
  expectNear(s.pointPos(arc->point2), {7, 5});
  EXPECT_EQ(arc->point0, c->point0);  // the shared centre comes from the cache

  const Entity* e = s.findEntity(ids[2]);
  EXPECT_EQ(e->kind, Ellipse);
  // The point on the major axis is the centre plus the major radius, 5 + 4 = 9. The minor radius
  // is kept as a parameter, not as a point.
  expectNear(s.pointPos(e->point1), {9, 5});
  EXPECT_DOUBLE_EQ(s.params[e->param0], 1);

  const Entity* spline = s.findEntity(ids[3]);
  // A full ellipse keeps its kind, but a piece of one is stored as an open spline.
  ASSERT_EQ(spline->kind, Spline);
  EXPECT_FALSE(spline->closed);
  expectNear(s.pointPos(spline->splinePoints.front()), {9, 5});
  expectNear(s.pointPos(spline->splinePoints.back()), {5 + 4 * std::cos(1.0), 5 + std::sin(1.0)});
  EXPECT_EQ(spline->splinePoints.front(), e->point1);  // shared with the ellipse's axis point

  const Entity* line = s.findEntity(ids[4]);
  ASSERT_EQ(line->kind, Line);
  // The line starts where the reversed edge starts, at (3, 0), although its curve was built from
  // (0, 0).
  expectNear(s.pointPos(line->point0), {3, 0});
  expectNear(s.pointPos(line->point1), {0, 0});

  const Entity* quarter = s.findEntity(ids[5]);
  ASSERT_EQ(quarter->kind, Arc);
  // Used backwards, the edge runs clockwise from (5, 7) to (7, 5). Sketch arcs run
  // counter-clockwise, so the ends are swapped and the arc starts at (7, 5) again.
  expectNear(s.pointPos(quarter->point1), {7, 5});
  expectNear(s.pointPos(quarter->point2), {5, 7});
  EXPECT_EQ(quarter->point1, arc->point2);  // end points meet through the cache
}

TEST(CurveChains, FreeFormEdgeBecomesASplineThroughItsSamples) {
  // The first and last poles lie on the curve and give its ends. The inner two pull to opposite
  // sides, so the curve bends both ways and no line or arc could stand for it.
  TColgp_Array1OfPnt poles(1, 4);
  poles.SetValue(1, gp_Pnt(0, 0, 0));
  poles.SetValue(2, gp_Pnt(10, 30, 0));
  poles.SetValue(3, gp_Pnt(20, -30, 0));
  poles.SetValue(4, gp_Pnt(30, 0, 0));
  const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles));
  for (const bool reversed : {false, true}) {
    Sketch s;
    PointCache cache(s, 1e-6);
    const std::vector<std::int32_t> ids =
        discretizeCurves(s, reversed ? edge.Reversed() : TopoDS_Shape(edge), kXY, cache);
    ASSERT_EQ(ids.size(), 1u);
    const Entity* e = s.findEntity(ids[0]);
    ASSERT_EQ(e->kind, Spline);
    // At least one inner point must remain between the ends, otherwise the spline would lose the
    // bends.
    ASSERT_GE(e->splinePoints.size(), 3u);
    EXPECT_LE(e->splinePoints.size(), 50u);
    expectNear(s.pointPos(e->splinePoints.front()), reversed ? Vec2{30, 0} : Vec2{0, 0});
    expectNear(s.pointPos(e->splinePoints.back()), reversed ? Vec2{0, 0} : Vec2{30, 0});
    // Only the two ends are known to the cache; the inner points are the spline's own.
    EXPECT_EQ(cache.points().size(), 2u);
  }
}

TEST(CurveChains, OffsetFailuresReportTheirReason) {
  Sketch s;
  const std::int32_t p = s.addPoint({1, 1});
  const std::int32_t circle = s.addCircle({0, 0}, 5);
  struct Case {
    std::vector<std::int32_t> ids;
    double distance;
    const char* message;
  };
  // A point and an unknown id both count as no curve, so the second selection is treated like the
  // empty one. The third fails because 5 - 6 leaves no positive radius.
  const Case cases[] = {
      {{}, 1, "Keine Kurven gewählt"},
      {{p, 4711}, 1, "Keine Kurven gewählt"},
      {{circle}, -6, "Versatz nicht möglich (Abstand zu groß?)"},
  };
  for (const Case& c : cases) {
    const std::size_t entities = s.entities.size();
    std::string error;
    EXPECT_TRUE(offsetCurves(s, c.ids, c.distance, &error).empty());
    EXPECT_EQ(error, c.message);
    // A failed offset must leave the sketch as it was, without half-made points or curves.
    EXPECT_EQ(s.entities.size(), entities);
  }
  EXPECT_TRUE(offsetCurves(s, {}, 1).empty());  // no place for the message is fine
}

TEST(CurveChains, OffsetCircleIsConcentricOnItsOwnCentre) {
  Sketch s;
  const std::int32_t circle = s.addCircle({2, 3}, 5);
  // A positive distance grows the circle, 5 + 2 = 7, and a negative one shrinks it, 5 - 2 = 3.
  for (const auto& [distance, radius] : {std::pair{2.0, 7.0}, std::pair{-2.0, 3.0}}) {
    std::string error = "unchanged";
    const std::vector<std::int32_t> ids = offsetCurves(s, {circle}, distance, &error);
    ASSERT_EQ(ids.size(), 1u);
    // On success the caller's message is not touched, not even cleared.
    EXPECT_EQ(error, "unchanged");
    const Entity* e = s.findEntity(ids[0]);
    ASSERT_EQ(e->kind, Circle);
    EXPECT_NEAR(s.radius(e->id), radius, 1e-9);
    expectNear(s.anchorPoint(e->id), {2, 3});
    // The new centre has the same position but is a point of its own, so the two circles do not
    // share it.
    EXPECT_NE(e->point0, s.findEntity(circle)->point0);
  }
}

TEST(CurveChains, OffsetRectangleGetsRoundedCornersWithSharedEnds) {
  Sketch s;
  const auto lines = tvk::test::addRectangle(s, {0, 0}, {10, 6});
  std::vector<std::int32_t> chosen(lines.begin(), lines.end());
  std::reverse(chosen.begin(), chosen.end());  // the side does not depend on the order
  const std::vector<std::int32_t> ids = offsetCurves(s, chosen, 1);
  EXPECT_EQ(kindsOf(s, ids), (std::map<int, int>{{Line, 4}, {Arc, 4}}));
  // Counts how many curve ends use each point id. Four lines and four arcs have 16 ends, so a
  // closed outline has eight points used twice each.
  std::map<std::int32_t, int> uses;
  for (const std::int32_t id : ids) {
    const Entity* e = s.findEntity(id);
    if (e->kind == Line) {
      const Vec2 a = s.pointPos(e->point0), b = s.pointPos(e->point1);
      // The rectangle's centre is (5, 3). Upright sides must move out to x = -1 or 11, six from
      // the centre, and level sides to y = -1 or 7, four from it. The limits 5.9 and 3.9 rule out
      // an inward offset.
      EXPECT_TRUE(std::abs(a.x - b.x) < 1e-9 ? std::abs(a.x - 5) > 5.9 : std::abs(a.y - 3) > 3.9);
      EXPECT_NEAR((b - a).length(), std::abs(a.x - b.x) < 1e-9 ? 6 : 10, 1e-9);
      ++uses[e->point0];
      ++uses[e->point1];
    } else {
      EXPECT_NEAR(s.radius(e->id), 1, 1e-9);
      // An arc's point0 is its centre, so its ends are point1 and point2.
      ++uses[e->point1];
      ++uses[e->point2];
    }
  }
  EXPECT_EQ(uses.size(), 8u);
  for (const auto& [point, count] : uses) EXPECT_EQ(count, 2) << "point " << point;

  // Inward the corners close up: four lines only, meeting at the corners.
  const std::vector<std::int32_t> inner = offsetCurves(s, chosen, -1);
  EXPECT_EQ(kindsOf(s, inner), (std::map<int, int>{{Line, 4}}));
}

TEST(CurveChains, ChainsWhoseCurvesRunEitherWayAreOffset) {
  // Curves drawn from either end, and arcs that always run counter-clockwise,
  // make chains whose curves do not run head to tail.
  struct Case {
    const char* what;
    std::vector<Vec2> ends;  // start and end of each line, in pairs
    std::vector<std::array<Vec2, 3>> arcs;
    std::map<int, int> kinds;
  };
  // Both outlines give four arcs for different reasons. The plain rectangle has four sharp corners
  // to round. The second has three, and its own corner arc, offset with the lines, is the fourth.
  const Case cases[] = {
      {"rectangle, lines drawn every way",
       {{0, 0}, {10, 0}, {10, 6}, {10, 0}, {10, 6}, {0, 6}, {0, 0}, {0, 6}},
       {},
       {{Line, 4}, {Arc, 4}}},
      {"rectangle with a rounded corner, drawn clockwise",
       {{0, 0}, {0, 6}, {0, 6}, {8, 6}, {10, 4}, {10, 0}, {10, 0}, {0, 0}},
       {{Vec2{8, 4}, Vec2{10, 4}, Vec2{8, 6}}},
       {{Line, 4}, {Arc, 4}}},
  };
  for (const Case& c : cases) {
    Sketch s;
    PointCache points(s, 1e-9);
    std::vector<std::int32_t> chosen;
    // Equal coordinates give the same point id through the cache, which is what joins the separate
    // lines and arcs into one chain.
    for (std::size_t i = 0; i + 1 < c.ends.size(); i += 2)
      chosen.push_back(s.addLine(points.findOrAdd(c.ends[i]), points.findOrAdd(c.ends[i + 1])));
    for (const auto& [centre, start, end] : c.arcs)
      chosen.push_back(s.addArc(points.findOrAdd(centre), points.findOrAdd(start), points.findOrAdd(end)));
    std::string error;
    const std::vector<std::int32_t> ids = offsetCurves(s, chosen, 1, &error);
    EXPECT_EQ(error, "") << c.what;
    EXPECT_EQ(kindsOf(s, ids), c.kinds) << c.what;
  }

  // An open chain: both lines drawn from its middle, offset to one side.
  Sketch s;
  const std::int32_t middle = s.addPoint({0, 0}, true);
  const std::int32_t right = s.addLine(middle, s.addPoint({10, 0}, true));
  const std::int32_t left = s.addLine(middle, s.addPoint({-10, 0}, true));
  const std::vector<std::int32_t> ids = offsetCurves(s, {right, left}, 1);
  ASSERT_FALSE(ids.empty());
  // Which side the offset takes is not prescribed here. The first point found sets the side, and
  // the others must lie on the same one.
  const double side = s.pointPos(s.pointIds(ids.front()).front()).y;
  EXPECT_NEAR(std::abs(side), 1, 1e-9);
  double length = 0;
  for (const std::int32_t id : ids) {
    ASSERT_EQ(s.findEntity(id)->kind, Line);
    const Vec2 a = s.pointPos(s.findEntity(id)->point0), b = s.pointPos(s.findEntity(id)->point1);
    EXPECT_NEAR(a.y, side, 1e-9);
    EXPECT_NEAR(b.y, side, 1e-9);
    // The lengths are summed so that the number of lines does not matter: the two chosen lines
    // make 10 + 10 = 20, without a gap or overlap at the middle.
    length += (b - a).length();
  }
  EXPECT_NEAR(length, 20, 1e-9);
}

TEST(CurveChains, SeparateChainsAreOffsetOneAfterTheOther) {
  Sketch s;
  const std::int32_t a = s.addLine({0, 0}, {10, 0});
  const std::int32_t b = s.addLine({0, 20}, {10, 20});
  const std::int32_t c = s.addArc({50, 0}, {55, 0}, {45, 0}, true);  // construction curves count too
  const std::vector<std::int32_t> ids = offsetCurves(s, {a, b, c}, 2);
  EXPECT_EQ(kindsOf(s, ids), (std::map<int, int>{{Line, 2}, {Arc, 1}}));
  std::vector<double> lineHeights;
  for (const std::int32_t id : ids) {
    const Entity* e = s.findEntity(id);
    EXPECT_FALSE(e->construction);
    if (e->kind == Line) {
      // One side only, the full length of the chosen line.
      EXPECT_NEAR(s.pointPos(e->point0).y, s.pointPos(e->point1).y, 1e-9);
      EXPECT_NEAR((s.pointPos(e->point1) - s.pointPos(e->point0)).length(), 10, 1e-9);
      lineHeights.push_back(s.pointPos(e->point0).y);
    } else {
      // The arc has radius 5, so either side is accepted: 3 or 7.
      EXPECT_NEAR(std::abs(s.radius(id) - 5), 2, 1e-9);
    }
  }
  ASSERT_EQ(lineHeights.size(), 2u);
  // The order of the results is not assumed. After sorting, the line near y = 0 comes first, since
  // 2 is still below 18.
  std::sort(lineHeights.begin(), lineHeights.end());
  EXPECT_NEAR(std::abs(lineHeights[0]), 2, 1e-9);
  EXPECT_NEAR(std::abs(lineHeights[1] - 20), 2, 1e-9);
}
