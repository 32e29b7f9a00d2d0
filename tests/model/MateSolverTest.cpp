// The mate solver: resolving mate sides, the residuals of each type, and
// solving assemblies of embedded boxes and cylinders.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <chrono>
#include <cmath>
#include <tuple>

#include "model/GeomSignature.h"
#include "model/MateSolver.h"
#include "tests/model/AssemblyFixtures.h"
#include "tests/support/HangGuard.h"

using namespace tvk::model;
using tvk::test::box;
using tvk::test::embeddedComponent;
using tvk::test::pick;

namespace {

using Vec3 = std::array<double, 3>;

// A grounded base whose top face (normal +z) lies at z = 0, and a free block
// whose mated face is its bottom (normal −z at z = 0 in its own coordinates),
// stored somewhere off and tilted.
struct PlanarPair {
  TopoDS_Shape base = box(-5, -5, -10, 10, 10, 10);
  TopoDS_Shape block = box(0, 0, 0, 4, 6, 8);
  Document doc;

  PlanarPair() {
    doc.components = {embeddedComponent(1, QStringLiteral("Basis"), base),
                      embeddedComponent(2, QStringLiteral("Block"), block)};
    doc.components[0].grounded = true;
    gp_Trsf tilt;
    tilt.SetRotation(gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 0)), 0.4);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(3, -2, 20));
    doc.components[1].setPlacement(shift * tilt);
  }

  Mate mate(const char* type, const char* value, bool flip = false) const {
    Mate m;
    m.type = QString::fromLatin1(type);
    m.value = QString::fromLatin1(value);
    m.flip = flip;
    m.a.comp = 1;
    m.a.sig = pick(base, TopAbs_FACE, {0, 0, 0}, {0, 0, 1});
    m.b.comp = 2;
    m.b.sig = pick(block, TopAbs_FACE, {2, 3, 0}, {0, 0, -1});
    return m;
  }

  // The mated face of the block where the solve left it: point and normal.
  std::pair<gp_Pnt, gp_Dir> placedFace() const {
    MateGeom g;
    EXPECT_TRUE(doc.resolveMateRef(mate("planar", "0").b, &g, nullptr));
    const gp_Trsf t = doc.components[1].trsf();
    return {gp_Pnt(g.point[0], g.point[1], g.point[2]).Transformed(t),
            gp_Dir(g.direction[0], g.direction[1], g.direction[2]).Transformed(t)};
  }
};

}  // namespace

TEST(MateSolver, PlanarAndFlushMatesPlaceTheFreeFace) {
  const struct {
    const char* type;
    bool flip;
    double normalZ;
    double z;
  } cases[] = {
      {"planar", false, -1, 5},
      {"planar", true, 1, -5},
      {"flush", false, 1, -5},
      {"flush", true, -1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.flip ? " flip" : ""));
    PlanarPair pair;
    pair.doc.mates = {pair.mate(c.type, "2 mm + 3", c.flip)};
    pair.doc.mates[0].error = QStringLiteral("alt");
    QString message = QStringLiteral("alt");
    EXPECT_TRUE(pair.doc.solveMates(&message));
    EXPECT_EQ(message, QStringLiteral("alt"));
    EXPECT_TRUE(pair.doc.mates[0].error.isEmpty());
    const auto [point, normal] = pair.placedFace();
    EXPECT_NEAR(normal.Z(), c.normalZ, 1e-6);
    EXPECT_NEAR(point.Z(), c.z, 1e-5);
    EXPECT_NEAR(pair.doc.components[0].trsf().TranslationPart().Modulus(), 0, 0);  // grounded: untouched
  }
}

TEST(MateSolver, ContradictoryMatesFailAndLeaveTheBestCompromise) {
  PlanarPair pair;
  pair.doc.mates = {pair.mate("planar", "5"), pair.mate("planar", "10")};
  QString message;
  EXPECT_FALSE(pair.doc.solveMates(&message));
  EXPECT_EQ(message, QStringLiteral("Beziehungen lassen sich nicht gleichzeitig erfüllen"));
  for (const Mate& m : pair.doc.mates)
    EXPECT_EQ(m.error, QStringLiteral("Nicht erfüllbar (widersprüchlich oder überbestimmt)"));
  EXPECT_NEAR(pair.placedFace().first.Z(), 7.5, 1e-3);
}

// Many mates on few components: the damped system is solved in the smaller of
// the two spaces, residuals or variables. In the space of 2400 residuals alone
// this solve took many seconds, and a file with thousands of mates hung.
TEST(MateSolver, ManyMatesOnOneComponentSolveQuickly) {
  PlanarPair pair;
  for (int i = 0; i < 600; ++i) pair.doc.mates.push_back(pair.mate("planar", i % 2 ? "5" : "10"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pair.doc.solveMates(nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, tvk::test::kHangGuard);
  EXPECT_NEAR(pair.placedFace().first.Z(), 7.5, 1e-3);
}

TEST(MateSolver, MatesThatCannotTakePartGetTheirOwnErrors) {
  PlanarPair pair;
  Mate point = pair.mate("point", "0");
  Mate missing = pair.mate("planar", "0");
  missing.a.comp = 99;
  Mate lost = pair.mate("planar", "0");
  lost.b.sig.point = {500, 500, 500};
  Mate curved = pair.mate("planar", "0");
  const TopoDS_Shape nurbs = BRepBuilderAPI_NurbsConvert(pair.block).Shape();
  pair.doc.components.push_back(embeddedComponent(3, QStringLiteral("Nurbs"), nurbs));
  curved.b.comp = 3;
  curved.b.sig = pick(nurbs, TopAbs_FACE, {2, 3, 0}, {0, 0, -1});
  Mate suppressed = pair.mate("planar", "0");
  suppressed.suppressed = true;
  suppressed.error = QStringLiteral("alt");
  Mate badValue = pair.mate("planar", "Unbekannt + 1");

  pair.doc.mates = {point, missing, lost, curved, suppressed, badValue};
  EXPECT_TRUE(pair.doc.solveMates(nullptr));
  const QString expected[] = {
      QStringLiteral("Diese Kombination wird nicht unterstützt"),
      QStringLiteral("Komponente fehlt"),
      QStringLiteral("Bezugsgeometrie nicht mehr gefunden – Bauteil geändert?"),
      QStringLiteral(
          "Gewähltes Element ist weder eben, zylindrisch, kegelig noch ein Punkt – bitte eine ebene "
          "Fläche, Bohrung/Welle oder Kante wählen"),
      QString(),
      QString(),
  };
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(pair.doc.mates[i].error, expected[i]) << i;
  // The value that does not evaluate counts as 0.
  EXPECT_NEAR(pair.placedFace().first.Z(), 0, 1e-5);
}

// Values that evaluate to infinity or to no number count as failing ones; they
// must not stall the whole solve.
TEST(MateSolver, ValuesThatAreNotFiniteCountAsZero) {
  for (const char* value : {"5 % 0", "1e999", "-10^400"}) {
    SCOPED_TRACE(value);
    PlanarPair pair;
    pair.doc.mates = {pair.mate("planar", value)};
    EXPECT_TRUE(pair.doc.solveMates(nullptr));
    EXPECT_TRUE(pair.doc.mates[0].error.isEmpty());
    EXPECT_NEAR(pair.placedFace().first.Z(), 0, 1e-5);
  }
}

TEST(MateSolver, NothingToSolveLeavesPlacementsAlone) {
  PlanarPair pair;
  const auto stored = pair.doc.components[1].m;
  EXPECT_TRUE(pair.doc.solveMates(nullptr));

  Mate suppressed = pair.mate("planar", "5");
  suppressed.suppressed = true;
  suppressed.error = QStringLiteral("alt");
  pair.doc.mates = {suppressed};
  EXPECT_TRUE(pair.doc.solveMates(nullptr));
  EXPECT_TRUE(pair.doc.mates[0].error.isEmpty());
  EXPECT_EQ(pair.doc.components[1].m, stored);

  // The only mate names a deleted component: false, and no overall message.
  Mate orphan = pair.mate("planar", "5");
  orphan.b.comp = 42;
  pair.doc.mates = {orphan};
  QString message = QStringLiteral("alt");
  EXPECT_FALSE(pair.doc.solveMates(&message));
  EXPECT_EQ(message, QStringLiteral("alt"));
  EXPECT_EQ(pair.doc.mates[0].error, QStringLiteral("Komponente fehlt"));
  EXPECT_EQ(pair.doc.components[1].m, stored);
}

TEST(MateSolver, SatisfiedMatesStayAndGroundedOnesAreOnlyChecked) {
  PlanarPair pair;
  // Already facing the base at distance 5, stored with scaled columns.
  pair.doc.components[1].m = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 5};
  pair.doc.mates = {pair.mate("planar", "5")};
  EXPECT_TRUE(pair.doc.solveMates(nullptr));
  const std::array<double, 12> normalised{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5};
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(pair.doc.components[1].m[i], normalised[i], 1e-12) << i;

  pair.doc.components[1].grounded = true;
  pair.doc.mates[0].value = QStringLiteral("6");
  const auto stored = pair.doc.components[1].m;
  EXPECT_FALSE(pair.doc.solveMates(nullptr));
  EXPECT_EQ(pair.doc.mates[0].error, QStringLiteral("Nicht erfüllbar (widersprüchlich oder überbestimmt)"));
  EXPECT_EQ(pair.doc.components[1].m, stored);
}

TEST(MateSolver, ConcentricAndAngleMates) {
  const TopoDS_Shape shaft =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 5, 40).Shape();
  const TopoDS_Shape ring = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 8, 3).Shape();
  Document doc;
  doc.components = {embeddedComponent(1, QStringLiteral("Welle"), shaft),
                    embeddedComponent(2, QStringLiteral("Ring"), ring)};
  doc.components[0].grounded = true;
  // Perpendicular axes: a start the residuals' derivatives alone cannot leave.
  doc.components[1].m = {1, 0, 0, 30, 0, 1, 0, -10, 0, 0, 1, 12};
  Mate concentric;
  concentric.type = QStringLiteral("concentric");
  concentric.a = {1, pick(shaft, TopAbs_FACE, {0, 0, 20}, {0, 0, 1})};
  concentric.b = {2, pick(ring, TopAbs_EDGE, {0, 0, 0}, {1, 0, 0})};
  doc.mates = {concentric};
  ASSERT_TRUE(doc.solveMates(nullptr)) << doc.mates[0].error.toStdString();

  MateGeom g;
  ASSERT_TRUE(doc.resolveMateRef(concentric.b, &g, nullptr));
  EXPECT_EQ(g.kind, MateGeom::Axis);
  const gp_Trsf t = doc.components[1].trsf();
  const gp_Pnt centre = gp_Pnt(g.point[0], g.point[1], g.point[2]).Transformed(t);
  const gp_Dir axis = gp_Dir(g.direction[0], g.direction[1], g.direction[2]).Transformed(t);
  EXPECT_NEAR(std::abs(axis.Z()), 1, 1e-6);  // either sense
  EXPECT_NEAR(centre.X(), 0, 1e-5);
  EXPECT_NEAR(centre.Y(), 0, 1e-5);

  // An angle between two planes is one equation: the normals end perpendicular,
  // also from a start where they are parallel.
  PlanarPair pair;
  pair.doc.components[1].m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  pair.doc.mates = {pair.mate("angle", "90")};
  ASSERT_TRUE(pair.doc.solveMates(nullptr));
  EXPECT_NEAR(pair.placedFace().second.Z(), 0, 1e-5);
}

// Everyday starts: a block inserted the wrong way up for a flush mate, and a
// pin lying askew beside the plate it is to go into. The damping once made
// the iteration stop on a slope here, and solvable assemblies were reported
// as contradictory.
TEST(MateSolver, SolvableAssembliesFromEverydayStartsAreSolved) {
  {
    PlanarPair pair;
    pair.doc.components[1].m = {1, 0, 0, 10, 0, 1, 0, 3, 0, 0, 1, 30};
    pair.doc.mates = {pair.mate("flush", "0")};
    ASSERT_TRUE(pair.doc.solveMates(nullptr)) << pair.doc.mates[0].error.toStdString();
    const auto [point, normal] = pair.placedFace();
    EXPECT_NEAR(normal.Z(), 1, 1e-6);
    EXPECT_NEAR(point.Z(), 0, 1e-5);
  }
  const TopoDS_Shape plate =
      BRepAlgoAPI_Cut(box(-20, -20, -10, 40, 40, 10),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -20), gp_Dir(0, 0, 1)), 5, 40).Shape())
          .Shape();
  const TopoDS_Shape pin = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 5, 30).Shape();
  Document doc;
  doc.components = {embeddedComponent(1, QStringLiteral("Platte"), plate),
                    embeddedComponent(2, QStringLiteral("Stift"), pin)};
  doc.components[0].grounded = true;
  gp_Trsf tilt;
  tilt.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 2.0);
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(30, 10, 40));
  doc.components[1].setPlacement(shift * tilt);
  Mate concentric;
  concentric.type = QStringLiteral("concentric");
  concentric.a = {1, pick(plate, TopAbs_FACE, {5, 0, -5}, {0, 0, 1})};
  concentric.b = {2, pick(pin, TopAbs_FACE, {5, 0, 15}, {0, 0, 1})};
  Mate flush;
  flush.type = QStringLiteral("flush");
  flush.a = {1, pick(plate, TopAbs_FACE, {0, 10, 0}, {0, 0, 1})};
  flush.b = {2, pick(pin, TopAbs_FACE, {0, 0, 30}, {0, 0, 1})};
  doc.mates = {concentric, flush};
  ASSERT_TRUE(doc.solveMates(nullptr)) << doc.mates[0].error.toStdString();
  MateGeom g;
  ASSERT_TRUE(doc.resolveMateRef(flush.b, &g, nullptr));
  const gp_Trsf t = doc.components[1].trsf();
  const gp_Pnt end = gp_Pnt(g.point[0], g.point[1], g.point[2]).Transformed(t);
  EXPECT_NEAR(gp_Dir(g.direction[0], g.direction[1], g.direction[2]).Transformed(t).Z(), 1, 1e-6);
  EXPECT_NEAR(end.X(), 0, 1e-5);  // on the hole's axis, level with the plate's top
  EXPECT_NEAR(end.Y(), 0, 1e-5);
  EXPECT_NEAR(end.Z(), 0, 1e-5);
}

// A stack of cubes, each planar on the one below and flush with it on two
// sides, all started a little turned and shifted: the stack stands straight
// on the tilted grounded cube, each cube one edge length above the last.
TEST(MateSolver, ALongStackStandsOnItsTiltedBase) {
  const TopoDS_Shape cube = box(0, 0, 0, 10, 10, 10);
  const GeomSignature top = pick(cube, TopAbs_FACE, {5, 5, 10}, {0, 0, 1});
  const GeomSignature bottom = pick(cube, TopAbs_FACE, {5, 5, 0}, {0, 0, -1});
  const GeomSignature left = pick(cube, TopAbs_FACE, {0, 5, 5}, {-1, 0, 0});
  const GeomSignature front = pick(cube, TopAbs_FACE, {5, 0, 5}, {0, -1, 0});
  constexpr int kCubes = 60;
  Document doc;
  for (int i = 1; i <= kCubes; ++i) {
    Component c = embeddedComponent(i, QStringLiteral("Würfel %1").arg(i), cube);
    c.grounded = i == 1;
    gp_Trsf tilt;
    tilt.SetRotation(gp_Ax1(gp_Pnt(5, 5, 5), gp_Dir(1, 2, 3)), 0.05 * (i % 5));
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(0.5 * (i % 3), -0.4 * (i % 4), 10.0 * (i - 1) + 0.7));
    c.setPlacement(shift * tilt);
    doc.components.push_back(c);
    if (i == 1) continue;
    for (const auto& [type, a, b] : {std::tuple{"planar", top, bottom}, std::tuple{"flush", left, left},
                                     std::tuple{"flush", front, front}}) {
      Mate m;
      m.type = QString::fromLatin1(type);
      m.value = QStringLiteral("0");
      m.a = {i - 1, a};
      m.b = {i, b};
      doc.mates.push_back(m);
    }
  }
  const gp_Trsf base = doc.components[0].trsf();
  ASSERT_TRUE(doc.solveMates(nullptr));
  for (int i = 1; i < kCubes; ++i) {
    SCOPED_TRACE(i);
    gp_Trsf up;
    up.SetTranslation(gp_Vec(0, 0, 10.0 * i));
    const gp_Trsf expected = base * up;
    const gp_Trsf placed = doc.components[std::size_t(i)].trsf();
    for (const gp_Pnt& corner : {gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 10), gp_Pnt(10, 0, 5)})
      EXPECT_LT(corner.Transformed(placed).Distance(corner.Transformed(expected)), 1e-6);
  }
}

TEST(MateResidual, CountDependsOnTypeAndKinds) {
  Component one, two;
  one.id = 1;
  two.id = 2;
  const MateSolveContext context;  // no free components: the stored placements count
  const auto side = [](const Component& c, int32_t kind) {
    MateGeom g;
    g.component = &c;
    g.kind = kind;
    g.direction = {0, 0, 1};
    return g;
  };
  using K = MateGeom::Kind;
  const struct {
    const char* type;
    K a, b;
    size_t count;
    bool unsupported;
  } cases[] = {
      {"planar", K::Plane, K::Plane, 4, false}, {"flush", K::Plane, K::Plane, 4, false},
      {"planar", K::Axis, K::Axis, 6, false},   {"concentric", K::Plane, K::Point, 6, false},
      {"angle", K::Point, K::Axis, 1, false},   {"planar", K::Plane, K::Point, 1, false},
      {"point", K::Point, K::Plane, 1, false},  {"point", K::Plane, K::Axis, 2, false},
      {"flush", K::Axis, K::Plane, 2, false},   {"point", K::Point, K::Point, 3, false},
      {"Planar", K::Axis, K::Point, 3, false},  {"point", K::Plane, K::Plane, 0, true},
      {"point", K::Axis, K::Axis, 0, true},     {"Concentric", K::Axis, K::Axis, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.a) + "/" + std::to_string(c.b));
    Mate mate;
    mate.type = QString::fromLatin1(c.type);
    ResolvedMate resolved{&mate, side(one, c.a), side(two, c.b), 0};
    std::vector<double> out{42};
    mateResidual(context, resolved, {}, out);
    EXPECT_EQ(out.size(), 1 + c.count);
    EXPECT_EQ(mate.error.isEmpty(), !c.unsupported);
  }
}

// Mates read plane normals out of the material, also on mirrored bodies,
// whose planes have left-handed placements.
TEST(MateSolver, PlaneNormalsPointOutOfTheMaterialOnMirroredBodies) {
  gp_Trsf mirror;
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
  const TopoDS_Shape plain = box(0, 0, 0, 4, 6, 8);
  const TopoDS_Shape mirrored = BRepBuilderAPI_Transform(plain, mirror, true).Shape();
  for (const TopoDS_Shape& shape : {plain, mirrored}) {
    Document doc;
    doc.components = {embeddedComponent(1, QStringLiteral("Teil"), shape)};
    int faces = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next(), ++faces) {
      const TopoDS_Face face = TopoDS::Face(ex.Current());
      BRepGProp_Face props(face);
      double u1, u2, v1, v2;
      props.Bounds(u1, u2, v1, v2);
      gp_Pnt centre;
      gp_Vec outward;
      props.Normal((u1 + u2) / 2, (v1 + v2) / 2, centre, outward);
      MateRef ref;
      ref.comp = 1;
      ref.sig = computeSignature(face);
      MateGeom g;
      ASSERT_TRUE(doc.resolveMateRef(ref, &g, nullptr));
      const gp_Dir normal(g.direction[0], g.direction[1], g.direction[2]);
      EXPECT_GT(normal.Dot(gp_Dir(outward)), 0.999) << "face " << faces;
    }
    EXPECT_EQ(faces, 6);
  }
}
