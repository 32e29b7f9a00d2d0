// Results that stand after an edit earlier in the history, with the real
// builders: which features are built again, and that what the warm cache
// delivers is what a cold recompute of the same document builds.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <functional>
#include <map>
#include <vector>

#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "tests/model/ColdRecompute.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"
#include "tests/support/ExecutorOverride.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::ExecutorOverride;
using tvk::test::expectSameAsCold;
using tvk::test::Model;

namespace {

// The real executors of the primitives, counting their runs per feature id.
struct CountedPrimitives {
  std::map<int, int> runs;
  ExecutorOverride box{QStringLiteral("box"), [this](ExecContext& ctx) { counted(ctx, execBox); }};
  ExecutorOverride cylinder{QStringLiteral("cylinder"),
                            [this](ExecContext& ctx) { counted(ctx, execCylinder); }};
  ExecutorOverride sphere{QStringLiteral("sphere"), [this](ExecContext& ctx) { counted(ctx, execSphere); }};

  void counted(ExecContext& ctx, void (*exec)(ExecContext&)) {
    ++runs[ctx.feature->id];
    exec(ctx);
  }
};

Parameter parameter(const char* name, const char* expr) {
  Parameter p;
  p.name = QString::fromUtf8(name);
  p.expr = QString::fromUtf8(expr);
  return p;
}

QJsonArray ids(std::initializer_list<int> list) {
  QJsonArray a;
  for (int id : list) a.append(id);
  return a;
}

}  // namespace

// An edit builds again the features that read what it changed – the body it
// modifies, joins into or takes a face of, a parameter it changed – and leaves
// the results of the others, which read nothing of it.
TEST(ResultReuse, AnEditRebuildsTheFeaturesThatReadWhatItChanged) {
  struct Case {
    const char* what;
    std::function<void(Model&)> edit;
    std::vector<int> rebuilt;  // positions
  };
  // 0 the box A (length L); 1 a box far away, 2 a cut of it; 3 a cut of A,
  // 4 a box joined into A, 5 a box on A's top face; 6 a sphere of diameter L;
  // 7 another new body.
  const Case cases[] = {
      {"nothing", [](Model&) {}, {}},
      {"A's own length", [](Model& m) { m.doc.features[0]->params.insert("length", "60"); }, {0, 3, 4, 5}},
      {"the parameter A's length and the sphere read",
       [](Model& m) { m.doc.parameters[0].expr = "56"; },
       {0, 3, 4, 5, 6}},
      {"the far box", [](Model& m) { m.doc.features[1]->params.insert("width", "40"); }, {1, 2}},
      {"the cut of A", [](Model& m) { m.doc.features[3]->params.insert("diameter", "8"); }, {3, 4, 5}},
      // Every later new body takes another default name ("Körper 1" is free),
      // and the features on A find it gone.
      {"suppress A", [](Model& m) { m.doc.features[0]->suppressed = true; }, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountedPrimitives counted;
    Model m;
    m.doc.parameters.push_back(parameter("L", "50"));
    const int a = m.add("box", {{"length", "L"}})->id * 100;
    const int far = m.add("box", {{"x", "200"}})->id * 100;
    m.add("cylinder",
          {{"x", "200"}, {"diameter", "10"}, {"height", "50"}, {"op", "cut"}, {"targets", ids({far})}});
    m.add("cylinder", {{"diameter", "10"}, {"height", "50"}, {"op", "cut"}, {"targets", ids({a})}});
    m.add("box", {{"x", "30"},
                  {"length", "20"},
                  {"width", "10"},
                  {"height", "10"},
                  {"op", "join"},
                  {"targets", ids({a})}});
    m.build();
    m.add("box", {{"plane", tvk::test::faceAt(m, a, {-15, 10, 20})}, {"length", "5"}, {"width", "5"}});
    m.add("sphere", {{"x", "-300"}, {"diameter", "L"}});
    m.add("box", {{"x", "-200"}});
    m.build();
    for (const auto& f : m.doc.features) ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const std::map<int, int> before = counted.runs;

    c.edit(m);
    m.build();
    std::vector<int> rebuilt;
    for (std::size_t i = 0; i < m.doc.features.size(); ++i) {
      const int id = m.doc.features[i]->id;
      if (counted.runs[id] != before.at(id)) rebuilt.push_back(int(i));
    }
    EXPECT_EQ(rebuilt, c.rebuilt);
    expectSameAsCold(m.doc);
  }
}

// A part of sketches, extrusions, holes, a pattern, a fillet, Booleans that
// find their bodies themselves and a parameter: after suppressing and
// restoring each feature in turn, and after edits of the first features, the
// warm recompute builds exactly what a cold one does.
TEST(ResultReuse, WarmRecomputesBuildWhatAColdOneBuilds) {
  Model m;
  m.doc.parameters.push_back(parameter("T", "10"));
  m.add("box", {{"length", "100"}, {"width", "60"}, {"height", "T"}});
  Feature* points = m.sketch();
  const std::int32_t drill = points->sketch->addPoint(Vec2{30, 0});
  Feature* bore = m.add("hole", {{"points", QJsonObject{{"id", points->id}}},
                                 {"thread", "M5"},
                                 {"fit", "threaded"},
                                 {"tip", false},
                                 {"flip", true}});
  m.add("pattern_circ", {{"features", ids({bore->id})}, {"count", 4}});
  Feature* boss = m.rectangle({-10, -10}, {10, 10});
  m.add("extrude", {{"profile", tvk::test::wholeSketch(boss)}, {"distance", "T * 2"}, {"op", "join"}});
  m.add("cylinder", {{"x", "45"}, {"y", "25"}, {"diameter", "6"}, {"height", "40"}, {"op", "cut"}});
  m.add("box", {{"x", "200"}, {"length", "T"}});
  m.add("sphere", {{"x", "-200"}, {"diameter", "30"}});
  m.add("cylinder", {{"x", "-200"}, {"diameter", "8"}, {"height", "40"}, {"op", "cut"}});
  m.build();
  const int plate = m.doc.features[0]->id * 100;
  m.add("fillet", {{"edges", QJsonArray{tvk::test::edgeAt(m, plate, {50, -30, 5})}}, {"radius", "2"}});
  m.build();
  for (const auto& f : m.doc.features)
    ASSERT_TRUE(f->error.isEmpty()) << f->name.toStdString() << ": " << f->error.toStdString();

  for (std::size_t i = 0; i < m.doc.features.size(); ++i) {
    SCOPED_TRACE(m.doc.features[i]->name.toStdString());
    m.doc.features[i]->suppressed = true;
    m.build();
    expectSameAsCold(m.doc);
    m.doc.features[i]->suppressed = false;
    m.build();
    expectSameAsCold(m.doc);
  }
  m.doc.parameters[0].expr = "12";
  m.build();
  expectSameAsCold(m.doc);
  // The live sketch edited in place, as the sketch editor does.
  points->sketch->setPointPos(drill, Vec2{25, 0});
  m.build();
  expectSameAsCold(m.doc);
}
