// Combining bodies with tool bodies and splitting bodies along a plane.
#include <gtest/gtest.h>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::measure;
using tvk::test::Model;

namespace {

// Boxes 10 mm high standing on XY: 100 is 20 × 20 at the origin, 200 a 10 mm
// cube overlapping its corner, 300 a 10 mm cube far away.
void threeBoxes(Model& m) {
  // The order of the adds matters: a body's id is its feature's id times 100, so the first box
  // becomes 100, the second 200 and the third 300. A feature added after them gets its own id,
  // which the tests read from the returned pointer.
  m.add("box", {{"length", 20}, {"width", 20}, {"height", 10}});
  m.add("box", {{"x", 10}, {"y", 10}, {"length", 10}, {"width", 10}, {"height", 10}});
  m.add("box", {{"x", 100}, {"length", 10}, {"width", 10}, {"height", 10}});
}

// Uses at(), so an id without a body throws and fails the test instead of measuring an empty
// shape.
double volume(const Model& m, int id) {
  return measure(m.state().bodies.at(id).shape).volume;
}

}  // namespace

TEST(CombineFeature, OperationsAndTools) {
  struct Case {
    const char* name;
    QJsonObject params;
    std::vector<int> bodies;
    double targetVolume;
  };
  // The boxes are centred on x and y: 100 spans -10 to 10 and 200 spans 5 to 15, so they share 5 ×
  // 5 × 10 = 250 of the cube's 1000. A join with 200 therefore adds 750, and the distant 300 adds
  // its full 1000. Naming 200 twice or the target itself changes nothing.
  const Case cases[] = {
      {"cut erases the tools", {{"op", "cut"}, {"tools", QJsonArray{200}}}, {100, 300}, 4000 - 250},
      {"cut keeping the tools",
       {{"op", "cut"}, {"tools", QJsonArray{200}}, {"keepTools", true}},
       {100, 200, 300},
       4000 - 250},
      {"join", {{"op", "join"}, {"tools", QJsonArray{200, 300}}}, {100}, 4000 + 750 + 1000},
      {"missing op joins", {{"op", QJsonValue()}, {"tools", QJsonArray{200}}}, {100, 300}, 4000 + 750},
      {"intersect", {{"op", "intersect"}, {"tools", QJsonArray{200}}}, {100, 300}, 250},
      {"target among the tools is skipped",
       {{"op", "cut"}, {"tools", QJsonArray{100, 200, 200}}},
       {100, 300},
       4000 - 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    threeBoxes(m);
    QJsonObject params = c.params;
    params.insert("target", QJsonArray{100});
    Feature* f = m.add("combine", params);
    // A null "op" marks the case without one. The key is taken out after the add, so that the
    // build meets a feature with no "op" at all.
    if (c.params.value("op").isNull()) f->params.remove("op");
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_EQ(m.bodyIds(), c.bodies);
    EXPECT_NEAR(volume(m, 100), c.targetVolume, 1e-6);
    // The target keeps its id and its name whatever the operation does to its shape.
    EXPECT_EQ(m.state().bodies.at(100).name, QStringLiteral("Körper 1"));
  }
}

TEST(Split, PiecesBecomeBodiesAndMissedBodiesWarn) {
  Model m;
  threeBoxes(m);
  // 100 is halved along YZ while 300 lies beside the plane; one half is
  // halved again along XZ.
  Feature* first = m.add("split", {{"bodies", QJsonArray{100, 300}}});
  // The second split names a body that exists only once the first is built: the piece split off
  // takes the splitting feature's id times 100.
  Feature* second = m.add("split", {{"bodies", QJsonArray{first->id * 100}}, {"plane", datumRef(OriginXZ)}});
  m.build();
  ASSERT_TRUE(first->error.isEmpty() && second->error.isEmpty()) << second->error.toStdString();
  // A missed body gives a warning, not an error, and the other listed body is still split.
  EXPECT_EQ(first->warning, QStringLiteral("Die Ebene schneidet den Körper nicht"));
  EXPECT_TRUE(second->warning.isEmpty());
  const auto& bodies = m.state().bodies;
  EXPECT_EQ(m.bodyIds(), (std::vector<int>{100, 200, 300, first->id * 100, second->id * 100}));
  EXPECT_EQ(bodies.at(100).name, QStringLiteral("Körper 1"));
  EXPECT_EQ(bodies.at(first->id * 100).name, QStringLiteral("Körper 4"));
  EXPECT_EQ(bodies.at(second->id * 100).name, QStringLiteral("Körper 5"));
  // In the order of the ids: 100 keeps 2000 of its 4000, the other 2000 is halved into 1000 and
  // 1000, and the two cubes stay whole.
  const double volumes[] = {2000, 1000, 1000, 1000, 1000};
  for (std::size_t i = 0; i < m.bodyIds().size(); ++i)
    EXPECT_NEAR(volume(m, m.bodyIds()[i]), volumes[i], 1e-6) << m.bodyIds()[i];
  const tvk::test::ShapeMeasure half = measure(bodies.at(100).shape);
  EXPECT_NEAR(half.dx(), 10, 1e-6);
  EXPECT_NEAR(half.dy(), 20, 1e-6);
}

TEST(CombineSplit, RefusalsLeaveTheBodiesAsTheyWere) {
  struct Case {
    const char* name;
    const char* type;
    QJsonObject params;
    const char* error;
  };
  // 4711 and 99 name nothing in the model. The target is skipped as its own tool, so naming it
  // alone leaves no tool.
  const Case cases[] = {
      {"no target",
       "combine",
       {{"target", QJsonArray{4711}}, {"tools", QJsonArray{200}}},
       "Zielkörper auswählen"},
      {"only the target as tool",
       "combine",
       {{"target", QJsonArray{100}}, {"tools", QJsonArray{100}}},
       "Werkzeugkörper auswählen"},
      {"intersect of disjoint bodies",
       "combine",
       {{"target", QJsonArray{100}}, {"tools", QJsonArray{300}}, {"op", "intersect"}},
       "Das Ergebnis wäre leer"},
      {"split without a body", "split", {{"bodies", QJsonArray()}}, "Körper auswählen"},
      {"split along a stale plane",
       "split",
       {{"bodies", QJsonArray{100}}, {"plane", QJsonObject{{"kind", "feature"}, {"id", 99}}}},
       "Bezugsebene existiert nicht mehr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    threeBoxes(m);
    Feature* f = m.add(c.type, c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_EQ(m.bodyIds(), (std::vector<int>{100, 200, 300}));
    EXPECT_NEAR(volume(m, 100), 4000, 1e-6);
  }
}
