// Screw bosses on the free points of a sketch: posts, taper and support ribs,
// the core holes drilled into the joined part only, and the refusals.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <cmath>

#include "model/BuildState.h"
#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::kPi;
using tvk::test::Model;
using tvk::test::sketchRef;

namespace {

// A sketch on XY with free points at the given u positions (v = 0), and a
// boss feature on it.
Feature* bossesAt(Model& m, std::initializer_list<double> us, QJsonObject params) {
  // The sketch has to precede the boss, which takes its positions from it. Nothing is built here:
  // callers may add to the model and then run build() themselves.
  Feature* s = m.sketch();
  for (const double u : us) s->sketch->addPoint({u, 0});
  // Points given by the caller win, so a refusal case can pass an empty reference.
  if (!params.contains("points")) params.insert("points", sketchRef(s));
  return m.add("boss", params);
}

}  // namespace

TEST(ScrewBoss, PostShapeOnEmptyModel) {
  struct Case {
    const char* name;
    QJsonObject params;
    double xmin, xmax, ymax;
    double volume;
  };
  // The draft widens the post towards the sketch plane: 10 · tan 0.5° adds about 0.087, so the
  // foot's radius is about 3.587 while the top keeps 3.5.
  const double base = 3.5 + 10 * std::tan(0.5 * kPi / 180);
  // Volume of a truncated cone, π·h/3 · (R² + R·r + r²), about 394.5 against 384.8 for the
  // straight post.
  const double cone = kPi * 10 / 3 * (base * base + base * 3.5 + 3.5 * 3.5);
  const double cylinder = kPi * 3.5 * 3.5 * 10;
  const Case cases[] = {
      {"straight post", {{"draft", "0"}, {"ribs", "0"}}, -3.5, 3.5, 3.5, cylinder},
      {"negative draft stays straight", {{"draft", "-1"}, {"ribs", "0"}}, -3.5, 3.5, 3.5, cylinder},
      {"default draft widens the foot", {{"ribs", "0"}}, -base, base, base, cone},
      {"one rib along the plane's X", {{"draft", "0"}, {"ribs", "1"}}, -3.5, 3.5 + 6.3, 3.5, -1},
      {"four ribs a quarter turn apart", {{"draft", "0"}, {"ribs", "4"}}, -9.8, 9.8, 9.8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    QJsonObject params = c.params;
    // Without a core hole the post is solid and its volume can be compared with the formulas
    // above.
    params.insert("hole", "0");
    Feature* f = bossesAt(m, {0}, params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.xmin, c.xmin, 1e-6);
    EXPECT_NEAR(s.xmax, c.xmax, 1e-6);
    EXPECT_NEAR(s.ymax, c.ymax, 1e-6);
    EXPECT_NEAR(s.zmin, 0, 1e-6);
    EXPECT_NEAR(s.zmax, 10, 1e-6);
    // A volume of -1 marks the ribbed cases, which are checked by their extents only.
    if (c.volume > 0) {
      EXPECT_NEAR(s.volume, c.volume, 1e-6 * c.volume);
    }
    EXPECT_EQ(m.bodyIds(), std::vector<int>{f->id * 100});
  }
}

TEST(ScrewBoss, JoinsPostsAndDrillsOnlyThem) {
  // A 100 × 60 × 3 plate above the XY plane; the bosses grow downwards from it.
  const double plate = 100 * 60 * 3;
  // The core's radius is half the hole diameter of 2.5. Each drilled post adds about 384.8 - 49.1
  // = 335.8 to the plate's 18000.
  const double post = kPi * 3.5 * 3.5 * 10, core = kPi * 1.25 * 1.25 * 10;
  struct Case {
    const char* name;
    const char* hole;
    double volume;
    const char* lastOp;  // the tool the feature keeps for patterns
  };
  const Case cases[] = {
      {"core holes", "2.5", plate + 2 * (post - core), "cut"},
      {"hole 0 cuts nothing", "0", plate + 2 * post, "join"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("box", {{"length", "100"}, {"width", "60"}, {"height", "3"}});
    // The plate fills z 0 … 3 above the sketch plane, so flip sends the posts down to z = -10 and
    // they meet the plate at z = 0.
    Feature* f = bossesAt(m, {-20, 20}, {{"hole", c.hole}, {"draft", "0"}, {"ribs", "0"}, {"flip", true}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    // A hole running on through the plate would take another 14.7 mm³ per boss, far more than the
    // tolerance of about 0.02.
    EXPECT_NEAR(s.volume, c.volume, 1e-6 * c.volume);
    EXPECT_NEAR(s.zmin, -10, 1e-6);
    EXPECT_EQ(m.state().tools.at(f->id).op.toStdString(), c.lastOp);
    const TopoDS_Shape& body = m.state().bodies.begin()->second.shape;
    EXPECT_TRUE(tvk::test::isInside(body, gp_Pnt(-20, 0, 1.5)));  // the plate above a hole stays whole
    // The point is on the second post's axis at half height: empty when drilled, solid with hole
    // 0. The std::string makes this compare the text and not two pointers.
    EXPECT_EQ(tvk::test::isInside(body, gp_Pnt(20, 0, -5)), c.hole == std::string("0"));
  }
}

// Hole 7 equals the default outer diameter, so the post must be strictly wider than its hole. Hole
// 0 is allowed by itself, hence the case without an outer diameter fails on that diameter alone,
// and 65 is the first rib count over the limit.
TEST(ScrewBoss, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"hole as wide as the post", {{"hole", "7"}}, "Höhe > 0 und Außen- > Bohrungsdurchmesser"},
      {"negative hole", {{"hole", "-1"}}, "Höhe > 0 und Außen- > Bohrungsdurchmesser"},
      {"height 0", {{"height", "0"}}, "Höhe > 0 und Außen- > Bohrungsdurchmesser"},
      {"no outer diameter", {{"outer", "0"}, {"hole", "0"}}, "Höhe > 0 und Außen- > Bohrungsdurchmesser"},
      {"too many ribs", {{"ribs", "65"}}, "Zu viele Stützrippen (höchstens 64)"},
      {"no sketch chosen", {{"points", QJsonObject{}}}, "Skizze mit den Dompunkten wählen"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = bossesAt(m, {0}, c.params);
    m.build();
    EXPECT_EQ(f->error.toStdString(), c.error);
    // The model holds only the sketch and the boss, so a body here could only be left over from
    // the refused feature.
    EXPECT_TRUE(m.state().bodies.empty());
  }

  // Ends of lines and centres of circles are no boss points.
  Model m;
  // The sketch has points that belong to curves but no free one, so it must be reported as having
  // none.
  Feature* s = m.sketch();
  s->sketch->addLine({0, 0}, {10, 0});
  s->sketch->addCircle({20, 0}, 3);
  Feature* f = m.add("boss", {{"points", sketchRef(s)}});
  m.build();
  EXPECT_EQ(f->error.toStdString(), "Die Skizze enthält keine Punkte");
}
