// Cabinet carcasses built by real recomputes: the boards, their places and the
// panel data the cut list reads, and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;

namespace {

struct Board {
  QString name;
  QJsonObject info;
  tvk::test::ShapeMeasure shape;
};

std::vector<Board> cabinet(Model& m, const QJsonObject& params, Feature** feature = nullptr) {
  Feature* f = m.add("cabinet", params);
  if (feature) *feature = f;
  m.build();
  std::vector<Board> boards;
  for (const auto& [id, body] : m.state().bodies)
    boards.push_back({body.name, body.info, tvk::test::measure(body.shape)});
  return boards;
}

// The heights of the shelves' middles, bottom to top.
std::vector<double> shelfCentres(const std::vector<Board>& boards) {
  std::vector<double> z;
  for (const Board& b : boards)
    if (b.name.startsWith("Fachboden")) z.push_back((b.shape.zmin + b.shape.zmax) / 2);
  return z;
}

}  // namespace

TEST(Cabinet, DefaultBoardsInOrder) {
  Model m;
  const std::vector<Board> boards = cabinet(m, {});
  const struct {
    const char* name;
    double length, width, thickness;
    const char* edges;
    const char* grain;
    double xmin, ymin, zmin;  // corner nearest the origin
  } expected[] = {
      {"Seite links", 620, 552, 19, "vorn", "längs", 0, 0, 100},
      {"Seite rechts", 620, 552, 19, "vorn", "längs", 581, 0, 100},
      {"Boden", 562, 552, 19, "vorn", "quer", 19, 0, 100},
      {"Deckel", 562, 552, 19, "vorn", "quer", 19, 0, 701},
      {"Fachboden 1", 562, 532, 19, "vorn", "quer", 19, 0, 400.5},
      {"Rückwand", 620, 600, 8, "", "längs", 0, 552, 100},
      {"Sockelblende", 562, 100, 19, "vorn", "quer", 19, 30, 0},
      {"Tür", 617, 597, 19, "rundum", "längs", 1.5, -21, 101.5},
  };
  ASSERT_EQ(boards.size(), std::size(expected));
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const auto& e = expected[i];
    const Board& b = boards[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(b.name, QString::fromUtf8(e.name));
    EXPECT_EQ(b.info.value("kind").toString(), "panel");
    EXPECT_DOUBLE_EQ(b.info.value("length").toDouble(), e.length);
    EXPECT_DOUBLE_EQ(b.info.value("width").toDouble(), e.width);
    EXPECT_DOUBLE_EQ(b.info.value("thickness").toDouble(), e.thickness);
    EXPECT_EQ(b.info.value("edges").toString(), QString::fromUtf8(e.edges));
    EXPECT_EQ(b.info.value("grain").toString(), QString::fromUtf8(e.grain));
    EXPECT_EQ(b.info.value("material").toString(), "Spanplatte");
    EXPECT_NEAR(b.shape.xmin, e.xmin, 1e-9);
    EXPECT_NEAR(b.shape.ymin, e.ymin, 1e-9);
    EXPECT_NEAR(b.shape.zmin, e.zmin, 1e-9);
    EXPECT_NEAR(b.shape.volume, e.length * e.width * e.thickness, 1e-6 * b.shape.volume);
  }
}

TEST(Cabinet, OptionalBoardsAndShelves) {
  const struct {
    const char* name;
    QJsonObject params;
    std::size_t boards;
    std::vector<double> shelves;
  } cases[] = {
      {"three shelves in equal bays", {{"shelves", 3}}, 10, {264.5, 410, 555.5}},
      {"no shelf", {{"shelves", 0}}, 7, {}},
      {"a negative count makes none", {{"shelves", "-2"}}, 7, {}},
      {"no door", {{"door", false}}, 7, {410}},
      {"no plinth: the carcass stands on the plane", {{"plinth", "0"}}, 7, {360}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const std::vector<Board> boards = cabinet(m, c.params);
    ASSERT_EQ(boards.size(), c.boards);
    const std::vector<double> z = shelfCentres(boards);
    ASSERT_EQ(z.size(), c.shelves.size());
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], c.shelves[i], 1e-9);
  }
  Model flat;
  const std::vector<Board> boards = cabinet(flat, {{"plinth", "0"}});
  EXPECT_EQ(boards[0].shape.zmin, 0);
  for (const Board& b : boards) EXPECT_NE(b.name, QStringLiteral("Sockelblende"));
}

TEST(Cabinet, PlacedOnAPlaneWithMaterial) {
  Model m;
  const std::vector<Board> boards =
      cabinet(m, {{"plane", datumRef(OriginXZ)}, {"x", "10"}, {"y", "20"}, {"material", "MDF"}});
  ASSERT_EQ(boards.size(), 8u);
  for (const Board& b : boards) EXPECT_EQ(b.info.value("material").toString(), "MDF");
  // The XZ plane's normal is −Y and its Y direction +Z: height runs down Y,
  // depth up Z, and the reference point lies at x 10, z 20.
  const Board& left = boards[0];
  EXPECT_NEAR(left.shape.xmin, 10, 1e-9);
  EXPECT_NEAR(left.shape.xmax, 29, 1e-9);
  EXPECT_NEAR(left.shape.ymin, -720, 1e-9);
  EXPECT_NEAR(left.shape.ymax, -100, 1e-9);
  EXPECT_NEAR(left.shape.zmin, 20, 1e-9);
  EXPECT_NEAR(left.shape.zmax, 572, 1e-9);
}

TEST(Cabinet, Refusals) {
  const struct {
    const char* name;
    QJsonObject params;
    const char* error;  // nullptr: built
  } cases[] = {
      {"width of two boards", {{"width", "38"}}, "Maße zu klein für die Plattendicke"},
      {"width just above two boards", {{"width", "38.1"}}, nullptr},
      {"depth of board and back", {{"depth", "27"}}, "Maße zu klein für die Plattendicke"},
      {"height of two boards and the plinth", {{"height", "138"}}, "Maße zu klein für die Plattendicke"},
      {"too many shelves", {{"shelves", 101}}, "Zu viele Fachböden (höchstens 100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = nullptr;
    const std::vector<Board> boards = cabinet(m, c.params, &f);
    if (c.error) {
      EXPECT_EQ(f->error.toStdString(), c.error);
      EXPECT_TRUE(boards.empty());
    } else {
      EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
      EXPECT_EQ(boards.size(), 8u);
    }
  }
}
