/*
 * Pins the small values derived from the simulation records: display names, peak stress and
 * displacement, safety, load direction and mode count. Each test walks a table that mixes ordinary
 * input with empty, zero or out-of-range input.
 */
#include "sim/Records.h"

#include <gtest/gtest.h>

namespace tvk::sim {
namespace {

TEST(SimRecords, NamesOfTypesAndKinds) {
  // The values 4 and -1 lie outside the known types and must give an empty name.
  const std::vector<std::pair<int, QString>> types = {
      {0, "Statik"}, {1, "Wärme"}, {2, "Thermomechanik"}, {3, "Eigenfrequenzen"}, {4, ""}, {-1, ""}};
  for (const auto& [v, name] : types) EXPECT_EQ(studyTypeName(v), name) << v;
  const std::vector<std::pair<int, QString>> kinds = {
      {0, "Einspannung"}, {1, "Kraft"},      {2, "Druck"},       {3, "Eigengewicht"}, {4, "Temperatur"},
      {5, "Wärmestrom"},  {6, "Konvektion"}, {7, "Wärmequelle"}, {8, ""},             {-1, ""}};
  for (const auto& [v, name] : kinds) EXPECT_EQ(loadKindName(v), name) << v;
}

TEST(SimRecords, SummaryValues) {
  struct Case {
    std::vector<double> vonMises;
    std::vector<Vec3> displacement;
    double maxVm, maxDisp, safety;
  };
  // In the first row the longest displacement is (3, 0, 4) with length 5, and the safety is 235 /
  // 117.5 = 2. Zero stress and empty vectors must both give 1e9 instead of a division by zero.
  const Case cases[] = {
      {{3, 117.5, -2, 40}, {{3, 0, 4}, {0, -1, 0}, {1, 1, 1}}, 117.5, 5, 235 / 117.5},
      {{0, 0, 0}, {{0, 0, 0}}, 0, 0, 1e9},
      {{}, {}, 0, 0, 1e9},
  };
  for (const Case& c : cases) {
    Result r;
    r.yieldStrength = 235;
    r.vonMises = c.vonMises;
    r.displacement = c.displacement;
    EXPECT_DOUBLE_EQ(r.maxVonMises(), c.maxVm);
    EXPECT_DOUBLE_EQ(r.maxDisplacement(), c.maxDisp);
    EXPECT_DOUBLE_EQ(r.minSafety(), c.safety);
  }
}

TEST(SimRecords, LoadDirectionAndModes) {
  struct Case {
    Vec3 dir, unit;
  };
  // (3, 0, 4) is divided by its length 5. A length of 1e-13 already counts as no direction and
  // falls back to straight down, just like the zero vector.
  const Case cases[] = {
      {{3, 0, 4}, {0.6, 0, 0.8}}, {{0, 0, 1e-13}, {0, 0, -1}}, {{0, 0, 0}, {0, 0, -1}}, {{0, 0, 5}, {0, 0, 1}}};
  for (const Case& c : cases) {
    Load load;
    load.dir = c.dir;
    const Vec3 u = load.unitDir();
    EXPECT_NEAR(u.x, c.unit.x, 1e-15);
    EXPECT_NEAR(u.y, c.unit.y, 1e-15);
    EXPECT_NEAR(u.z, c.unit.z, 1e-15);
  }
  Study s;
  EXPECT_EQ(s.materialName, "Stahl");
  // At least one mode is computed: 0 and -3 both become 1, while 6 stays.
  for (auto [modes, count] : {std::pair{0, 1}, {-3, 1}, {6, 6}}) {
    s.modes = modes;
    EXPECT_EQ(s.modeCount(), count);
  }
}

}  // namespace
}  // namespace tvk::sim
