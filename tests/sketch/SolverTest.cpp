// Solving, degrees of freedom, the over-constraint test and dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <QJsonObject>

#include "sketch/Equations.h"
#include "sketch/Sketch.h"
#include "sketch/SketchJson.h"
#include "sketch/Solver.h"

using namespace tvk::sketch;

namespace {

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// A ladder of n squares of side 10 sharing their rungs, drawn slightly off:
// points (10 i, 0) and (10 i, 10), the first one fixed, the bottom rails
// dimensioned, the first rung dimensioned. Fully determined; 4n + 2 rows.
struct Ladder {
  Sketch sketch;
  std::vector<std::int32_t> bottom, top, rungs, rails, railLengths;
  std::int32_t firstRungLength = -1;

  explicit Ladder(int n) {
    for (int i = 0; i <= n; ++i) {
      const double wobble = (i % 3) * 0.3;
      bottom.push_back(sketch.addPoint({10.0 * i + wobble, -wobble}));
      top.push_back(sketch.addPoint({10.0 * i - wobble, 10 + wobble}));
    }
    sketch.addConstraint(Fixed, bottom[0]);
    for (int i = 0; i <= n; ++i) {
      rungs.push_back(sketch.addLine(bottom[i], top[i]));
      sketch.addConstraint(Vertical, rungs.back());
    }
    firstRungLength = sketch.addConstraint(Distance, rungs[0], -1, -1, 10);
    for (int i = 0; i < n; ++i) {
      const std::int32_t low = sketch.addLine(bottom[i], bottom[i + 1]);
      rails.push_back(low);
      sketch.addConstraint(Horizontal, low);
      railLengths.push_back(sketch.addConstraint(Distance, low, -1, -1, 10));
      sketch.addConstraint(Horizontal, sketch.addLine(top[i], top[i + 1]));
    }
  }
};

}  // namespace

TEST(Solver, SketchWithoutEquationsIsLeftAsItIs) {
  Sketch s;
  s.addPoint({1, 2});
  s.addCircle({0, 0}, 3);
  s.addEllipse({0, 0}, {4, 0}, 1);
  const std::vector<double> before = s.params;
  const SolveResult r = solveSketch(s);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(r.maxResidual, 0);
  EXPECT_EQ(r.dof, 2 + 3 + 5);
  EXPECT_TRUE(sameBits(s.params, before));
}

TEST(Solver, HorizontalLineMeetsHalfWayInOneStep) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 1});
  s.addConstraint(Horizontal, line);
  const SolveResult r = solveSketch(s);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_NEAR(s.pointPos(1).y, 0.5, 1e-9);
  EXPECT_NEAR(s.pointPos(2).y, 0.5, 1e-9);
  EXPECT_EQ(s.pointPos(1).x, 0);
  EXPECT_EQ(s.pointPos(2).x, 10);
  EXPECT_EQ(r.dof, 3);

  const std::vector<double> solved = s.params;
  const SolveResult again = solveSketch(s);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.iterations, 0);
  EXPECT_TRUE(sameBits(s.params, solved));
}

TEST(Solver, DistanceMovesBothPointsAlongTheirLine) {
  Sketch s;
  const std::int32_t a = s.addPoint({0, 0});
  const std::int32_t b = s.addPoint({3, 4});
  const std::int32_t ten = s.addConstraint(Distance, a, b, -1, 10);
  ASSERT_TRUE(solveSketch(s).ok);
  EXPECT_NEAR(s.pointPos(a).x, -1.5, 1e-6);
  EXPECT_NEAR(s.pointPos(a).y, -2, 1e-6);
  EXPECT_NEAR(s.pointPos(b).x, 4.5, 1e-6);
  EXPECT_NEAR(s.pointPos(b).y, 6, 1e-6);

  const std::int32_t twenty = s.addConstraint(Distance, a, b, -1, 20);
  const std::vector<double> before = s.params;
  const SolveResult r = solveSketch(s);
  EXPECT_FALSE(r.ok);
  EXPECT_LE(r.iterations, 200);
  EXPECT_EQ(r.violated, (std::vector<std::int32_t>{ten, twenty}));
  EXPECT_TRUE(sameBits(s.params, before));
}

TEST(Solver, ValuesThatAreNotNumbersNeverCountAsMet) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 0});
  const std::int32_t length = s.addConstraint(Distance, line, -1, -1, std::nan(""));
  const std::vector<double> before = s.params;
  const SolveResult r = solveSketch(s);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.violated, (std::vector<std::int32_t>{length}));
  EXPECT_TRUE(sameBits(s.params, before));
}

TEST(Solver, DerivativesThatAreNotNumbersLeaveTheOtherRowsCounting) {
  // The distance row differentiates to NaN; the horizontal row still takes one freedom.
  struct Case {
    const char* what;
    Vec2 start, end;
    double length;
  };
  const Case cases[] = {
      {"undefined length", {0, 0}, {10, 1}, std::nan("")},
      {"overflowing distance", {-1e308, 0}, {1e308, 1}, 10},
  };
  for (const Case& c : cases) {
    Sketch s;
    const std::int32_t line = s.addLine(c.start, c.end);
    s.addConstraint(Horizontal, line);
    s.addConstraint(Distance, line, -1, -1, c.length);
    std::vector<bool> determined;
    EXPECT_EQ(analyzeDof(s, &determined).dof, 3) << c.what;
    EXPECT_EQ(determined, std::vector<bool>(4, false)) << c.what;
    const SolveResult r = solveSketch(s);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.dof, 3) << c.what;
  }
}

TEST(Solver, HeldParametersKeepTheirValues) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 1});
  s.addConstraint(Horizontal, line);
  SolveOptions hold;
  hold.held = {2, 3, 77};
  ASSERT_TRUE(solveSketch(s, hold).ok);
  EXPECT_NEAR(s.pointPos(1).y, 1, 1e-9);
  EXPECT_EQ(s.pointPos(2), (Vec2{10, 1}));
}

// A file may number its entities far beyond their count; they are found as
// near ids are, and the first of two equal ids is the one that counts.
TEST(Solver, FarIdsSolveLikeNearOnes) {
  for (const std::int32_t firstId : {0, 1'000'000}) {
    Sketch s;
    s.nextId = firstId;
    const std::int32_t line = s.addLine({0, 0}, {10, 1});
    const std::int32_t free = s.addPoint({3, 3});
    s.addConstraint(Horizontal, line);
    s.addConstraint(Vertical, s.startPoint(line), free);
    Entity twin = *s.findEntity(free);  // same id, no parameters: never read
    twin.param0 = twin.param1 = -1;
    s.entities.push_back(twin);
    const SolveResult r = solveSketch(s);
    ASSERT_TRUE(r.ok) << firstId;
    EXPECT_NEAR(s.pointPos(s.startPoint(line)).y, 0.5, 1e-9) << firstId;
    EXPECT_NEAR(s.pointPos(s.endPoint(line)).y, 0.5, 1e-9) << firstId;
    EXPECT_NEAR(s.pointPos(s.startPoint(line)).x, 1.5, 1e-6) << firstId;
    EXPECT_NEAR(s.pointPos(free).x, 1.5, 1e-6) << firstId;
    EXPECT_EQ(r.dof, 4) << firstId;
  }
}

TEST(Solver, DamagedSketchesSolveWithoutReadingOutside) {
  Sketch s;
  Entity bare;  // a point without parameters, as a damaged file gives
  bare.id = 50;
  s.entities.push_back(bare);
  const std::int32_t p = s.addPoint({1, 1});
  s.addConstraint(Coincident, p, 50);
  s.addConstraint(Coincident, p, 404);
  s.addConstraint(Tangent, 50, 405);
  const SolveResult r = solveSketch(s);
  EXPECT_TRUE(r.ok);
  EXPECT_NEAR(s.pointPos(p).x, 0, 1e-9);
  EXPECT_EQ(r.dof, 0);
}

TEST(Solver, DegreesOfFreedomAndDeterminedParameters) {
  struct Case {
    const char* what;
    bool horizontal, distance, fixFirst;
    std::int32_t dof;
    std::vector<bool> determined;  // x1 y1 x2 y2
  };
  const Case cases[] = {
      {"free line", false, false, false, 4, {false, false, false, false}},
      {"horizontal line", true, false, false, 3, {false, false, false, false}},
      {"fixed start, horizontal", true, false, true, 1, {true, true, false, true}},
      {"fixed start, horizontal, length", true, true, true, 0, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    Sketch s;
    const std::int32_t line = s.addLine({0, 0}, {10, 0});
    if (c.horizontal) s.addConstraint(Horizontal, line);
    if (c.distance) s.addConstraint(Distance, line, -1, -1, 10);
    if (c.fixFirst) s.addConstraint(Fixed, 1);
    std::vector<bool> determined;
    EXPECT_EQ(analyzeDof(s, &determined).dof, c.dof) << c.what;
    EXPECT_EQ(determined, c.determined) << c.what;
    EXPECT_EQ(analyzeDof(s).dof, c.dof) << c.what;
    EXPECT_EQ(s.isDetermined(line, determined), c.dof == 0) << c.what;
  }

  Sketch point;
  point.addConstraint(Fixed, point.addPoint({3, 3}));
  point.addPoint({1, 1});
  std::vector<bool> determined;
  EXPECT_EQ(analyzeDof(point, &determined).dof, 2);
  EXPECT_EQ(determined, (std::vector<bool>{true, true, false, false}));
}

TEST(Solver, MatrixRankCountsSingularValuesAboveTheThreshold) {
  EXPECT_EQ(matrixRank(Eigen::MatrixXd(0, 3)), 0);
  EXPECT_EQ(matrixRank(Eigen::MatrixXd(2, 0)), 0);
  Eigen::MatrixXd m(3, 3);
  m << 1, 2, 3, 2, 4, 6, 0, 0, 1e-9;
  EXPECT_EQ(matrixRank(m), 1);
  m(2, 2) = 1e-6;
  EXPECT_EQ(matrixRank(m), 2);
  // Entries that are not numbers tell nothing; the others still count.
  m << std::nan(""), 0, 0, 0, 1, 0, 0, 0, HUGE_VAL;
  EXPECT_EQ(matrixRank(m), 1);
}

TEST(Solver, OverconstraintTest) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 1});
  s.addConstraint(Horizontal, line);
  const std::int32_t other = s.addPoint({5, 5});
  s.addConstraint(Coincident, 2, other);

  Constraint drivenLength{.type = Distance, .a = line, .value = 3, .driven = true};
  const struct {
    const char* what;
    Constraint candidate;
    bool expected;
  } cases[] = {
      {"second Horizontal", {.type = Horizontal, .a = line}, true},
      {"second Deckungsgleich", {.type = Coincident, .a = 2, .b = other}, true},
      {"Vertikal", {.type = Vertical, .a = line}, false},
      {"length", {.type = Distance, .a = line, .value = 4}, false},
      {"driven length", drivenLength, false},
      {"Fixiert on a free point", {.type = Fixed, .a = 1}, false},
      {"missing entity", {.type = Horizontal, .a = 999}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(wouldOverconstrain(s, c.candidate), c.expected) << c.what;

  Sketch fixedAll;
  const std::int32_t a = fixedAll.addPoint({0, 0});
  const std::int32_t b = fixedAll.addPoint({1, 1});
  fixedAll.addConstraint(Fixed, a);
  fixedAll.addConstraint(Fixed, b);
  EXPECT_TRUE(wouldOverconstrain(fixedAll, {.type = Fixed, .a = a}));
  EXPECT_TRUE(wouldOverconstrain(fixedAll, {.type = Distance, .a = a, .b = b, .value = 5}));

  Sketch determinedPoint;
  const std::int32_t c = determinedPoint.addPoint({0, 0});
  const std::int32_t d = determinedPoint.addPoint({1, 0});
  determinedPoint.addConstraint(Fixed, c);
  determinedPoint.addConstraint(Coincident, c, d);
  EXPECT_TRUE(wouldOverconstrain(determinedPoint, {.type = Fixed, .a = d}));
}

TEST(Solver, DraggingAPoint) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 0});
  s.addConstraint(Horizontal, line);
  s.addConstraint(Fixed, 1);
  const std::vector<double> before = s.params;
  EXPECT_FALSE(s.dragPoint(1, {3, 3}));
  EXPECT_FALSE(s.dragPoint(line, {3, 3}));
  EXPECT_FALSE(s.dragPoint(404, {3, 3}));
  EXPECT_TRUE(sameBits(s.params, before));

  // Held at the new position, the point carries the line with it where it may.
  EXPECT_TRUE(s.dragPoint(2, {7, 0}));
  EXPECT_EQ(s.pointPos(2), (Vec2{7, 0}));

  // Off the horizontal the held solve fails; the free one puts the point back on it.
  EXPECT_TRUE(s.dragPoint(2, {7, 2}));
  EXPECT_NEAR(s.pointPos(2).y, 0, 1e-9);
  EXPECT_NEAR(s.pointPos(2).x, 7, 1e-9);
}

TEST(Solver, DraggingRefusesThePointsOfAFixedCurve) {
  // Fixing a curve fixes its points: dragging one of them must not move it.
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 0});
  const std::int32_t circle = s.addCircle({20, 0}, 5);
  const std::int32_t arc = s.addArc({40, 0}, {45, 0}, {40, 5});
  for (const std::int32_t curve : {line, circle, arc}) s.addConstraint(Fixed, curve);
  const std::vector<double> before = s.params;
  for (const std::int32_t curve : {line, circle, arc})
    for (const std::int32_t point : s.pointIds(curve))
      EXPECT_FALSE(s.dragPoint(point, {3, 3})) << "point " << point << " of curve " << curve;
  EXPECT_TRUE(sameBits(s.params, before));

  // A free point elsewhere still follows the cursor.
  const std::int32_t free = s.addPoint({0, 9});
  EXPECT_TRUE(s.dragPoint(free, {1, 8}));
  EXPECT_EQ(s.pointPos(free), (Vec2{1, 8}));
}

TEST(Solver, LargeCoupledSketchesSolveAndAnalyseLikeSmallOnes) {
  for (int n : {3, 120}) {
    Ladder ladder(n);
    Sketch& s = ladder.sketch;
    EquationSystem system(s);
    system.build();
    ASSERT_EQ(system.rowCount, 4 * n + 2);

    const SolveResult r = solveSketch(s);
    ASSERT_TRUE(r.ok) << n;
    EXPECT_EQ(r.dof, 0) << n;
    for (int i = 0; i <= n; ++i) {
      EXPECT_NEAR(s.pointPos(ladder.bottom[i]).x, 10.0 * i, 1e-6) << n << " " << i;
      EXPECT_NEAR(s.pointPos(ladder.bottom[i]).y, 0, 1e-6) << n << " " << i;
      EXPECT_NEAR(s.pointPos(ladder.top[i]).x, 10.0 * i, 1e-6) << n << " " << i;
      EXPECT_NEAR(s.pointPos(ladder.top[i]).y, 10, 1e-6) << n << " " << i;
    }
    EXPECT_TRUE(wouldOverconstrain(s, {.type = Vertical, .a = ladder.rungs[n / 2]})) << n;
    EXPECT_FALSE(wouldOverconstrain(s, {.type = Distance, .a = ladder.rails.back(), .driven = true})) << n;

    // Without the rung's length the top rail may slide up and down as a whole.
    s.removeConstraint(ladder.firstRungLength);
    std::vector<bool> determined;
    EXPECT_EQ(analyzeDof(s, &determined).dof, 1) << n;
    for (int i = 0; i <= n; ++i) {
      const Entity* low = s.findEntity(ladder.bottom[i]);
      const Entity* high = s.findEntity(ladder.top[i]);
      EXPECT_TRUE(determined[low->param0] && determined[low->param1]) << n << " " << i;
      EXPECT_TRUE(determined[high->param0]) << n << " " << i;
      EXPECT_FALSE(determined[high->param1]) << n << " " << i;
    }

    // Without the rails' lengths every rung slides sideways on its own.
    s.addConstraint(Distance, ladder.rungs[0], -1, -1, 10);
    for (std::int32_t k : ladder.railLengths) s.removeConstraint(k);
    EXPECT_EQ(analyzeDof(s, &determined).dof, n) << n;
    for (int i = 0; i <= n; ++i) {
      for (std::int32_t p : {ladder.bottom[i], ladder.top[i]}) {
        const Entity* e = s.findEntity(p);
        EXPECT_EQ(determined[e->param0], i == 0) << n << " " << i;
        EXPECT_TRUE(determined[e->param1]) << n << " " << i;
      }
    }
  }
}

// The solve counts the degrees of freedom with the Jacobians it already took
// where they still hold; the count must be the one a separate analysis of the
// sketch as the solve left it gives, also for groups the solve never had to
// move, for a solve that fails and for groups large enough to stay sparse.
TEST(Solver, TheSolvesDegreesOfFreedomAreThoseOfTheAnalysisAfterIt) {
  struct Case {
    const char* what;
    std::function<Sketch()> make;
    bool ok;
    int dof;  // -1: whatever the analysis says
  };
  const Case cases[] = {
      {"one group met from the start, one moved",
       [] {
         Sketch s;
         s.addConstraint(Horizontal, s.addLine({0, 5}, {10, 5}));
         s.addConstraint(Horizontal, s.addLine({0, 0}, {10, 1}));
         return s;
       },
       true, 6},
      {"contradictory",
       [] {
         Sketch s;
         const std::int32_t line = s.addLine({0, 0}, {10, 1});
         s.addConstraint(Horizontal, line);
         s.addConstraint(Vertical, line);
         s.addConstraint(Distance, line, -1, -1, 10);
         return s;
       },
       false, -1},
      // Left where it was drawn, where the length's derivative is no number:
      // the Jacobians of the solve's last steps, taken elsewhere, do not count.
      {"contradictory from a degenerate start",
       [] {
         Sketch s;
         const std::int32_t line = s.addLine({3, 3}, {3, 3});
         s.addConstraint(Horizontal, line);
         s.addConstraint(Vertical, line);
         s.addConstraint(Distance, line, -1, -1, 10);
         return s;
       },
       false, -1},
      {"a ladder that stays sparse", [] { return Ladder(30).sketch; }, true, 0},
      {"a ladder with one rail free",
       [] {
         Ladder ladder(30);
         ladder.sketch.removeConstraint(ladder.railLengths[7]);
         return ladder.sketch;
       },
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sketch s = c.make();
    const SolveResult r = solveSketch(s);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.dof, analyzeDof(s).dof);
    if (c.dof >= 0) {
      EXPECT_EQ(r.dof, c.dof);
    }
  }
}

// The count alone takes a shortcut where every group is far from losing rank;
// it must agree with the full decomposition that also finds the determined
// parameters: for redundant rows, more rows than unknowns, a group whose
// smallest singular value is large for itself but small beside another group,
// and large groups that stay sparse.
TEST(Solver, TheCountAgreesWithTheFullDecomposition) {
  const auto parallelPair = [](Sketch& s, double length, double y) {
    const std::int32_t a = s.addLine({0, y}, {length, y});
    const std::int32_t b = s.addLine({0, y + 1}, {length, y + 1 + 1e-3 * length});
    s.addConstraint(Parallel, a, b);
  };
  const struct {
    const char* what;
    std::function<Sketch()> make;
    int dof;
  } cases[] = {
      {"redundant rows",
       [] {
         Sketch s;
         const std::int32_t line = s.addLine({0, 0}, {10, 1});
         s.addConstraint(Horizontal, line);
         s.addConstraint(Horizontal, line);
         return s;
       },
       3},
      {"more rows than unknowns",
       [] {
         Sketch s;
         const std::int32_t origin = s.addPoint({0, 0});
         s.addConstraint(Fixed, origin);
         const std::int32_t p = s.addPoint({5, 3});
         s.addConstraint(HorizontalDistance, origin, p, -1, 5);
         s.addConstraint(VerticalDistance, origin, p, -1, 3);
         s.addConstraint(Distance, origin, p, -1, std::sqrt(34.0));
         return s;
       },
       0},
      {"long parallel lines alone",
       [&] {
         Sketch s;
         parallelPair(s, 1e7, 0);
         return s;
       },
       7},
      // Beside the steep derivatives of short lines, the long lines' parallel
      // row falls under the threshold of the whole matrix.
      {"long parallel lines beside short ones",
       [&] {
         Sketch s;
         parallelPair(s, 1e7, 0);
         parallelPair(s, 1e-4, 10);
         return s;
       },
       15},
      {"a ladder that stays sparse", [] { return Ladder(30).sketch; }, 0},
      {"a sparse ladder with one rung free",
       [] {
         Ladder ladder(30);
         ladder.sketch.removeConstraint(ladder.firstRungLength);
         return ladder.sketch;
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Sketch s = c.make();
    std::vector<bool> determined;
    const std::int32_t full = analyzeDof(s, &determined).dof;
    EXPECT_EQ(analyzeDof(s).dof, full);
    EXPECT_EQ(full, c.dof);
  }
}

// Sweeps of geometry that slides through the rank threshold: the shortcut may
// only claim full rank where the full decomposition counts it too, and both
// agree with the singular values of the whole Jacobian. A line held horizontal
// and parallel to a fixed horizontal one loses a rank as its tilt vanishes,
// alone (a dense group) and at the end of a long chain (a sparse group); a
// circle shrinks to nothing under a point, a tangent and its radius.
TEST(Solver, TheCountAgreesWithTheFullDecompositionAcrossTheThreshold) {
  const auto wholeJacobianDof = [](const Sketch& s) {
    EquationSystem system(s);
    system.build();
    const std::vector<std::int32_t> unknowns = system.freeParameters({});
    ColumnLookup columns;
    for (std::size_t i = 0; i < unknowns.size(); ++i) columns.emplace(unknowns[i], std::int32_t(i));
    std::vector<double> x = s.params;
    return std::int32_t(unknowns.size()) - matrixRank(system.jacobian(x, unknowns, columns));
  };
  const auto tiltedLine = [](double scale, int chain, double tilt) {
    Sketch s;
    const double length = 10 * scale;
    const std::int32_t fixed = s.addLine({0, -scale}, {length, -scale});
    s.addConstraint(Fixed, fixed);
    std::int32_t from = s.addPoint({0, 0});
    s.addConstraint(Fixed, from);
    std::int32_t line = -1;
    for (int i = 1; i <= chain; ++i) {
      const bool last = i == chain;
      const std::int32_t to = s.addPoint(
          {length * (i - 1) + (last ? length * std::cos(tilt) : length), last ? length * std::sin(tilt) : 0});
      line = s.addLine(from, to);
      if (!last) s.addConstraint(Distance, line, -1, -1, length);
      s.addConstraint(Horizontal, line);
      from = to;
    }
    s.addConstraint(Parallel, line, fixed);
    return s;
  };
  const auto shrinkingCircle = [](double scale, double radius) {
    Sketch s;
    const std::int32_t circle = s.addCircle({0, 0}, radius * scale);
    s.addConstraint(PointOnCurve, s.addPoint({radius * scale, 0}), circle);
    const std::int32_t tangent = s.addLine({-scale, radius * scale}, {scale, radius * scale * (1 + radius)});
    s.addConstraint(Tangent, tangent, circle);
    s.addConstraint(Horizontal, tangent);
    s.addConstraint(Radius, circle, -1, -1, radius * scale);
    return s;
  };
  struct Family {
    const char* what;
    std::function<Sketch(double)> make;
    bool wholeJacobian;  // also against the singular values of the whole matrix (small ones only)
  };
  const Family families[] = {
      {"tilted line, small", [&](double t) { return tiltedLine(1e-6, 1, t); }, true},
      {"tilted line", [&](double t) { return tiltedLine(1, 1, t); }, true},
      {"tilted line, large", [&](double t) { return tiltedLine(1e3, 1, t); }, true},
      {"tilted line after a chain", [&](double t) { return tiltedLine(1, 40, t); }, false},
      {"shrinking circle", [&](double r) { return shrinkingCircle(1e-3, r); }, true},
      {"shrinking circle, small", [&](double r) { return shrinkingCircle(1e-6, r); }, true},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.what);
    std::set<std::int32_t> counts;
    for (int e = 0; e <= 240; ++e) {
      const double t = std::pow(10.0, -2 - 0.05 * e);
      SCOPED_TRACE(t);
      const Sketch s = family.make(t);
      std::vector<bool> determined;
      const std::int32_t full = analyzeDof(s, &determined).dof;
      EXPECT_EQ(analyzeDof(s).dof, full);
      if (family.wholeJacobian) {
        EXPECT_EQ(wholeJacobianDof(s), full);
      }
      counts.insert(full);
    }
    EXPECT_GT(counts.size(), 1u) << "the sweep must cross the threshold";
  }
}

// A sketch solved again where it stood keeps its count; any change to what the
// equations are made of counts again, even where no parameter moved.
TEST(Solver, ARepeatedSolveCountsAgainWhenTheEquationsChange) {
  Sketch s;
  const std::int32_t line = s.addLine({0, 0}, {10, 0});
  s.addConstraint(Fixed, s.startPoint(line));
  s.addConstraint(Horizontal, line);
  const std::int32_t length = s.addConstraint(Distance, line, -1, -1, 10);
  EXPECT_EQ(solveSketch(s).dof, 0);
  EXPECT_EQ(solveSketch(s).dof, 0);
  s.findConstraint(length)->driven = true;
  EXPECT_EQ(solveSketch(s).dof, 1);
  s.findConstraint(length)->driven = false;
  s.removeConstraint(s.constraints[1].id);
  EXPECT_EQ(solveSketch(s).dof, 1);
  EXPECT_EQ(solveSketch(s).dof, analyzeDof(s).dof);
}

// A solve that finds the sketch as the last one left it returns at once. The
// mark must never stand in for a solve that would do something else: after
// every kind of edit (and after a restore, as undo and file loads do) the
// marked sketch solves exactly as a copy without the mark does.
TEST(Solver, ASketchUnchangedSinceItsSolveIsNotSolvedAgainButAnyEditIs) {
  Ladder ladder(3);
  Sketch& s = ladder.sketch;
  const std::int32_t spline = s.addSpline(std::vector<Vec2>{{0, 20}, {5, 25}, {10, 20}, {15, 25}}, false);
  EXPECT_FALSE(isSolvedAsIs(s)) << "never solved";
  ASSERT_TRUE(solveSketch(s).ok);
  ASSERT_TRUE(isSolvedAsIs(s));
  const QJsonObject unsolved = [] {
    Ladder fresh(3);
    return sketchToJson(fresh.sketch);
  }();

  struct Edit {
    const char* what;
    std::function<void(Sketch&)> apply;
    std::optional<bool> markHolds = false;  // none: the drag's own solve decides
  };
  const Edit edits[] = {
      {"nothing", [](Sketch&) {}, true},
      {"a parameter by one bit", [](Sketch& k) { k.params[3] = std::nextafter(k.params[3], 1e9); }},
      {"a point moved",
       [&](Sketch& k) {
         k.setPointPos(ladder.top[2], {21, 11});
       }},
      {"a dimension's value", [&](Sketch& k) { k.findConstraint(ladder.railLengths[1])->value = 12; }},
      {"a dimension made driven",
       [&](Sketch& k) { k.findConstraint(ladder.firstRungLength)->driven = true; }},
      {"a constraint added",
       [&](Sketch& k) { k.addConstraint(Distance, ladder.top[0], ladder.top[3], -1, 31); }},
      {"a constraint removed", [&](Sketch& k) { k.removeConstraint(ladder.railLengths[0]); }},
      {"a line added", [&](Sketch& k) { k.addLine(ladder.bottom[0], ladder.top[3]); }},
      {"a line removed", [&](Sketch& k) { k.removeEntity(ladder.rails[2]); }},
      {"a spline's points", [&](Sketch& k) { k.findEntity(spline)->splinePoints.pop_back(); }},
      {"a constraint on another entity",
       [&](Sketch& k) { k.findConstraint(ladder.railLengths[2])->a = ladder.rungs[1]; }},
      {"restored from before the solve", [&](Sketch& k) { sketchFromJson(k, unsolved); }},
      {"restored as it is", [](Sketch& k) { sketchFromJson(k, sketchToJson(k)); }},
      {"a point dragged",
       [&](Sketch& k) {
         k.dragPoint(ladder.top[3], {30.5, 12});
       },
       std::nullopt},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    Sketch marked = s;
    edit.apply(marked);
    Sketch plain = marked;
    plain.solved = {};
    if (edit.markHolds) {
      EXPECT_EQ(isSolvedAsIs(marked), *edit.markHolds);
    }
    const SolveResult a = solveSketch(marked);
    const SolveResult b = solveSketch(plain);
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.maxResidual, b.maxResidual);
    EXPECT_EQ(a.dof, b.dof);
    EXPECT_EQ(a.violated, b.violated);
    EXPECT_TRUE(sameBits(marked.params, plain.params));
  }
}

// Only a solve whose end a further solve would leave alone marks the sketch.
TEST(Solver, OnlyASettledSolveMarksTheSketch) {
  Sketch s;
  const std::int32_t a = s.addPoint({0, 0});
  const std::int32_t b = s.addPoint({3, 4});
  s.addConstraint(Fixed, a);
  s.addConstraint(Fixed, b);
  const std::int32_t apart = s.addConstraint(Distance, a, b, -1, 7);
  EXPECT_FALSE(solveSketch(s).ok);
  EXPECT_FALSE(isSolvedAsIs(s)) << "a contradiction stays to be solved";
  s.removeConstraint(apart);
  EXPECT_TRUE(solveSketch(s).ok);
  EXPECT_TRUE(isSolvedAsIs(s));
  // A held solve is another problem; the free one after it must still run.
  s.constraints.clear();
  s.addConstraint(Distance, a, b, -1, 10);
  SolveOptions hold;
  hold.held = {s.findEntity(a)->param0, s.findEntity(a)->param1};
  ASSERT_TRUE(solveSketch(s, hold).ok);
  Sketch plain = s;
  plain.solved = {};
  const SolveResult marked = solveSketch(s);
  EXPECT_EQ(marked.iterations, solveSketch(plain).iterations);
  EXPECT_TRUE(sameBits(s.params, plain.params));
}

// The solver keeps the equations of the sketches a thread saw lately for the
// next solve or count of the same sketch object. Whatever changed in place in
// between, the results must be those of a thread that never saw the sketch.
// The fixed line starts with no length, so the parallel row has no rank until
// the line is given one: a Jacobian kept from before would count wrongly.
TEST(Solver, KeptEquationsGiveWhatAFreshThreadGives) {
  Sketch s;
  const std::int32_t fixedLine = s.addLine({0, 0}, {0, 0});
  const std::int32_t free = s.addLine({1, 1}, {4, 2});
  s.addConstraint(Fixed, fixedLine);
  s.addConstraint(Parallel, fixedLine, free);
  Ladder other(2);
  Ladder ladder(2);

  struct Edit {
    const char* what;
    std::function<void(Sketch&)> apply;
  };
  const Edit edits[] = {
      {"nothing", [](Sketch&) {}},
      {"the fixed line given a length (parameters that are no unknowns)",
       [&](Sketch& k) {
         k.setPointPos(k.endPoint(fixedLine), {5, 0});
       }},
      {"a dimension added", [&](Sketch& k) { k.addConstraint(Distance, free, -1, -1, 6); }},
      {"the dimension's value", [&](Sketch& k) { k.constraints.back().value = 7; }},
      {"a point of the free line dragged",
       [&](Sketch& k) {
         k.dragPoint(k.startPoint(free), {2, 3});
       }},
      {"the fixed line turned",
       [&](Sketch& k) {
         k.setPointPos(k.endPoint(fixedLine), {0, 5});
       }},
      {"replaced by a ladder", [&](Sketch& k) { k = ladder.sketch; }},
      {"replaced by a ladder of the same sizes, drawn elsewhere",
       [&](Sketch& k) {
         for (double& p : other.sketch.params) p += 1.5;
         k = other.sketch;
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    edit.apply(s);
    Sketch copy = s;
    SolveResult expected;
    DofReport expectedCount;
    std::vector<bool> expectedDetermined;
    std::thread([&] {
      expected = solveSketch(copy);
      expectedCount = analyzeDof(copy, &expectedDetermined);
    }).join();
    const SolveResult got = solveSketch(s);
    std::vector<bool> determined;
    const DofReport count = analyzeDof(s, &determined);
    EXPECT_EQ(got.ok, expected.ok);
    EXPECT_EQ(got.iterations, expected.iterations);
    EXPECT_EQ(got.maxResidual, expected.maxResidual);
    EXPECT_EQ(got.dof, expected.dof);
    EXPECT_TRUE(sameBits(s.params, copy.params));
    EXPECT_EQ(count.dof, expectedCount.dof);
    EXPECT_EQ(determined, expectedDetermined);
  }
  // The counts the table leans on: no rank before the fixed line has a length, one after.
  Sketch start;
  const std::int32_t pointLike = start.addLine({0, 0}, {0, 0});
  start.addConstraint(Fixed, pointLike);
  start.addConstraint(Parallel, pointLike, start.addLine({1, 1}, {4, 2}));
  EXPECT_EQ(analyzeDof(start).dof, 4);
  start.setPointPos(start.endPoint(pointLike), {5, 0});
  EXPECT_EQ(analyzeDof(start).dof, 3);
}
