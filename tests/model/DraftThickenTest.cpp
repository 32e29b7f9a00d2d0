// Drafts of picked faces about a neutral plane and slabs thickened from
// picked faces, built by real recomputes; their refusals.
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

// The four side faces of a default 50 × 30 × 20 box centred at x.
QJsonArray sides(const Model& m, int body, double x = 0) {
  // Each point is the middle of a side face at half height, z = 10, well away from the edges where
  // two faces meet. The faces are looked up in the model's built body, so callers build the box
  // first.
  return {faceAt(m, body, {x + 25, 0, 10}), faceAt(m, body, {x - 25, 0, 10}), faceAt(m, body, {x, 15, 10}),
          faceAt(m, body, {x, -15, 10})};
}

// A prismatoid's volume from its bottom, middle and top sections.
double boxFrustum(double shrink) {
  // A shift of d acts on both opposite sides, so each length loses 2d; a negative d makes the
  // section larger.
  const auto area = [](double d) { return (50 - 2 * d) * (30 - 2 * d); };
  // The formula h/6 · (bottom + 4 · middle + top) is exact here because the section area is
  // quadratic in the height. A shrink of 1.048 gives sections of 1500, 1417.2 and 1336.7, hence a
  // volume of about 28352. Swapping the two ends changes nothing, so it also serves a neutral
  // plane on top.
  return 20.0 / 6 * (area(0) + 4 * area(shrink / 2) + area(shrink));
}

}  // namespace

TEST(Draft, SidesLeanAboutTheNeutralPlane) {
  struct Case {
    const char* name;
    QJsonObject params;
    bool neutralOnTop;
    double widening;  // per side, at the end away from the neutral plane
  };
  // Over the full height of 20 a lean of 3° moves the far edge by about 1.048. The first two cases
  // give no angle, so they also pin 3° as the default.
  const double d3 = 20 * std::tan(3 * M_PI / 180);
  const Case cases[] = {
      {"3° from the bottom", {}, false, -d3},
      {"flipped", {{"flip", true}}, false, d3},
      // The top face's plane: its normal, the pull direction, points up as well.
      {"5° about the top face", {{"angle", "5 deg"}}, true, 20 * std::tan(5 * M_PI / 180)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    // A feature's body is numbered from the feature's id times 100; the tests here use that to
    // address bodies.
    const int box = m.add("box")->id * 100;
    m.build();
    QJsonObject params = c.params;
    // The faces can be picked only after the first build, so they are added to the case's
    // parameters here and the draft is computed by a second build.
    params.insert("faces", sides(m, box));
    // Without this reference the draft falls back to its default neutral plane, which the expected
    // sizes put at the bottom of the box.
    if (c.neutralOnTop) params.insert("neutral", faceAt(m, box, {0, 0, 20}));
    Feature* f = m.add("draft", params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.faces, 6);
    // The sign turns because boxFrustum takes a shrink per side while the table holds a widening.
    EXPECT_NEAR(s.volume, boxFrustum(-c.widening), 1e-3);
    // The bounding box shows the widest section. A narrowing draft leaves that at the neutral end,
    // still 50 wide, so only a positive widening counts: 5° about the top gives 50 + 2 · 1.75,
    // about 53.5.
    EXPECT_NEAR(s.dx(), 50 + 2 * std::max(0.0, c.widening), 1e-6);
    EXPECT_NEAR(s.dz(), 20, 1e-6);
  }
}

TEST(Draft, FacesOfTwoBodiesDraftEachBody) {
  Model m;
  const int a = m.add("box", {{"x", "-100"}})->id * 100;
  const int b = m.add("box", {{"x", "100"}})->id * 100;
  m.build();
  // The faces of b come before those of a, so one feature gets faces of both bodies in an order
  // unlike that of their ids.
  QJsonArray faces = sides(m, b, 100);
  for (const QJsonValue& face : sides(m, a, -100)) faces.append(face);
  Feature* f = m.add("draft", {{"faces", faces}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  // Both bodies keep their ids through the draft, and each must have the volume of a single
  // drafted box.
  for (const int body : {a, b})
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(body).shape).volume,
                boxFrustum(20 * std::tan(3 * M_PI / 180)), 1e-3);
}

TEST(Draft, Refusals) {
  Model m;
  const int box = m.add("box")->id * 100;
  m.build();
  // All four faulty drafts stand in one document and are computed in one build, so each must
  // report its own error without stopping the ones after it.
  Feature* none = m.add("draft");
  // The top face lies in a plane normal to the pull direction.
  Feature* top = m.add("draft", {{"faces", QJsonArray{faceAt(m, box, {0, 0, 20})}}});
  // The point is the middle of a top edge, so the reference resolves to an edge where a face is
  // needed.
  Feature* edge = m.add("draft", {{"faces", QJsonArray{edgeAt(m, box, {25, 0, 20})}}});
  // The faces are valid here; only the neutral plane is at fault, as no feature in this document
  // has the id 99.
  Feature* gone =
      m.add("draft", {{"faces", sides(m, box)}, {"neutral", QJsonObject{{"kind", "feature"}, {"id", 99}}}});
  m.build();
  EXPECT_EQ(none->error, QStringLiteral("Flächen auswählen"));
  EXPECT_EQ(top->error, QStringLiteral("Formschräge für eine Fläche nicht möglich"));
  EXPECT_TRUE(edge->error.startsWith(QStringLiteral("Geometriefehler"))) << edge->error.toStdString();
  EXPECT_EQ(gone->error, QStringLiteral("Bezugsebene existiert nicht mehr"));
  // The refused drafts leave the one box as it was: 50 · 30 · 20 = 30000.
  EXPECT_NEAR(m.onlyBody().volume, 30000, 1e-6);
}

TEST(Thicken, SlabsOnEitherSideOfTheFace) {
  struct Case {
    const char* name;
    QJsonObject params;
    // Expected height range of the slab. The picked top face lies at z = 20 and the default
    // thickness is 2; symmetric puts half on either side, 19 to 21, which is why flipping it makes
    // no difference.
    double zmin, zmax;
  };
  const Case cases[] = {
      {"defaults", {}, 20, 22},
      {"flip", {{"flip", true}}, 18, 20},
      {"symmetric", {{"symmetric", true}}, 19, 21},
      {"symmetric flipped", {{"symmetric", true}, {"flip", true}}, 19, 21},
      {"5 mm", {{"thickness", "5 mm"}}, 20, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int box = m.add("box")->id * 100;
    m.build();
    QJsonObject params = c.params;
    params.insert("faces", QJsonArray{faceAt(m, box, {0, 0, 20})});
    Feature* f = m.add("thicken", params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    // Without an operation the slab becomes a body of its own beside the box, which the last check
    // finds unchanged.
    ASSERT_EQ(m.bodyIds(), (std::vector<int>{box, f->id * 100}));
    const tvk::test::ShapeMeasure s = tvk::test::measure(m.state().bodies.at(f->id * 100).shape);
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-6);
    EXPECT_NEAR(s.zmax, c.zmax, 1e-6);
    // The top face measures 50 · 30 = 1500, so the volume follows from the slab's height alone.
    EXPECT_NEAR(s.volume, 1500 * (c.zmax - c.zmin), 1e-6);
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(box).shape).volume, 30000, 1e-6);
  }
}

TEST(Thicken, JoinAndCutWorkOnThePickedBodyUnlessTargetsAreGiven) {
  struct Case {
    const char* name;
    QJsonObject params;
    // The slab on the top face holds 1500 · 2 = 3000. The cut is flipped so that the slab lies
    // inside the box; unflipped it would only touch it from above.
    double boxVolume, otherVolume;
  };
  const Case cases[] = {
      {"join", {{"op", "join"}}, 30000 + 3000, 30000},
      {"cut", {{"op", "cut"}, {"flip", true}}, 30000 - 3000, 30000},
      // The other box is far away: cutting from it changes nothing.
      {"cut from named target",
       {{"op", "cut"}, {"flip", true}, {"targets", QJsonArray{"other"}}},
       30000,
       30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int box = m.add("box")->id * 100;
    const int other = m.add("box", {{"x", "200"}})->id * 100;
    m.build();
    QJsonObject params = c.params;
    // The other box's id is known only once it has been added, so it replaces the text from the
    // table here.
    if (params.contains("targets")) params.insert("targets", QJsonArray{other});
    params.insert("faces", QJsonArray{faceAt(m, box, {0, 0, 20})});
    Feature* f = m.add("thicken", params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    // Join and cut use up the slab: no body with the thicken feature's id may remain.
    EXPECT_EQ(m.bodyIds(), (std::vector<int>{box, other}));
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(box).shape).volume, c.boxVolume, 1e-6);
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(other).shape).volume, c.otherVolume, 1e-6);
  }
}

TEST(Thicken, TwoFacesMakeOneFusedTool) {
  Model m;
  const int box = m.add("box")->id * 100;
  m.build();
  // Top and an adjacent side, inwards: the slabs overlap along the edge between them.
  Feature* f =
      m.add("thicken",
            {{"faces", QJsonArray{faceAt(m, box, {0, 0, 20}), faceAt(m, box, {25, 0, 10})}}, {"flip", true}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  ASSERT_EQ(m.bodyIds(), (std::vector<int>{box, f->id * 100}));
  const tvk::test::ShapeMeasure s = tvk::test::measure(m.state().bodies.at(f->id * 100).shape);
  // Two slabs that were merely collected would count as two solids.
  EXPECT_EQ(s.solids, 1);
  // The top slab has 3000 and the side slab 1200; their common bar of 2 · 2 · 30 = 120 counts
  // once, which leaves 4080.
  EXPECT_NEAR(s.volume, 50 * 30 * 2 + 20 * 30 * 2 - 2 * 2 * 30, 1e-6);
  // The build state also records the tool under the feature's id, with "new" as the operation when
  // none is given.
  EXPECT_EQ(m.state().tools.at(f->id).op, QStringLiteral("new"));
}

TEST(Thicken, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"no faces", {{"faces", QJsonArray()}}, "Flächen zum Aufdicken auswählen"},
      {"faces before thickness",
       {{"faces", QJsonArray()}, {"thickness", "0"}},
       "Flächen zum Aufdicken auswählen"},
      {"negative", {{"thickness", "-2"}}, "Dicke muss größer als 0 sein"},
      {"negative though flipped", {{"thickness", "-2"}, {"flip", true}}, "Dicke muss größer als 0 sein"},
      {"zero", {{"thickness", "0"}}, "Dicke muss größer als 0 sein"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int box = m.add("box")->id * 100;
    m.build();
    QJsonObject params = c.params;
    // Cases that give no faces get the valid top face, so the thickness is the only thing wrong
    // with them.
    if (!params.contains("faces")) params.insert("faces", QJsonArray{faceAt(m, box, {0, 0, 20})});
    Feature* f = m.add("thicken", params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_EQ(m.bodyIds(), std::vector<int>{box});
  }
}

TEST(Thicken, RefusesToThickenACurvedFacePastItsAxis) {
  Model m;
  const int cylinder = m.add("cylinder", {{"diameter", "10"}})->id * 100;
  m.build();
  const QJsonObject wall = faceAt(m, cylinder, {5, 0, 10});
  Feature* outwards = m.add("thicken", {{"faces", QJsonArray{wall}}, {"thickness", "6"}});
  // Going inwards by 6 from a radius of 5 would pass the axis. The same thickness outwards only
  // leads to a radius of 11 and must still work.
  Feature* inwards = m.add("thicken", {{"faces", QJsonArray{wall}}, {"thickness", "6"}, {"flip", true}});
  m.build();
  ASSERT_TRUE(outwards->error.isEmpty()) << outwards->error.toStdString();
  // A tube between the radii 5 and 11 over the cylinder's default height of 40, about 12064.
  EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(outwards->id * 100).shape).volume,
              M_PI * (11 * 11 - 5 * 5) * 40, 1e-3);
  EXPECT_EQ(inwards->error,
            QStringLiteral("Aufdicken nicht möglich – Fläche zu stark gekrümmt für diese Dicke?"));
  EXPECT_EQ(m.bodyIds(), (std::vector<int>{cylinder, outwards->id * 100}));
}
