// The primitive solids placed on planes, their refusals, and a cut by one.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;

TEST(Primitives, PlacementAndSize) {
  struct Case {
    const char* name;
    const char* type;
    QJsonObject params;
    // World extents of the finished body, whichever plane it was placed on.
    double xmin, xmax, ymin, ymax, zmin, zmax;
    double volume;
  };
  const double pi = M_PI;
  // The default box is 50 × 30 × 20, centred on its point in the plane and rising along the
  // normal. On XZ the plane's Y runs along world Z and the normal along −Y. On YZ the plane's X
  // and Y run along world Y and Z, so x = −10 gives −10 ± 25 = −35 to 15, and y = −1 gives −16 to
  // 14. Offsets may be expression texts or plain numbers.
  const Case cases[] = {
      {"default box on XY", "box", {}, -25, 25, -15, 15, 0, 20, 30000},
      {"default box on XZ", "box", {{"plane", datumRef(OriginXZ)}}, -25, 25, -20, 0, -15, 15, 30000},
      {"box on XZ moved along the plane's Y",
       "box",
       {{"plane", datumRef(OriginXZ)}, {"y", "10"}},
       -25,
       25,
       -20,
       0,
       -5,
       25,
       30000},
      {"box on YZ with negative expression offsets",
       "box",
       {{"plane", datumRef(OriginYZ)}, {"x", "-2*5"}, {"y", -1}},
       0,
       20,
       -35,
       15,
       -16,
       14,
       30000},
      {"cylinder stands on its plane", "cylinder", {{"x", "10"}}, -5, 25, -15, 15, 0, 40, pi * 225 * 40},
      {"cylinder on XZ along -Y",
       "cylinder",
       {{"plane", datumRef(OriginXZ)}},
       -15,
       15,
       -40,
       0,
       -15,
       15,
       pi * 225 * 40},
      {"sphere centred on the point", "sphere", {{"y", "5"}}, -20, 20, -15, 25, -20, 20, 4.0 / 3 * pi * 8000},
      {"torus 60 / 12 lies in the plane", "torus", {}, -36, 36, -36, 36, -6, 6, 2 * pi * pi * 30 * 36},
      {"torus on YZ",
       "torus",
       {{"plane", datumRef(OriginYZ)}},
       -6,
       6,
       -36,
       36,
       -36,
       36,
       2 * pi * pi * 30 * 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add(c.type, c.params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    // The volume tolerance is relative, 0.03 for the box of 30000, while the extents below use an
    // absolute one.
    EXPECT_NEAR(s.volume, c.volume, 1e-6 * c.volume);
    const double tol = 1e-6;
    EXPECT_NEAR(s.xmin, c.xmin, tol);
    EXPECT_NEAR(s.xmax, c.xmax, tol);
    EXPECT_NEAR(s.ymin, c.ymin, tol);
    EXPECT_NEAR(s.ymax, c.ymax, tol);
    EXPECT_NEAR(s.zmin, c.zmin, tol);
    EXPECT_NEAR(s.zmax, c.zmax, tol);
    // The single body's id is the feature id times 100; the combine test below looks up its sphere
    // by the same rule.
    EXPECT_EQ(m.bodyIds(), std::vector<int>{f->id * 100});
  }
}

TEST(Primitives, RefuseDimensionsBeforeThePlane) {
  // Every case also names a plane that does not exist: the dimensions are
  // checked first, so their message wins.
  const QJsonObject gone{{"kind", "feature"}, {"id", 99}};
  // The first field doubles as the feature type passed to add(). A tube equal to the ring is
  // refused, and so is −20 in −10, where the tube is the smaller number, so comparing the two is
  // not enough. 1e308*10 overflows a double to infinity.
  const tvk::test::Refusal cases[] = {
      {"box", {{"length", "0"}}, "Maße müssen größer als 0 sein"},
      {"box", {{"height", "-1"}}, "Maße müssen größer als 0 sein"},
      {"cylinder", {{"diameter", "0"}}, "Maße müssen größer als 0 sein"},
      {"cylinder", {{"height", "0"}}, "Maße müssen größer als 0 sein"},
      {"sphere", {{"diameter", "0"}}, "Durchmesser muss größer als 0 sein"},
      {"torus",
       {{"diameter", "60"}, {"tube", "60"}},
       "Rohrdurchmesser muss kleiner als der Ringdurchmesser sein"},
      {"torus",
       {{"diameter", "60"}, {"tube", "0"}},
       "Rohrdurchmesser muss kleiner als der Ringdurchmesser sein"},
      {"torus",
       {{"diameter", "-10"}, {"tube", "-20"}},
       "Rohrdurchmesser muss kleiner als der Ringdurchmesser sein"},
      {"box", {{"width", "b"}}, "Breite: Unbekannter Name „b“"},
      {"box", {{"length", "1e308*10"}}, "Länge: Ergebnis ist keine endliche Zahl"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    QJsonObject params = c.params;
    params.insert("plane", gone);
    // The other dimensions keep their defaults, so the values given in the case are what is
    // refused.
    Feature* f = m.add(c.name, params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().bodies.empty());
  }
  Model m;
  // With default dimensions the same missing plane is reported, which shows that the messages
  // above really came first.
  Feature* f = m.add("box", {{"plane", gone}});
  m.build();
  EXPECT_EQ(f->error, QStringLiteral("Bezugsebene existiert nicht mehr"));
}

TEST(Primitives, CombineWithTheBodiesTheyReach) {
  Model m;
  m.add("box", {{"height", "40"}});
  // The cylinder rises to 50 and so passes out through the top of the box at 40; only 40 of its
  // height removes material.
  Feature* cut = m.add("cylinder", {{"diameter", "10"}, {"height", "50"}, {"op", "cut"}});
  // The default sphere has radius 20 and spans x from 480 to 520, far from the box, which ends at
  // 25.
  Feature* far = m.add("sphere", {{"x", "500"}, {"op", "join"}});
  m.build();
  ASSERT_TRUE(cut->error.isEmpty()) << cut->error.toStdString();
  // The box and the sphere; the cut changes the box and leaves no body of its own.
  ASSERT_EQ(m.state().bodies.size(), 2u);
  const tvk::test::ShapeMeasure box = tvk::test::measure(m.state().bodies.begin()->second.shape);
  // 60000 less a bore of radius 5 and depth 40, about 3141.6, leaves about 56858.4.
  EXPECT_NEAR(box.volume, 50 * 30 * 40 - M_PI * 25 * 40, 1e-3);
  EXPECT_TRUE(m.state().bodies.count(far->id * 100));  // a join that meets nothing is a new body
}
