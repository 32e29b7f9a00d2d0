// Ribs between a sketch line and an L-shaped body: the wall that fills the
// region the body closes off, and the sketches and placements that give none.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <functional>

#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;
using tvk::test::sketchRef;

namespace {

// An L in the XZ section, 40 deep along Y from y0: a 50 × 10 floor from the
// origin and a 10 thick wall 50 high at x 0 … 10; the inner corner at (10, 10).
constexpr double kLVolume = 50 * 40 * 10 + 10 * 40 * 40;

// The box's x and y give its middle, so y0 + 20 puts the 40 deep body at y0 … y0 + 40. Both boxes
// stand on z = 0 and overlap in the corner, so the joined wall adds only the 40 above the floor:
// 50·40·10 + 10·40·40 = 36000.
void addLBody(Model& m, double y0) {
  const QString y = QString::number(y0 + 20);
  m.add("box", {{"length", "50"}, {"width", "40"}, {"height", "10"}, {"x", "25"}, {"y", y}});
  m.add("box", {{"length", "10"}, {"width", "40"}, {"height", "50"}, {"x", "5"}, {"y", y}, {"op", "join"}});
}

using SketchLines = std::function<void(tvk::sketch::Sketch&)>;

// Builds the L body, a sketch on the XZ plane with the given curves, and a rib on it.
Feature* ribOn(Model& m, double y0, const SketchLines& draw, QJsonObject params = {}) {
  // The body has to come before the rib in the feature list, since a rib with no body to join is
  // refused. The first box also has to stay the first feature, because the tests find the body's
  // owner and id through it.
  addLBody(m, y0);
  // On this plane a sketch point (u, v) lies at x = u, z = v, so the curves can be read straight
  // against the L's section.
  Feature* s = m.sketch(datumRef(OriginXZ));
  draw(*s->sketch);
  // A sketch passed by the caller wins, which lets the refusal test hand in an empty reference.
  if (!params.contains("sketch")) params.insert("sketch", sketchRef(s));
  Feature* rib = m.add("rib", params);
  m.build();
  return rib;
}

}  // namespace

// Each expected gain is the area between line and body in the XZ section times the thickness,
// worked out by hand in the table.
TEST(Rib, FillsTheRegionTheBodyClosesOff) {
  struct Case {
    const char* name;
    SketchLines draw;
    const char* thickness;
    double added;  // mm³
  };
  const Case cases[] = {
      {"line across the inner corner",
       [](auto& s) {
         // With the corner at (10, 10) the line closes off a right triangle with legs of 20, which
         // is 200 mm².
         s.addLine({10, 30}, {30, 10});
       },
       "3", 200 * 3},
      {"thickness from an expression",
       [](auto& s) {
         s.addLine({10, 30}, {30, 10});
       },
       "2 mm", 200 * 2},
      {"line ends inside the body",
       [](auto& s) {
         // The line x + z = 35 leaves the wall at (10, 25) and enters the floor at (25, 10). Only
         // the triangle outside the body counts: 15 · 15 / 2 = 112.5.
         s.addLine({5, 30}, {30, 5});
       },
       "3", 112.5 * 3},
      // The slab, 0.02 longer than the line at each end, meets the wall
      // face whole: the rib bridges the gap without its ends touching.
      {"line in front of the wall bridges the gap",
       [](auto& s) {
         // The line stands 10 in front of the wall face and is 20 long; lengthened by 0.02 at each
         // end this gives 10 × 20.04.
         s.addLine({20, 20}, {20, 40});
       },
       "3", 10 * 20.04 * 3},
      {"a later rib rests on the earlier one",
       [](auto& s) {
         s.addLine({10, 30}, {30, 10});
         // The outer triangle has legs of 30, so 450 mm², and already contains the inner 200. The
         // total is therefore 450 and not 650: the second line adds only the strip between the
         // two.
         s.addLine({10, 40}, {40, 10});
       },
       "3", 450 * 3},
      {"construction lines are left out",
       [](auto& s) {
         s.addLine({10, 30}, {30, 10});
         // Counted as a real line this would raise the area to 450, and a real arc would have the
         // whole feature refused.
         s.addLine({10, 40}, {40, 10}, true);
         s.addArc({0, 0}, {40, 0}, {0, 40}, true);
       },
       "3", 200 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    // Starting at y = -20 puts the sketch plane y = 0 in the middle of the body's depth.
    Feature* rib = ribOn(m, -20, c.draw, {{"thickness", c.thickness}});
    ASSERT_TRUE(rib->error.isEmpty()) << rib->error.toStdString();
    const tvk::test::ShapeMeasure body = m.onlyBody();
    EXPECT_TRUE(body.valid);
    EXPECT_EQ(body.solids, 1);
    // The tolerance is 0.036 mm³, fine enough to notice the slab's extra length in the gap case,
    // which is worth 10 · 0.04 · 3 = 1.2 mm³.
    EXPECT_NEAR(body.volume, kLVolume + c.added, 1e-6 * kLVolume);
    // The rib grows the existing body, which goes on belonging to the first box instead of passing
    // to the rib.
    EXPECT_EQ(m.state().bodies.begin()->second.owner, m.doc.features.front()->id);
  }
}

// A thickness of 3 has to reach from y = -1.5 to 1.5, so the probes sit 0.1 to either side of both
// faces. The point (12, 12) is clear of the L and below the line, so only the rib can fill it.
TEST(Rib, CentredOnTheSketchPlane) {
  Model m;
  Feature* rib = ribOn(m, -20, [](auto& s) { s.addLine({10, 30}, {30, 10}); }, {{"thickness", "3"}});
  ASSERT_TRUE(rib->error.isEmpty()) << rib->error.toStdString();
  const TopoDS_Shape& shape = m.state().bodies.begin()->second.shape;
  for (const double y : {-1.4, 1.4}) EXPECT_TRUE(tvk::test::isInside(shape, gp_Pnt(12, y, 12))) << y;
  for (const double y : {-1.6, 1.6}) EXPECT_FALSE(tvk::test::isInside(shape, gp_Pnt(12, y, 12))) << y;
  // Here x + z = 44, while the line runs along x + z = 40.
  EXPECT_FALSE(tvk::test::isInside(shape, gp_Pnt(22, 0, 22)));  // beyond the line
}

TEST(Rib, Refusals) {
  struct Case {
    const char* name;
    double y0;  // where the body starts along Y; the sketch plane is y = 0
    SketchLines draw;
    QJsonObject params;
    const char* error;
  };
  // The line that succeeds elsewhere, so that a case using it can fail only through its placement
  // or parameters.
  const auto corner = [](tvk::sketch::Sketch& s) { s.addLine({10, 30}, {30, 10}); };
  const Case cases[] = {
      {"sketch plane beside the body",
       10,
       corner,
       {},
       "Rippe nicht möglich – die Linie muss mit beiden Enden an den Körper heranreichen"},
      {"line inside the body",
       -20,
       [](auto& s) {
         // The line lies wholly in the wall (x 0 … 10, z up to 50) and closes off no empty region.
         s.addLine({2, 20}, {8, 20});
       },
       {},
       "Rippe nicht möglich – die Linie muss mit beiden Enden an den Körper heranreichen"},
      {"line in open space",
       -20,
       [](auto& s) {
         // Square to the line, its lower end just meets the body's outermost edges at (10, 50) and
         // (50, 10), while the upper end passes it on both sides.
         s.addLine({30, 30}, {40, 40});
       },
       {},
       "Rippe nicht möglich – die Linie muss mit beiden Enden an den Körper heranreichen"},
      {"an arc after a good line",
       -20,
       [](auto& s) {
         // The valid line comes first to show that one arc refuses the whole feature; the volume
         // check below would notice a rib left over from this line.
         s.addLine({10, 30}, {30, 10});
         s.addArc({10, 10}, {30, 10}, {10, 30});
       },
       {},
       "Rippen bestehen aus geraden Linien"},
      {"only construction lines",
       -20,
       [](auto& s) {
         s.addLine({10, 30}, {30, 10}, true);
       },
       {},
       "Die Skizze enthält keine Linien"},
      {"only free points",
       -20,
       [](auto& s) {
         s.addPoint({20, 20});
       },
       {},
       "Die Skizze enthält keine Linien"},
      {"thickness 0", -20, corner, {{"thickness", "0"}}, "Dicke muss größer als 0 sein"},
      {"no sketch chosen",
       -20,
       corner,
       {{"sketch", QJsonObject{}}},
       "Skizze mit dem Rippenverlauf (offene Linie) auswählen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* rib = ribOn(m, c.y0, c.draw, c.params);
    EXPECT_EQ(rib->error.toStdString(), c.error);
    EXPECT_NEAR(m.onlyBody().volume, kLVolume, 1e-6 * kLVolume);  // nothing of the feature survives
  }
}

TEST(Rib, NeedsABody) {
  Model m;
  Feature* s = m.sketch(datumRef(OriginXZ));
  // This line gives a rib on the L body, so the missing body is the only reason for the error.
  s->sketch->addLine({10, 30}, {30, 10});
  Feature* rib = m.add("rib", {{"sketch", sketchRef(s)}});
  m.build();
  EXPECT_EQ(rib->error.toStdString(), "Kein Körper vorhanden, an den die Rippe anschließen kann");
}

// The list decides alone: a body that cannot take the line is passed over for the next one listed,
// and a suitable body that is not listed stays untouched.
TEST(Rib, TriesTheListedBodiesInOrder) {
  struct Case {
    const char* name;
    bool listL;  // list the L body after the far box
    const char* error;
  };
  const Case cases[] = {
      {"the far box cannot take the line, the L body can", true, ""},
      {"only the far box listed", false,
       "Rippe nicht möglich – die Linie muss mit beiden Enden an den Körper heranreichen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    addLBody(m, -20);
    Feature* far = m.add("box", {{"x", "200"}});
    Feature* s = m.sketch(datumRef(OriginXZ));
    s->sketch->addLine({10, 30}, {30, 10});
    m.build();
    // A body made by a feature has the id feature id · 100; the joined L keeps that of its first
    // box.
    const int lBody = m.doc.features.front()->id * 100, box = far->id * 100;
    // The far box goes first, so the rib succeeds only if the search carries on after a body that
    // does not fit.
    QJsonArray targets{box};
    if (c.listL) targets.append(lBody);
    Feature* rib = m.add("rib", {{"sketch", sketchRef(s)}, {"targets", targets}});
    m.build();
    EXPECT_EQ(rib->error.toStdString(), c.error);
    // No thickness is given, so the default of 3 applies: 200 · 3 = 600.
    const double grown = c.listL ? 600 : 0;
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(lBody).shape).volume, kLVolume + grown,
                1e-6 * kLVolume);
    // The far box keeps its default size of 50 × 30 × 20 in both cases.
    EXPECT_NEAR(tvk::test::measure(m.state().bodies.at(box).shape).volume, 50 * 30 * 20, 1e-6);
  }
}
