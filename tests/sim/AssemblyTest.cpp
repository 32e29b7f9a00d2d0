/*
 * Checks the stiffness matrix of ten-node tetrahedra from its empty pattern to the system with
 * prescribed displacements. The steps build on each other: buildSparsity lists the entries for a
 * mesh and a number d of unknowns per node, makeMatrix shapes K from that list, assembleStiffness
 * puts the numbers in, and applyFixedValues then changes K and the right-hand side in place.
 * Component c of node n sits at index d * n + c.
 */
#include "sim/Assembly.h"

#include "tests/support/TetBoxMesh.h"

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include <random>
#include <set>

namespace tvk::sim {
namespace {

// The difference of two outer indices counts the stored entries of a compressed column, explicit
// zeros included, so it can be read before anything is assembled.
int columnLength(const SparseMatrix& K, int col) {
  return K.outerIndexPtr()[col + 1] - K.outerIndexPtr()[col];
}

Mesh twoElements() {
  Mesh m;
  // Corners 0–3, a fifth corner 4 beyond face (1, 2, 3); mid-edge nodes at midpoints.
  m.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  auto mid = [&](int a, int b) {
    // p and q must be copies: push_back may move the node array, and references into it would then
    // dangle.
    const Vec3 p = m.nodes[a], q = m.nodes[b];
    m.nodes.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2});
    return static_cast<std::int32_t>(m.nodes.size() - 1);
  };
  const int m01 = mid(0, 1), m12 = mid(1, 2), m20 = mid(2, 0), m03 = mid(0, 3), m13 = mid(1, 3),
            m23 = mid(2, 3);
  const int m14 = mid(1, 4), m24 = mid(2, 4), m34 = mid(3, 4);
  m.elements.push_back({0, 1, 2, 3, m01, m12, m20, m03, m13, m23});
  m.elements.push_back({1, 2, 4, 3, m12, m24, m14, m13, m23, m34});
  m.nodes.push_back({5, 5, 5});  // used by no element
  buildFacets(m);
  return m;
}

TEST(SimAssembly, Pattern) {
  Mesh one = twoElements();
  one.elements.resize(1);
  for (int d : {3, 1}) {
    SparsityPattern p;
    buildSparsity(p, one, d);
    SparseMatrix K;
    makeMatrix(K, p);
    // The first element uses nodes 0–3 and 5–10, because node 4 belongs to the second one alone; n
    // = 4 therefore stands for node 5.
    for (int n = 0; n < 10; ++n)
      for (int c = 0; c < d; ++c) EXPECT_EQ(columnLength(K, d * (n < 4 ? n : n + 1) + c), 10 * d);
  }
  const Mesh two = twoElements();
  SparsityPattern p;
  buildSparsity(p, two, 3);
  SparseMatrix K;
  makeMatrix(K, p);
  const std::set<int> shared = {1, 2, 3, 6, 9, 10};  // corners 1, 2, 3 and mid-edge 1–2, 1–3, 2–3
  // A shared node couples with all 14 nodes of both elements, 14 * 3 = 42 entries; the others
  // couple with the 10 of their own element, 30 entries.
  for (int n = 0; n < 14; ++n) EXPECT_EQ(columnLength(K, 3 * n), shared.count(n) ? 42 : 30) << n;
  const int lone = 14;
  // Even a node without elements keeps its own 3 × 3 block. The length proves that, since coeff
  // also returns 0 for an entry that is not stored.
  EXPECT_EQ(columnLength(K, 3 * lone), 3);
  assembleStiffness(210, 0.3, two, K);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(K.coeff(3 * lone + c, 3 * lone + c), 0);
  EXPECT_TRUE(std::is_sorted(p.inner.begin() + p.outer[0], p.inner.begin() + p.outer[1]));
  // The count the memory check reads before any matrix exists.
  EXPECT_EQ(patternEntries(two, 3), p.inner.size());
  SparsityPattern scalar;
  buildSparsity(scalar, two, 1);
  EXPECT_EQ(patternEntries(two, 1), scalar.inner.size());
}

TEST(SimAssembly, StiffnessOfABlock) {
  const Mesh mesh = test::tetBoxMesh(30, 20, 10, 3, 2, 2);
  SparsityPattern p;
  buildSparsity(p, mesh, 3);
  SparseMatrix K;
  makeMatrix(K, p);
  assembleStiffness(210, 0.3, mesh, K);
  const Eigen::MatrixXd dense(K);
  const double norm = dense.cwiseAbs().rowwise().sum().maxCoeff();
  EXPECT_LT((dense - dense.transpose()).cwiseAbs().maxCoeff(), 1e-12 * norm);
  const Eigen::Index n = K.rows();
  Eigen::VectorXd translation(n), rotation(n);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    const Vec3 x = mesh.nodes[i];
    translation.segment<3>(3 * i) << 1, -2, 0.5;
    // Linearised rotation about the vector (0.003, 0.002, 0.001); like the translation it causes
    // no strain, so K must turn it into zero force.
    rotation.segment<3>(3 * i) << -0.001 * x.y + 0.002 * x.z, 0.001 * x.x - 0.003 * x.z,
        -0.002 * x.x + 0.003 * x.y;
  }
  EXPECT_LT((K * translation).cwiseAbs().maxCoeff(), 1e-9 * norm);
  EXPECT_LT((K * rotation).cwiseAbs().maxCoeff(), 1e-9 * norm * rotation.cwiseAbs().maxCoeff());

  // Held at x = 0 the stiffness is positive definite.
  std::vector<std::uint8_t> mask(n, 0);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
    if (mesh.nodes[i].x == 0) mask[3 * i] = mask[3 * i + 1] = mask[3 * i + 2] = 1;
  Eigen::VectorXd rhs = Eigen::VectorXd::Zero(n);
  applyFixedValues(K, rhs, n, mask, std::vector<double>(n, 0.0));
  std::mt19937 rng(3);
  std::normal_distribution<double> g;
  for (int t = 0; t < 5; ++t) {
    Eigen::VectorXd u(n);
    // u is not zero at the held components either, so the diagonal that applyFixedValues leaves
    // there has to be positive too.
    for (Eigen::Index i = 0; i < n; ++i) u[i] = g(rng);
    EXPECT_GT(u.dot(K * u), 0);
  }
}

TEST(SimAssembly, PrescribedValuesMatchTheReducedSystem) {
  const Mesh mesh = test::tetBoxMesh(10, 10, 10, 1, 1, 1);
  SparsityPattern p;
  buildSparsity(p, mesh, 3);
  SparseMatrix K;
  makeMatrix(K, p);
  assembleStiffness(70, 0.33, mesh, K);
  // The copy has to be taken before applyFixedValues, which overwrites K.
  const Eigen::MatrixXd full(K);
  const Eigen::Index n = K.rows();
  std::vector<std::uint8_t> mask(n, 0);
  std::vector<double> values(n, 0.0);
  Eigen::VectorXd f = Eigen::VectorXd::LinSpaced(n, -1, 2);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
    if (mesh.nodes[i].z == 0)
      for (int c = 0; c < 3; ++c) {
        mask[3 * i + c] = 1;
        values[3 * i + c] = c == 0 ? 0.0 : 0.01 * (c + mesh.nodes[i].x / 10);
      }
  Eigen::VectorXd rhs = f;
  applyFixedValues(K, rhs, n, mask, values);
  const Eigen::VectorXd x = Eigen::MatrixXd(K).ldlt().solve(rhs);

  std::vector<Eigen::Index> freeIdx, fixedIdx;
  for (Eigen::Index i = 0; i < n; ++i) (mask[i] ? fixedIdx : freeIdx).push_back(i);
  Eigen::MatrixXd Kff(freeIdx.size(), freeIdx.size());
  Eigen::VectorXd r(freeIdx.size());
  for (std::size_t a = 0; a < freeIdx.size(); ++a) {
    r[a] = f[freeIdx[a]];
    // The reduced system moves the known displacements to the right-hand side: each free row loses
    // its fixed columns times their values.
    for (Eigen::Index j : fixedIdx) r[a] -= full(freeIdx[a], j) * values[j];
    for (std::size_t b = 0; b < freeIdx.size(); ++b) Kff(a, b) = full(freeIdx[a], freeIdx[b]);
  }
  const Eigen::VectorXd reduced = Kff.ldlt().solve(r);
  for (Eigen::Index j : fixedIdx) EXPECT_NEAR(x[j], values[j], 1e-12);
  for (std::size_t a = 0; a < freeIdx.size(); ++a)
    EXPECT_NEAR(x[freeIdx[a]], reduced[a], 1e-9 * reduced.cwiseAbs().maxCoeff());
  const Eigen::MatrixXd after(K);
  // The LDLT factorisation reads only one triangle of the matrix, so the solve above would not
  // notice a lost symmetry.
  EXPECT_LT((after - after.transpose()).cwiseAbs().maxCoeff(), 1e-12 * full.cwiseAbs().maxCoeff());
}

}  // namespace
}  // namespace tvk::sim
