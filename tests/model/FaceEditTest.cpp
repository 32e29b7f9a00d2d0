// Deleting and offsetting faces of bodies by real recomputes: planar faces by
// prisms, curved ones by the offset algorithm, picks on several bodies, and
// the refusals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"

using namespace tvk::model;
using tvk::test::edgeAt;
using tvk::test::faceAt;
using tvk::test::Model;

namespace {

// A 10 mm cube centred at x on the XY plane (z 0…10).
int cube(Model& m, double x = 0) {
  // The result is the body id, which is the feature id times 100. It is known at once, but the
  // body itself exists after the next build, so faces can be picked only from then on.
  return m.add("box", {{"x", x}, {"length", "10"}, {"width", "10"}, {"height", "10"}})->id * 100;
}

// The 50 × 30 × 20 box with a through hole of diameter 10 on the Z axis.
struct BlockWithHole {
  Model m;
  // Relies on the default size of the box. The cut changes this body in place, so the id stays
  // valid for the drilled block.
  int block = m.add("box")->id * 100;
  BlockWithHole() {
    // The cylinder is 50 high and the block 20, so the hole goes right through and has no bottom
    // face.
    m.add("cylinder", {{"diameter", "10"}, {"height", "50"}, {"op", "cut"}});
    m.build();
  }
  // The point lies on the wall at radius 5 and half the height, away from the edges. The reference
  // is made from the current state, so call it before adding the feature that changes the wall.
  QJsonObject wall() const { return faceAt(m, block, {5, 0, 10}); }
  double volume() const { return tvk::test::measure(m.state().bodies.at(block).shape).volume; }
};

}  // namespace

TEST(OffsetFaces, PlanarFacesMoveByPrisms) {
  struct Case {
    const char* name;
    const char* distance;
    std::vector<gp_Pnt> picks;  // points on the faces of the 10 mm cube, in pick order
    // Expected size in x and z and the lower end; y stays 10 in all cases.
    double dx, dz, zmin;
  };
  const gp_Pnt top(0, 0, 10), bottom(0, 0, 0), side(5, 0, 5);
  const Case cases[] = {
      {"top out by 5", "5 mm", {top}, 10, 15, 0},
      {"top in by 5", "-5", {top}, 10, 5, 0},
      {"smallest accepted distance", "1e-6", {top}, 10, 10 + 1e-6, 0},
      {"top and bottom out", "5", {top, bottom}, 10, 20, -5},
      {"top and bottom in", "-2", {top, bottom}, 10, 6, 2},
      // The side grows with the top's prism first, so the corner is filled.
      {"top and side out", "5", {top, side}, 15, 15, 0},
      {"side and top out", "5", {side, top}, 15, 15, 0},
      {"top and side in", "-2", {top, side}, 8, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int body = cube(m);
    // The first build makes the cube whose faces are picked; the second one runs the offset on it.
    m.build();
    QJsonArray faces;
    for (const gp_Pnt& p : c.picks) faces.append(faceAt(m, body, p));
    Feature* f = m.add("offset_faces", {{"faces", faces}, {"distance", c.distance}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.faces, 6);  // the side faces the prisms split are merged again
    // The tolerance of 1e-7 is finer than the smallest distance of 1e-6, so that case fails if the
    // face does not move at all.
    EXPECT_NEAR(s.dx(), c.dx, 1e-7);
    EXPECT_NEAR(s.dz(), c.dz, 1e-7);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-7);
    // For the top and the side moved in by 2 this is 8 × 10 × 8 = 640. The smallest move adds
    // 1e-4, still ten times the tolerance.
    EXPECT_NEAR(s.volume, c.dx * 10 * c.dz, 1e-5);
  }
}

TEST(OffsetFaces, CurvedFacesMoveByOffset) {
  struct Case {
    const char* name;
    const char* distance;
    bool withTop;  // a planar face mixed in goes through the offset as well
    // A positive distance moves a face out of the material. For a hole that is towards its axis,
    // so the radius goes from 5 to 4 with 1 and to 6 with -1.
    double holeRadius, height;
  };
  const Case cases[] = {
      {"hole wall out of the material: the hole narrows", "1", false, 4, 20},
      {"hole wall into the material: the hole widens", "-1", false, 6, 20},
      {"hole wall and top", "1", true, 4, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockWithHole x;
    QJsonArray faces{x.wall()};
    // Picked at x = 20 because the middle of the top face is taken by the hole.
    if (c.withTop) faces.append(faceAt(x.m, x.block, {20, 0, 20}));
    Feature* f = x.m.add("offset_faces", {{"faces", faces}, {"distance", c.distance}});
    x.m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = x.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.dz(), c.height, 1e-6);
    // The block's area of 1500 less the hole, times the height: with the top moved as well, (1500
    // - 16π) · 21 ≈ 30444.
    EXPECT_NEAR(s.volume, (1500 - M_PI * c.holeRadius * c.holeRadius) * c.height, 1e-3);
  }
}

TEST(OffsetFaces, FacesOfTwoBodiesMoveOnTheirOwnBodyOnly) {
  Model m;
  const int a = cube(m, -50);
  const int b = cube(m, 50);
  m.build();
  // One feature gets picks on two bodies and has to sort them by body: the top of the first cube
  // and the outer side of the second.
  Feature* f =
      m.add("offset_faces",
            {{"faces", QJsonArray{faceAt(m, a, {-50, 0, 10}), faceAt(m, b, {55, 0, 5})}}, {"distance", "5"}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  const tvk::test::ShapeMeasure sa = tvk::test::measure(m.state().bodies.at(a).shape);
  const tvk::test::ShapeMeasure sb = tvk::test::measure(m.state().bodies.at(b).shape);
  EXPECT_EQ(sa.solids, 1);
  EXPECT_EQ(sb.solids, 1);
  // The first cube grows in z alone and the second in x alone; a distance applied to the wrong
  // body would show in the size that must stay 10.
  EXPECT_NEAR(sa.dz(), 15, 1e-7);
  EXPECT_NEAR(sa.dx(), 10, 1e-7);
  EXPECT_NEAR(sb.dz(), 10, 1e-7);
  EXPECT_NEAR(sb.dx(), 15, 1e-7);
}

// The row with two mistakes fixes the order of the checks: missing faces are reported before a bad
// distance. The zero check works on the amount, so -5e-10 is refused like 5e-10, while 1e-6 is
// accepted in the test of planar faces.
TEST(OffsetFaces, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"no faces", {{"faces", QJsonArray()}}, "Flächen zum Versetzen auswählen"},
      {"faces before distance",
       {{"faces", QJsonArray()}, {"distance", "0"}},
       "Flächen zum Versetzen auswählen"},
      {"zero", {{"distance", "0"}}, "Abstand darf nicht 0 sein"},
      {"below the smallest distance", {{"distance", "5e-10"}}, "Abstand darf nicht 0 sein"},
      {"negative below the smallest distance", {{"distance", "-5e-10 mm"}}, "Abstand darf nicht 0 sein"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int body = cube(m);
    m.build();
    QJsonObject params = c.params;
    // Cases about the distance get a valid face, so the distance is the one thing wrong with them.
    if (!params.contains("faces")) params.insert("faces", QJsonArray{faceAt(m, body, {0, 0, 10})});
    Feature* f = m.add("offset_faces", params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    // A refused feature leaves the body as it was.
    EXPECT_NEAR(m.onlyBody().volume, 1000, 1e-6);
  }
  Model m;
  const int body = cube(m);
  m.build();
  // An edge where a face is expected. No distance is given, so the default applies and the
  // reference is what fails.
  Feature* edge = m.add("offset_faces", {{"faces", QJsonArray{edgeAt(m, body, {0, 5, 10})}}});
  m.build();
  // Just the prefix is compared, which leaves the detail after it free to change.
  EXPECT_TRUE(edge->error.startsWith(QStringLiteral("Geometriefehler"))) << edge->error.toStdString();
}

TEST(DeleteFaces, TheHoleWallFillsTheHole) {
  BlockWithHole x;
  // Makes sure that the hole is really there, about 28429 instead of 30000; otherwise the end
  // result would prove nothing.
  ASSERT_NEAR(x.volume(), 30000 - M_PI * 25 * 20, 1e-3);
  Feature* f = x.m.add("delete_faces", {{"faces", QJsonArray{x.wall()}}});
  x.m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  const tvk::test::ShapeMeasure s = x.m.onlyBody();
  EXPECT_TRUE(s.valid);
  // The six faces of a plain box: the wall is gone and the top and bottom are closed again.
  EXPECT_EQ(s.faces, 6);
  EXPECT_NEAR(s.volume, 30000, 1e-6);
}

TEST(DeleteFaces, HolesOfTwoBodiesAreFilledOnTheirOwnBody) {
  Model m;
  const int a = m.add("box", {{"x", "-100"}})->id * 100;
  const int b = m.add("box", {{"x", "100"}})->id * 100;
  // Each cylinder meets one box only, as the boxes span x from -125 to -75 and from 75 to 125.
  m.add("cylinder", {{"x", "-100"}, {"diameter", "10"}, {"height", "50"}, {"op", "cut"}});
  m.add("cylinder", {{"x", "100"}, {"diameter", "10"}, {"height", "50"}, {"op", "cut"}});
  m.build();
  // The picks come in the reverse order of the bodies, so the result cannot depend on the two
  // orders agreeing.
  Feature* f =
      m.add("delete_faces", {{"faces", QJsonArray{faceAt(m, b, {105, 0, 10}), faceAt(m, a, {-95, 0, 10})}}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  for (const int body : {a, b})
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(body).shape).volume, 30000, 1e-6);
}

// All three features sit in one model and run in one build. Each keeps its own error, and a failed
// one hands the unchanged cube on to the next.
TEST(DeleteFaces, Refusals) {
  Model m;
  const int body = cube(m);
  m.build();
  Feature* none = m.add("delete_faces");
  // The side faces rise without end once the top is gone.
  Feature* top = m.add("delete_faces", {{"faces", QJsonArray{faceAt(m, body, {0, 0, 10})}}});
  // No body has this id, so the reference fails before any face is looked at.
  Feature* gone = m.add("delete_faces", {{"faces", QJsonArray{QJsonObject{{"body", 4711}}}}});
  m.build();
  EXPECT_EQ(none->error, QStringLiteral("Zu löschende Flächen auswählen (z. B. Bohrungswand, Verrundung)"));
  EXPECT_EQ(top->error,
            QStringLiteral(
                "Flächen können nicht gelöscht werden – die Nachbarflächen lassen sich nicht schließen"));
  EXPECT_EQ(gone->error, QStringLiteral("Bezugskörper existiert nicht mehr"));
  // After three refusals the cube still has its full volume of 1000.
  EXPECT_NEAR(m.onlyBody().volume, 1000, 1e-6);
}
