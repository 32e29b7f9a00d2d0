// The electronics enclosure built from the board size: its three bodies and
// their data, the features probed inside base and lid, the variations by
// size, plane and switches, and the refusals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <iterator>
#include <vector>

#include "model/BuildState.h"
#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::kPi;
using tvk::test::Model;

namespace {

enum Part { Base = 0, Lid = 1, Board = 2 };

// A point that must (or must not) lie in the material of one of the bodies.
struct Probe {
  const char* what;
  Part part;
  gp_Pnt point;
  bool material;
};

const Body& part(const Model& m, Part which) {
  return std::next(m.state().bodies.begin(), which)->second;
}

void checkProbes(const Model& m, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_EQ(tvk::test::isInside(part(m, p.part).shape, p.point), p.material) << p.what;
}

// The vent slots of the default base: 13 across the inner length of 104, probed
// in the middle of both long walls halfway up the slots.
std::vector<Probe> defaultVents(bool open) {
  std::vector<Probe> probes;
  for (int j = 0; j < 13; ++j)
    for (const double y : {-33.25, 33.25}) {
      const double x = -52 + (j + 0.5) * 104 / 13;
      probes.push_back({"slot", Base, gp_Pnt(x, y, 12.6), !open});
      if (j < 12) probes.push_back({"wall between slots", Base, gp_Pnt(x + 4, y, 12.6), true});
    }
  return probes;
}

}  // namespace

TEST(PcbEnclosure, DefaultsBuildBaseLidAndBoard) {
  Model m;
  Feature* f = m.add("enclosure");
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  ASSERT_EQ(m.bodyIds(), (std::vector<int>{f->id * 100, f->id * 100 + 1, f->id * 100 + 2}));
  EXPECT_EQ(part(m, Base).name.toStdString(), "Gehäuse Unterteil");
  EXPECT_EQ(part(m, Lid).name.toStdString(), "Gehäusedeckel");
  EXPECT_EQ(part(m, Board).name.toStdString(), "Leiterplatte");
  EXPECT_EQ(QJsonDocument(part(m, Base).info).toJson(QJsonDocument::Compact).toStdString(),
            R"({"kind":"enclosure","outer":[109,69,32.6]})");
  EXPECT_EQ(part(m, Lid).info, (QJsonObject{{"kind", "enclosure"}}));
  EXPECT_TRUE(part(m, Board).info.isEmpty());

  struct Extent {
    Part part;
    double xmax, ymax, zmin, zmax;
  };
  // The lid's lip reaches 2 below the rim into the base; its plate spans 21.6 … 24.1.
  const Extent extents[] = {
      {Base, 54.5, 34.5, -8.5, 21.6}, {Lid, 54.5, 34.5, 19.6, 24.1}, {Board, 50, 30, 0, 1.6}};
  for (const Extent& e : extents) {
    SCOPED_TRACE(e.part);
    const tvk::test::ShapeMeasure s = tvk::test::measure(part(m, e.part).shape);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.xmin, -e.xmax, 1e-6);
    EXPECT_NEAR(s.xmax, e.xmax, 1e-6);
    EXPECT_NEAR(s.ymin, -e.ymax, 1e-6);
    EXPECT_NEAR(s.ymax, e.ymax, 1e-6);
    EXPECT_NEAR(s.zmin, e.zmin, 1e-6);
    EXPECT_NEAR(s.zmax, e.zmax, 1e-6);
  }
  const double board = 100 * 60 * 1.6 - 4 * kPi * 1.6 * 1.6 * 1.6;
  EXPECT_NEAR(tvk::test::measure(part(m, Board).shape).volume, board, 1e-6 * board);

  std::vector<Probe> probes = {
      {"standoff wall", Base, {48, 26, -3}, true},
      {"standoff screw hole", Base, {46, 26, -3}, false},
      {"floor under the screw hole", Base, {46, 26, -5.8}, true},
      {"lid screw boss", Base, {-49.5, -29.5, 8}, true},
      {"lid screw hole in the boss", Base, {-49.5, -29.5, 15}, false},
      {"inside of the base", Base, {0, 0, 10}, false},
      {"floor", Base, {0, 0, -7}, true},
      {"lid plate", Lid, {0, 0, 22}, true},
      {"lip ring", Lid, {0, -31.0, 20.5}, true},
      {"inside the lip ring", Lid, {0, -30.1, 20.5}, false},
      {"lip notched round the boss", Lid, {-49.5 + 3, -31.0, 20.5}, false},
      {"lip beside the notch", Lid, {-49.5 + 4.5, -31.0, 20.5}, true},
      {"lid screw hole", Lid, {49.5, 29.5, 22}, false},
      {"counterbore", Lid, {49.5 + 2.5, 29.5, 23.5}, false},
      {"under the counterbore", Lid, {49.5 + 2.5, 29.5, 22}, true},
      {"board mounting hole", Board, {-46, 26, 0.8}, false},
  };
  const std::vector<Probe> vents = defaultVents(true);
  probes.insert(probes.end(), vents.begin(), vents.end());
  checkProbes(m, probes);
}

TEST(PcbEnclosure, Variations) {
  struct Case {
    const char* name;
    QJsonObject params;
    std::size_t bodies;
    std::vector<Probe> probes;
  };
  // First and last slot centres of a base whose inner length is li, with n slots.
  const auto endSlots = [](double li, int n, double wallY) {
    const double first = -li / 2 + 0.5 * li / n;
    return std::vector<Probe>{
        {"first slot", Base, gp_Pnt(first, wallY, 12.6), false},
        {"last slot", Base, gp_Pnt(-first, wallY, 12.6), false},
        {"wall after the first slot", Base, gp_Pnt(first + li / n / 2, wallY, 12.6), true}};
  };
  const Case cases[] = {
      {"without board", {{"pcb", false}}, 2, {}},
      {"without vents the long walls stay closed", {{"vents", false}}, 3, defaultVents(false)},
      {"inner length 31.9 gets three slots", {{"pcbLength", "27.9"}}, 3, endSlots(31.9, 3, -33.25)},
      {"inner length 32 gets four slots", {{"pcbLength", "28"}}, 3, endSlots(32, 4, -33.25)},
      {"board of 8.1 with inset 4 fits", {{"pcbLength", "8.1"}}, 3, {}},
      {"a 5 mm wall gives a lip ring 2 wide",
       {{"wall", "5"}},
       3,
       {{"lip ring", Lid, {0, -29.85, 20.5}, true}, {"inside the lip ring", Lid, {0, -29.75, 20.5}, false}}},
      {"moved within the plane",
       {{"x", "100"}, {"y", "-50"}},
       3,
       {{"standoff screw hole", Base, {146, -24, -3}, false}, {"inside", Base, {100, -50, 10}, false}}},
      {"on XZ the height runs along -Y",
       {{"plane", datumRef(OriginXZ)}},
       3,
       {{"floor", Base, {0, 7, 0}, true},
        {"lid plate", Lid, {0, -22, 0}, true},
        {"board", Board, {0, -0.8, 0}, true},
        {"slot in a long wall", Base, {-52 + 0.5 * 8, -12.6, 33.25}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("enclosure", c.params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    ASSERT_EQ(m.state().bodies.size(), c.bodies);
    for (const auto& [id, body] : m.state().bodies) EXPECT_TRUE(tvk::test::measure(body.shape).valid) << id;
    checkProbes(m, c.probes);
  }
}

TEST(PcbEnclosure, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"board as long as both insets",
       {{"pcbLength", "8"}},
       "Leiterplatte zu klein für die Befestigungslöcher"},
      {"board as wide as both insets",
       {{"pcbWidth", "8"}},
       "Leiterplatte zu klein für die Befestigungslöcher"},
      {"no wall", {{"wall", "0"}}, "Leiterplatte zu klein für die Befestigungslöcher"},
      {"size checked before the offsets",
       {{"pcbLength", "8"}, {"x", "nix"}},
       "Leiterplatte zu klein für die Befestigungslöcher"},
      {"a board too long for its vents", {{"pcbLength", "5 m"}}, "Zu viele Lüftungsschlitze (höchstens 500)"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("enclosure", c.params);
    m.build();
    EXPECT_EQ(f->error.toStdString(), c.error);
    EXPECT_TRUE(m.state().bodies.empty());
  }
}
