// Cross-sections of the structural profiles and the lines of a placed sketch.
#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>

#include <cmath>

#include "model/BuildState.h"
#include "model/builders/ProfileSection.h"
#include "model/builders/ProfileSizes.h"
#include "model/builders/SketchLines.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;

namespace {

const ProfileSize& row(const char* type, const char* key) {
  for (const ProfileSize& r : profileSizes(QString::fromLatin1(type)))
    if (QByteArray(r.key) == key) return r;
  throw std::runtime_error("no such row");
}

}  // namespace

TEST(ProfileSection, AreaAndExtentsPerType) {
  struct Case {
    const char* type;
    const char* tableType;  // whose row is used
    const char* key;
    double area;
    double width, height;  // along the frame's X and Y
  };
  const Case cases[] = {
      {"rect", "rect", "60x40", 40 * 60 - 34 * 54, 40, 60},
      {"sq", "sq", "100", 100 * 100 - 88 * 88, 100, 100},
      {"round", "round", "42", M_PI / 4 * (42.4 * 42.4 - 37.2 * 37.2), 42.4, 42.4},
      {"angle", "angle", "40", 40 * 4 + 36 * 4, 40, 40},
      {"channel", "channel", "80", 6 * 80 + 2 * 39 * 8, 45, 80},
      {"ibeam", "ibeam", "120", 2 * 64 * 6.3 + 4.4 * (120 - 12.6), 64, 120},
      // Tubes carry no web thickness: an unknown type gives an I whose web is the wall.
      {"unknown", "sq", "40", 2 * 40 * 3 + 3 * 34, 40, 40},
  };
  // A tilted frame: the section lies in its XY plane, centred on its location.
  const gp_Ax2 frame(gp_Pnt(5, 6, 7), gp_Dir(1, 0, 0), gp_Dir(0, 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TopoDS_Shape section = profileSection(QString::fromLatin1(c.type), row(c.tableType, c.key), frame);
    const tvk::test::ShapeMeasure s = tvk::test::measure(section);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.faces, 1);
    EXPECT_NEAR(s.area, c.area, 1e-6 * c.area);
    EXPECT_NEAR(s.dx(), 0, 1e-9);
    EXPECT_NEAR(s.dy(), c.width, 1e-6);
    EXPECT_NEAR(s.dz(), c.height, 1e-6);
    EXPECT_NEAR(s.ymin + s.ymax, 12, 1e-6);  // centred on the bounding box
    EXPECT_NEAR(s.zmin + s.zmax, 14, 1e-6);
  }
}

TEST(ProfileSection, OpenSidesOfAngleAndChannel) {
  // The angle's corner and the channel's web lie at low X of the frame.
  const gp_Ax2 frame(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  const auto centroid = [](const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(s, props);
    return props.CentreOfMass();
  };
  const gp_Pnt angle = centroid(profileSection("angle", row("angle", "40"), frame));
  EXPECT_LT(angle.X(), -5);
  EXPECT_LT(angle.Y(), -5);
  const gp_Pnt channel = centroid(profileSection("channel", row("channel", "80"), frame));
  EXPECT_LT(channel.X(), -5);
  EXPECT_NEAR(channel.Y(), 0, 1e-9);
}

TEST(SketchLines, PlacedNonConstructionLinesInOrder) {
  tvk::sketch::Sketch sketch;
  tvk::test::addRectangle(sketch, {0, 0}, {50, 50});
  for (tvk::sketch::Entity& e : sketch.entities) e.construction = e.kind == tvk::sketch::Line;
  sketch.addCircle(tvk::sketch::Vec2{0, 0}, 10);
  sketch.addArc(tvk::sketch::Vec2{0, 0}, {5, 0}, {0, 5});
  // On the plane z = 10 turned so that sketch u runs along world Y.
  SketchEntry entry{gp_Ax3(gp_Pnt(0, 0, 10), gp_Dir(0, 0, 1), gp_Dir(0, 1, 0)), &sketch, 1};
  EXPECT_TRUE(sketchLineSegments(entry).empty());

  sketch.addLine(tvk::sketch::Vec2{1, 2}, {3, 4});
  sketch.addLine(tvk::sketch::Vec2{0, 0}, {0, 7});
  const std::vector<LineSegment> lines = sketchLineSegments(entry);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].start.IsEqual(gp_Pnt(-2, 1, 10), 1e-12));
  EXPECT_TRUE(lines[0].end.IsEqual(gp_Pnt(-4, 3, 10), 1e-12));
  EXPECT_TRUE(lines[1].end.IsEqual(gp_Pnt(-7, 0, 10), 1e-12));
}
