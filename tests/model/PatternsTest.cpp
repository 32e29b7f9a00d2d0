// Rectangular, circular and path patterns and the mirror, built by real
// recomputes: where the instances land, how repeated features combine, the
// hole marks they carry and the refusals.
#include <gtest/gtest.h>

#include <gp_Trsf.hxx>

#include <cmath>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PathFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::measure;
using tvk::test::Model;
using tvk::test::ShapeMeasure;

namespace {

QJsonArray ids(std::initializer_list<int> list) {
  QJsonArray a;
  for (int id : list) a.append(id);
  return a;
}

// A box of the given size standing on XY, centred on (x, y).
Feature* box(Model& m, double x, double y, double size, double length = 0) {
  return m.add(
      "box", {{"x", x}, {"y", y}, {"length", length > 0 ? length : size}, {"width", size}, {"height", size}});
}

// The centres of the bodies' boxes after the first, in id order.
std::vector<gp_Pnt> copyCentres(const Model& m) {
  std::vector<gp_Pnt> out;
  for (const auto& [id, body] : m.state().bodies) {
    if (id == m.state().bodies.begin()->first) continue;
    const ShapeMeasure s = measure(body.shape);
    out.emplace_back((s.xmin + s.xmax) / 2, (s.ymin + s.ymax) / 2, (s.zmin + s.zmax) / 2);
  }
  return out;
}

void expectCentres(const Model& m, const std::vector<gp_Pnt>& expected) {
  const std::vector<gp_Pnt> got = copyCentres(m);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(got[i].Distance(expected[i]), 1e-6)
        << "copy " << i << " at " << got[i].X() << ", " << got[i].Y() << ", " << got[i].Z();
}

// Bodies repeated as separate copies by the pattern type with the parameters.
QJsonObject separateCopiesOf(const Feature* source, QJsonObject params) {
  params.insert("source", "bodies");
  params.insert("bodies", ids({source->id * 100}));
  params.insert("join", false);
  return params;
}

}  // namespace

TEST(Patterns, RefuseCountsAndSourcesThatMakeNothing) {
  struct Case {
    const char* name;
    const char* type;
    QJsonObject params;
    const char* error;
  };
  const QJsonObject invalidAxis{{"kind", "feature"}, {"id", 99}};
  const Case cases[] = {
      {"rect 1 × 1", "pattern_rect", {{"count1", 1}, {"count2", 1}}, "Anzahl muss größer als 1 sein"},
      {"rect 0 and -5 count as 1",
       "pattern_rect",
       {{"count1", 0}, {"count2", -5}},
       "Anzahl muss größer als 1 sein"},
      {"rect 41 × 50", "pattern_rect", {{"count1", 41}, {"count2", 50}}, "Zu viele Exemplare (max. 2000)"},
      {"rect counts whose product overflows",
       "pattern_rect",
       {{"count1", "1e10"}, {"count2", "1e10"}},
       "Zu viele Exemplare (max. 2000)"},
      {"circ 1", "pattern_circ", {{"count", 1}}, "Anzahl muss mindestens 2 sein"},
      {"circ 2001", "pattern_circ", {{"count", 2001}}, "Zu viele Exemplare (max. 2000)"},
      {"empty features",
       "pattern_rect",
       {{"features", QJsonArray()}},
       "Features zum Vervielfältigen auswählen"},
      {"feature without a tool",
       "mirror",
       {{"features", ids({1})}},
       "Feature liefert keinen Werkzeugkörper (nur Extrusion, Rotation, Bohrung …)"},
      {"unknown feature id",
       "pattern_circ",
       {{"features", QJsonArray{QJsonObject{{"id", 77}}}}},
       "Feature liefert keinen Werkzeugkörper (nur Extrusion, Rotation, Bohrung …)"},
      {"no existing body",
       "mirror",
       {{"source", "bodies"}, {"bodies", ids({4711})}},
       "Körper zum Vervielfältigen auswählen"},
      {"invalid direction 1",
       "pattern_rect",
       {{"direction1", invalidAxis}},
       "Bezugsachse existiert nicht mehr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.sketch();  // feature 1, which has no tool
    box(m, 0, 0, 10);
    Feature* pattern = m.add(c.type, c.params);
    m.build();
    EXPECT_EQ(pattern->error, QString::fromUtf8(c.error));
    EXPECT_EQ(m.bodyIds(), std::vector<int>{200});
  }
}

TEST(Patterns, RectangularInstancesRunAlongBothDirections) {
  const QJsonObject invalidAxis{{"kind", "feature"}, {"id", 99}};
  struct Case {
    const char* name;
    QJsonObject params;
    std::vector<gp_Pnt> centres;
  };
  const Case cases[] = {
      // Direction 2 is not even resolved with a single row.
      {"3 × 1", {{"count1", 3}, {"direction2", invalidAxis}}, {{20, 0, 1}, {40, 0, 1}}},
      {"2 × 2 with spacings",
       {{"count1", 2}, {"count2", 2}, {"spacing1", "15"}, {"spacing2", "5"}},
       {{0, 5, 1}, {15, 0, 1}, {15, 5, 1}}},
      {"flipped along Z",
       {{"count1", 2}, {"flip1", true}, {"direction1", datumRef(OriginAxisZ)}},
       {{0, 0, -19}}},
      {"negative spacing", {{"count1", 2}, {"spacing1", "-7"}}, {{-7, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* source = box(m, 0, 0, 2);
    Feature* pattern = m.add("pattern_rect", separateCopiesOf(source, c.params));
    m.build();
    ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
    expectCentres(m, c.centres);
  }
}

TEST(Patterns, RectangularPatternOfTheLargestSizeIsBuilt) {
  Model m;
  Feature* source = box(m, 0, 0, 1);
  Feature* pattern = m.add("pattern_rect", separateCopiesOf(source, {{"count1", 40}, {"count2", 50}}));
  m.build();
  ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
  EXPECT_EQ(m.state().bodies.size(), 2000u);
  EXPECT_EQ(m.state().bodies.rbegin()->second.name, QStringLiteral("Körper 2000"));
}

TEST(Patterns, CircularStepsSpreadOverTheAngle) {
  struct Case {
    const char* name;
    int count;
    const char* angle;
    std::vector<double> degrees;
  };
  const Case cases[] = {
      {"6 over a full turn", 6, "360 deg", {60, 120, 180, 240, 300}},
      {"3 over 180°", 3, "180 deg", {90, 180}},
      {"6 over a full turn backwards", 6, "-360 deg", {-60, -120, -180, -240, -300}},
  };
  const double r = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* source = box(m, r, 0, 2);
    Feature* pattern =
        m.add("pattern_circ", separateCopiesOf(source, {{"count", c.count}, {"angle", c.angle}}));
    m.build();
    ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
    std::vector<gp_Pnt> expected;
    for (double a : c.degrees)
      expected.emplace_back(r * std::cos(a * M_PI / 180), r * std::sin(a * M_PI / 180), 1);
    expectCentres(m, expected);
  }
}

TEST(Patterns, PathInstancesFollowTheArcLength) {
  const double r = 100 / (2 * M_PI);  // a circle 100 long
  const auto onCircle = [r](double arc) {
    const double a = arc / r;
    return gp_Pnt(r * std::cos(a), r * std::sin(a), 1);
  };
  struct Case {
    const char* name;
    bool circle;
    QJsonObject params;
    std::vector<gp_Pnt> centres;
  };
  const Case cases[] = {
      {"fit on an open path", false, {}, {{25, 0, 1}, {50, 0, 1}, {75, 0, 1}, {100, 0, 1}}},
      {"fit on a closed path", true, {}, {onCircle(20), onCircle(40), onCircle(60), onCircle(80)}},
      {"from the other end", false, {{"flip", true}}, {{-25, 0, 1}, {-50, 0, 1}, {-75, 0, 1}, {-100, 0, 1}}},
      {"fixed distance ends with the path",
       false,
       {{"spacing", "dist"}, {"distance", "30"}},
       {{30, 0, 1}, {60, 0, 1}, {90, 0, 1}}},
      {"orientation along a straight path turns nothing",
       false,
       {{"orient", true}},
       {{25, 0, 1}, {50, 0, 1}, {75, 0, 1}, {100, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* path = m.sketch();
    if (c.circle)
      path->sketch->addCircle(Vec2{0, 0}, r);
    else
      path->sketch->addLine(Vec2{0, 0}, Vec2{100, 0});
    Feature* source = box(m, c.circle ? r : 0, 0, 2);
    QJsonObject params = c.params;
    params.insert("path", tvk::test::wholeSketch(path));
    if (!params.contains("orient")) params.insert("orient", false);
    Feature* pattern = m.add("pattern_path", separateCopiesOf(source, params));
    m.build();
    ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
    expectCentres(m, c.centres);
  }
}

TEST(Patterns, PathPatternWalksTheWayOfTravelWhicheverWayTheCurvesRun) {
  // Three copies on an open path land at its start, halfway and its end; two
  // on a closed loop at its start and halfway round.
  for (const tvk::test::PathCase& c : tvk::test::pathCases()) {
    if (!c.halfwayKnown) continue;
    for (const double side : {1.0, -1.0}) {
      SCOPED_TRACE(std::string(c.name) + (side < 0 ? ", mirrored" : ""));
      Model m;
      Feature* path = m.sketch(datumRef(OriginXZ));
      c.draw({*path->sketch, side});
      Feature* source = box(m, 0, 0, 2);
      Feature* pattern = m.add("pattern_path", separateCopiesOf(source, {{"path", tvk::test::wholeSketch(path)},
                                                                         {"count", c.closed ? 2 : 3},
                                                                         {"orient", false}}));
      m.build();
      ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
      // The source box stands on the start; a copy is moved by the way from the start.
      std::vector<Vec2> stops{c.halfway};
      if (!c.closed) stops.push_back(c.end);
      Vec2 start{0, 0};
      if (side < 0 && c.mirroredRunsBack) stops = {c.halfway, {0, 0}}, start = c.end;
      std::vector<gp_Pnt> expected;
      for (const Vec2& at : stops) expected.emplace_back(side * (at.x - start.x), 0, at.y - start.y + 1);
      expectCentres(m, expected);
    }
  }
}

TEST(Patterns, PathPatternTurnsWithThePathAndRefusesWhatItCannotPlace) {
  const double r = 20;
  for (const bool orient : {false, true}) {
    SCOPED_TRACE(orient ? "oriented" : "only moved");
    Model m;
    Feature* path = m.sketch();
    path->sketch->addCircle(Vec2{0, 0}, r);
    Feature* source = box(m, r, 0, 2, 6);  // long across the path
    Feature* pattern = m.add(
        "pattern_path",
        separateCopiesOf(source, {{"path", tvk::test::wholeSketch(path)}, {"count", 4}, {"orient", orient}}));
    m.build();
    ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
    const ShapeMeasure quarter = measure(m.state().bodies.at(pattern->id * 100).shape);
    EXPECT_NEAR(quarter.dx(), orient ? 2 : 6, 1e-6);
    EXPECT_NEAR(quarter.dy(), orient ? 6 : 2, 1e-6);
    EXPECT_NEAR((quarter.ymin + quarter.ymax) / 2, r, 1e-6);
  }

  const tvk::test::Refusal refusals[] = {
      {"count 1", {{"count", 1}}, "Anzahl muss mindestens 2 sein"},
      {"count 1001", {{"count", 1001}}, "Zu viele Exemplare (max. 1000)"},
      {"distance 0", {{"spacing", "dist"}, {"distance", "0"}}, "Abstand muss größer als 0 sein"},
      {"distance beyond the end",
       {{"spacing", "dist"}, {"distance", "150"}},
       "Pfad zu kurz für die gewählte Anzahl und den Abstand"},
      {"no path", {{"path", QJsonArray()}}, "Kein Pfad ausgewählt"},
  };
  for (const tvk::test::Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* path = m.sketch();
    path->sketch->addLine(Vec2{0, 0}, Vec2{100, 0});
    Feature* source = box(m, 0, 0, 2);
    QJsonObject params = c.params;
    if (!params.contains("path")) params.insert("path", tvk::test::wholeSketch(path));
    Feature* pattern = m.add("pattern_path", separateCopiesOf(source, params));
    m.build();
    EXPECT_EQ(pattern->error, QString::fromUtf8(c.error));
    EXPECT_EQ(m.state().bodies.size(), 1u);
  }
}

TEST(Patterns, RepeatedFeaturesCombineAsTheSourceDid) {
  // A box that made a new body: its instances join it, and a pattern of that
  // pattern repeats the joined row.
  {
    Model m;
    Feature* source = box(m, 0, 0, 10);
    Feature* row =
        m.add("pattern_rect", {{"features", ids({source->id})}, {"count1", 3}, {"spacing1", "10"}});
    Feature* grid = m.add("pattern_rect", {{"features", ids({row->id})},
                                           {"direction1", datumRef(OriginAxisY)},
                                           {"count1", 2},
                                           {"spacing1", "10"}});
    m.build();
    ASSERT_TRUE(grid->error.isEmpty()) << grid->error.toStdString();
    const ShapeMeasure s = m.onlyBody();
    // The row's two repeated cubes once more, against its side.
    EXPECT_NEAR(s.volume, 5 * 1000, 1e-6);
    EXPECT_EQ(s.solids, 1);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(m.state().tools.at(grid->id).op, QStringLiteral("join"));
  }
  // Instances out of the source body's reach become one body of their own.
  {
    Model m;
    Feature* source = box(m, 0, 0, 10);
    Feature* row =
        m.add("pattern_rect", {{"features", ids({source->id})}, {"count1", 3}, {"spacing1", "30"}});
    m.build();
    ASSERT_EQ(m.bodyIds(), (std::vector<int>{100, row->id * 100}));
    const ShapeMeasure s = measure(m.state().bodies.at(row->id * 100).shape);
    EXPECT_EQ(s.solids, 2);
    EXPECT_NEAR(s.xmin, 25, 1e-6);
    EXPECT_NEAR(s.xmax, 65, 1e-6);
  }
  // A cut cylinder repeated over a plate cuts every instance from it.
  {
    Model m;
    m.add("box", {{"length", "100"}, {"width", "100"}, {"height", "10"}});
    Feature* hole =
        m.add("cylinder", {{"x", "-40"}, {"y", "-40"}, {"diameter", "5"}, {"height", "10"}, {"op", "cut"}});
    Feature* pattern = m.add(
        "pattern_rect",
        {{"features", ids({hole->id})}, {"count1", 3}, {"count2", 3}, {"direction2", datumRef(OriginAxisY)}});
    m.build();
    ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
    EXPECT_NEAR(m.onlyBody().volume, 100000 - 9 * M_PI * 6.25 * 10, 1e-3);
    EXPECT_EQ(m.state().tools.at(pattern->id).targets, std::vector<int>{100});
  }
}

TEST(Patterns, RepeatedHolesCarryTheirMarks) {
  // An M5 threaded hole 10 deep at (10, 0), drilled up into a 50 × 30 × 20
  // block standing on the sketch plane, repeated four times round Z.
  Model m;
  m.add("box");
  Feature* points = m.sketch();
  points->sketch->addPoint(Vec2{10, 0});
  Feature* bore = m.add("hole", {{"points", QJsonObject{{"id", points->id}}},
                                 {"thread", "M5"},
                                 {"fit", "threaded"},
                                 {"tip", false},
                                 {"flip", true}});
  Feature* pattern = m.add("pattern_circ", {{"features", ids({bore->id})}, {"count", 4}});
  m.build();
  ASSERT_TRUE(bore->error.isEmpty()) << bore->error.toStdString();
  ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
  EXPECT_NEAR(m.onlyBody().volume, 50 * 30 * 20 - 4 * M_PI * 2.1 * 2.1 * 10, 1e-3);
  const std::vector<HoleMark>& marks = m.state().threads;
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].featureId, bore->id);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    gp_Trsf turn;
    turn.SetRotation(gp::OZ(), i * M_PI / 2);
    EXPECT_EQ(marks[i].featureId, pattern->id);
    EXPECT_LT(marks[i].point.Distance(marks[0].point.Transformed(turn)), 1e-9);
    EXPECT_TRUE(marks[i].direction.IsEqual(marks[0].direction, 1e-12));
    EXPECT_EQ(marks[i].majorDiameter, marks[0].majorDiameter);
    EXPECT_EQ(marks[i].label, marks[0].label);
  }
}

TEST(Mirror, BodiesJoinedWithTheirImageOrCopied) {
  for (const bool join : {true, false}) {
    SCOPED_TRACE(join ? "joined" : "copied");
    Model m;
    Feature* source = box(m, 10, 0, 10);
    m.add("mirror", {{"source", "bodies"}, {"bodies", ids({source->id * 100})}, {"join", join}});
    m.build();
    const auto& bodies = m.state().bodies;
    ASSERT_EQ(bodies.size(), join ? 1u : 2u);
    const ShapeMeasure image = measure(bodies.rbegin()->second.shape);
    EXPECT_TRUE(image.valid);
    EXPECT_NEAR(image.volume, join ? 2000 : 1000, 1e-6);
    EXPECT_NEAR(image.xmin, -15, 1e-6);
    EXPECT_NEAR(image.xmax, join ? 15 : -5, 1e-6);
    if (!join) {
      EXPECT_EQ(bodies.rbegin()->second.name, QStringLiteral("Körper 2"));
    }
  }
}

TEST(Mirror, RepeatedFeatureInAnotherPlane) {
  Model m;
  Feature* source = box(m, 0, 0, 10);
  Feature* mirror = m.add("mirror", {{"features", ids({source->id})}, {"plane", datumRef(OriginXY)}});
  m.build();
  ASSERT_TRUE(mirror->error.isEmpty()) << mirror->error.toStdString();
  const ShapeMeasure s = m.onlyBody();
  EXPECT_EQ(s.solids, 1);
  EXPECT_NEAR(s.zmin, -10, 1e-6);
  EXPECT_NEAR(s.volume, 2000, 1e-6);
}
