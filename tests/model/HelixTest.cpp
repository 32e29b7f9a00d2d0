// The helix: turns, end point and sense of rotation, on a tilted frame so that
// the axis system is really used.
#include "model/builders/Helix.h"

#include <gtest/gtest.h>
#include <BRepAdaptor_CompCurve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <cmath>

using namespace tvk::model;

namespace {

struct Cylindrical {
  double radius, height, angle;  // angle from X about the main direction, in (−π, π]
};

Cylindrical inFrame(const gp_Ax3& axes, const gp_Pnt& p) {
  const gp_Vec d(axes.Location(), p);
  const double x = d.Dot(gp_Vec(axes.XDirection()));
  const double y = d.Dot(gp_Vec(axes.YDirection()));
  return {std::hypot(x, y), d.Dot(gp_Vec(axes.Direction())), std::atan2(y, x)};
}

double angleGap(double a, double b) {
  return std::abs(std::remainder(a - b, 2 * M_PI));
}

}  // namespace

TEST(Helix, TurnsEndAndSense) {
  const gp_Ax3 axes(gp_Pnt(5, -3, 2), gp_Dir(1, 1, 1), gp_Dir(1, -1, 0));
  const double radius = 4, pitch = 2, length = 10;
  for (const bool leftHand : {false, true}) {
    SCOPED_TRACE(leftHand ? "left hand" : "right hand");
    const TopoDS_Wire wire = helixEdge(axes, radius, pitch, length, leftHand);
    int edges = 0;
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) ++edges;
    EXPECT_EQ(edges, 1);

    BRepAdaptor_CompCurve curve(wire);
    const Cylindrical start = inFrame(axes, curve.Value(curve.FirstParameter()));
    const Cylindrical end = inFrame(axes, curve.Value(curve.LastParameter()));
    EXPECT_NEAR(start.radius, radius, 1e-6);
    EXPECT_NEAR(start.height, 0, 1e-6);
    EXPECT_NEAR(start.angle, 0, 1e-6);
    EXPECT_NEAR(end.height, length, 1e-6);
    EXPECT_NEAR(angleGap(end.angle, 0), 0, 1e-5);  // whole turns: back at the start angle

    // Five turns: the unrolled length of each is hypot(2πr, pitch).
    EXPECT_NEAR(GCPnts_AbscissaPoint::Length(curve), 5 * std::hypot(2 * M_PI * radius, pitch), 1e-3);

    // Every point lies on the cylinder, its angle following its height in the
    // chosen sense.
    const double sense = leftHand ? -1 : 1;
    for (int i = 1; i < 40; ++i) {
      const double t = curve.FirstParameter() + (curve.LastParameter() - curve.FirstParameter()) * i / 40;
      const Cylindrical c = inFrame(axes, curve.Value(t));
      EXPECT_NEAR(c.radius, radius, 1e-5);
      EXPECT_NEAR(angleGap(c.angle, sense * 2 * M_PI * c.height / pitch), 0, 1e-5) << "at " << i;
    }
  }
}

TEST(Helix, PartialTurnEndsAtItsAngle) {
  const gp_Ax3 axes;  // world frame
  BRepAdaptor_CompCurve curve(helixEdge(axes, 3, 4, 1, false));
  const Cylindrical end = inFrame(axes, curve.Value(curve.LastParameter()));
  EXPECT_NEAR(end.height, 1, 1e-6);
  EXPECT_NEAR(end.angle, M_PI / 2, 1e-6);  // a quarter turn, towards +Y
}
