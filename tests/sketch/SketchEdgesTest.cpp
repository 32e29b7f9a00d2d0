// Sketch curves placed on a plane as kernel edges and wires.
#include <gtest/gtest.h>

#include <cmath>

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax3.hxx>
#include <gp_Elips.hxx>
#include <numbers>

#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"
#include "tests/support/SketchFixtures.h"

using namespace tvk::sketch;

namespace {

int edgeCount(const TopoDS_Shape& shape) {
  int n = 0;
  for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) ++n;
  return n;
}

double edgeLength(const TopoDS_Shape& edge) {
  return GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(TopoDS::Edge(edge)));
}

gp_Pnt pointAt(const TopoDS_Shape& edge, double fraction) {
  const BRepAdaptor_Curve c(TopoDS::Edge(edge));
  return c.Value(c.FirstParameter() + fraction * (c.LastParameter() - c.FirstParameter()));
}

void expectNear(const gp_Pnt& p, double x, double y, double z) {
  EXPECT_NEAR(p.X(), x, 1e-9);
  EXPECT_NEAR(p.Y(), y, 1e-9);
  EXPECT_NEAR(p.Z(), z, 1e-9);
}

const gp_Ax3 kXY;
// A datum plane with its normal flipped keeps X and Y and so turns left-handed.
gp_Ax3 flipped(gp_Ax3 plane) {
  plane.ZReverse();
  return plane;
}
const gp_Ax3 kFlippedXY = flipped(kXY);

}  // namespace

TEST(SketchEdges, PlaneMappingDropsTheNormalComponent) {
  const gp_Ax3 plane(gp_Pnt(1, 2, 3), gp_Dir(0, -1, 0), gp_Dir(1, 0, 0));  // Y = N × X = +Z
  const gp_Pnt above(4, -7, 8);
  const Vec2 uv = worldToPlane(plane, above);
  EXPECT_NEAR(uv.x, 3, 1e-12);
  EXPECT_NEAR(uv.y, 5, 1e-12);
  expectNear(planeToWorld(plane, uv), 4, 2, 8);  // the foot point
}

TEST(SketchEdges, DegenerateEntitiesGiveNoEdge) {
  Sketch s;
  const std::int32_t point = s.addPoint({1, 1});
  const std::int32_t shortLine = s.addLine({0, 0}, {5e-8, 0});
  const std::int32_t closedArc = s.addArc({0, 0}, {1, 0}, {1, 0});
  const std::int32_t tinyCircle = s.addCircle({0, 0}, 5e-8);
  const std::int32_t flatEllipse = s.addEllipse({0, 0}, {2, 0}, 0);
  const std::int32_t onePointSpline = s.addSpline(std::vector<Vec2>{{1, 1}}, false);
  // Splines that run back over their own way at a cusp.
  const std::int32_t closedTwoPoints = s.addSpline(std::vector<Vec2>{{-2.5, 0}, {0, 0}}, true);
  const std::int32_t thereAndBack = s.addSpline(std::vector<Vec2>{{0, 0}, {3, 1}, {0, 0}, {0, 5}}, false);
  for (const std::int32_t id : {point, shortLine, closedArc, tinyCircle, flatEllipse, onePointSpline,
                                closedTwoPoints, thereAndBack, 999})
    EXPECT_TRUE(entityEdge(s, id, kXY).IsNull()) << "entity " << id;
  EXPECT_FALSE(entityEdge(s, s.addLine({0, 0}, {2e-7, 0}), kXY).IsNull());
}

TEST(SketchEdges, CurvesBeyondTheKernelsReachGiveNoEdge) {
  // Damaged files can hold any number; on these the kernel's intersections ran
  // for minutes instead of failing.
  Sketch s;
  const double huge = 1e308;
  const std::int32_t slit = s.addEllipse({0, 0}, {2.5, -1}, 1e9);  // bends with radius 7e-9 mm
  const std::int32_t circle = s.addCircle({0, 0}, 3);
  const std::int32_t far = s.addPoint({huge, -huge});
  const std::int32_t farSpline = s.addSpline(std::vector<std::int32_t>{s.addPoint({0, 0}), far}, true);
  const std::int32_t cases[] = {
      slit,
      farSpline,
      s.addLine({0, 0}, {huge, 0}),
      s.addLine({0, 0}, {std::nan(""), 0}),
      s.addCircle({0, 0}, 1e200),
      s.addCircle({huge, 0}, 1),
      s.addArc({0, 0}, {1e300, 0}, {0, 1e300}),
      s.addEllipse({0, 0}, {1e300, 0}, 1),
  };
  for (const std::int32_t id : cases) EXPECT_TRUE(entityEdge(s, id, kXY).IsNull()) << "entity " << id;
  EXPECT_EQ(sketchWires(s, kXY).size(), 1u);  // the circle alone
  EXPECT_FALSE(entityEdge(s, circle, kXY).IsNull());

  // Large but sound curves keep their edges.
  for (const std::int32_t id :
       {s.addEllipse({0, 0}, {1, 0}, 0.01), s.addLine({0, 0}, {1e9, 0}), s.addCircle({-1e9, 0}, 1e6)})
    EXPECT_FALSE(entityEdge(s, id, kXY).IsNull()) << "entity " << id;
}

TEST(SketchEdges, SplineBecomesOneCubicBSplineWithThreePolesPerSegment) {
  struct Case {
    std::size_t points;
    bool closed;
    int poles;
  };
  for (const Case c : {Case{2, false, 4}, Case{5, false, 13}, Case{4, true, 13}}) {
    Sketch s;
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < c.points; ++i) pts.push_back({double(i), double(i % 2)});
    const TopoDS_Shape edge = entityEdge(s, s.addSpline(pts, c.closed), kXY);
    ASSERT_FALSE(edge.IsNull());
    double f, l;
    const Handle(Geom_BSplineCurve) curve =
        Handle(Geom_BSplineCurve)::DownCast(BRep_Tool::Curve(TopoDS::Edge(edge), f, l));
    ASSERT_FALSE(curve.IsNull());
    EXPECT_EQ(curve->NbPoles(), c.poles);
    EXPECT_EQ(curve->Degree(), 3);
    EXPECT_FALSE(curve->IsPeriodic());
    EXPECT_EQ(curve->IsClosed(), c.closed);
    expectNear(curve->Value(f), 0, 0, 0);
    expectNear(curve->Value(1), 1, 1, 0);  // knot i passes through point i
  }
}

TEST(SketchEdges, EllipseWithMinorLargerThanMajorKeepsItsCurve) {
  Sketch s;
  // Major-axis point 2 along +X, "minor" radius 3: the long axis is Y.
  const std::int32_t id = s.addEllipse({1, 1}, {3, 1}, 3);
  // A stored negative minor radius (hand-edited files keep the sign) acts as its absolute value.
  for (const double minor : {3.0, -3.0}) {
    s.params[s.findEntity(id)->param0] = minor;
    const TopoDS_Shape edge = entityEdge(s, id, kXY);
    ASSERT_FALSE(edge.IsNull()) << minor;
    const gp_Elips e = BRepAdaptor_Curve(TopoDS::Edge(edge)).Ellipse();
    EXPECT_DOUBLE_EQ(e.MajorRadius(), 3);
    EXPECT_DOUBLE_EQ(e.MinorRadius(), 2);
    EXPECT_TRUE(e.XAxis().Direction().IsParallel(gp_Dir(0, 1, 0), 1e-12));
    expectNear(pointAt(edge, 0), 1, 4, 0);  // parameter 0 at the end of the major axis
  }
}

TEST(SketchEdges, ArcRunsCounterClockwiseAndStaysSoOnAFlippedPlane) {
  Sketch s;
  const std::int32_t quarter = s.addArc({0, 0}, {2, 0}, {0, 2});
  const std::int32_t circle = s.addCircle({0, 0}, 1);
  for (const gp_Ax3& plane : {kXY, kFlippedXY}) {
    const TopoDS_Shape arc = entityEdge(s, quarter, plane);
    ASSERT_FALSE(arc.IsNull());
    EXPECT_NEAR(edgeLength(arc), std::numbers::pi, 1e-9);  // a quarter of r = 2
    expectNear(pointAt(arc, 0.5), std::sqrt(2.0), std::sqrt(2.0), 0);
    // The circle starts on X and turns towards Y as the sketch does.
    expectNear(pointAt(entityEdge(s, circle, plane), 0.25), 0, 1, 0);
  }
  // Seen against the normal, the same arc turns clockwise: on the XZ plane
  // (normal −Y) the sketch's Y is world Z.
  const gp_Ax3 xz(gp_Pnt(0, 0, 0), gp_Dir(0, -1, 0), gp_Dir(1, 0, 0));
  expectNear(pointAt(entityEdge(s, quarter, xz), 0.5), std::sqrt(2.0), 0, std::sqrt(2.0));
}

TEST(SketchEdges, CompoundLeavesOutPointsAndConstructionUnlessAsked) {
  Sketch s;
  s.addPoint({5, 5});
  s.addLine({0, 0}, {1, 0});
  s.addLine({0, 0}, {0, 1}, true);
  s.addLine({3, 3}, {3, 3});
  EXPECT_EQ(edgeCount(sketchEdges(s, kXY, false)), 1);
  EXPECT_EQ(edgeCount(sketchEdges(s, kXY, true)), 2);
  EXPECT_EQ(edgeCount(sketchEdges(Sketch{}, kXY, true)), 0);
}

TEST(SketchEdges, WiresJoinTheCurvesSplitAtTheirCrossings) {
  Sketch s;
  tvk::test::addRectangle(s, {0, 0}, {10, 5});
  s.addLine({20, 0}, {30, 0});
  s.addLine({25, -5}, {25, 5});  // crosses the line above
  s.addCircle({5, 2.5}, 1, true);
  const std::vector<TopoDS_Wire> wires = sketchWires(s, kXY);
  ASSERT_EQ(wires.size(), 2u);
  int edges = 0, closed = 0;
  for (const TopoDS_Wire& w : wires) {
    edges += edgeCount(w);
    closed += BRep_Tool::IsClosed(w) ? 1 : 0;
  }
  EXPECT_EQ(edges, 4 + 4);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(sketchWires(Sketch{}, kXY).empty());
}
