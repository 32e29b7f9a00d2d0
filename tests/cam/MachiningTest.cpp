// A bracket machined in the material-removal simulator: pocket, outside
// contour, through and blind holes, without and after face milling. Nothing
// may rapid into material, gouge the body or leave the stock.
#include <gtest/gtest.h>

#include <algorithm>

#include "cam/Toolpaths.h"
#include "tests/support/MillChecks.h"
#include "tests/support/MillFixtures.h"

using namespace tvk;
using namespace tvk::test;
using cam::Operation;

TEST(CamMachining, BracketCutsCleanWithAndWithoutFaceMilling) {
  const Bracket b = bracket();
  const TopoDS_Shape& bracket = b.body;
  const cam::Setup setup;
  const cam::StockBox stock = cam::stockBox(bracket, setup);
  const Operation &face = b.face, &pocket = b.pocket, &contour = b.contour, &through = b.through,
                  &blind = b.blind;
  ASSERT_EQ(pocket.faces.size(), 1u);
  ASSERT_EQ(contour.faces.size(), 1u);
  ASSERT_EQ(through.faces.size(), 2u);

  for (const bool faceFirst : {false, true}) {
    SCOPED_TRACE(faceFirst ? "after face milling" : "without face milling");
    std::vector<Operation> ops;
    if (faceFirst) ops.push_back(face);
    for (const Operation& op : {pocket, contour, through, blind}) ops.push_back(op);
    std::vector<cam::Toolpath> paths;
    for (const Operation& op : ops) {
      paths.push_back(cam::computeToolpaths(setup, op, bracket));
      ASSERT_TRUE(paths.back().ok) << paths.back().error.toStdString();
    }
    MillSimulator sim(stock.xmin, stock.ymin, stock.xmax, stock.ymax, stock.zmax);
    const MillFindings found = machine(sim, bracket, stock, ops, paths);
    EXPECT_TRUE(found.rapidHits.empty()) << joined(found.rapidHits);
    EXPECT_TRUE(found.gouges.empty()) << joined(found.gouges);
    EXPECT_TRUE(found.outside.empty()) << joined(found.outside);
    for (std::size_t k = 0; k < ops.size(); ++k) {
      const double lowest = ops[k].tool.type == 1
                                ? stock.zmin - (ops[k].tool.d / 2 / 1.6642794823505174 + 0.5)
                                : stock.zmin - 0.5;
      for (const cam::Move& m : paths[k].moves) {
        EXPECT_GE(m.z, lowest - 1e-6);
        EXPECT_LE(m.z, stock.zmax + setup.safeHeight + 1e-9);
      }
    }
    // The work is done: pocket floor, holes through, the blind floor kept, the outline cut round.
    EXPECT_NEAR(sim.heightAt(30, 25), 7, 1e-9);
    EXPECT_LT(sim.heightAt(90, 20), 0);
    EXPECT_LT(sim.heightAt(105, 20), 0);
    // The blind hole's floor stays: only the drill's point, 0.18 mm off its axis, reaches it.
    EXPECT_GE(sim.heightAt(65, 60), 5);
    EXPECT_LT(sim.heightAt(65, 60), 5.2);
    for (const auto& [x, y] : {std::pair{-1.0, 40.0}, {121.0, 40.0}, {60.0, -1.0}, {60.0, 81.0}})
      EXPECT_LE(sim.heightAt(x, y), -0.5 + 1e-9) << x << " " << y;
    EXPECT_NEAR(sim.heightAt(95, 60), faceFirst ? 26 : 27, 1e-9);  // the boss's top under its stock
  }
}
