// Spur gears built by real recomputes: the solid and its name, the refusals,
// the undercut notice, the bore and the mating gear.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <QJsonDocument>
#include <cmath>

#include "model/Document.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::isInside;
using tvk::test::Model;

namespace {

// Builds gear features through a full recompute and inspects the resulting bodies. A test adds the
// feature with its parameters as text, calls build, and only then reads the feature's error and
// warning and the bodies in the model state. Bodies are keyed by feature id times 100 plus an
// index, which is how a gear and its mate are told apart. Solids are checked by extents, volume
// and point probes; the centre of mass serves to locate the mate, whose teeth are spread evenly
// around its axis.
gp_Pnt centreOfMass(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.CentreOfMass();
}

}  // namespace

TEST(Gear, DefaultGearIsNamedAndHasTheRightSize) {
  Model m;
  Feature* f = m.add("gear");
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_TRUE(f->warning.isEmpty()) << f->warning.toStdString();
  ASSERT_EQ(m.bodyIds(), std::vector<int>{f->id * 100});
  const Body& body = m.state().bodies.begin()->second;
  EXPECT_EQ(body.name, QString::fromUtf8("Zahnrad m2 z20"));
  const tvk::test::ShapeMeasure s = tvk::test::measure(body.shape);
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.solids, 1);
  EXPECT_NEAR(s.zmin, 0, 1e-6);
  EXPECT_NEAR(s.zmax, 10, 1e-6);
  EXPECT_NEAR(s.xmax, 22, 1e-3);  // tooth 0 points along X
  // Teeth and spaces share the annulus between root and tip about evenly.
  const double ring = M_PI * (22 * 22 - 17.5 * 17.5) * 10;
  // Root cylinder 9621 plus half the ring of 5584 gives about 12413, with a tolerance of 558.
  // Solid discs of root or tip radius would both miss it.
  EXPECT_NEAR(s.volume, M_PI * 17.5 * 17.5 * 10 + ring / 2, 0.1 * ring);
  // Radius 21 lies between root 17.5 and tip 22, so the probe tells tooth from space. Half a pitch
  // on, at π/20, comes the middle of the gap.
  EXPECT_TRUE(isInside(body.shape, gp_Pnt(21, 0, 5)));  // tooth 0
  EXPECT_FALSE(isInside(body.shape, gp_Pnt(21 * std::cos(M_PI / 20), 21 * std::sin(M_PI / 20), 5)));  // space
}

TEST(Gear, RefusesValuesOutsideTheLimits) {
  // The limits belong to the accepted range, so these rows step just past them. 1e12 does not fit
  // a 32-bit int, so the count has to be checked before it is narrowed. Bore 31 leaves a wall of
  // (35 − 31) / 2 = 2 mm to the root circle and is refused.
  const tvk::test::Refusal cases[] = {
      {"module 0", {{"module", "0"}}, "Modul und Breite müssen größer als 0 sein"},
      {"width negative", {{"width", "-1"}}, "Modul und Breite müssen größer als 0 sein"},
      {"5 teeth", {{"teeth", "5"}}, "Zähnezahl 6 … 400"},
      {"401 teeth", {{"teeth", "401"}}, "Zähnezahl 6 … 400"},
      {"huge tooth count", {{"teeth", "1e12"}}, "Zähnezahl 6 … 400"},
      {"9 degrees", {{"pressure", "9 deg"}}, "Eingriffswinkel 10° … 30°"},
      {"31 degrees", {{"pressure", "31"}}, "Eingriffswinkel 10° … 30°"},
      {"mate of 401 teeth", {{"mate", "401"}}, "Gegenrad: höchstens 400 Zähne"},
      {"bore 31", {{"bore", "31 mm"}}, "Bohrung zu groß für den Fußkreis"},
      {"pointed teeth",
       {{"teeth", "12"}, {"shift", "1.0"}},
       "Zahnform nicht möglich – Zähne zu spitz (Profilverschiebung oder Kopfhöhe verringern)"},
      {"pointed mating gear",
       {{"shift", "-1.5"}, {"mate", "12"}},
       "Zahnform nicht möglich – Zähne zu spitz (Profilverschiebung oder Kopfhöhe verringern)"},
  };
  // A refused mate also takes the first gear with it: no body may remain in any row.
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("gear", c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().bodies.empty());
  }
}

TEST(Gear, AcceptsTheLimits) {
  // Only errors are checked here, not warnings: 6 teeth at shift 0.3 are still below the undercut
  // limit of 0.649, which must not stop the gear. Bore 30.9 leaves a wall of 2.05 mm. Pressure
  // angles without a unit count as degrees.
  const QJsonObject cases[] = {
      {{"teeth", "6"}, {"shift", "0.3"}},
      {{"teeth", "400"}, {"module", "0.5"}},
      {{"pressure", "10"}},
      {{"pressure", "30"}},
      {{"bore", "30.9"}},
  };
  for (const QJsonObject& params : cases) {
    SCOPED_TRACE(QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString());
    Model m;
    Feature* f = m.add("gear", params);
    m.build();
    EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    ASSERT_EQ(m.state().bodies.size(), 1u);
    EXPECT_TRUE(tvk::test::measure(m.state().bodies.begin()->second.shape).valid);
  }
}

TEST(Gear, UndercutNoticeRecommendsAShift) {
  struct Case {
    const char* teeth;
    const char* shift;
    const char* warning;
  };
  // The notice shows the least shift to two decimals: 0.298 becomes 0,3 and 0.0057 becomes 0,01.
  // The last row enters the recommended 0.3 and expects the notice to be gone.
  const Case cases[] = {
      {"12", "0", "Unterschnitt zu erwarten – Profilverschiebung x ≥ 0,3 empfohlen"},
      {"17", "0", "Unterschnitt zu erwarten – Profilverschiebung x ≥ 0,01 empfohlen"},
      {"18", "0", ""},
      {"12", "0.3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.teeth);
    Model m;
    Feature* f = m.add("gear", {{"teeth", c.teeth}, {"shift", c.shift}});
    m.build();
    EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_EQ(f->warning, QString::fromUtf8(c.warning));
    EXPECT_EQ(m.state().bodies.size(), 1u);
  }
}

TEST(Gear, BoreIsCutThroughTheCentre) {
  Model m;
  m.add("gear", {{"bore", "10"}});
  m.build();
  const TopoDS_Shape& gear = m.state().bodies.begin()->second.shape;
  // The parameter is a diameter, so the wall begins at radius 5.
  EXPECT_FALSE(isInside(gear, gp_Pnt(4.9, 0, 5)));
  EXPECT_TRUE(isInside(gear, gp_Pnt(5.1, 0, 5)));
  Model plain;
  plain.add("gear");
  plain.build();
  // Subtracting the plain gear cancels the tooth shape, so only the bore cylinder of about 785.4
  // is left and the tolerance can be tight.
  EXPECT_NEAR(plain.onlyBody().volume - m.onlyBody().volume, M_PI * 25 * 10, 1e-3);
}

TEST(Gear, NamesShowTheModuleWithADecimalComma) {
  struct Case {
    const char* module;
    const char* name;
  };
  // The module may be an expression; 1/3 is shown rounded to three decimals, while 1.25 keeps its
  // two.
  const Case cases[] = {
      {"2", "Zahnrad m2 z20"}, {"1.25", "Zahnrad m1,25 z20"}, {"1/3", "Zahnrad m0,333 z20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Model m;
    m.add("gear", {{"module", c.module}});
    m.build();
    ASSERT_EQ(m.state().bodies.size(), 1u);
    EXPECT_EQ(m.state().bodies.begin()->second.name, QString::fromUtf8(c.name));
  }
}

TEST(Gear, MatingGearMeshesBesideTheFirst) {
  Model m;
  Feature* f = m.add("gear", {{"mate", "30"}, {"x", "5"}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  ASSERT_EQ(m.bodyIds(), (std::vector<int>{f->id * 100, f->id * 100 + 1}));
  const Body& first = m.state().bodies.at(f->id * 100);
  const Body& mate = m.state().bodies.at(f->id * 100 + 1);
  EXPECT_EQ(mate.name, QString::fromUtf8("Zahnrad m2 z30"));
  // Centre distance 2 · (20 + 30) / 2 along X from the first centre.
  const double cx = 5 + 50;
  const gp_Pnt c = centreOfMass(mate.shape);
  EXPECT_NEAR(c.X(), cx, 1e-3);
  EXPECT_NEAR(c.Y(), 0, 1e-3);
  // Across the line of centres a space of the mate lies opposite tooth 0,
  // with the mate's neighbouring teeth half a pitch to either side.
  const double r = 29;
  // The point x = 26 is 21 from the first centre, inside tooth 0, and 29 from the mate's centre,
  // between its root at 27.5 and its tip at 32.
  EXPECT_TRUE(isInside(first.shape, gp_Pnt(cx - r, 0, 5)));
  EXPECT_FALSE(isInside(mate.shape, gp_Pnt(cx - r, 0, 5)));
  const double beside = M_PI + M_PI / 30;
  EXPECT_TRUE(isInside(mate.shape, gp_Pnt(cx + r * std::cos(beside), r * std::sin(beside), 5)));
  // Meshing involutes touch without overlapping.
  const TopoDS_Shape common = BRepAlgoAPI_Common(first.shape, mate.shape).Shape();
  // Each tooth is exactly half a pitch thick, so the flanks meet without play. The small allowance
  // covers numerical slivers where they touch.
  EXPECT_LT(shapeVolume(common), 1e-3);
}

// Too few teeth for a mate mean no mate, while too many are refused with an error.
TEST(Gear, MateBelowSixTeethMakesNone) {
  Model m;
  m.add("gear", {{"mate", "5"}});
  m.build();
  EXPECT_EQ(m.state().bodies.size(), 1u);
}

TEST(Gear, CutGearStillAddsItsMateAsANewBody) {
  Model m;
  Feature* box = m.add("box", {{"length", "60"}, {"width", "60"}, {"height", "5"}});
  Feature* f = m.add("gear", {{"op", "cut"}, {"mate", "30"}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  // The cutting gear leaves no body of its own, so the mate takes index 0 here instead of the 1 it
  // has beside a first gear.
  ASSERT_EQ(m.bodyIds(), (std::vector<int>{box->id * 100, f->id * 100}));
  // The bound only asks for a clear bite: even a quarter of the gear over 5 mm of height removes
  // about 1550.
  EXPECT_LT(tvk::test::measure(m.state().bodies.at(box->id * 100).shape).volume, 60 * 60 * 5 - 1000);
  EXPECT_EQ(m.state().bodies.at(f->id * 100).name, QString::fromUtf8("Zahnrad m2 z30"));
}
