/*
 * Checks solveLinearSystem on its direct and its iterative path, and the messages it gives when it
 * fails. A solve with default options comes first and reports predictedBytes; a memory budget one
 * byte below that then forces the same matrix onto the iterative path, so the order of the two
 * solves matters. Matrices are built from triplets or assembled from a meshed block by heldBlock.
 * Answers are compared with the known solution, a dense factorisation, the other path or beam
 * theory.
 */
#include "sim/LinearSolve.h"

#include "tests/support/TetBoxMesh.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>

namespace tvk::sim {
namespace {

// Triplets that name the same position are summed, which the random matrix below relies on when it
// draws a pair twice.
SparseMatrix fromTriplets(Eigen::Index n, const std::vector<Eigen::Triplet<double>>& t) {
  SparseMatrix K(n, n);
  K.setFromTriplets(t.begin(), t.end());
  K.makeCompressed();
  return K;
}

SparseMatrix identity(Eigen::Index n) {
  std::vector<Eigen::Triplet<double>> t;
  for (Eigen::Index i = 0; i < n; ++i) t.emplace_back(i, i, 1.0);
  return fromTriplets(n, t);
}

// The stiffness of a block held at x = 0 with a force at the far end.
struct Beam {
  SparseMatrix K;
  Eigen::VectorXd f;
};

// Builds in a fixed order: the sparsity pattern shapes K, assembly fills it, and the supports are
// applied last to both K and f. Node i owns the unknowns 3i, 3i + 1 and 3i + 2 for x, y and z.
// With held false the mask stays zero and the block is free to move.
Beam heldBlock(const Mesh& mesh, bool held) {
  Beam b;
  SparsityPattern p;
  buildSparsity(p, mesh, 3);
  makeMatrix(b.K, p);
  // The modulus passed as 210 here appears as 210000 in the beam formula further down.
  assembleStiffness(210, 0.3, mesh, b.K);
  const Eigen::Index n = b.K.rows();
  b.f = Eigen::VectorXd::Zero(n);
  double xmax = 0;
  for (const Vec3& v : mesh.nodes) xmax = std::max(xmax, v.x);
  std::vector<std::uint8_t> mask(n, 0);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    if (held && mesh.nodes[i].x == 0) mask[3 * i] = mask[3 * i + 1] = mask[3 * i + 2] = 1;
    // The load is 1 per end node, so the total force depends on how finely the end face is meshed.
    if (mesh.nodes[i].x == xmax) b.f[3 * i + 2] = -1;
  }
  applyFixedValues(b.K, b.f, n, mask, std::vector<double>(n, 0.0));
  return b;
}

TEST(SimSolve, IdentityOnBothPaths) {
  const SparseMatrix I = identity(1000);
  const Eigen::VectorXd f = Eigen::VectorXd::LinSpaced(1000, -3, 5);
  Eigen::VectorXd x;
  SolveReport direct, iterative;
  ASSERT_TRUE(solveLinearSystem(I, f, x, nullptr, {}, &direct));
  EXPECT_EQ(direct.path, SolvePath::Direct);
  EXPECT_LT((x - f).norm(), 1e-14);
  SolveOptions small;
  // One byte less than the direct path predicted is just enough to rule it out.
  small.memoryBudget = direct.predictedBytes - 1;
  ASSERT_TRUE(solveLinearSystem(I, f, x, nullptr, small, &iterative));
  EXPECT_EQ(iterative.path, SolvePath::Iterative);
  EXPECT_LT((x - f).norm(), 1e-12);
  // An all-zero right-hand side needs no iteration.
  ASSERT_TRUE(solveLinearSystem(I, Eigen::VectorXd::Zero(1000), x, nullptr, small));
  EXPECT_EQ(x.norm(), 0);
}

TEST(SimSolve, RandomSparsePositiveDefiniteAgainstDense) {
  const int n = 2000;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::uniform_real_distribution<double> val(-1, 1);
  std::vector<Eigen::Triplet<double>> t;
  Eigen::VectorXd diag = Eigen::VectorXd::Constant(n, 0.5);
  // Each off-diagonal value adds its magnitude to the diagonal of both rows: v = -0.4 adds 0.4 to
  // i and to j. With the starting 0.5 every diagonal entry exceeds the sum of the magnitudes
  // beside it, which makes this symmetric matrix positive definite, as the dense Cholesky
  // comparison needs. Pairs with i == j are skipped because the diagonal is added once, at the
  // end.
  for (int k = 0; k < 2 * n; ++k) {
    const int i = pick(rng), j = pick(rng);
    if (i == j) continue;
    const double v = val(rng);
    t.emplace_back(i, j, v);
    t.emplace_back(j, i, v);
    diag[i] += std::abs(v);
    diag[j] += std::abs(v);
  }
  for (int i = 0; i < n; ++i) t.emplace_back(i, i, diag[i]);
  const SparseMatrix K = fromTriplets(n, t);
  Eigen::VectorXd f(n);
  for (int i = 0; i < n; ++i) f[i] = val(rng);
  Eigen::VectorXd x;
  QString message;
  ASSERT_TRUE(solveLinearSystem(K, f, x, &message)) << message.toStdString();
  const Eigen::VectorXd dense = Eigen::MatrixXd(K).llt().solve(f);
  EXPECT_LT((x - dense).cwiseAbs().maxCoeff(), 1e-10 * dense.cwiseAbs().maxCoeff());
}

TEST(SimSolve, Failures) {
  // An unknown nothing couples to.
  std::vector<Eigen::Triplet<double>> t;
  // Row and column 17 stay empty, so the matrix is singular.
  for (int i = 0; i < 50; ++i)
    if (i != 17) t.emplace_back(i, i, 2.0);
  const SparseMatrix zeroRow = fromTriplets(50, t);
  const Eigen::VectorXd f = Eigen::VectorXd::Ones(50);
  Eigen::VectorXd x;
  QString message;
  EXPECT_FALSE(solveLinearSystem(zeroRow, f, x, &message));
  EXPECT_EQ(message, kSingularText);
  EXPECT_FALSE(solveLinearSystem(zeroRow, f, x, nullptr));

  // Indefinite, with an unknown nothing couples to: no answer exists, and
  // the iterative path must not claim one.
  t.clear();
  // A chain with alternating 3 and -3 on the diagonal, broken at 200: the continue drops that
  // unknown's own entry and its link to 201, the condition below drops the link from 199. With a
  // right-hand side of ones, row 200 then demands 0 = 1.
  for (int i = 0; i < 400; ++i) {
    if (i == 200) continue;
    t.emplace_back(i, i, i % 2 ? -3.0 : 3.0);
    if (i + 1 < 400 && i + 1 != 200 && i != 199) {
      t.emplace_back(i, i + 1, 1.0);
      t.emplace_back(i + 1, i, 1.0);
    }
  }
  const SparseMatrix indefinite = fromTriplets(400, t);
  SolveReport direct;
  message.clear();
  EXPECT_FALSE(solveLinearSystem(indefinite, Eigen::VectorXd::Ones(400), x, &message, {}, &direct));
  EXPECT_EQ(message, kSingularText);
  SolveOptions small;
  // Uses the report of a solve that failed, so the prediction must be filled in even then.
  small.memoryBudget = direct.predictedBytes - 1;
  EXPECT_FALSE(solveLinearSystem(indefinite, Eigen::VectorXd::Ones(400), x, &message, small));
  EXPECT_EQ(message, kNotConvergedText);

  // Too little memory for either path, and a cancelled solve.
  SolveOptions tiny;
  tiny.memoryBudget = 1;
  // The identity is trivially solvable, so only the budget can make this fail.
  EXPECT_FALSE(solveLinearSystem(identity(50), f, x, &message, tiny));
  EXPECT_EQ(message, kMemoryText);
  // Set before the solve starts, so the outcome does not depend on timing.
  std::atomic<bool> cancel{true};
  SolveOptions stop;
  stop.cancel = &cancel;
  EXPECT_FALSE(solveLinearSystem(identity(50), f, x, &message, stop));
  EXPECT_EQ(message, kCancelledText);
}

TEST(SimSolve, IterativePathAgreesWithDirect) {
  const Beam b = heldBlock(test::tetBoxMesh(100, 50, 25, 6, 3, 2), true);
  Eigen::VectorXd direct, iterative;
  SolveReport r1, r2;
  ASSERT_TRUE(solveLinearSystem(b.K, b.f, direct, nullptr, {}, &r1));
  ASSERT_EQ(r1.path, SolvePath::Direct);
  SolveOptions small;
  small.memoryBudget = r1.predictedBytes - 1;
  QString message;
  ASSERT_TRUE(solveLinearSystem(b.K, b.f, iterative, &message, small, &r2)) << message.toStdString();
  ASSERT_EQ(r2.path, SolvePath::Iterative);
  // The bound is relative to the largest displacement and much looser than for the direct path, as
  // an iteration stops at a tolerance.
  EXPECT_LT((direct - iterative).cwiseAbs().maxCoeff(), 1e-4 * direct.cwiseAbs().maxCoeff());
}

// A supported slender beam (L/h = 200) is well within the bounds; an
// unsupported block factorises with pivots of rounding size and must not come
// back as a result with displacements of 1e10 mm.
TEST(SimSolve, SupportedSlenderBeamSolvesUnsupportedBlockIsSingular) {
  const Beam beam = heldBlock(test::tetBoxMesh(400, 2, 2, 200, 1, 1), true);
  Eigen::VectorXd x;
  QString message;
  SolveReport r;
  ASSERT_TRUE(solveLinearSystem(beam.K, beam.f, x, &message, {}, &r)) << message.toStdString();
  // Euler–Bernoulli cantilever (Gross, Hauger et al., Technische Mechanik 2, Biegelinie):
  // w = F·L³ / (3·E·I) with F = 9 × 1 N over the end nodes.
  const double I = 2.0 * 8 / 12, w = 9 * std::pow(400, 3) / (3 * 210000 * I);
  // Here I = 4/3, so w = 5.76e8 / 840000, about 686 mm, and 5 % allows about 34 mm either way. The
  // load points to -z, so the deflection is the most negative entry of x.
  EXPECT_NEAR(-x.minCoeff(), w, 0.05 * w);

  const Mesh block = test::tetBoxMesh(24, 24, 12, 8, 8, 4);
  // Without supports the six rigid-body motions cost no energy, so the stiffness matrix is
  // singular although no row is empty.
  const Beam loose = heldBlock(block, false);
  EXPECT_FALSE(solveLinearSystem(loose.K, loose.f, x, &message, {}, &r));
  EXPECT_EQ(message, kSingularText);
}

}  // namespace
}  // namespace tvk::sim
