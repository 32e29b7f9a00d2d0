// Distance, version comparison and section properties against closed-form
// values (second moments of a rectangle b·h³/12 and of a circle π·r⁴/4, turned
// by the transformation rule of a plane second-moment tensor).
#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <functional>

#include "model/analysis/GeometryMeasures.h"
#include "tests/support/AnalysisShapes.h"

namespace {

using tvk::test::boxFromTo;

TEST(MinimumDistance, ApartAndTouching) {
  const TopoDS_Shape a = boxFromTo(0, 0, 0, 10, 10, 10);
  const tvk::model::DistanceResult apart = tvk::model::minimumDistance(a, boxFromTo(25, 0, 0, 35, 10, 10));
  ASSERT_TRUE(apart.ok);
  EXPECT_NEAR(apart.distance, 15, 1e-9);
  EXPECT_NEAR(apart.pointA.X(), 10, 1e-9);
  EXPECT_NEAR(apart.pointB.X(), 25, 1e-9);

  const tvk::model::DistanceResult touching = tvk::model::minimumDistance(a, boxFromTo(10, 0, 0, 20, 10, 10));
  EXPECT_TRUE(touching.ok);
  EXPECT_NEAR(touching.distance, 0, 1e-9);

  EXPECT_FALSE(tvk::model::minimumDistance(a, TopoDS_Shape()).ok);
}

TEST(CompareVersions, HoleAddedToABox) {
  const TopoDS_Shape before = boxFromTo(0, 0, 0, 100, 50, 20);
  const TopoDS_Shape now =
      BRepAlgoAPI_Cut(before, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 25, -1), gp::DZ()), 5, 22).Shape())
          .Shape();
  const double hole = M_PI * 25 * 20;  // 1570.80 mm³
  for (const TopoDS_Shape& current : {now, now.Reversed()}) {
    const tvk::model::CompareResult r = tvk::model::compareVersions(current, before);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.addedVolume, 0, 1e-6);
    EXPECT_NEAR(r.removedVolume, hole, 0.01);
    EXPECT_NEAR(r.volumeNow, 100000 - hole, 0.01);
    EXPECT_NEAR(r.volumeBefore, 100000, 1e-6);
  }

  const tvk::model::CompareResult same = tvk::model::compareVersions(before, before);
  ASSERT_TRUE(same.ok);
  EXPECT_NEAR(same.addedVolume + same.removedVolume, 0, 1e-6);
  EXPECT_NEAR(same.volumeNow, same.volumeBefore, 1e-6);

  for (const auto& [a, b] : {std::pair{TopoDS_Shape(), before}, std::pair{before, TopoDS_Shape()}}) {
    const tvk::model::CompareResult r = tvk::model::compareVersions(a, b);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.addedVolume + r.removedVolume + r.volumeNow + r.volumeBefore, 0);
  }
}

TEST(SectionProperties, PlaneAtHalfHeight) {
  const gp_Pln plane(gp_Ax3(gp_Pnt(0, 0, 5), gp::DZ(), gp::DX()));
  // The 20 × 40 rectangle turned 30°: Ix, Iy = (I∓)/2 … of 106666.67 and 26666.67.
  const double iu = 20.0 * 40 * 40 * 40 / 12, iv = 40.0 * 20 * 20 * 20 / 12, c2 = std::cos(M_PI / 3),
               s2 = std::sin(M_PI / 3);
  const tvk::model::SectionResult box =
      tvk::model::sectionProperties(tvk::test::turnedAboutZ(boxFromTo(-10, -20, 0, 10, 20, 10), 30), plane);
  ASSERT_TRUE(box.ok);
  EXPECT_NEAR(box.area, 800, 1e-6);
  EXPECT_NEAR(box.centroid.X(), 0, 1e-9);
  EXPECT_NEAR(box.centroid.Y(), 0, 1e-9);
  EXPECT_NEAR(box.ix, (iu + iv) / 2 + (iu - iv) / 2 * c2, 0.01);  // 86666.67
  EXPECT_NEAR(box.iy, (iu + iv) / 2 - (iu - iv) / 2 * c2, 0.01);  // 46666.67
  EXPECT_NEAR(box.ixy, -(iu - iv) / 2 * s2, 0.01);                // −34641.02
  EXPECT_NEAR(box.i1, iu, 0.01);
  EXPECT_NEAR(box.i2, iv, 0.01);
  EXPECT_NEAR(box.principalAngle, 30, 1e-6);
  EXPECT_NEAR(box.ip, iu + iv, 0.01);
  EXPECT_NEAR(box.ex, 10 * std::cos(M_PI / 6) + 20 * 0.5, 1e-3);  // 18.660
  EXPECT_NEAR(box.ey, 10 * 0.5 + 20 * std::cos(M_PI / 6), 1e-3);  // 22.321
  EXPECT_NEAR(box.wx, box.ix / box.ey, 1e-9);
  EXPECT_NEAR(box.wy, box.iy / box.ex, 1e-9);

  const tvk::model::SectionResult round =
      tvk::model::sectionProperties(BRepPrimAPI_MakeCylinder(10, 10).Shape(), plane);
  ASSERT_TRUE(round.ok);
  EXPECT_NEAR(round.area, M_PI * 100, 0.01);
  EXPECT_NEAR(round.ix, M_PI * 1e4 / 4, 0.01);  // 7853.98
  EXPECT_NEAR(round.iy, M_PI * 1e4 / 4, 0.01);
  EXPECT_NEAR(round.ixy, 0, 1e-6);
  EXPECT_NEAR(round.i1, round.ix, 1e-6);
  EXPECT_NEAR(round.i2, round.iy, 1e-6);
  EXPECT_GE(round.ex, 9.98);
  EXPECT_LE(round.ex, 10 + 1e-9);
  EXPECT_GE(round.ey, 9.98);
  EXPECT_LE(round.ey, 10 + 1e-9);

  const gp_Pln above(gp_Ax3(gp_Pnt(0, 0, 50), gp::DZ(), gp::DX()));
  const tvk::model::SectionResult missed =
      tvk::model::sectionProperties(BRepPrimAPI_MakeCylinder(10, 10).Shape(), above);
  EXPECT_FALSE(missed.ok);
  EXPECT_EQ(missed.area, 0);
  EXPECT_FALSE(tvk::model::sectionProperties(TopoDS_Shape(), plane).ok);
}

}  // namespace
