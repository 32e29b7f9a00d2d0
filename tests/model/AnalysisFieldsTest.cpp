// Wall thickness, draft and the 3D-print check on bodies whose values follow
// from their dimensions by hand.
#include <gtest/gtest.h>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Pln.hxx>

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "model/LongWork.h"
#include "model/analysis/PrintCheck.h"
#include "model/analysis/SurfaceFields.h"
#include "tests/support/AnalysisShapes.h"

namespace {

using tvk::model::MeshField;
using tvk::test::boxFromTo;

double diagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, true);
  return std::sqrt(box.SquareExtent());
}

// What every field promises: three own nodes per triangle, all carrying the
// triangle's value.
void expectWellFormed(const MeshField& f) {
  ASSERT_EQ(f.nodes.size(), 3 * f.triangles.size());
  ASSERT_EQ(f.values.size(), f.nodes.size());
  for (std::size_t k = 0; k < f.triangles.size(); ++k) {
    const int n = static_cast<int>(3 * k);
    ASSERT_EQ(f.triangles[k][0], n);
    ASSERT_EQ(f.triangles[k][1], n + 1);
    ASSERT_EQ(f.triangles[k][2], n + 2);
    ASSERT_EQ(f.values[n], f.values[n + 1]);
    ASSERT_EQ(f.values[n], f.values[n + 2]);
  }
}

// The values of the triangles that `where` picks by their three nodes.
std::vector<double> valuesWhere(const MeshField& f, const std::function<bool(const gp_Pnt&)>& where) {
  std::vector<double> out;
  for (std::size_t k = 0; k < f.triangles.size(); ++k) {
    const auto& t = f.triangles[k];
    if (where(f.nodes[t[0]]) && where(f.nodes[t[1]]) && where(f.nodes[t[2]])) out.push_back(f.values[t[0]]);
  }
  return out;
}

// The values of the triangles that do not lie flat in the end planes z0 and
// z1 of a body of revolution standing on z0.
std::vector<double> mantleValues(const MeshField& f, double z0, double z1) {
  std::vector<double> out;
  for (const auto& t : f.triangles) {
    const auto flatAt = [&](double z) {
      return std::abs(f.nodes[t[0]].Z() - z) < 1e-9 && std::abs(f.nodes[t[1]].Z() - z) < 1e-9 &&
             std::abs(f.nodes[t[2]].Z() - z) < 1e-9;
    };
    if (!flatAt(z0) && !flatAt(z1)) out.push_back(f.values[t[0]]);
  }
  return out;
}

void expectAllNear(const std::vector<double>& values, double expected, double tolerance, const char* what) {
  ASSERT_FALSE(values.empty()) << what;
  for (double v : values) ASSERT_NEAR(v, expected, tolerance) << what;
}

bool at(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

TopoDS_Shape emptyCompound() {
  TopoDS_Compound c;
  BRep_Builder().MakeCompound(c);
  return c;
}

// The box [0,10]³ without its top face: a valid shell that is not closed.
TopoDS_Shape openBox() {
  TopoDS_Shell shell;
  BRep_Builder builder;
  builder.MakeShell(shell);
  for (TopExp_Explorer e(boxFromTo(0, 0, 0, 10, 10, 10), TopAbs_FACE); e.More(); e.Next()) {
    BRepAdaptor_Surface s(TopoDS::Face(e.Current()));
    if (!(at(s.Plane().Location().Z(), 10) && at(std::abs(s.Plane().Axis().Direction().Z()), 1)))
      builder.Add(shell, e.Current());
  }
  return shell;
}

TEST(WallThickness, KnownBodies) {
  const TopoDS_Shape plate = boxFromTo(0, 0, 0, 100, 60, 3);
  const MeshField plateField = tvk::model::wallThickness(plate, diagonal(plate) / 400);
  expectWellFormed(plateField);
  expectAllNear(valuesWhere(plateField, [](const gp_Pnt& p) { return at(p.Z(), 0); }), 3, 0.01,
                "plate bottom");
  expectAllNear(valuesWhere(plateField, [](const gp_Pnt& p) { return at(p.Z(), 3); }), 3, 0.01, "plate top");

  const TopoDS_Shape cube = boxFromTo(0, 0, 0, 40, 40, 40);
  const MeshField cubeField = tvk::model::wallThickness(cube, diagonal(cube) / 400);
  expectWellFormed(cubeField);
  expectAllNear(cubeField.values, 40, 1e-6, "cube");

  // On a single face the inward ray meets nothing: the gapped diagonal.
  const TopoDS_Shape face = BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), 0, 10, 0, 20).Face();
  const MeshField faceField = tvk::model::wallThickness(face, 0.05);
  expectWellFormed(faceField);
  expectAllNear(faceField.values, std::hypot(10, 20), 1e-4, "open face");

  EXPECT_TRUE(tvk::model::wallThickness(emptyCompound(), 1).empty());
  EXPECT_TRUE(tvk::model::wallThickness(TopoDS_Shape(), 1).empty());
  EXPECT_TRUE(tvk::model::wallThickness(cube, std::nan("")).empty());
}

TEST(WallThickness, TubeAndReversedTubeAgree) {
  const TopoDS_Shape t = tvk::test::tube(20, 18, 50);
  const MeshField field = tvk::model::wallThickness(t, diagonal(t) / 400);
  expectWellFormed(field);
  expectAllNear(mantleValues(field, 0, 50), 2, 0.01, "tube wall");

  // The reversed solid samples the same triangles, wound and visited in
  // another order: compare them by centroid. A short piece of the tube keeps
  // the samples of its long mantle triangles few.
  const TopoDS_Shape piece = tvk::test::tube(20, 18, 10);
  const MeshField forward = tvk::model::wallThickness(piece, diagonal(piece) / 400);
  const MeshField reversed = tvk::model::wallThickness(piece.Reversed(), diagonal(piece) / 400);
  expectWellFormed(reversed);
  expectAllNear(mantleValues(reversed, 0, 10), 2, 0.01, "reversed tube wall");
  ASSERT_EQ(reversed.triangles.size(), forward.triangles.size());
  const auto byCentroid = [](const MeshField& f) {
    std::vector<std::array<double, 4>> out;
    for (const auto& t : f.triangles) {
      const gp_XYZ c = (f.nodes[t[0]].XYZ() + f.nodes[t[1]].XYZ() + f.nodes[t[2]].XYZ()) / 3;
      out.push_back(
          {std::round(c.X() * 1e6), std::round(c.Y() * 1e6), std::round(c.Z() * 1e6), f.values[t[0]]});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto a = byCentroid(forward), b = byCentroid(reversed);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i][0], b[i][0]) << i;
    ASSERT_EQ(a[i][1], b[i][1]) << i;
    ASSERT_EQ(a[i][2], b[i][2]) << i;
    ASSERT_NEAR(a[i][3], b[i][3], 1e-9) << i;
  }
}

TEST(WallThickness, StopsWhenTheAnswerSaysSo) {
  std::vector<std::pair<QString, int>> asked;
  tvk::model::LongWorkScope scope([&](const QString& what, int percent) {
    asked.emplace_back(what, percent);
    return false;
  });
  const TopoDS_Shape cube = boxFromTo(0, 0, 0, 40, 40, 40);
  EXPECT_TRUE(tvk::model::wallThickness(cube, 0.2).empty());
  EXPECT_TRUE(tvk::model::draftAnalysis(cube, gp::DZ(), 0.2).empty());
  const tvk::model::PrintCheckResult print = tvk::model::printCheck(cube, gp::DZ(), 45, 0.2);
  EXPECT_TRUE(print.field.empty());
  EXPECT_EQ(print.volume, 0);
  EXPECT_EQ(print.buildHeight, 0);
  ASSERT_EQ(asked.size(), 3u);  // each stopped at its first face
  for (const auto& [what, percent] : asked) {
    EXPECT_FALSE(what.isEmpty());
    EXPECT_EQ(percent, 0);
  }
}

TEST(PrintCheck, StopsDuringItsWallThicknessRun) {
  // The check reports its own faces below 20 %, its wall-thickness run above.
  tvk::model::LongWorkScope scope([](const QString&, int percent) { return percent < 20; });
  const tvk::model::PrintCheckResult print =
      tvk::model::printCheck(boxFromTo(0, 0, 0, 40, 40, 40), gp::DZ(), 45, 0.2);
  EXPECT_TRUE(print.field.empty());
  EXPECT_EQ(print.volume, 0);
  EXPECT_EQ(print.thinnestWall, 0);
}

TEST(WallThickness, AsksOncePerFaceWithRisingShare) {
  std::vector<int> percents;
  tvk::model::LongWorkScope scope([&](const QString&, int percent) {
    percents.push_back(percent);
    return true;
  });
  const TopoDS_Shape cube = boxFromTo(0, 0, 0, 40, 40, 40);
  EXPECT_FALSE(tvk::model::wallThickness(cube, 0.2).empty());
  EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));
}

TEST(DraftAnalysis, PullAlongZ) {
  const gp_Dir up = gp::DZ();
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 30).Shape();
  const MeshField c = tvk::model::draftAnalysis(cylinder, up, diagonal(cylinder) / 400);
  expectWellFormed(c);
  expectAllNear(valuesWhere(c, [](const gp_Pnt& p) { return at(p.Z(), 30); }), 90, 1e-9, "top");
  expectAllNear(valuesWhere(c, [](const gp_Pnt& p) { return at(p.Z(), 0); }), 90, 1e-9, "bottom");
  expectAllNear(mantleValues(c, 0, 30), 0, 1e-9, "side");

  const double h = 30, taper = std::tan(5 * M_PI / 180);
  const TopoDS_Shape frustum = BRepPrimAPI_MakeCone(20, 20 - h * taper, h).Shape();
  const MeshField f = tvk::model::draftAnalysis(frustum, up, diagonal(frustum) / 400);
  expectWellFormed(f);
  expectAllNear(mantleValues(f, 0, h), 5, 0.05, "cone");

  const TopoDS_Shape c3 = tvk::test::cShape();
  const MeshField s = tvk::model::draftAnalysis(c3, up, diagonal(c3) / 400);
  expectWellFormed(s);
  const auto armFace = [](double z) {
    return [z](const gp_Pnt& p) { return at(p.Z(), z) && p.X() > 10 - 1e-9; };
  };
  expectAllNear(valuesWhere(s, armFace(10)), -90, 1e-9, "upper face of the lower arm");
  expectAllNear(valuesWhere(s, armFace(30)), -90, 1e-9, "underside of the upper arm");
  expectAllNear(valuesWhere(s, [](const gp_Pnt& p) { return at(p.Z(), 40); }), 90, 1e-9, "outer top");
  expectAllNear(valuesWhere(s, [](const gp_Pnt& p) { return at(p.Z(), 0); }), 90, 1e-9, "outer bottom");
}

struct PrintCase {
  const char* name;
  std::function<TopoDS_Shape()> body;
  double support, bedContact, buildHeight, volume;
  gp_Dir bestDirection;
};

TEST(PrintCheck, BodiesOnTheBed) {
  const PrintCase cases[] = {
      {"block", [] { return boxFromTo(0, 0, 0, 20, 20, 10); }, 0, 400, 10, 4000, gp::DZ()},
      {"C-shape", tvk::test::cShape, 800, 1000, 40, 24000, gp::DX()},
      {"C-shape reversed", [] { return tvk::test::cShape().Reversed(); }, 800, 1000, 40, 24000, gp::DX()},
  };
  std::vector<tvk::model::PrintCheckResult> results;
  for (const PrintCase& c : cases) {
    const TopoDS_Shape body = c.body();
    const tvk::model::PrintCheckResult& r =
        results.emplace_back(tvk::model::printCheck(body, gp::DZ(), 45, diagonal(body) / 300));
    SCOPED_TRACE(c.name);
    expectWellFormed(r.field);
    EXPECT_NEAR(r.support, c.support, 1e-6);
    EXPECT_NEAR(r.bedContact, c.bedContact, 1e-6);
    EXPECT_NEAR(r.buildHeight, c.buildHeight, 1e-9);
    EXPECT_NEAR(r.volume, c.volume, 1e-6);
    EXPECT_TRUE(r.bestDirection.IsEqual(c.bestDirection, 1e-12));
    EXPECT_NEAR(r.bestSupport, 0, 1e-9);
    EXPECT_NEAR(r.thinnestWall, 10, 0.01);  // every wall of both bodies is 10 mm
    EXPECT_TRUE(r.printable);
    // Bed triangles are marked −100, the rest carry the overhang angle.
    for (double v : r.field.values) EXPECT_TRUE(v == -100 || at(v, 90) || at(v, 0) || at(v, -90)) << v;
  }

  // The block's estimate: skin 1920 + infill 416 mm³ of PLA.
  EXPECT_NEAR(results[0].filamentGrams, 2.89664, 1e-4);
  EXPECT_NEAR(results[0].printMinutes, 7.36667, 1e-4);
}

TEST(PrintCheck, OpenAndEmptyShapes) {
  const tvk::model::PrintCheckResult open = tvk::model::printCheck(openBox(), gp::DZ(), 45, 0.1);
  EXPECT_FALSE(open.printable);
  EXPECT_FALSE(open.field.empty());

  for (const TopoDS_Shape& nothing : {emptyCompound(), TopoDS_Shape()}) {
    const tvk::model::PrintCheckResult r = tvk::model::printCheck(nothing, gp::DZ(), 45, 0.1);
    EXPECT_TRUE(r.field.empty());
    for (double v : {r.support, r.bedContact, r.buildHeight, r.volume, r.thinnestWall, r.printMinutes,
                     r.filamentGrams, r.bestSupport})
      EXPECT_EQ(v, 0);
    EXPECT_TRUE(r.bestDirection.IsEqual(gp::DZ(), 1e-12));
  }
}

TEST(PrintCheck, SupportAreaRule) {
  // Triangles of area 50: looking straight down 5 mm above the base; looking
  // down 10° off the horizontal, centroid 5 mm up; on the base looking down;
  // on the base looking down at n·d = −0.99, neither bed nor support.
  MeshField f;
  f.addTriangle(gp_Pnt(0, 0, 5), gp_Pnt(0, 10, 5), gp_Pnt(10, 0, 5), 0);
  f.addTriangle(gp_Pnt(0, 0, 4), gp_Pnt(0, 10, 4), gp_Pnt(10, 0, 7), 0);
  f.addTriangle(gp_Pnt(0, 0, 0), gp_Pnt(0, 10, 0), gp_Pnt(10, 0, 0), 0);
  f.addTriangle(gp_Pnt(20, 0, 0), gp_Pnt(20, 10, 0), gp_Pnt(30, 0, 0), 0);
  const double s10 = std::sin(10 * M_PI / 180);
  const std::vector<gp_Dir> normals{-gp::DZ(), gp_Dir(std::sqrt(1 - s10 * s10), 0, -s10), -gp::DZ(),
                                    gp_Dir(std::sqrt(1 - 0.99 * 0.99), 0, -0.99)};
  const double tilted =
      0.5 * gp_Vec(f.nodes[3], f.nodes[4]).Crossed(gp_Vec(f.nodes[3], f.nodes[5])).Magnitude();
  struct Case {
    double limit, support;
  } const cases[] = {{89, 50}, {45, 50}, {5, 50 + tilted}};
  for (const Case& c : cases) {
    double support = -1, bed = -1;
    tvk::model::supportArea(f, normals, gp::DZ(), c.limit, 0, 0.001, support, bed);
    EXPECT_NEAR(support, c.support, 1e-9) << c.limit;
    EXPECT_NEAR(bed, 50, 1e-9) << c.limit;
  }
}

}  // namespace
