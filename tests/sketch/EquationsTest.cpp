// Residual rows of the constraint kinds, the block layout and the numeric Jacobian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numbers>

#include "sketch/Equations.h"
#include "sketch/Sketch.h"

using namespace tvk::sketch;

namespace {

// Checks the numbers the equation system produces: the residual rows of single constraints, their
// arrangement in blocks and rows, the choice of free parameters and the numeric Jacobian. Each
// test draws a small sketch, creates an EquationSystem on it and calls build() before reading
// blocks, unknowns or the Jacobian. Constraint rows can also be computed one constraint at a time
// without build(), and the last test uses that path as the reference for the built system. A row
// is zero when its condition is met, so most expected values are small sums that can be done by
// hand.
constexpr double kPi = std::numbers::pi;

// Evaluates a single constraint at the sketch's present parameters, without building the blocks.
// The constraint must exist, because the result of the lookup is dereferenced unchecked.
std::vector<double> rowsOf(const Sketch& s, std::int32_t constraintId) {
  const EquationSystem system(s);
  std::vector<double> rows;
  constraintResidual(system, *s.findConstraint(constraintId), rows);
  return rows;
}

}  // namespace

TEST(Equations, ResidualRowsOfTheConstraintKinds) {
  struct Case {
    const char* what;
    std::function<std::int32_t(Sketch&)> make;  // builds geometry, returns the constraint id
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"Deckungsgleich",
       [](Sketch& s) {
         // One row per coordinate, first point minus second: 1 - 4 = -3 and 2 - 6 = -4.
         return s.addConstraint(Coincident, s.addPoint({1, 2}), s.addPoint({4, 6}));
       },
       {-3, -4}},
      {"point left of a line",
       [](Sketch& s) {
         // The row is the signed distance from the line, positive to the left of its direction.
         // This case and the next differ only in the side.
         return s.addConstraint(PointOnCurve, s.addPoint({0, 1}), s.addLine({0, 0}, {2, 0}));
       },
       {1}},
      {"point right of a line",
       [](Sketch& s) {
         return s.addConstraint(PointOnCurve, s.addPoint({0, -1}), s.addLine({0, 0}, {2, 0}));
       },
       {-1}},
      {"point on a line of zero length",
       [](Sketch& s) {
         // Without a direction there is no side and nothing to divide by, so the row is the plain
         // distance to the line's point. That is why the same point now gives 1 and not -1.
         return s.addConstraint(PointOnCurve, s.addPoint({0, -1}), s.addLine({0, 0}, {0, 0}));
       },
       {1}},
      {"point on a circle",
       [](Sketch& s) {
         // The distance from the centre is 5, less the radius 2.
         return s.addConstraint(PointOnCurve, s.addPoint({3, 4}), s.addCircle({0, 0}, 2));
       },
       {3}},
      {"Horizontal line",
       [](Sketch& s) {
         return s.addConstraint(Horizontal, s.addLine({0, 0}, {10, 1}));
       },
       {-1}},
      {"Vertikal points",
       [](Sketch& s) {
         return s.addConstraint(Vertical, s.addPoint({2, 0}), s.addPoint({5, 1}));
       },
       {-3}},
      {"Parallel with a zero-length line",
       [](Sketch& s) {
         // A line without length has no direction to compare. The row stays in place with the
         // value 0, so the row count does not depend on the geometry.
         return s.addConstraint(Parallel, s.addLine({0, 0}, {0, 0}), s.addLine({0, 0}, {1, 1}));
       },
       {0}},
      {"Senkrecht with a zero-length line",
       [](Sketch& s) {
         return s.addConstraint(Perpendicular, s.addLine({1, 1}, {1, 1}), s.addLine({0, 0}, {1, 0}));
       },
       {0}},
      {"Winkel a to b",
       [](Sketch& s) {
         return s.addConstraint(Angle, s.addLine({0, 0}, {1, 0}), s.addLine({0, 0}, {0, 1}), -1, kPi / 2);
       },
       {0}},
      {"Winkel b to a stays at minus pi",
       [](Sketch& s) {
         // Measured from a to b the angle is -pi/2, and subtracting the wanted pi/2 gives -pi. The
         // result at the end of the range must not jump to +pi.
         return s.addConstraint(Angle, s.addLine({0, 0}, {0, 1}), s.addLine({0, 0}, {1, 0}), -1, kPi / 2);
       },
       {-kPi}},
      {"Tangential outside",
       [](Sketch& s) {
         const std::int32_t k = s.addConstraint(Tangent, s.addCircle({0, 0}, 2), s.addCircle({3, 0}, 1));
         // The value of a tangency between two circles selects the case. With 0 they touch from
         // outside: 3 - (2 + 1) = 0.
         s.findConstraint(k)->value = 0;
         return k;
       },
       {0}},
      {"Tangential inside",
       [](Sketch& s) {
         const std::int32_t k = s.addConstraint(Tangent, s.addCircle({0, 0}, 2), s.addCircle({3, 0}, 1));
         // With 1 one circle lies inside the other, so the centre distance is compared with the
         // difference of the radii: 3 - (2 - 1) = 2.
         s.findConstraint(k)->value = 1;
         return k;
       },
       {2}},
      {"Tangential line and circle",
       [](Sketch& s) {
         return s.addConstraint(Tangent, s.addLine({-5, 3}, {5, 3}), s.addCircle({0, 0}, 2));
       },
       {1}},
      {"Horizontaler Abstand",
       [](Sketch& s) {
         // The distance is taken without its sign: |-5 - 0| - 5 = 0. A signed reading would give
         // -10.
         return s.addConstraint(HorizontalDistance, s.addPoint({0, 0}), s.addPoint({-5, 3}), -1, 5);
       },
       {0}},
      {"Abstand of a line's length",
       [](Sketch& s) {
         // With a line alone the distance is its length, 5 - 2 = 3. The -1 marks an entity slot
         // that is not used.
         return s.addConstraint(Distance, s.addLine({0, 0}, {3, 4}), -1, -1, 2);
       },
       {3}},
      {"Abstand point to line",
       [](Sketch& s) {
         // Unlike the point-on-line row, a distance ignores the side: the point at y = -4 gives 4
         // - 1 = 3.
         return s.addConstraint(Distance, s.addPoint({1, -4}), s.addLine({0, 0}, {2, 0}), -1, 1);
       },
       {3}},
      {"Abstand between circle centres",
       [](Sketch& s) {
         // The radii 1 and 4 play no part; the centres are exactly 10 apart.
         return s.addConstraint(Distance, s.addCircle({0, 0}, 1), s.addCircle({6, 8}, 4), -1, 10);
       },
       {0}},
      {"Symmetrisch about the y axis",
       [](Sketch& s) {
         // The midpoint (1, 2) lies one to the right of the upward axis, which gives -1. The
         // connecting line is already square to the axis, which gives 0.
         return s.addConstraint(Symmetric, s.addPoint({-1, 2}), s.addPoint({3, 2}),
                                s.addLine({0, 0}, {0, 1}));
       },
       {-1, 0}},
      {"Durchmesser",
       [](Sketch& s) {
         return s.addConstraint(Diameter, s.addCircle({0, 0}, 2), -1, -1, 5);
       },
       {-1}},
      {"Radius of an arc",
       [](Sketch& s) {
         return s.addConstraint(Radius, s.addArc({0, 0}, {2, 0}, {0, 2}), -1, -1, 1);
       },
       {1}},
      {"driven Abstand",
       [](Sketch& s) {
         // The points are 5 apart and the value is 1, but a driven dimension only reports, so it
         // adds no row.
         const std::int32_t k = s.addConstraint(Distance, s.addPoint({0, 0}), s.addPoint({3, 4}), -1, 1);
         s.findConstraint(k)->driven = true;
         return k;
       },
       {}},
      {"Fixiert",
       [](Sketch& s) {
         // Fixing a point adds no equation. It takes the point's parameters out of the unknowns
         // instead, as the test of the unknowns shows.
         return s.addConstraint(Fixed, s.addPoint({1, 1}));
       },
       {}},
      {"unknown kind",
       [](Sketch& s) {
         // From here on the constraints cannot be evaluated: an unknown kind, an absent entity or
         // an entity of the wrong kind. They yield no rows, so they do not disturb the rest of the
         // system.
         return s.addConstraint(19, s.addPoint({1, 1}), s.addPoint({2, 2}));
       },
       {}},
      {"missing entity",
       [](Sketch& s) {
         return s.addConstraint(Coincident, s.addPoint({1, 1}), 99);
       },
       {}},
      {"Tangential with a point as curve",
       [](Sketch& s) {
         return s.addConstraint(Tangent, s.addLine({0, 0}, {1, 0}), s.addPoint({0, 1}));
       },
       {}},
      {"Radius of an ellipse",
       [](Sketch& s) {
         return s.addConstraint(Radius, s.addEllipse({0, 0}, {3, 0}, 1), -1, -1, 1);
       },
       {}},
  };
  for (const Case& c : cases) {
    Sketch s;
    const std::int32_t id = c.make(s);
    const std::vector<double> rows = rowsOf(s, id);
    ASSERT_EQ(rows.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i], c.expected[i], 1e-12) << c.what;
    EquationSystem system(s);
    system.build();
    // Blocks that belong to an arc carry the id -1 and are left out, so the arc with a radius
    // constraint still counts as one.
    const auto constraintBlocks = std::count_if(system.blocks.begin(), system.blocks.end(),
                                                [](const EquationBlock& b) { return b.id >= 0; });
    EXPECT_EQ(constraintBlocks, c.expected.empty() ? 0 : 1) << c.what;
  }
}

TEST(Equations, EveryArcAddsOneImplicitRowAfterTheConstraints) {
  Sketch s;
  const std::int32_t p = s.addPoint({0, 0});
  const std::int32_t q = s.addPoint({5, 5});
  const std::int32_t k = s.addConstraint(Coincident, p, q);
  const std::int32_t arc = s.addArc({0, 0}, {2, 0}, {0, 2});
  // Moving the end away from the start's radius breaks the arc: the end is 3 from the centre, the
  // start 2, so its implicit row reads 1.
  s.setPointPos(s.endPoint(arc), {0, 3});
  s.addArc({0, 0}, {1, 0}, {0, 1}, true);

  EquationSystem system(s);
  system.build();
  ASSERT_EQ(system.blocks.size(), 3u);
  EXPECT_EQ(system.blocks[0].id, k);
  // Each point takes two consecutive parameters, and p and q were added first, so the block
  // depends on 0 to 3.
  EXPECT_EQ(system.blocks[0].params, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(system.blocks[1].id, -1);
  EXPECT_EQ(system.blocks[1].entity->id, arc);
  // The coincidence fills rows 0 and 1. One row for each of the two arcs follows, four in all, and
  // the construction arc is not left out.
  EXPECT_EQ(system.blocks[1].firstRow, 2);
  EXPECT_EQ(system.rowCount, 4);
  const Eigen::VectorXd r = system.residuals(s.params);
  EXPECT_NEAR(r[2], 1, 1e-12);
  EXPECT_NEAR(r[3], 0, 1e-12);
}

TEST(Equations, UnknownsLeaveOutFixedHeldAndOrphanedParameters) {
  Sketch s;
  s.addCircle({0, 0}, 1);
  s.addEllipse({5, 0}, {8, 0}, 1);
  EquationSystem plain(s);
  plain.build();
  // The circle has a centre and a radius, three parameters. The ellipse has a centre, an axis
  // point and a minor radius, five. Neither adds an implicit row.
  EXPECT_EQ(plain.freeParameters({}).size(), 8u);
  EXPECT_TRUE(plain.blocks.empty());

  const std::int32_t fixed = s.addPoint({1, 1});
  s.addConstraint(Fixed, fixed);
  s.removeEntity(s.addPoint({2, 2}));  // its parameters stay behind
  EquationSystem system(s);
  system.build();
  // Parameters 8 and 9 belong to the fixed point, and 10 and 11 to the removed one. Holding 0 and
  // 1 leaves 2 to 7, and the indices -1 and 999, which match no parameter, are ignored.
  EXPECT_EQ(system.freeParameters({0, 1, -1, 999}), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7}));
}

TEST(Equations, JacobianMatchesTheGeometryAndLeavesTheTrialVectorAlone) {
  Sketch s;
  const std::int32_t a = s.addPoint({0, 0});
  const std::int32_t b = s.addPoint({3, 4});
  s.addConstraint(Distance, a, b, -1, 5);
  s.addConstraint(Fixed, a);
  EquationSystem system(s);
  system.build();
  const std::vector<std::int32_t> unknowns = system.freeParameters({});
  ASSERT_EQ(unknowns, (std::vector<std::int32_t>{2, 3}));
  // Maps a parameter index to its column; with the first point fixed, parameter 2 becomes column
  // 0.
  const ColumnLookup columns{{2, 0}, {3, 1}};

  // A value such as 1e-300 is lost when a step is added and subtracted again. The bytewise
  // comparison below therefore passes only if the exact old value is put back.
  std::vector<double> trial{0.1, 1e-300, 3.000000000000001, 4.0 / 3};
  const std::vector<double> before = trial;
  const Eigen::VectorXd r = system.residuals(trial);
  const Eigen::MatrixXd j = system.jacobian(trial, unknowns, columns);
  EXPECT_EQ(std::memcmp(trial.data(), before.data(), sizeof(double) * trial.size()), 0);
  ASSERT_EQ(j.rows(), 1);
  ASSERT_EQ(j.cols(), 2);
  // d|b − a|/db = (b − a)/|b − a|
  const double len = std::hypot(3.000000000000001 - 0.1, 4.0 / 3 - 1e-300);
  EXPECT_NEAR(r[0], len - 5, 1e-12);
  // The tolerance is wider than for the residual because the derivative comes from a difference
  // quotient.
  EXPECT_NEAR(j(0, 0), (3.000000000000001 - 0.1) / len, 1e-7);
  EXPECT_NEAR(j(0, 1), (4.0 / 3) / len, 1e-7);
}

TEST(Equations, MeasuringReadsThePresentQuantity) {
  Sketch s;
  const std::int32_t a = s.addPoint({0, 0});
  const std::int32_t b = s.addPoint({3, 4});
  const std::int32_t circle = s.addCircle({0, 0}, 2);
  // The stored value 99 is deliberately wrong: measuring reads the geometry and uses neither the
  // value nor the driven flag.
  const Constraint distance{.type = Distance, .a = a, .b = b, .value = 99, .driven = true};
  const Constraint diameter{.type = Diameter, .a = circle};
  const Constraint fixed{.type = Fixed, .a = a};
  EXPECT_DOUBLE_EQ(measureConstraint(s, distance), 5);
  EXPECT_DOUBLE_EQ(measureConstraint(s, diameter), 4);
  // A fixed point has no quantity to measure, so the result is 0.
  EXPECT_DOUBLE_EQ(measureConstraint(s, fixed), 0);

  const std::int32_t line = s.addLine({0, 0}, {0, 2});
  const std::int32_t k = s.addMeasuredConstraint(Angle, s.addLine({0, 0}, {1, 0}), line);
  // No value is passed in; it is taken from the geometry, here the quarter turn from the x axis to
  // the upright line.
  EXPECT_DOUBLE_EQ(s.findConstraint(k)->value, kPi / 2);
  EXPECT_FALSE(s.findConstraint(k)->name.empty());
}

// The common constraints read their rows straight from parameter indices; the
// values, and so every difference quotient, must be those of the general
// evaluation bit for bit, and damaged geometry must keep the general reading.
TEST(Equations, RowsReadFromParameterIndicesAreThoseOfTheGeneralEvaluation) {
  Sketch s;
  const std::int32_t p = s.addPoint({1.25, -2.5});
  const std::int32_t q = s.addPoint({-3.75, 1e-9});
  const std::int32_t line = s.addLine({0.1, 0.3}, {7.7, -2.9});
  const std::int32_t circle = s.addCircle({2, 2}, 1.5);
  Entity bare;  // a point without parameters, as a damaged file gives
  bare.id = 90;
  s.entities.push_back(bare);
  const std::int32_t damaged = s.addLine({1, 1}, {2, 3});
  // This relies on the line being the last entity that addLine appends, after its end points.
  s.entities.back().point1 = circle;  // a line ending on a circle: its end reads as the origin
  struct Case {
    std::int32_t type, a, b;
    // Tells whether the block should use one of the direct forms; false means that it must stay
    // with the general one.
    bool direct;
  };
  const Case cases[] = {
      {Coincident, p, q, true},
      {Horizontal, line, -1, true},
      {Vertical, line, -1, true},
      {Horizontal, p, q, true},
      {Vertical, q, p, true},
      {Distance, line, -1, true},
      {Distance, p, q, true},
      {HorizontalDistance, line, -1, true},
      {VerticalDistance, line, -1, true},
      {HorizontalDistance, q, p, true},
      {VerticalDistance, p, q, true},
      {Coincident, p, 90, false},
      {Horizontal, damaged, -1, false},
      {Distance, damaged, -1, false},
      {HorizontalDistance, p, circle, false},
  };
  for (const Case& c : cases) s.addConstraint(c.type, c.a, c.b, -1, 2.5);
  EquationSystem system(s);
  system.build();
  // The sketch has no arcs, so there are no implicit blocks and block b, constraint b and case b
  // belong together.
  ASSERT_EQ(system.blocks.size(), std::size(cases));
  std::vector<double> trial = s.params;
  // Moves each parameter by between -0.6 and 0.88, so a row that read the sketch's own parameters
  // instead of the trial vector would be noticed.
  for (std::size_t i = 0; i < trial.size(); ++i) trial[i] += 0.37 * double(i % 5) - 0.6;
  const Eigen::VectorXd r = system.residuals(trial);
  std::vector<std::int32_t> unknowns(trial.size());
  ColumnLookup columns;
  for (std::size_t i = 0; i < trial.size(); ++i) {
    // With all parameters free and in order, a parameter's index is also its column in the
    // Jacobian.
    unknowns[i] = std::int32_t(i);
    columns.emplace(std::int32_t(i), std::int32_t(i));
  }
  const Eigen::MatrixXd j = system.jacobian(trial, unknowns, columns);

  Sketch atTrial = s;
  atTrial.params = trial;
  const EquationSystem general(atTrial);
  for (std::size_t b = 0; b < system.blocks.size(); ++b) {
    SCOPED_TRACE(b);
    const EquationBlock& block = system.blocks[b];
    EXPECT_EQ(block.form != RowForm::General, cases[b].direct);
    std::vector<double> rows;
    constraintResidual(general, atTrial.constraints[b], rows);
    ASSERT_EQ(rows.size(), std::size_t(block.rowCount));
    // Compared exactly, not within a tolerance, since a different order of operations would
    // already change the last bits.
    for (std::int32_t i = 0; i < block.rowCount; ++i) EXPECT_EQ(r[block.firstRow + i], rows[std::size_t(i)]);
    for (const std::int32_t param : block.params) {
      const double x0 = trial[std::size_t(param)];
      // The step has to come from the same function as in the Jacobian, or the quotients could not
      // agree exactly.
      const double h = differenceStep(x0);
      std::vector<double> plus, minus;
      atTrial.params[std::size_t(param)] = x0 + h;
      constraintResidual(EquationSystem(atTrial), atTrial.constraints[b], plus);
      atTrial.params[std::size_t(param)] = x0 - h;
      constraintResidual(EquationSystem(atTrial), atTrial.constraints[b], minus);
      // Restores the saved value itself, not a computed one, so that the next parameter and the
      // next block start from the exact trial vector.
      atTrial.params[std::size_t(param)] = x0;
      for (std::int32_t i = 0; i < block.rowCount; ++i)
        EXPECT_EQ(j(block.firstRow + i, param), (plus[std::size_t(i)] - minus[std::size_t(i)]) / (2 * h));
    }
  }
}
