// Origin planes and axes, datum references and the small shape operations
// the feature builders share.
#include "model/Origin.h"
#include "model/ShapeOps.h"
#include "tests/support/TestSupport.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>

#include <gtest/gtest.h>

using namespace tvk::model;

namespace {

void expectDir(const gp_Dir& d, double x, double y, double z) {
  EXPECT_NEAR(d.X(), x, 1e-12);
  EXPECT_NEAR(d.Y(), y, 1e-12);
  EXPECT_NEAR(d.Z(), z, 1e-12);
}

TEST(Origin, PlanesAreRightHandedWithTheirFixedDirections) {
  const struct {
    int id;
    gp_Dir normal, x, y;
  } cases[] = {
      {-1, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {-2, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {-3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-11, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {7, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const gp_Ax3 p = originPlane(c.id);
    EXPECT_TRUE(p.Direct());
    EXPECT_NEAR(p.Location().Distance(gp_Pnt(0, 0, 0)), 0, 1e-12);
    expectDir(p.Direction(), c.normal.X(), c.normal.Y(), c.normal.Z());
    expectDir(p.XDirection(), c.x.X(), c.x.Y(), c.x.Z());
    expectDir(p.YDirection(), c.y.X(), c.y.Y(), c.y.Z());
  }
}

TEST(Origin, AxesDefaultToX) {
  const struct {
    int id;
    gp_Dir dir;
  } cases[] = {{-11, {1, 0, 0}}, {-12, {0, 1, 0}}, {-13, {0, 0, 1}}, {-1, {1, 0, 0}}, {42, {1, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const gp_Ax1 a = originAxis(c.id);
    EXPECT_NEAR(a.Location().Distance(gp_Pnt(0, 0, 0)), 0, 1e-12);
    expectDir(a.Direction(), c.dir.X(), c.dir.Y(), c.dir.Z());
  }
}

TEST(Origin, NamesAndDatumReferences) {
  const struct {
    int id;
    const char* name;
    const char* kind;
  } cases[] = {
      {-1, "XY-Ebene", "origin"}, {-2, "XZ-Ebene", "origin"}, {-3, "YZ-Ebene", "origin"},
      {-11, "X-Achse", "origin"}, {-12, "Y-Achse", "origin"}, {-13, "Z-Achse", "origin"},
      {-4, "Ursprung", "origin"}, {0, "Ursprung", "feature"}, {5, "Ursprung", "feature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(originName(c.id), QString::fromUtf8(c.name));
    const QJsonObject ref = datumRef(c.id);
    EXPECT_EQ(ref.value(QStringLiteral("kind")).toString(), QString::fromUtf8(c.kind));
    EXPECT_EQ(ref.value(QStringLiteral("id")).toInt(-999), c.id);
    EXPECT_EQ(ref.size(), 2);
  }
}

TEST(ShapeOps, UnifySameDomainMergesFusedHalves) {
  const TopoDS_Shape left = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 5, 10, 10).Shape();
  const TopoDS_Shape right = BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), 5, 10, 10).Shape();
  const TopoDS_Shape fused = BRepAlgoAPI_Fuse(left, right).Shape();
  ASSERT_GT(tvk::test::measure(fused).faces, 6);

  const tvk::test::ShapeMeasure m = tvk::test::measure(unifySameDomain(fused));
  EXPECT_EQ(m.faces, 6);
  EXPECT_EQ(m.edges, 12);
  EXPECT_NEAR(m.volume, 1000, 1e-6);
  EXPECT_TRUE(m.valid);

  EXPECT_TRUE(unifySameDomain(TopoDS_Shape()).IsNull());
}

TEST(ShapeOps, HasNoFaces) {
  const TopoDS_Shape wire =
      BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(1, 1, 0)).Wire();
  EXPECT_TRUE(hasNoFaces(TopoDS_Shape()));
  EXPECT_TRUE(hasNoFaces(wire));
  EXPECT_FALSE(hasNoFaces(BRepPrimAPI_MakeBox(1, 1, 1).Shape()));
}

TEST(ShapeOps, BoxDiagonalCountsTheGapOnBothSides) {
  EXPECT_FALSE(boxDiagonal(Bnd_Box()).has_value());
  Bnd_Box box;
  box.Update(0, 0, 0, 3, 4, 12);
  EXPECT_NEAR(*boxDiagonal(box), 13, 1e-12);
  box.SetGap(0.5);
  EXPECT_NEAR(*boxDiagonal(box), std::sqrt(4.0 * 4 + 5 * 5 + 13 * 13), 1e-12);
}

}  // namespace
