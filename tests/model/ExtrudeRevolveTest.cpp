// Extrusions and revolutions built by real recomputes and measured: extents,
// taper, the automatic cut direction and the revolve angles.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>
#include <gp_Vec.hxx>

#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::Model;
using tvk::test::wholeSketch;

namespace {

// The 50 × 30 rectangle centred on the origin of the XY plane, extruded.
struct RectangleExtrusion {
  // The model has to stay the first member: members are initialised in declaration order, and the
  // initialiser of sketch already uses it.
  Model m;
  Feature* sketch = m.rectangle({-25, -15}, {25, 15});
  Feature* extrude;
  // The parameters are taken by value because the profile is added to them; a profile passed by
  // the caller would be overwritten.
  explicit RectangleExtrusion(QJsonObject params) {
    params.insert("profile", wholeSketch(sketch));
    extrude = m.add("extrude", params);
    m.build();
  }
};

// The reference of the planar face of body whose plane lies at height z.
QJsonObject faceAtHeight(const Model& m, int body, double z) {
  // Returns the first match. A horizontal plane has the same z at each of its points, so its
  // location is enough to compare the height. The normal may point up or down, hence the absolute
  // value of its z component. The body has to exist already, so the model must be built before
  // this is called.
  for (TopExp_Explorer it(m.state().bodies.at(body).shape, TopAbs_FACE); it.More(); it.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(it.Current()));
    if (s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Location().Z() - z) < 1e-9 &&
        std::abs(std::abs(s.Plane().Axis().Direction().Z()) - 1) < 1e-9)
      return Document::faceRef(body, TopoDS::Face(it.Current()));
  }
  // The empty reference lets the test run on, but it is already marked as failed.
  ADD_FAILURE() << "no face at z = " << z;
  return {};
}

}  // namespace

// Each case builds its own model with one extrusion, so the body found is the one from that case.
// The default distance is 20. Flip mirrors both sides of a two-sided extent: 20 up and 10 down
// becomes -20 to 10. With no body to measure, the unlimited extents fall back to 1000 on each side
// they cover.
TEST(Extrude, ExtentsOfARectangle) {
  struct Case {
    const char* name;
    QJsonObject params;
    double zmin, zmax;
  };
  const Case cases[] = {
      {"defaults", {}, 0, 20},
      {"distance", {{"distance", "35 mm"}}, 0, 35},
      {"flip", {{"flip", true}}, -20, 0},
      {"sym", {{"extent", "sym"}, {"distance", "20"}}, -10, 10},
      {"two", {{"extent", "two"}, {"distance", "20"}, {"distance2", "10"}}, -10, 20},
      {"two flipped", {{"extent", "two"}, {"distance", "20"}, {"distance2", "10"}, {"flip", true}}, -20, 10},
      {"all without bodies", {{"extent", "all"}}, 0, 1000},
      {"allboth without bodies", {{"extent", "allboth"}}, -1000, 1000},
      {"unknown extent is a distance", {{"extent", "weit"}}, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectangleExtrusion x(c.params);
    // Stops at an error, since without a body there is nothing to measure below.
    ASSERT_TRUE(x.extrude->error.isEmpty()) << x.extrude->error.toStdString();
    const tvk::test::ShapeMeasure s = x.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-6);
    EXPECT_NEAR(s.zmax, c.zmax, 1e-6);
    // The profile area is 50 × 30 = 1500, so the default distance gives 30000. The tolerance is
    // relative because the volumes range from 30000 to 3000000.
    EXPECT_NEAR(s.volume, 1500 * (c.zmax - c.zmin), 1e-6 * s.volume);
    EXPECT_NEAR(s.xmin, -25, 1e-6);
    EXPECT_NEAR(s.ymax, 15, 1e-6);
  }
}

// The messages are checked whole. An expression that fails has the parameter's name put before its
// own message. 1e999 evaluates to infinity without an error, so the extrusion has to refuse it
// itself.
TEST(Extrude, RefusesLengthsAndProfilesThatMakeNothing) {
  const tvk::test::Refusal cases[] = {
      {"distance 0", {{"distance", "0"}}, "Abstand muss größer als 0 sein"},
      {"negative distance", {{"distance", "-5"}}, "Abstand muss größer als 0 sein"},
      {"sym of 0", {{"extent", "sym"}, {"distance", "0"}}, "Abstand muss größer als 0 sein"},
      {"two with distance2 0",
       {{"extent", "two"}, {"distance", "20"}, {"distance2", "0"}},
       "Abstand muss größer als 0 sein"},
      {"failing expression", {{"distance", "2 * q"}}, "Abstand: Unbekannter Name „q“"},
      {"infinite distance", {{"distance", "1e999"}}, "Abstand: Ergebnis ist keine endliche Zahl"},
      {"no profile", {{"profile", QJsonArray()}}, "Kein Profil ausgewählt"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* sketch = m.rectangle({0, 0}, {50, 30});
    QJsonObject params = c.params;
    // A case that brings its own profile keeps it; this is how the empty selection reaches the
    // extrusion.
    if (!params.contains("profile")) params.insert("profile", wholeSketch(sketch));
    Feature* extrude = m.add("extrude", params);
    m.build();
    EXPECT_EQ(extrude->error, QString::fromUtf8(c.error));
    // The sketch makes no body, so a refused extrusion leaves the model with none.
    EXPECT_TRUE(m.state().bodies.empty());
  }
}

TEST(Extrude, AllReachesThroughTheBodiesOnBothSides) {
  Model m;
  m.add("box", {{"length", "10"}, {"width", "10"}, {"height", "10"}});
  // The profile lies 95 mm beside the box, so the two bodies cannot touch, yet the box still sets
  // the length.
  Feature* sketch = m.rectangle({100, 0}, {110, 10});
  m.add("extrude", {{"profile", wholeSketch(sketch)}, {"extent", "allboth"}});
  m.build();
  ASSERT_EQ(m.state().bodies.size(), 2u);
  // The bodies are ordered by id, and ids grow with the features, so the last one is the
  // extrusion.
  const tvk::test::ShapeMeasure s = tvk::test::measure(m.state().bodies.rbegin()->second.shape);
  // Twice the reach from the plane's origin, centred on the plane.
  EXPECT_NEAR(s.zmax, -s.zmin, 1e-6);
  // The box corner farthest from the origin is (5, 5, 10), at √150 ≈ 12.25, so the reach has to
  // exceed about 24.5. The upper bound of 50 tells it from the fallback of 1000.
  EXPECT_GT(s.zmax, 2 * std::sqrt(5.0 * 5 + 5 * 5 + 10 * 10));
  EXPECT_LT(s.zmax, 50);
}

TEST(Extrude, TaperNarrowsTheProfileAlongTheDirection) {
  // The 50 × 30 rectangle on planes whose normals point either way, extruded
  // 20 mm with either flip.
  const double h = 20;
  struct Case {
    const char* name;
    QJsonObject plane;
    double taper;
    bool flip;
    gp_Dir towards;
  };
  // The normal of the XZ plane points to -Y, so an unflipped extrusion there grows towards
  // negative y.
  const QJsonObject xy = datumRef(OriginXY), xz = datumRef(OriginXZ);
  const Case cases[] = {
      {"XY", xy, 10, false, gp_Dir(0, 0, 1)},           {"XY flipped", xy, 10, true, gp_Dir(0, 0, -1)},
      {"XY widening", xy, -10, false, gp_Dir(0, 0, 1)}, {"XZ", xz, 5, false, gp_Dir(0, -1, 0)},
      {"XZ flipped", xz, 5, true, gp_Dir(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* sketch = m.rectangle({-25, -15}, {25, 15}, c.plane);
    Feature* extrude = m.add("extrude", {{"profile", wholeSketch(sketch)},
                                         {"taper", QJsonValue(QString::number(c.taper) + " deg")},
                                         {"flip", c.flip}});
    m.build();
    ASSERT_TRUE(extrude->error.isEmpty()) << extrude->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    // The direction is a signed coordinate axis, so two of the three terms in each sum below are
    // zero. Taking the minimum or maximum after multiplying handles the negative axes: for XY
    // flipped, z runs from -20 to 0 and the products from 20 to 0, which gives lo = 0 and hi = 20.
    const gp_Vec t(c.towards);
    // Extent along the direction: from the plane (0) to h.
    const double lo = std::min({s.xmin * t.X(), s.xmax * t.X()}) +
                      std::min({s.ymin * t.Y(), s.ymax * t.Y()}) + std::min({s.zmin * t.Z(), s.zmax * t.Z()});
    const double hi = std::max({s.xmin * t.X(), s.xmax * t.X()}) +
                      std::max({s.ymin * t.Y(), s.ymax * t.Y()}) + std::max({s.zmin * t.Z(), s.zmax * t.Z()});
    EXPECT_NEAR(lo, 0, 1e-6);
    EXPECT_NEAR(hi, h, 1e-6);
    // Each side moves in by z·tan t at height z; widening rounds the corners.
    const double k = std::tan(c.taper * M_PI / 180);
    // Narrowing leaves a rectangle of area (50 - 2kz)(30 - 2kz), whose last term 4k²z² integrates
    // to 4/3·k²h³. Widening adds a quarter circle at each corner, together πk²z², which integrates
    // to π/3·k²h³.
    const double corners = c.taper > 0 ? 4.0 / 3 : M_PI / 3;
    // The middle term is half the perimeter of 160 times k·h². For 10 degrees k is about 0.1763,
    // so the volume is about 30000 - 5642 + 332 = 24689.
    const double volume = 1500 * h - 80 * k * h * h + corners * k * k * h * h * h;
    EXPECT_NEAR(s.volume, volume, 1e-6 * volume);
  }
}

TEST(Extrude, TaperLimits) {
  // Below the threshold it is no taper; at a right angle no prism can exist.
  RectangleExtrusion tiny(QJsonObject{{"taper", 1e-10}});
  // The volume of the straight prism, 50 × 30 × 20.
  EXPECT_NEAR(tiny.m.onlyBody().volume, 30000, 1e-6);
  // The limit holds for both signs and also beyond the right angle, where the tangent is finite
  // again and would give a plausible but meaningless offset.
  for (const char* taper : {"90 deg", "-120 deg"}) {
    SCOPED_TRACE(taper);
    RectangleExtrusion steep(QJsonObject{{"taper", taper}});
    EXPECT_EQ(steep.extrude->error, QStringLiteral("Verjüngung nicht möglich (Winkel zu groß?)"));
  }
  // A taper that closes the profile before the length ends in a ridge where
  // the long sides meet.
  RectangleExtrusion ridge(QJsonObject{{"taper", "60 deg"}});
  ASSERT_TRUE(ridge.extrude->error.isEmpty()) << ridge.extrude->error.toStdString();
  const tvk::test::ShapeMeasure s = ridge.m.onlyBody();
  EXPECT_TRUE(s.valid);
  // The long sides are 15 from the middle line and meet where z·tan 60° = 15, at about 8.66, well
  // before the default length of 20.
  EXPECT_NEAR(s.zmax, 15 / std::tan(M_PI / 3), 1e-6);
}

TEST(Extrude, CutFindsItsDirection) {
  struct Case {
    const char* name;
    bool flip;
  };
  // One of the two flips points out of the box and the other into it. Both have to end in the same
  // pocket, so a cut that meets no material in its own direction is tried the other way.
  for (const Case& c : {Case{"automatic", false}, Case{"flipped by the user", true}}) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("box", {{"length", "50"}, {"width", "30"}, {"height", "20"}});
    // The first build creates the box, whose top face is then looked up for the sketch; the second
    // build below adds the cut.
    m.build();
    const int box = m.bodyIds().front();
    Feature* sketch = m.sketch(faceAtHeight(m, box, 20));
    sketch->sketch->addCircle({0, 0}, 5);
    Feature* cut = m.add(
        "extrude", {{"profile", wholeSketch(sketch)}, {"distance", "8"}, {"op", "cut"}, {"flip", c.flip}});
    m.build();
    ASSERT_TRUE(cut->error.isEmpty()) << cut->error.toStdString();
    EXPECT_TRUE(cut->warning.isEmpty()) << cut->warning.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    // The pocket is a cylinder of radius 5 and depth 8, which takes about 628 from the 30000 of
    // the box.
    EXPECT_NEAR(s.volume, 30000 - M_PI * 25 * 8, 1e-6 * 30000);
    EXPECT_NEAR(s.zmax, 20, 1e-6);
    // The recompute records which bodies a tool worked on; here it has to be the box and nothing
    // else.
    EXPECT_EQ(m.state().tools.at(cut->id).targets, std::vector<int>{box});
  }
}

// A profile above the box reaches nothing in its own direction; the first try
// notes that no body is in reach, the second cuts into the box below.
TEST(Extrude, RetriedCutLeavesNoNoticeOfTheFirstTry) {
  Model m;
  m.add("box", {{"length", "50"}, {"width", "30"}, {"height", "20"}});
  // The plane lies 5 above the top of the box, so there is a gap to cross before the cut meets
  // material.
  Feature* plane = m.add("plane", {{"offset", "25"}});
  Feature* sketch = m.sketch(tvk::test::featureRef(plane));
  sketch->sketch->addCircle({0, 0}, 5);
  // Turned downwards the tool runs from z = 25 to 15 and enters the box by 5, not by its full
  // length of 10.
  Feature* cut = m.add("extrude", {{"profile", wholeSketch(sketch)}, {"distance", "10"}, {"op", "cut"}});
  m.build();
  ASSERT_TRUE(cut->error.isEmpty()) << cut->error.toStdString();
  EXPECT_TRUE(cut->warning.isEmpty()) << cut->warning.toStdString();
  EXPECT_NEAR(m.onlyBody().volume, 30000 - M_PI * 25 * 5, 1e-6 * 30000);

  // When neither direction reaches a body the notice of the second try stays.
  cut->params.insert("distance", "3");
  m.build();
  EXPECT_TRUE(cut->error.isEmpty()) << cut->error.toStdString();
  // From z = 25 a tool of length 3 ends at 22, still above the box. Missing all bodies is a
  // warning and not an error, and the box keeps its full volume.
  EXPECT_EQ(cut->warning, QStringLiteral("Kein Körper im Wirkbereich"));
  EXPECT_NEAR(m.onlyBody().volume, 30000, 1e-6 * 30000);
}

TEST(Extrude, JoinWithoutBodiesMakesANewBody) {
  RectangleExtrusion x(QJsonObject{{"op", "join"}});
  // With nothing to join, the extrusion makes a body of its own, and its id is the feature id
  // times 100.
  ASSERT_EQ(x.m.bodyIds(), std::vector<int>{x.extrude->id * 100});
  EXPECT_EQ(x.m.state().bodies.begin()->second.name, QStringLiteral("Körper 1"));
}

namespace {

// The rectangle x 10…20, z 0…10 on the XZ plane, revolved about the Z axis.
struct Revolution {
  Model m;
  Feature* sketch = m.rectangle({10, 0}, {20, 10}, datumRef(OriginXZ));
  Feature* revolve;
  explicit Revolution(QJsonObject params) {
    params.insert("profile", wholeSketch(sketch));
    // A null axis counts as present, so a case can ask for no axis without getting the default
    // one.
    if (!params.contains("axis")) params.insert("axis", datumRef(OriginAxisZ));
    revolve = m.add("revolve", params);
    m.build();
  }
};

}  // namespace

TEST(Revolve, AnglesAndSenses) {
  const double ring = M_PI * (20 * 20 - 10 * 10) * 10;  // the full turn
  const double s45 = std::sqrt(0.5);
  struct Case {
    const char* name;
    QJsonObject params;
    // Share of the full ring that the angle sweeps.
    double fraction;
    // The extent in y tells the sense of rotation, which the volume cannot.
    double ymin, ymax;
  };
  const Case cases[] = {
      {"default full turn", {}, 1, -20, 20},
      {"360", {{"angle", "360"}}, 1, -20, 20},
      {"-360", {{"angle", "-360 deg"}}, 1, -20, 20},
      {"a hair short of 360", {{"angle", 359.9999999995}}, 1, -20, 20},
      {"90", {{"angle", "90"}}, 0.25, 0, 20},
      {"-90 turns the other way", {{"angle", "-90"}}, 0.25, -20, 0},
      {"90 flipped", {{"angle", "90"}, {"flip", true}}, 0.25, -20, 0},
      {"symmetric 90", {{"angle", "90"}, {"symmetric", true}}, 0.25, -20 * s45, 20 * s45},
      {"symmetric 90 flipped",
       {{"angle", "90"}, {"symmetric", true}, {"flip", true}},
       0.25,
       -20 * s45,
       20 * s45},
  };
  // Turning positively about +Z leads from +X to +Y, so 90 degrees covers y from 0 to 20 and -90
  // or a flip covers -20 to 0. A symmetric 90 runs from -45 to 45 degrees and reaches 20·sin 45° ≈
  // 14.14 to both sides, with or without flip.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Revolution r(c.params);
    ASSERT_TRUE(r.revolve->error.isEmpty()) << r.revolve->error.toStdString();
    const tvk::test::ShapeMeasure s = r.m.onlyBody();
    EXPECT_TRUE(s.valid);
    // The full ring has π·300·10 ≈ 9425, a quarter of it about 2356. The tolerance is taken from
    // the full ring for all fractions.
    EXPECT_NEAR(s.volume, c.fraction * ring, 1e-6 * ring);
    EXPECT_NEAR(s.ymin, c.ymin, 1e-6);
    EXPECT_NEAR(s.ymax, c.ymax, 1e-6);
    EXPECT_NEAR(s.zmin, 0, 1e-6);
    EXPECT_NEAR(s.zmax, 10, 1e-6);
  }
}

// Angles given as plain numbers go through the same check as texts: 1e-10 counts as zero. The id
// 77 belongs to no feature of this small model, so it stands for an axis that has been deleted.
TEST(Revolve, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"angle 0", {{"angle", "0"}}, "Winkel muss ungleich 0 sein"},
      {"angle below the threshold", {{"angle", 1e-10}}, "Winkel muss ungleich 0 sein"},
      {"no axis", {{"axis", QJsonValue()}}, "Keine Achse ausgewählt"},
      {"gone datum axis",
       {{"axis", QJsonObject{{"kind", "feature"}, {"id", 77}}}},
       "Bezugsachse existiert nicht mehr"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Revolution r(c.params);
    EXPECT_EQ(r.revolve->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(r.m.state().bodies.empty());
  }
}

TEST(Revolve, AboutASketchLineAndADatumAxis) {
  // The axis is the sketch's own line u = 0 of the XZ plane, that is world Z.
  Model m;
  // In this plane u runs along world X and v along world Z.
  Feature* sketch = m.sketch(datumRef(OriginXZ));
  tvk::test::addRectangle(*sketch->sketch, {10, 0}, {20, 10});
  // The returned entity id is what the axis reference below names, together with the id of the
  // sketch.
  const std::int32_t line = sketch->sketch->addLine(Vec2{0, 0}, Vec2{0, 5}, true);
  // A datum axis on the same world line, so both revolutions turn about Z and differ just in how
  // the axis is referenced and in the sign of the angle.
  Feature* axis = m.add("axis", {{"ref", datumRef(OriginAxisZ)}});
  Feature* aboutLine = m.add(
      "revolve", {{"profile", wholeSketch(sketch)},
                  {"axis", QJsonObject{{"kind", "sketchline"}, {"sketch", sketch->id}, {"entity", line}}},
                  {"angle", "180"}});
  Feature* aboutAxis =
      m.add("revolve",
            {{"profile", wholeSketch(sketch)}, {"axis", tvk::test::featureRef(axis)}, {"angle", "-180"}});
  m.build();
  ASSERT_TRUE(aboutLine->error.isEmpty()) << aboutLine->error.toStdString();
  ASSERT_TRUE(aboutAxis->error.isEmpty()) << aboutAxis->error.toStdString();
  // Each revolution makes its own body, found under its feature id times 100, so the two halves
  // can be measured apart.
  const tvk::test::ShapeMeasure a = tvk::test::measure(m.state().bodies.at(aboutLine->id * 100).shape);
  const tvk::test::ShapeMeasure b = tvk::test::measure(m.state().bodies.at(aboutAxis->id * 100).shape);
  // Half of the ring π·300·10, about 4712.
  EXPECT_NEAR(a.volume, M_PI * 300 * 10 / 2, 1e-3);
  EXPECT_NEAR(a.ymin, 0, 1e-6);  // +180 about +Z sweeps from +X through +Y
  // -180 sweeps the other way through -Y, so this half lies on the opposite side of y = 0.
  EXPECT_NEAR(b.ymax, 0, 1e-6);
}
