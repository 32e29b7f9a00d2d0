// The sketch feature in recomputes: its placed plane, dimensions driven by
// expressions, and the notices it leaves while it still publishes the sketch.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::Model;

TEST(SketchFeature, PlacesItsPlaneFromTheReferenceAndTheOffset) {
  struct Case {
    const char* name;
    QJsonObject params;
    bool dropPlane;
    gp_Pnt origin;
    gp_Dir normal;
  };
  const Case cases[] = {
      {"no plane", {}, true, gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)},
      {"offset 10", {{"offset", "10"}}, true, gp_Pnt(0, 0, 10), gp_Dir(0, 0, 1)},
      {"XZ offset as number",
       {{"plane", datumRef(OriginXZ)}, {"offset", 5}},
       false,
       gp_Pnt(0, -5, 0),
       gp_Dir(0, -1, 0)},
      {"negative offset expression",
       {{"plane", datumRef(OriginYZ)}, {"offset", "-2 cm"}},
       false,
       gp_Pnt(-20, 0, 0),
       gp_Dir(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* s = m.add("sketch", c.params);
    if (c.dropPlane) s->params.remove("plane");
    m.build();
    ASSERT_TRUE(s->error.isEmpty()) << s->error.toStdString();
    const gp_Ax3& plane = m.state().planes.at(s->id);
    EXPECT_LT(plane.Location().Distance(c.origin), 1e-9);
    EXPECT_TRUE(plane.Direction().IsEqual(c.normal, 1e-12));
    const SketchEntry& entry = m.state().sketches.at(s->id);
    EXPECT_EQ(entry.sketch, s->sketch.get());
    EXPECT_EQ(entry.featureId, s->id);
    EXPECT_LT(entry.plane.Location().Distance(c.origin), 1e-9);
  }
}

TEST(SketchFeature, RefusesAMissingSketchAndAFailingOffset) {
  Model m;
  Feature* bare = m.add("sketch");
  bare->sketch.reset();
  Feature* badOffset = m.add("sketch", {{"offset", "q + 1"}});
  m.build();
  EXPECT_EQ(bare->error, QStringLiteral("Skizzendaten fehlen"));
  EXPECT_EQ(badOffset->error, QStringLiteral("Versatz: Unbekannter Name „q“"));
  EXPECT_FALSE(m.state().sketches.count(bare->id));
  EXPECT_FALSE(m.state().planes.count(badOffset->id));
}

namespace {

// A document with one parameter and a sketch of two lines from the origin,
// one along +u and one to (10, dy), for dimensions between them.
struct TwoLines {
  Feature* feature;
  std::int32_t a;
  std::int32_t b;
};

TwoLines twoLines(Model& m, const char* parameter, const char* expr, double dy) {
  Parameter p;
  p.name = QString::fromUtf8(parameter);
  p.expr = QString::fromUtf8(expr);
  m.doc.parameters.push_back(p);
  Feature* s = m.sketch();
  tvk::sketch::Sketch& sk = *s->sketch;
  const std::int32_t o = sk.addPoint({0, 0});
  const std::int32_t a = sk.addLine(o, sk.addPoint({10, 0}));
  const std::int32_t b = sk.addLine(o, sk.addPoint({10, dy}));
  return {s, a, b};
}

}  // namespace

// Two lines from the origin, one along +u and one at about −29° below it, and
// one dimension between them whose expression drives it.
TEST(SketchFeature, DrivesDimensionsFromTheirExpressions) {
  struct Dim {
    int type;
    double value;
    const char* expression;
    bool driven;
  };
  struct Case {
    const char* name;
    std::vector<Dim> dims;
    std::vector<std::optional<double>> expected;  // nothing: not checked
    const char* warning;
  };
  const double quarter = M_PI / 4;
  const Case cases[] = {
      {"angle keeps its stored sign", {{tvk::sketch::Angle, -0.5, "45", false}}, {-quarter}, ""},
      {"negative expression gives the size", {{tvk::sketch::Angle, -0.5, "-45", false}}, {-quarter}, ""},
      {"positive angle", {{tvk::sketch::Angle, 0.5, "90/2", false}}, {quarter}, ""},
      {"length with units and a parameter",
       {{tvk::sketch::Distance, 10, "breite / 2 + 1 cm", false}},
       {25.0},
       ""},
      {"failing expression keeps the value and warns",
       {{tvk::sketch::Distance, 10, "q", false}},
       {10.0},
       "Bemaßung d1: Unbekannter Name „q“"},
      {"infinite result keeps the value and warns",
       {{tvk::sketch::Distance, 10, "1e999", false}},
       {10.0},
       "Bemaßung d1: Ergebnis ist keine endliche Zahl"},
      {"undefined result keeps the value and warns",
       {{tvk::sketch::Distance, 10, "5 % 0", false}},
       {10.0},
       "Bemaßung d1: Ergebnis ist keine endliche Zahl"},
      {"driven dimension is not evaluated", {{tvk::sketch::Distance, 10, "q", true}}, {}, ""},
      {"dimension naming itself keeps its value",
       {{tvk::sketch::Distance, 10, "d1 + 1", false}},
       {10.0},
       "Bemaßung d1: Zirkulärer Bezug"},
      {"dimensions naming each other keep their values",
       {{tvk::sketch::Distance, 10, "d2 + 1", false}, {tvk::sketch::Distance, 10, "d1", false}},
       {10.0, 10.0},
       "Bemaßung d2: Zirkulärer Bezug"},
      {"a chain without a loop is no loop",
       {{tvk::sketch::Distance, 10, "d2", false}, {tvk::sketch::Distance, 10, "breite - 20", false}},
       {10.0, 10.0},
       ""},
      {"the later failure is shown",
       {{tvk::sketch::Distance, 10, "q", false}, {tvk::sketch::Distance, 10, "r", false}},
       {},
       "Bemaßung d2: Unbekannter Name „r“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const auto [s, a, b] = twoLines(m, "breite", "30", -5.5);
    tvk::sketch::Sketch& sk = *s->sketch;
    std::vector<std::int32_t> ids;
    for (const Dim& d : c.dims) {
      const std::int32_t id = d.type == tvk::sketch::Angle ? sk.addConstraint(d.type, a, b, -1, d.value)
                                                           : sk.addConstraint(d.type, b, -1, -1, d.value);
      tvk::sketch::Constraint* k = sk.findConstraint(id);
      k->expression = d.expression;
      k->driven = d.driven;
      ids.push_back(id);
    }
    m.build();
    EXPECT_TRUE(s->error.isEmpty()) << s->error.toStdString();
    EXPECT_EQ(s->warning, QString::fromUtf8(c.warning));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      if (!c.expected[i]) continue;
      EXPECT_NEAR(sk.findConstraint(ids[i])->value, *c.expected[i], 1e-12);
    }
    EXPECT_TRUE(m.state().sketches.count(s->id));
  }
}

// The sketch feature runs on every recompute, so a dimension's expression must
// give the same angle each time instead of mirroring the sketch on every run.
TEST(SketchFeature, AngleExpressionsGiveTheSameSketchOnEveryRecompute) {
  for (const char* expression : {"45", "-45", "-w"}) {
    for (const double stored : {0.5, -0.5}) {
      SCOPED_TRACE(std::string(expression) + " from " + std::to_string(stored));
      Model m;
      const auto [s, a, b] = twoLines(m, "w", "45", 5 * stored);
      tvk::sketch::Sketch& sk = *s->sketch;
      tvk::sketch::Constraint* k = sk.findConstraint(sk.addConstraint(tvk::sketch::Angle, a, b, -1, stored));
      k->expression = expression;
      m.build();
      const double first = k->value;
      // The size comes from the expression; the side stays the one drawn.
      EXPECT_NEAR(first, std::copysign(M_PI / 4, stored), 1e-12);
      for (int run = 0; run < 2; ++run) {
        m.build();
        EXPECT_EQ(k->value, first);
      }
    }
  }
}

TEST(SketchFeature, UnsolvableSketchWarnsAndStaysUsable) {
  Model m;
  Feature* s = m.sketch();
  tvk::sketch::Sketch& sk = *s->sketch;
  const std::int32_t bottom = tvk::test::addRectangle(sk, {0, 0}, {50, 30})[0];
  sk.addConstraint(tvk::sketch::Distance, bottom, -1, -1, 50);
  sk.addConstraint(tvk::sketch::Distance, bottom, -1, -1, 60);
  // An expression error comes first and is replaced by the solver's notice.
  sk.constraints.front().expression.assign(1, 'q');
  Feature* extrude = m.add("extrude", {{"profile", tvk::test::wholeSketch(s)}});
  m.build();
  EXPECT_TRUE(s->error.isEmpty()) << s->error.toStdString();
  EXPECT_EQ(s->warning, QStringLiteral("Skizze ist überbestimmt oder widersprüchlich"));
  EXPECT_TRUE(m.state().planes.count(s->id));
  EXPECT_TRUE(extrude->error.isEmpty()) << extrude->error.toStdString();
  EXPECT_EQ(m.state().bodies.size(), 1u);
}

// A sketch dimension may follow a dimension of a sketch that the chain of keys
// does not pass before it: a later sketch, or a suppressed earlier one. When
// that one changes, the features built on the driven sketch must follow in the
// same recompute instead of coming from the cache with the old size.
TEST(SketchFeature, FeaturesOnASketchFollowADimensionItTakesFromAnotherSketch) {
  struct Case {
    const char* what;
    bool sourceFirst;
    bool suppressed;
  };
  const Case cases[] = {{"later sketch", false, false}, {"suppressed earlier sketch", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    tvk::sketch::Constraint* width = nullptr;
    const auto addSource = [&] {
      Feature* s = m.sketch();
      s->suppressed = c.suppressed;
      tvk::sketch::Sketch& sk = *s->sketch;
      const std::int32_t line = sk.addLine(sk.addPoint({0, 0}), sk.addPoint({50, 0}));
      width = sk.findConstraint(sk.addConstraint(tvk::sketch::Distance, line, -1, -1, 50));
      width->name = "w";
    };
    if (c.sourceFirst) addSource();
    Feature* driven = m.sketch();
    tvk::sketch::Sketch& sk = *driven->sketch;
    const std::int32_t bottom = tvk::test::addRectangle(sk, {0, 0}, {50, 30})[0];
    tvk::sketch::Constraint* driving =
        sk.findConstraint(sk.addConstraint(tvk::sketch::Distance, bottom, -1, -1, 50));
    ASSERT_NE(driving, nullptr);
    driving->expression = "w";
    Feature* extrude = m.add("extrude", {{"profile", tvk::test::wholeSketch(driven)}});
    if (!c.sourceFirst) addSource();
    m.build();
    ASSERT_TRUE(extrude->error.isEmpty()) << extrude->error.toStdString();
    EXPECT_NEAR(m.onlyBody().dx(), 50, 1e-6);

    width->value = 70;
    m.build();
    EXPECT_NEAR(m.onlyBody().dx(), 70, 1e-6);
  }
}
