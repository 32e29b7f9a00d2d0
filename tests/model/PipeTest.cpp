// Pipes laid along sketch lines by real recomputes: runs joined from lines,
// bends, the info the cut list reads and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::featureRef;
using tvk::test::Model;

namespace {

// A pipe feature on a sketch of separate lines given by their end points.
struct PipeModel {
  Model m;
  // Members initialise in declaration order and this one calls into m, so it must stay declared
  // after m.
  Feature* sketch = m.sketch();
  // Stays null until build() runs or a test adds the pipe itself.
  Feature* pipe = nullptr;

  // A corner is passed as two equal end points, not as a shared point, so the pipe has to find its
  // joins by position.
  PipeModel& line(Vec2 a, Vec2 b) {
    sketch->sketch->addLine(a, b);
    return *this;
  }
  // Call once, after the lines: each call adds another pipe feature. Any "sketch" entry in params
  // is overwritten by the model's own sketch.
  void build(QJsonObject params = {}) {
    params.insert("sketch", featureRef(sketch));
    pipe = m.add("pipe", params);
    m.build();
  }
};

// The wall comes off the diameter twice: 22 outside with wall 1 leaves a bore of 20, so the area
// is π/4 · (484 − 400) ≈ 65.97.
double ringArea(double outer, double wall) {
  return M_PI / 4 * (outer * outer - (outer - 2 * wall) * (outer - 2 * wall));
}

}  // namespace

TEST(Pipe, BendAtTheCornerOfAnL) {
  PipeModel p;
  p.line({0, 0}, {100, 0}).line({100, 0}, {100, 100});
  p.build({{"size", "cu22"}});
  ASSERT_TRUE(p.pipe->error.isEmpty()) << p.pipe->error.toStdString();
  ASSERT_EQ(p.m.state().bodies.size(), 1u);
  const Body& body = p.m.state().bodies.begin()->second;
  EXPECT_EQ(body.name, QStringLiteral("Rohr Kupfer 22×1"));
  // A right-angle bend of radius 33 takes 33 off both legs: 2 · (100 − 33) = 134 stay straight.
  // The quarter arc adds 33 · π/2 ≈ 51.84, about 185.84 along the centre line.
  const double length = 134 + 33 * M_PI / 2;
  EXPECT_EQ(body.info.value("kind").toString(), "pipe");
  EXPECT_EQ(body.info.value("profile").toString(), QStringLiteral("Kupfer 22×1"));
  EXPECT_NEAR(body.info.value("straight").toDouble(), 134, 1e-9);
  EXPECT_NEAR(body.info.value("length").toDouble(), length, 1e-6);
  EXPECT_EQ(body.info.value("bends").toInt(), 1);
  // No bendFactor was passed, so the default gives 1.5 times the outer diameter of 22.
  EXPECT_NEAR(body.info.value("radius").toDouble(), 33, 1e-12);

  const tvk::test::ShapeMeasure s = tvk::test::measure(body.shape);
  EXPECT_TRUE(s.valid);
  // Ring area times centre-line length holds in the bend too, because the ring's centroid lies on
  // the centre line: 65.97 · 185.84 ≈ 12260.
  EXPECT_NEAR(s.volume, ringArea(22, 1) * length, 1e-4 * s.volume);
  EXPECT_NEAR(body.info.value("mass").toDouble(), s.volume * 7.85 / 1000, 1e-6);
  // The bend cuts the corner: the outer wall stays 33 − 11 inside it.
  EXPECT_NEAR(s.xmax, 111, 1e-3);
  EXPECT_NEAR(s.ymin, -11, 1e-3);
}

TEST(Pipe, RunsAndSizes) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vec2, Vec2>> lines;
    QJsonObject params;
    int bodies;
    double straight;  // of the first body
    int bends;
    // Null skips the name check.
    const char* bodyName;
  };
  // In the case with three bends, four sides of 300 give 1200, and each corner takes the radius
  // 31.95 (1.5 · 21.3) off both its legs, which leaves 1008.3 straight. A gap of 0.01 between ends
  // is already enough to split a run.
  const Case cases[] = {
      {"a single line", {{{0, 0}, {250, 0}}}, {}, 1, 250, 0, "Rohr DN 40 – ⌀48,3×2,6"},
      {"collinear lines make no bend", {{{0, 0}, {100, 0}}, {{100, 0}, {250, 0}}}, {}, 1, 250, 0, nullptr},
      // Lines join at either end of the run, whichever way they were drawn.
      {"lines drawn every way still join",
       {{{300, 0}, {300, 300}}, {{300, 0}, {0, 0}}, {{0, 300}, {0, 0}}, {{600, 300}, {300, 300}}},
       {{"size", "15"}},
       1,
       1200 - 6 * 31.95,
       3,
       "Rohr DN 15 – ⌀21,3×2,0"},
      {"two separate runs", {{{0, 0}, {100, 0}}, {{0, 200}, {100, 200}}}, {}, 2, 100, 0, nullptr},
      {"ends missing each other are separate runs",
       {{{0, 0}, {100, 0}}, {{100.01, 0}, {200, 0}}},
       {},
       2,
       100,
       0,
       nullptr},
      {"an unknown size is DN 40",
       {{{0, 0}, {100, 0}}},
       {{"size", "DN40"}},
       1,
       100,
       0,
       "Rohr DN 40 – ⌀48,3×2,6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeModel p;
    for (const auto& [a, b] : c.lines) p.line(a, b);
    p.build(c.params);
    ASSERT_TRUE(p.pipe->error.isEmpty()) << p.pipe->error.toStdString();
    // Must be an ASSERT: the next line dereferences the first body.
    ASSERT_EQ(p.m.state().bodies.size(), std::size_t(c.bodies));
    const Body& first = p.m.state().bodies.begin()->second;
    EXPECT_NEAR(first.info.value("straight").toDouble(), c.straight, 1e-6);
    EXPECT_EQ(first.info.value("bends").toInt(), c.bends);
    // Without an arc the centre line is just the straight part, so both figures must agree.
    if (c.bends == 0) {
      EXPECT_NEAR(first.info.value("length").toDouble(), c.straight, 1e-6);
    }
    if (c.bodyName) {
      EXPECT_EQ(first.name, QString::fromUtf8(c.bodyName));
    }
    for (const auto& [id, body] : p.m.state().bodies) EXPECT_TRUE(tvk::test::measure(body.shape).valid);
  }
}

TEST(Pipe, Refusals) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vec2, Vec2>> lines;
    QJsonObject params;
    // False leaves the "sketch" parameter out, although the model still holds a sketch.
    bool withSketch;
    const char* error;
  };
  // Legs longer than the radius can still be refused: with 60 and radius 33, 27 would be left
  // beside the bend. The last case expects 15 · 1.56 = 23.4, written with a decimal comma, while a
  // whole radius shows no decimals.
  const Case cases[] = {
      {"no sketch", {}, {}, false, "Skizze mit dem Leitungsverlauf (Linienzug) wählen"},
      {"no lines", {}, {}, true, "Die Skizze enthält keine Linien"},
      {"legs too short for the bend",
       {{{0, 0}, {60, 0}}, {{60, 0}, {60, 60}}},
       {{"size", "cu22"}},
       true,
       "Biegeradius 33 mm passt nicht – Strecken zu kurz"},
      {"radius with decimals",
       {{{0, 0}, {40, 0}}, {{40, 0}, {40, 40}}},
       {{"size", "cu15"}, {"bendFactor", "1.56"}},
       true,
       "Biegeradius 23,4 mm passt nicht – Strecken zu kurz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeModel p;
    // The circle keeps the sketch of the "no lines" case from being empty, so that case shows that
    // circles do not count as lines.
    p.sketch->sketch->addCircle(Vec2{0, 0}, 5);
    for (const auto& [a, b] : c.lines) p.line(a, b);
    QJsonObject params = c.params;
    if (c.withSketch) params.insert("sketch", featureRef(p.sketch));
    // PipeModel::build() would insert the sketch reference in each case, so the feature is added
    // by hand here.
    p.pipe = p.m.add("pipe", params);
    p.m.build();
    EXPECT_EQ(p.pipe->error.toStdString(), c.error);
    EXPECT_TRUE(p.m.state().bodies.empty());
  }
}
