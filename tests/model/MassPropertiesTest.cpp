// Mass properties of solids whose figures are known by hand (a box: volume,
// skin, centre, moments V·(b² + c²)/12), whatever the solid's orientation,
// and the volume a triangulation encloses.
#include <gtest/gtest.h>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>

#include <cmath>

#include "model/MassProperties.h"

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
