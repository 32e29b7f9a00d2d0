// Sweeps and lofts built by real recomputes and measured: tubes, separate
// regions, the trihedron modes, ruled and smooth lofts and their refusals.
#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <BRep_TEdge.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include <cmath>
#include <cstdint>
#include <functional>

#include "model/Document.h"
#include "model/builders/CombineBodies.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PathFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::Model;
using tvk::test::regionRef;
using tvk::test::sketchRef;
using tvk::test::wholeSketch;

namespace {

// A sketch on the XZ plane (u along X, v along Z) holding one line or arc.
Feature* pathSketch(Model& m) {
  return m.sketch(datumRef(OriginXZ));
}

// The square of side a centred on the origin, in a sketch lifted by z.
Feature* square(Model& m, double a, double z) {
  Feature* s = m.rectangle({-a / 2, -a / 2}, {a / 2, a / 2});
  s->params.insert("offset", QString::number(z));
  return s;
}

}  // namespace

TEST(Sweep, StraightPathGivesPrismsOfTheProfile) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vec2, double>> circles;  // centre, radius
    QJsonArray (*profile)(const Feature*);
    double area;
    int solids;
  };
  const Case cases[] = {
      {"annulus becomes a tube",
       {{{0, 0}, 10}, {{0, 0}, 6}},
       [](const Feature* s) { return QJsonArray{regionRef(s, 8, 0)}; },
       M_PI * (100 - 36),
       1},
      {"two regions become one tool",
       {{{0, 0}, 3}, {{20, 0}, 2}},
       [](const Feature* s) { return wholeSketch(s); },
       M_PI * (9 + 4),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* profile = m.sketch();
    for (const auto& [centre, radius] : c.circles) profile->sketch->addCircle(centre, radius);
    Feature* path = pathSketch(m);
    path->sketch->addLine(Vec2{0, 0}, Vec2{0, 100});
    Feature* sweep = m.add("sweep", {{"profile", c.profile(profile)}, {"path", sketchRef(path)}});
    m.build();
    ASSERT_TRUE(sweep->error.isEmpty()) << sweep->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, c.solids);
    EXPECT_NEAR(s.volume, c.area * 100, 1e-3 * c.area * 100);
    EXPECT_NEAR(s.zmin, 0, 1e-6);
    EXPECT_NEAR(s.zmax, 100, 1e-6);
  }
}

TEST(Sweep, OrientationDecidesHowTheProfileTurnsOnACurvedPath) {
  // A disc of radius 2 on XY swept along a quarter circle of radius 20 that
  // rises from the origin towards +X.
  const double turned = M_PI * 4 * (20 * M_PI / 2);  // the disc follows the bend (Pappus)
  const double fixed = M_PI * 4 * 20;                // the disc keeps lying flat: height 20
  struct Case {
    const char* orientation;
    double volume;
  };
  const Case cases[] = {{"corrected", turned}, {"frenet", turned}, {"", turned}, {"fixed", fixed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    Model m;
    Feature* profile = m.sketch();
    profile->sketch->addCircle(Vec2{0, 0}, 2);
    Feature* path = pathSketch(m);
    path->sketch->addArc(Vec2{20, 0}, Vec2{20, 20}, Vec2{0, 0});
    Feature* sweep =
        m.add("sweep",
              {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}, {"orientation", c.orientation}});
    m.build();
    ASSERT_TRUE(sweep->error.isEmpty()) << sweep->error.toStdString();
    EXPECT_NEAR(m.onlyBody().volume, c.volume, 2e-3 * c.volume);
  }
}

TEST(Sweep, CutsATubeOutOfABody) {
  Model m;
  m.add("box", {{"length", "40"}, {"width", "40"}, {"height", "50"}});
  Feature* profile = m.sketch();
  profile->sketch->addCircle(Vec2{0, 0}, 5);
  Feature* path = pathSketch(m);
  path->sketch->addLine(Vec2{0, 0}, Vec2{0, 100});
  Feature* sweep =
      m.add("sweep", {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}, {"op", "cut"}});
  m.build();
  ASSERT_TRUE(sweep->error.isEmpty()) << sweep->error.toStdString();
  EXPECT_NEAR(m.onlyBody().volume, 40 * 40 * 50 - M_PI * 25 * 50, 1e-3);
}

TEST(Sweep, EveryPathGivesAreaTimesLengthWhicheverWayItsCurvesRun) {
  // Pappus: a planar profile whose centre of area runs along a planar path,
  // normal to it, sweeps its area times the length of the path.
  struct Profile {
    const char* name;
    void (*draw)(tvk::sketch::Sketch&);
    double area;
  };
  const Profile profiles[] = {
      {"circle",
       [](tvk::sketch::Sketch& s) {
         s.addCircle(Vec2{0, 0}, 3);
       },
       M_PI * 9},
      {"rectangle",
       [](tvk::sketch::Sketch& s) {
         tvk::test::addRectangle(s, {-3, -2}, {3, 2});
       },
       24},
  };
  for (const tvk::test::PathCase& c : tvk::test::pathCases())
    for (const double side : {1.0, -1.0})
      for (const Profile& p : profiles) {
        SCOPED_TRACE(std::string(c.name) + (side < 0 ? ", mirrored, " : ", ") + p.name);
        Model m;
        Feature* profile = m.sketch();
        p.draw(*profile->sketch);
        Feature* path = pathSketch(m);
        c.draw({*path->sketch, side});
        Feature* sweep = m.add("sweep", {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}});
        m.build();
        ASSERT_TRUE(sweep->error.isEmpty()) << sweep->error.toStdString();
        double length = c.length;
        if (length == 0) {
          GProp_GProps props;
          BRepGProp::LinearProperties(
              tvk::sketch::sketchEdges(*path->sketch, m.state().sketches.at(path->id).plane, false), props);
          length = props.Mass();
        }
        const tvk::test::ShapeMeasure s = m.onlyBody();
        EXPECT_TRUE(s.valid);
        EXPECT_NEAR(s.volume, p.area * length, 1e-3 * p.area * length);
      }
}

TEST(Sweep, APathThatIsNoSingleChainChangesNoBody) {
  struct Case {
    const char* name;
    void (*draw)(tvk::sketch::Sketch&);
    const char* error;
  };
  const Case cases[] = {
      {"branched",
       [](tvk::sketch::Sketch& s) {
         s.addLine(Vec2{0, 0}, Vec2{0, 40});
         s.addLine(Vec2{0, 40}, Vec2{30, 40});
         s.addLine(Vec2{0, 40}, Vec2{-30, 40});
       },
       "Der Pfad ist nicht zusammenhängend"},
      {"with a gap of 1 mm",
       [](tvk::sketch::Sketch& s) {
         s.addLine(Vec2{0, 0}, Vec2{0, 40});
         s.addArc(Vec2{20, 41}, Vec2{20, 61}, Vec2{0, 41});
       },
       "Der Pfad besteht aus mehreren getrennten Kurvenzügen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("box", {{"length", "40"}, {"width", "40"}, {"height", "10"}});
    Feature* profile = m.sketch();
    profile->sketch->addCircle(Vec2{0, 0}, 3);
    Feature* path = pathSketch(m);
    c.draw(*path->sketch);
    Feature* sweep =
        m.add("sweep", {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}, {"op", "join"}});
    m.build();
    EXPECT_EQ(sweep->error, QString::fromUtf8(c.error));
    EXPECT_NEAR(m.onlyBody().volume, 40 * 40 * 10, 1e-6);
  }
}

TEST(Loft, VolumesOfRuledAndSmoothLofts) {
  const double frustum = 10.0 / 3 * (100 + 400 + 200);  // squares 10 and 20, 10 apart
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> squares;  // side, height
    bool ruled;
    double volume;
  };
  const Case cases[] = {
      {"two squares ruled", {{10, 0}, {20, 10}}, true, frustum},
      {"two squares smooth", {{10, 0}, {20, 10}}, false, frustum},
      {"three squares ruled", {{10, 0}, {20, 10}, {10, 20}}, true, 2 * frustum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    QJsonArray sections;
    for (const auto& [side, z] : c.squares) sections.append(sketchRef(square(m, side, z)));
    Feature* loft = m.add("loft", {{"sections", sections}, {"ruled", c.ruled}});
    m.build();
    ASSERT_TRUE(loft->error.isEmpty()) << loft->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.volume, c.volume, 1e-3 * c.volume);
  }
}

TEST(Loft, SmoothTransitionsBulgeBeyondRuledOnes) {
  const auto build = [](bool ruled) {
    Model m;
    QJsonArray sections;
    for (const auto& [side, z] : {std::pair{10.0, 0.0}, {20.0, 10.0}, {10.0, 20.0}})
      sections.append(sketchRef(square(m, side, z)));
    m.add("loft", {{"sections", sections}, {"ruled", ruled}});
    m.build();
    return m.onlyBody().volume;
  };
  EXPECT_GT(build(false), build(true) * 1.01);
}

TEST(Loft, SectionWithAHoleIsLoftedThroughItsOuterBoundary) {
  Model m;
  Feature* lower = square(m, 20, 0);
  lower->sketch->addCircle(Vec2{0, 0}, 4);
  Feature* upper = square(m, 20, 10);
  Feature* loft =
      m.add("loft", {{"sections", QJsonArray{regionRef(lower, 8, 8), sketchRef(upper)}}, {"ruled", true}});
  m.build();
  ASSERT_TRUE(loft->error.isEmpty()) << loft->error.toStdString();
  EXPECT_NEAR(m.onlyBody().volume, 4000, 1e-3);
}

// The sketch's regions are kept from build to build and their edges handed to
// the kernel; a builder that hung its side faces' curves on them made every
// rebuild slower than the one before (a loft took 17 ms after a thousand).
TEST(SweepLoft, RebuildsLeaveTheSketchEdgesAsTheyWere) {
  const auto curvesOnEdges = [](const Feature* sketch) {
    int count = 0;
    for (const tvk::sketch::ProfileRegion& region : sketch->regions)
      for (TopExp_Explorer edge(region.face, TopAbs_EDGE); edge.More(); edge.Next())
        count += Handle(BRep_TEdge)::DownCast(edge.Current().TShape())->Curves().Extent();
    return count;
  };
  struct Case {
    const char* name;
    std::vector<Feature*> sketches;
    Feature* feature;
  };
  Model m;
  Feature* lower = square(m, 20, 0);
  Feature* upper = square(m, 10, 50);
  Feature* disc = m.sketch();
  disc->sketch->addCircle(Vec2{0, 0}, 10);
  Feature* path = pathSketch(m);
  path->sketch->addLine(Vec2{0, 0}, Vec2{0, 100});
  const Case cases[] = {
      {"ruled loft",
       {lower, upper},
       m.add("loft", {{"sections", QJsonArray{sketchRef(lower), sketchRef(upper)}}, {"ruled", true}})},
      {"smooth loft",
       {lower, upper},
       m.add("loft", {{"sections", QJsonArray{sketchRef(lower), sketchRef(upper)}}, {"ruled", false}})},
      {"sweep", {disc}, m.add("sweep", {{"profile", wholeSketch(disc)}, {"path", sketchRef(path)}})},
  };
  m.build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.feature->error.isEmpty()) << c.feature->error.toStdString();
    std::vector<int> before;
    for (const Feature* s : c.sketches) before.push_back(curvesOnEdges(s));
    const BuildState start = m.doc.stateBefore(m.doc.featureIndex(c.feature->id));
    double volume = -1;
    for (int round = 0; round < 3; ++round) {
      BuildState s = start;
      m.doc.buildFeature(*c.feature, s);
      ASSERT_EQ(s.bodies.size(), start.bodies.size() + 1);
      const double v = tvk::test::measure(s.bodies.rbegin()->second.shape).volume;
      if (round > 0) {
        EXPECT_NEAR(v, volume, 1e-9 * v);
      }
      volume = v;
    }
    for (std::size_t i = 0; i < c.sketches.size(); ++i) EXPECT_EQ(curvesOnEdges(c.sketches[i]), before[i]);
  }
}

TEST(Loft, Refusals) {
  Model m;
  Feature* a = square(m, 10, 0);
  Feature* b = square(m, 20, 10);
  Feature* open = m.sketch();
  open->sketch->addLine(Vec2{0, 0}, Vec2{10, 0});
  struct Case {
    const char* name;
    QJsonArray sections;
    const char* error;
  };
  const Case cases[] = {
      {"no section", {}, "Mindestens zwei Profile auswählen"},
      {"one section", {sketchRef(a)}, "Mindestens zwei Profile auswählen"},
      {"region gone",
       {sketchRef(a), regionRef(b, 50, 50)},
       "Profilbereich existiert nicht mehr – bitte neu auswählen"},
      {"section without a closed region",
       {sketchRef(a), sketchRef(open)},
       "Das Profil enthält keinen geschlossenen Bereich"},
      {"section of another kind",
       {sketchRef(a), QJsonObject{{"kind", "nichts"}}},
       "Das Profil enthält keinen geschlossenen Bereich"},
  };
  std::vector<Feature*> lofts;
  for (const Case& c : cases) lofts.push_back(m.add("loft", {{"sections", c.sections}}));
  m.build();
  for (size_t i = 0; i < lofts.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(lofts[i]->error, QString::fromUtf8(cases[i].error));
  }
  EXPECT_TRUE(m.state().bodies.empty());
}

// A sweep or loft whose tool the quick test vouches for skips the kernel's
// full check; one it cannot vouch for, such as a rectangle swept around a
// bend tighter than itself (its flat sides cross themselves), is checked in
// full and repaired as before.
TEST(SweepLoft, OnlyToolsTheQuickTestCannotVouchForGetTheFullCheck) {
  struct Case {
    const char* name;
    std::function<void(Model&)> add;
    bool fullCheck;
    double volume;
  };
  const Case cases[] = {
      {"disc along a line",
       [](Model& m) {
         Feature* profile = m.sketch();
         profile->sketch->addCircle(Vec2{0, 0}, 10);
         Feature* path = pathSketch(m);
         path->sketch->addLine(Vec2{0, 0}, Vec2{0, 100});
         m.add("sweep", {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}});
       },
       false, M_PI * 100 * 100},
      {"squares lofted ruled",
       [](Model& m) {
         m.add("loft", {{"sections", QJsonArray{sketchRef(square(m, 20, 0)), sketchRef(square(m, 10, 50))}},
                        {"ruled", true}});
       },
       false, 50.0 / 3 * (400 + 200 + 100)},
      {"rectangle around a bend tighter than itself",
       [](Model& m) {
         Feature* profile = m.rectangle({-10, -5}, {10, 5});
         Feature* path = pathSketch(m);
         path->sketch->addArc(Vec2{3, 0}, Vec2{3, 3}, Vec2{0, 0});
         m.add("sweep", {{"profile", wholeSketch(profile)}, {"path", sketchRef(path)}});
       },
       true, 200 * 3 * M_PI / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    c.add(m);
    const std::uint64_t before = toolShapeChecks();
    m.build();
    for (const auto& f : m.doc.features) ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_EQ(toolShapeChecks() - before, c.fullCheck ? 1u : 0u);
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.volume, c.volume, 1e-3 * c.volume);
  }
}
