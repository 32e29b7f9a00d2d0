// Scaling and moving whole bodies in place or as copies, and the refusals.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <gp_Pln.hxx>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/builders/Bodies.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/ExecutorOverride.h"

using namespace tvk::model;
using tvk::test::measure;
using tvk::test::Model;
using tvk::test::ShapeMeasure;

namespace {

// A 10 mm cube centred at (20, 0, 0): body 100 of feature 1.
Feature* cube(Model& m) {
  // The box stands on its plane, so z runs from 0 to 10 and the centroid is at (20, 0, 5), the
  // point the expected centres below start from.
  return m.add("box",
               {{"x", 20}, {"length", 10}, {"width", 10}, {"height", 10}, {"plane", datumRef(OriginXY)}});
}

// This is the middle of the bounding box, which for the boxes measured here is also the centroid.
gp_Pnt centre(const ShapeMeasure& s) {
  return {(s.xmin + s.xmax) / 2, (s.ymin + s.ymax) / 2, (s.zmin + s.zmax) / 2};
}

}  // namespace

// Unset values fall back to a uniform factor of 2 about the centroid, and to 1 for each axis in
// axes mode. Each mode must ignore the other's factors, even ones it would refuse as its own:
// hence factor -1 per axis and fx 0 when uniform. About the origin the centre scales too, so z = 5
// becomes 2.5 with fz 0.5.
TEST(Scale, AboutTheCentroidOrTheOrigin) {
  struct Case {
    const char* name;
    QJsonObject params;
    double dx, dy, dz;
    gp_Pnt centre;
  };
  const Case cases[] = {
      {"defaults", {}, 20, 20, 20, {20, 0, 5}},
      {"about the origin", {{"center", "origin"}}, 20, 20, 20, {40, 0, 10}},
      {"per axis", {{"mode", "axes"}, {"fx", 2}, {"factor", -1}}, 20, 10, 10, {20, 0, 5}},
      {"per axis about the origin",
       {{"mode", "axes"}, {"fz", "0.5"}, {"center", "origin"}},
       10,
       10,
       5,
       {20, 0, 2.5}},
      {"uniform ignores a zero fx", {{"factor", "0.5"}, {"fx", 0}}, 5, 5, 5, {20, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    cube(m);
    QJsonObject params = c.params;
    // The cube is the first feature, so its body has the id 1 · 100.
    params.insert("bodies", QJsonArray{100});
    Feature* scale = m.add("scale", params);
    m.build();
    ASSERT_TRUE(scale->error.isEmpty()) << scale->error.toStdString();
    const ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.dx(), c.dx, 1e-6);
    EXPECT_NEAR(s.dy(), c.dy, 1e-6);
    EXPECT_NEAR(s.dz(), c.dz, 1e-6);
    EXPECT_LT(centre(s).Distance(c.centre), 1e-6);
    // Scaling in place keeps the body's id, so later features that refer to it still find it.
    EXPECT_EQ(m.state().bodies.begin()->first, 100);
  }
}

// A flat face has no volume to take a centroid from, so the centre of its area has to serve.
TEST(Scale, BodyWithoutVolumeScalesAboutItsAreaCentre) {
  // A 10 × 10 square sheet at x 15 … 25.
  tvk::test::ExecutorOverride sheet(QStringLiteral("thicken"), [](ExecContext& ctx) {
    // The replaced executor delivers a bare face as body 100; the override has to live until the
    // build below is done.
    addBody(ctx, BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), 15, 25, -5, 5).Shape());
  });
  Model m;
  m.add("thicken");
  m.add("scale", {{"bodies", QJsonArray{100}}});
  m.build();
  const ShapeMeasure s = m.onlyBody();
  // The default factor 2 about x = 20 turns 15 … 25 into 10 … 30; about the origin it would be 30
  // … 50.
  EXPECT_NEAR(s.xmin, 10, 1e-6);
  EXPECT_NEAR(s.xmax, 30, 1e-6);
}

// The order shows in the numbers: turning (1, 0, 0) by 90° about Z gives (0, 1, 0), and dx 10 then
// gives (10, 1, 0). Shifting first would end at (0, 11, 0). Likewise dz -3 after the half turn
// about X stays -3 instead of becoming 3.
TEST(Move, TurnsAboutTheAxisThenShifts) {
  struct Case {
    const char* name;
    QJsonObject params;
    gp_Pnt centre;
  };
  // A 2 mm cube centred at (1, 0, 0).
  const Case cases[] = {
      {"defaults change nothing", {}, {1, 0, 0}},
      {"dx 10 after 90° about Z", {{"dx", "10"}, {"angle", "90 deg"}}, {10, 1, 0}},
      {"about X by 180°", {{"axis", datumRef(OriginAxisX)}, {"angle", "180 deg"}, {"dz", "-3"}}, {1, 0, -3}},
      // The axis is not even looked at without a turn.
      {"stale axis without a turn",
       {{"axis", QJsonObject{{"kind", "feature"}, {"id", 99}}}, {"dy", 4}},
       {1, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("box", {{"x", 1}, {"length", 2}, {"width", 2}, {"height", 2}, {"plane", datumRef(OriginXY)}});
    // The box stands on the plane with its centre at z = 1, and the half turn about X is only easy
    // to check from z = 0.
    Feature* lift = m.add("move", {{"bodies", QJsonArray{100}}, {"dz", -1}});  // centre the cube on z = 0
    QJsonObject params = c.params;
    params.insert("bodies", QJsonArray{100});
    Feature* move = m.add("move", params);
    m.build();
    ASSERT_TRUE(lift->error.isEmpty() && move->error.isEmpty()) << move->error.toStdString();
    EXPECT_LT(centre(m.onlyBody()).Distance(c.centre), 1e-6);
  }
}

TEST(ScaleMove, CopiesAreNewBodiesAndRefusals) {
  for (const char* type : {"scale", "move"}) {
    SCOPED_TRACE(type);
    Model m;
    cube(m);
    // Both types get the same parameters; dx is there for the move, and the scale has to work with
    // it present.
    Feature* f = m.add(type, {{"bodies", QJsonArray{100}}, {"copy", true}, {"dx", 30}});
    m.build();
    // The original keeps id 100 and the copy takes its id from the copying feature. Stopping here
    // on a mismatch keeps the lookups by id below from missing.
    ASSERT_EQ(m.bodyIds(), (std::vector<int>{100, f->id * 100}));
    // The original must stay as it was; scaled in place it would measure 8000.
    EXPECT_NEAR(measure(m.state().bodies.at(100).shape).volume, 1000, 1e-6);
    EXPECT_EQ(m.state().bodies.at(f->id * 100).name, QStringLiteral("Körper 2"));
  }

  struct Case {
    const char* name;
    const char* type;
    QJsonObject params;
    const char* error;
  };
  // An id that matches no body counts as no choice at all. The axes case sets factor 3 beside fy 0
  // to show that the uniform factor does not stand in for a bad axis factor.
  const Case cases[] = {
      {"scale without bodies", "scale", {{"bodies", QJsonArray{4711}}}, "Körper zum Skalieren auswählen"},
      {"negative factor", "scale", {{"factor", -1}}, "Faktoren müssen größer als 0 sein"},
      {"zero fy per axis",
       "scale",
       {{"mode", "axes"}, {"fy", 0}, {"factor", 3}},
       "Faktoren müssen größer als 0 sein"},
      {"move without bodies", "move", {{"bodies", QJsonArray()}}, "Körper auswählen"},
      {"stale axis with a turn",
       "move",
       {{"axis", QJsonObject{{"kind", "feature"}, {"id", 99}}}, {"angle", 5}},
       "Bezugsachse existiert nicht mehr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    cube(m);
    QJsonObject params = c.params;
    // Cases about the choice of bodies bring their own list, which must not be overwritten.
    if (!params.contains("bodies")) params.insert("bodies", QJsonArray{100});
    Feature* f = m.add(c.type, params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    // A refused feature leaves the cube at its 10 · 10 · 10.
    EXPECT_NEAR(m.onlyBody().volume, 1000, 1e-6);
  }
}
