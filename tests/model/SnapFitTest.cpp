// Snap-fit hooks: the side profile and its placement, the strain warning per
// plastic, and the dimensions that are refused.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::kPi;
using tvk::test::Model;

namespace {

// Side area of the hook: the beam plus the nose land and the lead-in ramp.
double hookVolume(double length, double t, double width, double undercut, double leadDegrees) {
  const double lead = undercut / std::tan(leadDegrees * kPi / 180);
  const double land = std::min(0.3 * length, 1.2 * undercut);
  return width * (t * length + undercut * land + undercut * lead / 2);
}

}  // namespace

TEST(SnapFit, ProfileAndPlacement) {
  struct Case {
    const char* name;
    QJsonObject params;
    double xmin, xmax, ymin, ymax, zmin, zmax;
  };
  const Case cases[] = {
      {"defaults: nose along X, width across Y", {}, 0, 2.5, -3, 3, 0, 15},
      {"turned towards the plane's Y", {{"angle", "90 deg"}}, -3, 3, 0, 2.5, 0, 15},
      {"flipped below the plane, nose kept", {{"flip", true}}, 0, 2.5, -3, 3, -15, 0},
      {"moved within the plane", {{"x", "10"}, {"y", "-5"}}, 10, 12.5, -8, -2, 0, 15},
      {"on XZ the beam stands along -Y", {{"plane", datumRef(OriginXZ)}}, 0, 2.5, -15, 0, -3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("snaphook", c.params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_TRUE(f->warning.isEmpty()) << f->warning.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.volume, hookVolume(15, 1.5, 6, 1, 30), 1e-6);
    EXPECT_NEAR(s.xmin, c.xmin, 1e-6);
    EXPECT_NEAR(s.xmax, c.xmax, 1e-6);
    EXPECT_NEAR(s.ymin, c.ymin, 1e-6);
    EXPECT_NEAR(s.ymax, c.ymax, 1e-6);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-6);
    EXPECT_NEAR(s.zmax, c.zmax, 1e-6);
  }

  // The retaining face is flat at the foot of the nose: just below it the
  // nose is gone, just above it the nose is full.
  Model m;
  m.add("snaphook");
  m.build();
  const double foot = 15 - 1 / std::tan(kPi / 6) - 1.2;
  const TopoDS_Shape& hook = m.state().bodies.begin()->second.shape;
  EXPECT_FALSE(tvk::test::isInside(hook, gp_Pnt(2.4, 0, foot - 0.01)));
  EXPECT_TRUE(tvk::test::isInside(hook, gp_Pnt(2.4, 0, foot + 0.01)));
}

TEST(SnapFit, StrainWarningPerPlastic) {
  struct Case {
    const char* name;
    const char* length;
    const char* material;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"defaults stay below ABS", "15 mm", "abs", ""},
      {"short beam in ABS", "6", "abs",
       "Dehnung beim Einrasten 16,72 % > zulässig 2,5 % – Haken länger oder dünner machen"},
      {"PC allows 4 %", "11", "pc", ""},
      {"upper-case PC counts as ABS", "11", "PC",
       "Dehnung beim Einrasten 2,99 % > zulässig 2,5 % – Haken länger oder dünner machen"},
      {"unknown plastic counts as ABS", "11", "pe",
       "Dehnung beim Einrasten 2,99 % > zulässig 2,5 % – Haken länger oder dünner machen"},
      {"POM allows 6 %", "6", "pom",
       "Dehnung beim Einrasten 16,72 % > zulässig 6 % – Haken länger oder dünner machen"},
      {"PA allows 6 %", "9", "pa", ""},
      {"PP allows 8 %", "6", "pp",
       "Dehnung beim Einrasten 16,72 % > zulässig 8 % – Haken länger oder dünner machen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("snaphook", {{"length", c.length}, {"material", c.material}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_EQ(f->warning.toStdString(), c.warning);
    EXPECT_EQ(m.state().bodies.size(), 1u);  // a warning never stops the hook
  }
}

TEST(SnapFit, LeadAngleBelowFiveDegreesCountsAsFive) {
  double volumes[3];
  QString warnings[3];
  const char* angles[] = {"5 deg", "0 deg", "-10 deg"};
  for (int i = 0; i < 3; ++i) {
    Model m;
    Feature* f = m.add("snaphook", {{"leadAngle", angles[i]}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    volumes[i] = m.onlyBody().volume;
    warnings[i] = f->warning;
  }
  EXPECT_NEAR(volumes[0], hookVolume(15, 1.5, 6, 1, 5), 1e-6);
  EXPECT_NEAR(volumes[1], volumes[0], 1e-9);
  EXPECT_NEAR(volumes[2], volumes[0], 1e-9);
  EXPECT_FALSE(warnings[0].isEmpty());
  EXPECT_EQ(warnings[1], warnings[0]);
  EXPECT_EQ(warnings[2], warnings[0]);
}

TEST(SnapFit, JoinsTheBodyItStandsOn) {
  Model m;
  m.add("box", {{"length", "40"}, {"width", "40"}, {"height", "5"}});
  Feature* f = m.add("snaphook", {{"flip", true}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  // The hook hangs below the plate's underside and is fused with it.
  const tvk::test::ShapeMeasure s = m.onlyBody();
  EXPECT_EQ(s.solids, 1);
  EXPECT_NEAR(s.volume, 40 * 40 * 5 + hookVolume(15, 1.5, 6, 1, 30), 1e-6);
  EXPECT_NEAR(s.zmin, -15, 1e-6);
}

TEST(SnapFit, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"width 0", {{"width", "0"}}, "Maße müssen größer als 0 sein"},
      {"length 0", {{"length", "0"}}, "Maße müssen größer als 0 sein"},
      {"negative thickness", {{"thickness", "-1.5"}}, "Maße müssen größer als 0 sein"},
      {"undercut 0", {{"undercut", "0"}}, "Maße müssen größer als 0 sein"},
      // Lead-in and nose land would reach below the plane.
      // The retaining face would fall below the plane although the effective
      // beam length is still positive.
      {"profile would fold",
       {{"length", "2.4"}},
       "Haken zu kurz für Hinterschnitt und Einführschräge – Länge vergrößern"},
      {"ramp leaning back over the tip",
       {{"leadAngle", "160 deg"}},
       "Einführwinkel ergibt keine Einführschräge"},
      {"no effective beam left",
       {{"length", "2"}},
       "Haken zu kurz für Hinterschnitt und Einführschräge – Länge vergrößern"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("snaphook", c.params);
    m.build();
    EXPECT_EQ(f->error.toStdString(), c.error);
    EXPECT_TRUE(m.state().bodies.empty());
  }
}
