// The hole: where it drills, its sizes and shapes, thread marks, modelled
// turns and refusals. The sketch lies on XY under a 50 × 30 × 20 block
// standing on it, so the holes are drilled with "flip" upwards into the block.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;

namespace {

const double kBlock = 50 * 30 * 20;
const double kTan59 = std::tan(59 * M_PI / 180);

// A block on XY and a sketch on XY with free points at the given positions.
struct Drilling {
  Model m;
  Feature* sketch;
  explicit Drilling(std::initializer_list<tvk::sketch::Vec2> points = {{0, 0}}) {
    m.add("box");
    sketch = m.sketch();
    for (const auto& p : points) sketch->sketch->addPoint(p);
  }
  Feature* hole(QJsonObject params) {
    params.insert("points", QJsonObject{{"id", sketch->id}});
    if (!params.contains("flip")) params.insert("flip", true);
    Feature* f = m.add("hole", params);
    m.build();
    return f;
  }
  double removed() const { return kBlock - m.totalVolume(); }
};

double cylinder(double d, double h) {
  return M_PI * d * d / 4 * h;
}
double tipCone(double d) {
  return cylinder(d, d / 2 / kTan59) / 3;
}

}  // namespace

TEST(Hole, SizesAndShapes) {
  struct Case {
    const char* name;
    QJsonObject params;
    double removed;
  };
  const double csinkDepth = (12.6 / 2 - 3) / std::tan(M_PI / 4);
  const Case cases[] = {
      {"default: 6 × 10 with a 118° tip", {}, cylinder(6, 10) + tipCone(6)},
      {"no tip", {{"tip", false}}, cylinder(6, 10)},
      {"free diameter", {{"diameter", "4 mm"}, {"depth", "15"}}, cylinder(4, 15) + tipCone(4)},
      {"M8 clearance", {{"thread", "M8"}, {"fit", "clear"}}, cylinder(9, 10) + tipCone(9)},
      {"M8 tap drill", {{"thread", "M8"}, {"fit", "tap"}}, cylinder(6.8, 10) + tipCone(6.8)},
      {"M8 threaded", {{"thread", "M8"}, {"fit", "threaded"}}, cylinder(6.8, 10) + tipCone(6.8)},
      {"a name outside the table drills the diameter",
       {{"thread", "M7"}, {"fit", "clear"}},
       cylinder(6, 10) + tipCone(6)},
      {"through all: no tip, whatever the depth", {{"extent", "all"}, {"depth", "3"}}, cylinder(6, 20)},
      {"counterbore", {{"kind", "cbore"}}, cylinder(11, 6.4) + cylinder(6, 10 - 6.4) + tipCone(6)},
      {"countersink",
       {{"kind", "csink"}},
       M_PI * csinkDepth / 3 * (6.3 * 6.3 + 6.3 * 3 + 9) + cylinder(6, 10 - csinkDepth) + tipCone(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drilling d;
    Feature* f = d.hole(c.params);
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_NEAR(d.removed(), c.removed, 1e-6 * kBlock);
    EXPECT_TRUE(d.m.onlyBody().valid);
  }
}

TEST(Hole, PointsOfTheSketch) {
  // Free points win over circle centres; construction points count.
  Drilling d({{-10, 0}});
  const int cons = d.sketch->sketch->addPoint({10, 5});
  d.sketch->sketch->findEntity(cons)->construction = true;
  d.sketch->sketch->addCircle({0, 0}, 3);
  Feature* f = d.hole({{"thread", "M6"}, {"fit", "threaded"}});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_TRUE(f->warning.isEmpty());
  ASSERT_EQ(d.m.state().threads.size(), 2u);
  EXPECT_TRUE(d.m.state().threads[0].point.IsEqual(gp_Pnt(-10, 0, 0), 1e-9));
  EXPECT_TRUE(d.m.state().threads[1].point.IsEqual(gp_Pnt(10, 5, 0), 1e-9));

  // Without free points the centres of the circles are drilled, not of
  // construction circles nor arcs.
  Drilling c({});
  c.sketch->sketch->addCircle({5, 0}, 2);
  c.sketch->sketch->addCircle({-5, 0}, 2, true);
  c.sketch->sketch->addArc({0, 8}, {1, 8}, {0, 9});
  const Feature* centred = c.hole({{"thread", "M6"}, {"fit", "threaded"}});
  ASSERT_EQ(c.m.state().threads.size(), 1u);
  EXPECT_TRUE(c.m.state().threads[0].point.IsEqual(gp_Pnt(5, 0, 0), 1e-9));
  // ... and the feature says so, since nobody placed a point there.
  EXPECT_EQ(centred->warning,
            QStringLiteral("Die Skizze enthält keine Punkte – gebohrt am Mittelpunkt des Kreises"));
  Drilling two({});
  two.sketch->sketch->addCircle({5, 0}, 2);
  two.sketch->sketch->addCircle({-5, 0}, 2);
  EXPECT_EQ(two.hole({{"diameter", 3}})->warning,
            QStringLiteral("Die Skizze enthält keine Punkte – gebohrt an den Mittelpunkten der 2 Kreise"));
}

TEST(Hole, ThreadMarks) {
  struct Case {
    const char* name;
    QJsonObject params;
    double length;
    const char* label;
  };
  const Case cases[] = {
      {"full thread stops short of the hole's start", {{"depth", "20"}}, 19.95, "M10 – 19,95 tief"},
      {"limited thread", {{"threadExtent", "dist"}, {"threadDepth", "8"}}, 8, "M10 – 8 tief"},
      {"limited thread beyond the hole",
       {{"threadExtent", "dist"}, {"threadDepth", "30"}},
       10,
       "M10 – 10 tief"},
      {"through all reaches the far wall", {{"extent", "all"}}, 20, "M10 – durchgehend"},
      {"left hand", {{"leftHand", true}}, 9.95, "M10-LH – 9,95 tief"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drilling d({{0, 0}, {10, 0}});
    QJsonObject params = c.params;
    params.insert("thread", "M10");
    params.insert("fit", "threaded");
    Feature* f = d.hole(params);
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    ASSERT_EQ(d.m.state().threads.size(), 2u);
    for (const HoleMark& mark : d.m.state().threads) {
      EXPECT_NEAR(mark.length, c.length, 1e-6);
      EXPECT_EQ(mark.label, QString::fromUtf8(c.label));
      EXPECT_TRUE(mark.direction.IsEqual(gp::DZ(), 1e-12));
      EXPECT_DOUBLE_EQ(mark.majorDiameter, 10);
      EXPECT_DOUBLE_EQ(mark.minorDiameter, 8.5);
      EXPECT_DOUBLE_EQ(mark.pitch, 1.5);
      EXPECT_TRUE(mark.internal);
      EXPECT_FALSE(mark.modeled);
      EXPECT_EQ(mark.featureId, f->id);
    }
    EXPECT_TRUE(d.m.state().threads[1].point.IsEqual(gp_Pnt(10, 0, 0), 1e-9));
  }

  // Clearance and tap-drill holes leave no mark.
  for (const char* fit : {"clear", "tap"}) {
    Drilling d;
    d.hole({{"thread", "M10"}, {"fit", fit}});
    EXPECT_TRUE(d.m.state().threads.empty()) << fit;
  }
}

TEST(Hole, Refusals) {
  Drilling d;
  const QJsonObject points{{"id", d.sketch->id}};
  const tvk::test::Refusal cases[] = {
      {"no sketch", {}, "Skizze mit den Bohrungspunkten auswählen"},
      {"not a sketch", {{"points", QJsonObject{{"id", 12345}}}}, "Skizze mit den Bohrungspunkten auswählen"},
      {"zero diameter", {{"points", points}, {"diameter", "0"}}, "Durchmesser muss größer als 0 sein"},
      {"negative depth", {{"points", points}, {"depth", "-1"}}, "Tiefe muss größer als 0 sein"},
      {"broken hidden value", {{"points", points}, {"csinkAngle", "1/"}}, nullptr},
      {"zero thread depth",
       {{"points", points},
        {"thread", "M6"},
        {"fit", "threaded"},
        {"threadExtent", "dist"},
        {"threadDepth", "0"}},
       "Gewindetiefe muss größer als 0 sein"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feature* f = d.m.add("hole", c.params);
    d.m.build();
    if (c.error)
      EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    else
      EXPECT_TRUE(f->error.startsWith("Senkwinkel: ")) << f->error.toStdString();
    EXPECT_TRUE(d.m.state().threads.empty());
    EXPECT_NEAR(d.removed(), 0, 1e-6);
    d.m.doc.removeFeature(f->id);
  }

  // Only construction circles: nothing to drill.
  Drilling c({});
  c.sketch->sketch->addCircle({0, 0}, 3, true);
  EXPECT_EQ(c.hole({})->error, "Die Skizze enthält keine Punkte für Bohrungen");
}

TEST(Hole, ModelledThreadTurns) {
  // Cosmetic leaves the wall smooth; modelled cuts the turns into it.
  Drilling cosmetic;
  cosmetic.hole({{"thread", "M10"}, {"fit", "threaded"}, {"tip", false}});
  Drilling modelled;
  Feature* f =
      modelled.hole({{"thread", "M10"}, {"fit", "threaded"}, {"tip", false}, {"threadModel", "modeled"}});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_NEAR(cosmetic.removed(), cylinder(8.5, 10), 1e-6 * kBlock);
  const double ring = cylinder(10, 10) - cylinder(8.5, 10);
  EXPECT_GT(modelled.removed(), cylinder(8.5, 10) + 0.2 * ring);
  EXPECT_LT(modelled.removed(), cylinder(8.5, 10) + ring);
  const tvk::test::ShapeMeasure s = modelled.m.onlyBody();
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.solids, 1);
  ASSERT_EQ(modelled.m.state().threads.size(), 1u);
  EXPECT_TRUE(modelled.m.state().threads[0].modeled);
  // The feature's tool stays the drilled hole, for patterns to repeat.
  EXPECT_NEAR(tvk::test::measure(modelled.m.state().tools.at(f->id).shape).volume, cylinder(8.5, 10.05),
              1e-6 * kBlock);
}

TEST(Hole, TurnsOnlyWhereTheHoleCut) {
  // A block whose side lies between the drilled wall (4.25) and the thread's
  // major radius (5): the hole misses it, so its turns must not groove it.
  Model m;
  m.add("box", {{"x", 29.5}});  // x from 4.5 to 54.5
  Feature* sketch = m.sketch();
  sketch->sketch->addPoint({0, 0});
  Feature* f = m.add("hole", {{"points", QJsonObject{{"id", sketch->id}}},
                              {"flip", true},
                              {"thread", "M10"},
                              {"fit", "threaded"},
                              {"threadModel", "modeled"}});
  m.build();
  EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_EQ(f->warning, "Kein Körper im Wirkbereich");
  EXPECT_NEAR(m.totalVolume(), kBlock, 1e-6);
  EXPECT_EQ(m.state().threads.size(), 1u);  // the marks still stand
}

TEST(Hole, DrillsAgainstTheNormalUnlessFlipped) {
  // Unflipped, a sketch under the block drills away from it: only the tool's
  // lead of 0.05 above the plane reaches into the block.
  Drilling d;
  Feature* f = d.hole({{"flip", false}, {"thread", "M6"}, {"fit", "threaded"}});
  EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_NEAR(d.removed(), cylinder(5, 0.05), 1e-6);
  ASSERT_EQ(d.m.state().threads.size(), 1u);
  EXPECT_TRUE(d.m.state().threads[0].direction.IsEqual(-gp::DZ(), 1e-12));
}

// A hole whose points lie beside the block removes nothing: it builds, and
// says that it changed no body; one that drills does not.
TEST(Hole, ThatMissesTheBodySaysSo) {
  Drilling beside({{200, 200}});
  const Feature* missed = beside.hole({});
  EXPECT_TRUE(missed->error.isEmpty());
  EXPECT_EQ(missed->warning, QStringLiteral("Kein Körper im Wirkbereich"));
  EXPECT_NEAR(beside.removed(), 0, 1e-6);

  Drilling inside;
  const Feature* drilled = inside.hole({});
  EXPECT_TRUE(drilled->warning.isEmpty());
  EXPECT_GT(inside.removed(), 0);
  // Sketches and datums change no body by nature and are not told so.
  EXPECT_TRUE(inside.sketch->warning.isEmpty());
  Feature* plane = inside.m.add("plane");
  inside.m.build();
  EXPECT_TRUE(plane->error.isEmpty()) << plane->error.toStdString();
  EXPECT_TRUE(plane->warning.isEmpty());
}
