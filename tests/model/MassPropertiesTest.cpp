// Mass properties of solids whose figures are known by hand (a box: volume,
// skin, centre, moments V·(b² + c²)/12), whatever the solid's orientation,
// the volume a triangulation encloses, and bodies of the features whose
// volume has a closed form.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <vector>

#include "model/MassProperties.h"
#include "model/calculators/GearGeometry.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;

TEST(MassProperties, BoxFiguresHoldForEitherOrientation) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  for (const TopoDS_Shape& shape : {box, box.Reversed()}) {
    SCOPED_TRACE(shape.Orientation() == TopAbs_REVERSED ? "reversed" : "forward");
    const MassProperties m = massProperties(shape);
    EXPECT_NEAR(m.volume, 6000, 1e-6);
    EXPECT_NEAR(m.area, 2200, 1e-6);
    EXPECT_EQ(m.inverted, shape.Orientation() == TopAbs_REVERSED);
    EXPECT_NEAR(m.centre.Distance(gp_Pnt(5, 10, 15)), 0, 1e-9);
    EXPECT_NEAR(m.inertia(1, 1), 6000 * (400 + 900) / 12.0, 1e-3);
    EXPECT_NEAR(m.inertia(2, 2), 6000 * (100 + 900) / 12.0, 1e-3);
    EXPECT_NEAR(m.inertia(3, 3), 6000 * (100 + 400) / 12.0, 1e-3);
    EXPECT_NEAR(m.inertia(1, 2), 0, 1e-6);
  }
  EXPECT_EQ(massProperties(box, false).area, 0);
  EXPECT_EQ(massProperties(TopoDS_Shape()).volume, 0);
}

TEST(MassProperties, VolumeEnclosedByTheTriangulation) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  EXPECT_EQ(meshEnclosedVolume(box), 0) << "no triangles yet";
  BRepMesh_IncrementalMesh(box, 0.1);
  EXPECT_NEAR(meshEnclosedVolume(box), 6000, 1e-9);
  EXPECT_NEAR(meshEnclosedVolume(box.Reversed()), 6000, 1e-9);
  // The chords of a polygon of the circle cut off at most deflection × skin.
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 10).Shape();
  const double deflection = 0.01;
  BRepMesh_IncrementalMesh(cylinder, deflection);
  const double exact = M_PI * 100 * 10;
  EXPECT_LE(meshEnclosedVolume(cylinder), exact);
  EXPECT_GE(meshEnclosedVolume(cylinder), exact - deflection * 2 * M_PI * 10 * 10);
}

namespace {

// The outline of the default spur gear (m 2, z 20, 20°) as a polygon of the
// exact involute: thousands of steps along each flank and the tip and root
// arcs sampled on their circles. Its area and perimeter are the closed forms
// the gear's figures are held to; the gear's own flanks are curves through
// 15 points of that involute, which shifts the volume by about 1 mm³.
struct Outline {
  double area = 0;
  double perimeter = 0;
};

Outline defaultGearOutline() {
  GearParams p;
  p.module = 2;
  p.teeth = 20;
  p.pressureAngle = 20;
  std::vector<tvk::sketch::Vec2> polygon;
  for (const GearSegment& s : gearToothProfile(p, 4000)) {
    if (s.kind != GearSegment::Arc) {
      polygon.insert(polygon.end(), s.points.begin(), s.points.end() - 1);
      continue;
    }
    // Tip and root arcs are centred on the gear's axis.
    const double r = std::hypot(s.points[0].x, s.points[0].y);
    const double from = std::atan2(s.points[0].y, s.points[0].x);
    double to = std::atan2(s.points[2].y, s.points[2].x);
    if (to < from) to += 2 * M_PI;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
      const double a = from + (to - from) * i / steps;
      polygon.push_back({r * std::cos(a), r * std::sin(a)});
    }
  }
  Outline o;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const tvk::sketch::Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    o.area += (a.x * b.y - b.x * a.y) / 2;
    o.perimeter += std::hypot(b.x - a.x, b.y - a.y);
  }
  return o;
}

}  // namespace

// Every figure within 1e-4 of its closed form, whatever the faces are made
// of: flanks extruded from B-spline curves (whose knots the kernel's
// adaptive integration runs across), a spring's long swept face of many knot
// spans (where its fixed-order one lost 13 %), planes and a cylinder. Closed
// forms: the involute outline above times the width (skin: twice the outline
// plus perimeter times width); a bore takes π r² h; Pappus for the spring, a
// circle of radius 1 screwed about an axis at 10, 2π·10 · π per turn; a plate
// with a bore is the box less the cylinder.
TEST(MassProperties, VolumesHoldToTheirClosedForms) {
  const Outline gear = defaultGearOutline();
  const double width = 10, bore = 30.9;
  struct Case {
    const char* name;
    const char* feature;
    QJsonObject params;
    double volume;
    double area;  // 0 where none is checked here
  };
  const double plate = 40 * 40 * 10 - M_PI * 6 * 6 * 10;
  const Case cases[] = {
      {"gear", "gear", {}, gear.area * width, 2 * gear.area + gear.perimeter * width},
      {"gear with a bore",
       "gear",
       {{"bore", "30.9 mm"}},
       (gear.area - M_PI * bore * bore / 4) * width,
       2 * (gear.area - M_PI * bore * bore / 4) + (gear.perimeter + M_PI * bore) * width},
      {"spring of 20 turns", "coil", {{"turns", "20"}}, 20 * 2 * M_PI * 10 * M_PI, 0},
      {"spring of 40 turns", "coil", {{"turns", "40"}}, 40 * 2 * M_PI * 10 * M_PI, 0},
      {"spring of 60 turns", "coil", {{"turns", "60"}}, 60 * 2 * M_PI * 10 * M_PI, 0},
      {"plate with a bore", nullptr, {}, plate, 2 * (40 * 40 - M_PI * 36) + 4 * 40 * 10 + 2 * M_PI * 6 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tvk::test::Model m;
    TopoDS_Shape shape;
    if (c.feature) {
      Feature* f = m.add(c.feature, c.params);
      m.build();
      ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
      ASSERT_EQ(m.state().bodies.size(), 1u);
      shape = m.state().bodies.begin()->second.shape;
    } else {
      const TopoDS_Shape box = BRepPrimAPI_MakeBox(40, 40, 10).Shape();
      const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 20, -1), gp::DZ()), 6, 12).Shape();
      shape = BRepAlgoAPI_Cut(box, hole).Shape();
    }
    const MassProperties measured = massProperties(shape);
    EXPECT_NEAR(measured.volume, c.volume, 1e-4 * c.volume);
    if (c.area > 0) {
      EXPECT_NEAR(measured.area, c.area, 1e-4 * c.area);
    }
  }
}
