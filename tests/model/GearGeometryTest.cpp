// The involute gear arithmetic: radii, undercut limit, tooth angles and the
// closed outline of all teeth.
#include <gtest/gtest.h>

#include <cmath>

#include "model/calculators/GearGeometry.h"

using namespace tvk::model;
using tvk::sketch::Vec2;

namespace {

// Checks the gear arithmetic against hand-calculated radii, angles and areas, without building a
// solid. The helper fixes the last two factors, 1.0 and 1.25, which set tip and root in modules
// from the pitch circle: m = 2, z = 20 gives pitch radius 20, tip 22 and root 17.5. It takes the
// shift before the pressure angle, while the struct holds them the other way round. The same
// parameters go to gearGeometry and gearToothProfile, so the outline can be held against the
// computed radii.
GearParams gear(double m, int z, double x = 0, double alpha = 20) {
  return {m, z, alpha, x, 1.0, 1.25};
}

double radiusOf(Vec2 p) {
  return p.length();
}

}  // namespace

TEST(GearGeometry, DimensionsOfTheDefaultGear) {
  const GearDimensions g = gearGeometry(gear(2, 20));
  EXPECT_DOUBLE_EQ(g.pitchRadius, 20);
  EXPECT_NEAR(g.baseRadius, 18.794, 5e-4);
  EXPECT_DOUBLE_EQ(g.tipRadius, 22);
  EXPECT_DOUBLE_EQ(g.rootRadius, 17.5);
  EXPECT_DOUBLE_EQ(g.pitch, 2 * M_PI);
  EXPECT_DOUBLE_EQ(g.toothThickness, M_PI);
  EXPECT_NEAR(g.minShift, -0.170, 5e-4);
  EXPECT_FALSE(g.undercut);
  EXPECT_NEAR(gearToothAngleAt(gear(2, 20), 22), 0.0316, 5e-5);
  EXPECT_NEAR(gearToothAngleAt(gear(2, 20), g.baseRadius), 0.0934, 5e-5);
  // Inside the base circle the tooth keeps the angle it has there.
  EXPECT_DOUBLE_EQ(gearToothAngleAt(gear(2, 20), 10), gearToothAngleAt(gear(2, 20), g.baseRadius));
  // On the pitch circle the angle is half the tooth thickness over the radius.
  EXPECT_NEAR(gearToothAngleAt(gear(2, 20), 20), M_PI / 2 / 20, 1e-12);
  EXPECT_DOUBLE_EQ(gearCentreDistance(2, 20, 30), 50);
}

TEST(GearGeometry, UndercutLimit) {
  struct Case {
    int z;
    double x;
    bool undercut;
  };
  // The least shift without undercut is 1 − z · sin² 20° / 2: 0.298 for 12 teeth, 0.006 for 17,
  // −0.053 for 18 and −0.170 for 20. The rows lie on both sides of it.
  const Case cases[] = {{12, 0, true}, {12, 0.3, false}, {17, 0, true}, {18, 0, false}, {20, -0.2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " x " << c.x);
    EXPECT_EQ(gearGeometry(gear(2, c.z, c.x)).undercut, c.undercut);
  }
  EXPECT_NEAR(gearGeometry(gear(2, 12)).minShift, 0.298, 5e-4);
}

TEST(GearGeometry, OutlineIsClosedAndCounterClockwise) {
  struct Case {
    const char* name;
    GearParams p;
    int perTooth;
  };
  // No involute exists inside the base circle, so a root circle in there (17.5 against 18.794)
  // takes two more segments per tooth.
  const Case cases[] = {
      {"root inside the base circle", gear(2, 20), 6},
      {"root outside the base circle", gear(1, 40, 0.5), 4},
      {"large shift, not yet pointed", gear(2, 12, 0.5), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GearSegment> outline = gearToothProfile(c.p, 14);
    ASSERT_EQ(outline.size(), static_cast<size_t>(c.p.teeth * c.perTooth));
    const GearDimensions g = gearGeometry(c.p);
    double area = 0;  // shoelace over all points, positive when counter-clockwise
    for (size_t i = 0; i < outline.size(); ++i) {
      const GearSegment& s = outline[i];
      // 14 steps along a flank make 15 points.
      const size_t expected = s.kind == GearSegment::Flank ? 15 : s.kind == GearSegment::Arc ? 3 : 2;
      ASSERT_EQ(s.points.size(), expected);
      const GearSegment& next = outline[(i + 1) % outline.size()];
      EXPECT_NEAR((s.points.back() - next.points.front()).length(), 0, 1e-9) << "segment " << i;
      for (const Vec2& p : s.points) {
        EXPECT_GE(radiusOf(p), g.rootRadius - 1e-9);
        EXPECT_LE(radiusOf(p), g.tipRadius + 1e-9);
      }
      // Summing per segment is enough: the ends coincide, so the joins add no area.
      for (size_t k = 0; k + 1 < s.points.size(); ++k) area += cross(s.points[k], s.points[k + 1]) / 2;
    }
    // A clockwise outline would give a negative area and fail here.
    EXPECT_GT(area, M_PI * g.rootRadius * g.rootRadius);
    EXPECT_LT(area, M_PI * g.tipRadius * g.tipRadius);
    // Tooth 0 is centred on +x: its tip arc passes through (ra, 0).
    const GearSegment& tip = outline[c.perTooth == 6 ? 2 : 1];
    EXPECT_EQ(tip.kind, GearSegment::Arc);
    EXPECT_NEAR(tip.points[1].x, g.tipRadius, 1e-12);
    EXPECT_NEAR(tip.points[1].y, 0, 1e-12);
  }
}

TEST(GearGeometry, NoOutlineWhereNoGearExists) {
  // In order: flanks that cross before the tip, a root radius of 2 − 2.5 = −0.5, no module, and a
  // shift that pushes the root below zero.
  const GearParams cases[] = {gear(2, 12, 1.0), gear(2, 2), gear(0, 20), gear(0.5, 3, -3)};
  for (const GearParams& p : cases) {
    SCOPED_TRACE(testing::Message() << "m " << p.module << " z " << p.teeth << " x " << p.shift);
    EXPECT_TRUE(gearToothProfile(p, 14).empty());
  }
  // A negative half angle means the flanks have already crossed inside the tip circle.
  EXPECT_LT(gearToothAngleAt(gear(2, 12, 1.0), gearGeometry(gear(2, 12, 1.0)).tipRadius), 0);
}
