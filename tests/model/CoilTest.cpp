// Coil springs built by real recomputes: size and extent, winding sense,
// direction, the square wire and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Document.h"
#include "model/MassProperties.h"
#include "model/ShapeOps.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;
using tvk::test::ShapeMeasure;

namespace {

struct Coil {
  Model m;
  Feature* f;
  explicit Coil(const QJsonObject& params) : f(m.add("coil", params)) { m.build(); }
  const TopoDS_Shape& shape() const { return m.state().bodies.begin()->second.shape; }
  bool inside(const gp_Pnt& p) const { return tvk::test::isInside(shape(), p); }
};

// The section lies in a plane through the axis and is screwed along it, so
// each turn adds its area times the circle through its centre.
double coilVolume(double area, double diameter, double pitch, double height) {
  return area * M_PI * diameter * height / pitch;
}

}  // namespace

TEST(Coil, ExtentAndVolume) {
  struct Case {
    const char* name;
    QJsonObject params;
    double zmin, zmax, height;  // of the solid; height of the helix
    double area;                // of the wire's cross-section
  };
  const double round = M_PI;  // a 2 mm wire
  const Case cases[] = {
      {"defaults", {}, -1, 41, 40, round},
      {"by height", {{"extent", "height"}, {"height", "42"}}, -1, 43, 42, round},
      {"fractional turns", {{"turns", "2.5"}}, -1, 13.5, 12.5, round},
      {"flipped grows downwards", {{"flip", true}}, -41, 1, 40, round},
      {"square wire", {{"profile", "square"}}, -1, 41, 40, 4},
      {"pitch just above the wire", {{"pitch", "2.1"}, {"turns", "3"}}, -1, 7.3, 6.3, round},
      {"diameter just above the wire", {{"diameter", "2.5"}, {"turns", "2"}}, -1, 11, 10, round},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coil coil(c.params);
    ASSERT_TRUE(coil.f->error.isEmpty()) << coil.f->error.toStdString();
    const ShapeMeasure s = coil.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.zmin, c.zmin, 0.02);
    EXPECT_NEAR(s.zmax, c.zmax, 0.02);
    const double diameter = c.params.contains("diameter") ? 2.5 : 20;
    const double pitch = c.params.contains("pitch") ? 2.1 : 5;
    const double volume = coilVolume(c.area, diameter, pitch, c.height);
    EXPECT_NEAR(s.volume, volume, 1e-3 * volume);
  }
}

TEST(Coil, StartsBesideTheAxisAndWindsByTheHand) {
  // The wire starts at (10, 0, 0); a quarter turn on its centre lies at +Y for
  // a right-hand coil about +Z and at −Y for a left-hand one.
  for (const bool leftHand : {false, true}) {
    SCOPED_TRACE(leftHand ? "left hand" : "right hand");
    Coil coil({{"leftHand", leftHand}});
    ASSERT_TRUE(coil.f->error.isEmpty()) << coil.f->error.toStdString();
    EXPECT_EQ(coil.inside(gp_Pnt(0, 10, 1.25)), !leftHand);
    EXPECT_EQ(coil.inside(gp_Pnt(0, -10, 3.75)), !leftHand);
    EXPECT_EQ(coil.inside(gp_Pnt(0, -10, 1.25)), leftHand);
    EXPECT_FALSE(coil.inside(gp_Pnt(10, 0, 2.5)));  // between the turns
  }
}

TEST(Coil, WindsAboutTheChosenAxis) {
  // About the X axis the reference direction becomes Y.
  Coil coil({{"axis", datumRef(OriginAxisX)}, {"turns", "2"}});
  ASSERT_TRUE(coil.f->error.isEmpty()) << coil.f->error.toStdString();
  const ShapeMeasure s = coil.m.onlyBody();
  EXPECT_NEAR(s.xmin, -1, 0.02);
  EXPECT_NEAR(s.xmax, 11, 0.02);
  EXPECT_TRUE(coil.inside(gp_Pnt(1.25, 0, 10)));  // a quarter turn on, towards +Z
}

TEST(Coil, SquareWireKeepsSidesParallelToTheAxis) {
  // Half a turn on, the square's centre lies at (−10, 0, 2.5); points near its
  // four corners are material, which they would not be for a round wire or a
  // square turned about the helix.
  Coil coil({{"profile", "square"}});
  ASSERT_TRUE(coil.f->error.isEmpty()) << coil.f->error.toStdString();
  for (const double dr : {-0.8, 0.8})
    for (const double dz : {-0.8, 0.8}) EXPECT_TRUE(coil.inside(gp_Pnt(-10 - dr, 0, 2.5 + dz)));
}

TEST(Coil, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"diameter 0", {{"diameter", "0"}}, "Maße müssen größer als 0 sein"},
      {"pitch negative", {{"pitch", "-5"}}, "Maße müssen größer als 0 sein"},
      {"no wire", {{"section", "0"}}, "Maße müssen größer als 0 sein"},
      {"D 2 with s 2", {{"diameter", "2"}}, "Drahtstärke muss kleiner als der Federdurchmesser sein"},
      {"turns 0", {{"turns", "0"}}, "Höhe bzw. Windungen müssen größer als 0 sein"},
      {"negative height",
       {{"extent", "height"}, {"height", "-1"}},
       "Höhe bzw. Windungen müssen größer als 0 sein"},
      {"P 2 with s 2",
       {{"pitch", "2"}},
       "Steigung muss größer als die Drahtstärke sein (sonst berühren sich die Windungen)"},
      {"too many turns", {{"turns", "201"}}, "Höchstens 200 Windungen"},
      {"too high", {{"extent", "height"}, {"height", "1.5 m"}}, "Höchstens 200 Windungen"},
      {"no axis", {{"axis", QJsonObject{{"kind", "nichts"}}}}, "Keine Achse ausgewählt"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Coil coil(c.params);
    EXPECT_EQ(coil.f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(coil.m.state().bodies.empty());
  }
}

// Long springs, where the kernel's fixed-order integration lost 13 % of the
// volume at 40 turns. Closed forms: Pappus's theorem for a section screwed
// about an axis in its own plane gives area × 2π·(D/2) per turn; the centre
// of whole turns lies on the axis at half the helix height; the skin of the
// screwed circle (wire radius r, coil radius R, c = pitch/2π) is, per radian
// of the screw motion, ∮ sqrt(ρ² + c² sin²φ) r dφ with ρ = R + r cos φ (the
// part of a point's velocity across the circle), plus the two end discs; the
// moment about the axis is 2π·turns·∫ρ³ dA = 2π·turns·π(R³r² + 3Rr⁴/4).
TEST(Coil, LongSpringsMeasureAsTheClosedFormsSay) {
  const double R = 10, r = 1, pitch = 5, c = pitch / (2 * M_PI);
  double skinPerRadian = 0;
  const int steps = 20000;  // trapezoids on a periodic integrand: exact to rounding
  for (int i = 0; i < steps; ++i) {
    const double phi = 2 * M_PI * i / steps;
    const double rho = R + r * std::cos(phi);
    skinPerRadian += std::sqrt(rho * rho + c * c * std::sin(phi) * std::sin(phi)) * r * (2 * M_PI / steps);
  }
  for (const int turns : {8, 32, 40, 60}) {
    SCOPED_TRACE(turns);
    Coil coil({{"turns", QString::number(turns)}});
    ASSERT_TRUE(coil.f->error.isEmpty()) << coil.f->error.toStdString();
    const double height = turns * pitch;
    const double volume = coilVolume(M_PI * r * r, 2 * R, pitch, height);
    EXPECT_NEAR(shapeVolume(coil.shape()), volume, 5e-3 * volume);
    const MassProperties m = massProperties(coil.shape());
    EXPECT_NEAR(m.volume, volume, 5e-3 * volume);
    const double area = 2 * M_PI * turns * skinPerRadian + 2 * M_PI * r * r;
    EXPECT_NEAR(m.area, area, 5e-3 * area);
    EXPECT_NEAR(m.centre.X(), 0, 1e-3 * R);
    EXPECT_NEAR(m.centre.Y(), 0, 1e-3 * R);
    EXPECT_NEAR(m.centre.Z(), height / 2, 1e-3 * height);
    const double axial = 2 * M_PI * turns * M_PI * (R * R * R * r * r + 0.75 * R * r * r * r * r);
    EXPECT_NEAR(m.inertia(3, 3), axial, 5e-3 * axial);
  }
}
