// Interference of bodies: which pairs collide, in which order, and how their
// volumes read.
#include "model/BuildState.h"
#include "model/Interference.h"
#include "model/ValueText.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Standard_Failure.hxx>

#include <gtest/gtest.h>

namespace tvk::model {
namespace {

TopoDS_Shape box(double x, double y, double z, double size) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), size, size, size).Shape();
}

SharedMap<int, Body> bodiesOf(const std::vector<std::pair<int, TopoDS_Shape>>& shapes) {
  SharedMap<int, Body> bodies;
  for (const auto& [id, shape] : shapes) {
    Body& body = bodies[id];
    body.id = id;
    body.shape = shape;
  }
  return bodies;
}

TEST(Interference, VolumeThresholdAndGermanNumbers) {
  struct Case {
    double volume;
    bool reported;
    const char* text;
  };
  for (const Case& c :
       {Case{1e-6, false, "0,000"}, Case{1.5e-6, true, "0,000"}, Case{1234.5678, true, "1.234,568"},
        Case{1234567.0, true, "1.234.567,000"}, Case{0.5, true, "0,500"}}) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(isInterferenceVolume(c.volume), c.reported);
    EXPECT_EQ(formatGrouped(c.volume, 3), QString::fromUtf8(c.text));
  }
  EXPECT_EQ(interferenceLine(QStringLiteral("A"), QStringLiteral("B"), 1234.5678),
            QStringLiteral("A ↔ B: 1.234,568 mm³"));
}

TEST(Interference, OnlyOverlappingPairsCollideInAscendingIdOrder) {
  // Touching faces share no volume; apart boxes never reach the Boolean.
  const InterferenceResult touching =
      findInterferences(bodiesOf({{101, box(0, 0, 0, 10)}, {201, box(10, 0, 0, 10)}}));
  EXPECT_TRUE(touching.hits.empty());
  EXPECT_EQ(touching.unchecked, 0);

  const InterferenceResult three = findInterferences(bodiesOf({{301, box(4, 4, 4, 10)},
                                                               {101, box(0, 0, 0, 10)},
                                                               {201, box(5, 0, 0, 10)},
                                                               {401, box(50, 50, 50, 1)}}));
  ASSERT_EQ(three.hits.size(), 3u);
  const std::vector<std::pair<int, int>> order = {{101, 201}, {101, 301}, {201, 301}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(three.hits[i].first, order[i].first);
    EXPECT_EQ(three.hits[i].second, order[i].second);
  }
  EXPECT_NEAR(three.hits[0].volume, 5 * 10 * 10, 1e-6);
  EXPECT_NEAR(three.hits[1].volume, 6 * 6 * 6, 1e-6);
  EXPECT_NEAR(three.hits[2].volume, 9 * 6 * 6, 1e-6);
  EXPECT_EQ(three.unchecked, 0);
  EXPECT_FALSE(three.common.IsNull());
}

TEST(Interference, PairsTheKernelCannotCheckAreCountedNotPassedAsFree) {
  const SharedMap<int, Body> bodies =
      bodiesOf({{101, box(0, 0, 0, 10)}, {201, box(5, 0, 0, 10)}, {301, box(8, 0, 0, 10)}});
  int calls = 0;
  const InterferenceResult result = findInterferences(
      bodies, [&](const TopoDS_Shape& a, const TopoDS_Shape& b) -> std::optional<TopoDS_Shape> {
        ++calls;
        if (calls == 1) throw Standard_Failure("kernel");
        if (calls == 2) return std::nullopt;
        return kernelCommon(a, b);
      });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(result.unchecked, 2);
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].first, 201);
  EXPECT_EQ(result.hits[0].second, 301);

  const auto name = [](int id) { return QStringLiteral("K%1").arg(id); };
  EXPECT_EQ(interferenceReport(result, name), (QStringList{QStringLiteral("K201 ↔ K301: 700,000 mm³"),
                                                           QStringLiteral("2 Paare nicht prüfbar")}));
  InterferenceResult none;
  EXPECT_TRUE(interferenceReport(none, name).isEmpty());
  EXPECT_EQ(noInterferenceText(0), QStringLiteral("Keine Kollisionen gefunden"));
  none.unchecked = 3;
  EXPECT_TRUE(interferenceReport(none, name).isEmpty());
  EXPECT_EQ(noInterferenceText(3), QStringLiteral("Keine Kollisionen gefunden (3 Paare nicht prüfbar)"));
}

// Groups of bodies, as the motion study groups them by component: the pair's
// volume sums all its bodies' common parts, pairs of one group never count,
// and a failed common marks the pair instead of passing it as free.
TEST(Interference, GroupsSumTheirBodiesAndMarkWhatTheKernelCannotCheck) {
  const SharedMap<int, Body> bodies = bodiesOf({{1000, box(0, 0, 0, 10)},
                                                {1001, box(20, 0, 0, 10)},
                                                {2000, box(5, 0, 0, 10)},   // 5 × 10 × 10 with 1000
                                                {2001, box(2, 2, 2, 1)},    // inside 1000: 1 mm³
                                                {3000, box(30, 0, 0, 10)},  // touches 1001: no volume
                                                {4000, box(100, 0, 0, 1)},
                                                {5, box(0, 0, 0, 100)}});
  const auto groupOf = [](int id) { return id >= 1000 ? id / 1000 : -1; };
  const std::vector<GroupInterference> pairs = findGroupInterferences(bodies, groupOf);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, 1);
  EXPECT_EQ(pairs[0].second, 2);
  EXPECT_NEAR(pairs[0].volume, 500 + 1, 1e-6);
  EXPECT_FALSE(pairs[0].unchecked);
  EXPECT_EQ(pairs[1].first, 1);
  EXPECT_EQ(pairs[1].second, 3);
  EXPECT_NEAR(pairs[1].volume, 0, 1e-9);

  int calls = 0;
  const std::vector<GroupInterference> failing = findGroupInterferences(
      bodies, groupOf, [&](const TopoDS_Shape& a, const TopoDS_Shape& b) -> std::optional<TopoDS_Shape> {
        if (++calls == 1) throw Standard_Failure("kernel");
        return kernelCommon(a, b);
      });
  ASSERT_EQ(failing.size(), 2u);
  EXPECT_TRUE(failing[0].unchecked);
  EXPECT_LT(failing[0].volume, 500);
  EXPECT_FALSE(failing[1].unchecked);
}

}  // namespace
}  // namespace tvk::model
