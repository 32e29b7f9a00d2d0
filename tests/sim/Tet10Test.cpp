/*
 * Checks the ten-node tetrahedron against results known in closed form. A skewed element, straight
 * or with two mid-edge nodes displaced, goes through tet10Derivatives at random and quadrature
 * points, and the gradients that come back feed the strain matrix. Displacement fields sampled at
 * the nodes must then return their exact strains. The edge table fixes the node order that the
 * hand-made elements share: corners first, then one node per edge. The last test runs whole meshes
 * through checkMesh, which may move nodes.
 */
#include "sim/Tet10.h"

#include "sim/MeshCheck.h"
#include "tests/support/TetBoxMesh.h"

#include <gtest/gtest.h>

#include <random>

namespace tvk::sim {
namespace {

// Row e names the two corners of mid-edge node 4 + e, so row 3, {0, 3}, belongs to node 7.
// Reordering the rows would put the mid-edge nodes of kEl on the wrong edges.
constexpr int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// A skewed straight element (not the unit one) and a copy with two mid-edge
// nodes pushed off their edges.
std::vector<Vec3> skewedNodes(bool curved) {
  std::vector<Vec3> p = {{1, 0.5, -0.2}, {4, 1, 0.3}, {1.5, 3.5, 0.1}, {2, 1.2, 2.8}};
  for (const auto& e : kEdges) {
    const Vec3 a = p[e[0]], b = p[e[1]];
    p.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
  }
  if (curved) {
    p[4].z += 0.3;
    p[9].x -= 0.25;
  }
  return p;
}

const Tet10Nodes kEl{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// A sixth of the triple product of the edge vectors from corner 0. Mid-edge nodes are ignored, so
// the value holds for straight elements; the absolute value makes it independent of the corner
// numbering.
double volume(const std::vector<Vec3>& p) {
  const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
  const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
  const double wx = p[3].x - p[0].x, wy = p[3].y - p[0].y, wz = p[3].z - p[0].z;
  return std::abs(ux * (vy * wz - vz * wy) - uy * (vx * wz - vz * wx) + uz * (vx * wy - vy * wx)) / 6;
}

std::vector<QuadPoint> randomPoints(int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<QuadPoint> pts;
  while (static_cast<int>(pts.size()) < count) {
    double a = u(rng), b = u(rng), c = u(rng);
    // Rejecting sums above 1 keeps 1 - a - b - c from going negative and leaves the points evenly
    // spread over the reference tetrahedron. Weight 0 is enough because these points are
    // evaluated, not integrated over.
    if (a + b + c > 1) continue;
    pts.push_back({{1 - a - b - c, a, b, c}, 0});
  }
  return pts;
}

TEST(SimTet10, ShapeFunctionsAndRules) {
  for (bool curved : {false, true}) {
    const auto p = skewedNodes(curved);
    double N[10], dN[10][3], detJ;
    for (int i = 0; i < 10; ++i) {
      tet10Derivatives(p, kEl, tet10NodePoint(i), N, dN, detJ);
      for (int k = 0; k < 10; ++k) EXPECT_NEAR(N[k], i == k ? 1 : 0, 1e-15) << i << " " << k;
    }
    for (const QuadPoint& q : randomPoints(20)) {
      ASSERT_TRUE(tet10Derivatives(p, kEl, q, N, dN, detJ));
      // Shape functions that sum to 1 reproduce a constant field, so their gradients must cancel
      // in each direction, on the curved element too.
      double sum = 0, dsum[3] = {0, 0, 0};
      for (int k = 0; k < 10; ++k) {
        sum += N[k];
        for (int c = 0; c < 3; ++c) dsum[c] += dN[k][c];
      }
      EXPECT_NEAR(sum, 1, 1e-14);
      for (double d : dsum) EXPECT_NEAR(d, 0, 1e-12);
    }
  }
  const auto straight = skewedNodes(false);
  for (const auto* rule : {&tetRule4(), &tetRule14()}) {
    double w = 0;
    for (const QuadPoint& q : *rule) {
      w += q.weight;
      EXPECT_NEAR(q.L[0] + q.L[1] + q.L[2] + q.L[3], 1, 1e-15);
      double N[10], dN[10][3], detJ = 0;
      ASSERT_TRUE(tet10Derivatives(straight, kEl, q, N, dN, detJ));
      // On a straight element detJ is constant, here 24.445, six times the volume. With weights
      // that sum to 1/6, the sum of weight times detJ is the element's volume.
      EXPECT_NEAR(detJ, 6 * volume(straight), 1e-12);
    }
    EXPECT_NEAR(w, 1.0 / 6, 1e-15);
  }
  double w7 = 0;
  for (const TriPoint& t : triRule7) w7 += 0.5 * t.weight;
  EXPECT_NEAR(w7, 0.5, 1e-14);
  // The 14-point rule integrates a degree-5 monomial exactly: ∫ L1⁵ = 5!/8! over the reference tetrahedron.
  // (∫ L1^a dV = a!·3!·V / (a + 3)! with V = 1/6.)
  double integral = 0;
  for (const QuadPoint& q : tetRule14()) integral += q.weight * std::pow(q.L[1], 5);
  EXPECT_NEAR(integral, 120.0 / 40320, 1e-14);
}

// B·u at a point for the nodal field u(x).
template <class Field>
void strainAt(const std::vector<Vec3>& p, const QuadPoint& q, Field field, double eps[6]) {
  // u interleaves the components, so node i fills entries 3i to 3i + 2, matching the columns of B.
  // The result leaves through eps because ASSERT_TRUE needs a function that returns void.
  double N[10], dN[10][3], detJ, B[6][30], u[30];
  ASSERT_TRUE(tet10Derivatives(p, kEl, q, N, dN, detJ));
  strainMatrix(dN, B);
  for (int i = 0; i < 10; ++i) {
    const Vec3 v = field(p[i]);
    u[3 * i] = v.x;
    u[3 * i + 1] = v.y;
    u[3 * i + 2] = v.z;
  }
  for (int r = 0; r < 6; ++r) {
    eps[r] = 0;
    for (int c = 0; c < 30; ++c) eps[r] += B[r][c] * u[c];
  }
}

Vec3 physical(const std::vector<Vec3>& p, const QuadPoint& q) {
  double N[10], dN[10][3], detJ;
  tet10Derivatives(p, kEl, q, N, dN, detJ);
  Vec3 x;
  for (int i = 0; i < 10; ++i) x = {x.x + N[i] * p[i].x, x.y + N[i] * p[i].y, x.z + N[i] * p[i].z};
  return x;
}

TEST(SimTet10, PatchTests) {
  const double A[3][3] = {{0.01, -0.02, 0.005}, {0.003, -0.004, 0.012}, {0.007, 0.002, 0.009}};
  auto linear = [&](const Vec3& x) {
    return Vec3{A[0][0] * x.x + A[0][1] * x.y + A[0][2] * x.z, A[1][0] * x.x + A[1][1] * x.y + A[1][2] * x.z,
                A[2][0] * x.x + A[2][1] * x.y + A[2][2] * x.z};
  };
  // The order is xx, yy, zz, xy, xz, yz. Shear entries are the full sum of both cross derivatives,
  // not half of it: the fourth is -0.02 + 0.003 = -0.017.
  const double linearStrain[6] = {A[0][0], A[1][1], A[2][2], A[0][1] + A[1][0], A[0][2] + A[2][0], A[1][2] + A[2][1]};
  // u = (x², x·y, y·z): ε = (2x, x, y, y, 0, z).
  auto quadratic = [](const Vec3& x) { return Vec3{x.x * x.x, x.x * x.y, x.y * x.z}; };
  // Infinitesimal rotation ω × x.
  auto rotation = [](const Vec3& x) { return Vec3{-0.002 * x.y + 0.001 * x.z, 0.002 * x.x - 0.003 * x.z, -0.001 * x.x + 0.003 * x.y}; };
  std::vector<QuadPoint> points = randomPoints(6);
  points.insert(points.end(), tetRule14().begin(), tetRule14().end());
  for (bool curved : {false, true}) {
    const auto p = skewedNodes(curved);
    for (const QuadPoint& q : points) {
      double eps[6];
      strainAt(p, q, linear, eps);
      for (int r = 0; r < 6; ++r) EXPECT_NEAR(eps[r], linearStrain[r], 1e-14);
      strainAt(p, q, rotation, eps);
      for (int r = 0; r < 6; ++r) EXPECT_NEAR(eps[r], 0, 1e-15);
      // With curved edges the map to physical space is itself quadratic, so a field quadratic in x
      // is no longer a combination of the shape functions. Linear fields still are, because
      // positions are interpolated with the same N.
      if (curved) continue;
      strainAt(p, q, quadratic, eps);
      const Vec3 x = physical(p, q);
      const double exact[6] = {2 * x.x, x.x, x.y, x.y, 0, x.z};
      for (int r = 0; r < 6; ++r) EXPECT_NEAR(eps[r], exact[r], 1e-12);
    }
  }
}

TEST(SimTet10, OrientationFlatnessAndStiffness) {
  // Corners numbered the other way round: same derivatives, positive detJ.
  const auto p = skewedNodes(false);
  // Swapping corners 1 and 2 moves mid-edge nodes too: local edge 0–1 now joins nodes 0 and 2,
  // hence node 6 in slot 4. The table is its own inverse, so flipped[i] is also the local slot of
  // node i in the comparison below.
  const Tet10Nodes flipped{0, 2, 1, 3, 6, 5, 4, 7, 9, 8};
  const QuadPoint c{{0.25, 0.25, 0.25, 0.25}, 0};
  double N[10], dN[10][3], d1, dNf[10][3], d2;
  ASSERT_TRUE(tet10Derivatives(p, kEl, c, N, dN, d1));
  ASSERT_TRUE(tet10Derivatives(p, flipped, c, N, dNf, d2));
  EXPECT_NEAR(d1, d2, 1e-12);
  EXPECT_GT(d2, 0);
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dN[i][k], dNf[flipped[i]][k], 1e-12);
  // A corner function L(2L - 1) has the slope 4L - 1, which vanishes at the centroid, where L =
  // 0.25.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dN[i][k], 0, 1e-14);

  double D[6][6], Ke[30][30];
  elasticityMatrix(210, 0.3, D);
  // E(1 - ν) / ((1 + ν)(1 - 2ν)), about 282692; the argument 210 enters the matrix as 210000. The
  // shear entry is E / (2(1 + ν)), about 80769.
  EXPECT_NEAR(D[0][0], 210000 * 0.7 / (1.3 * 0.4), 1e-9);
  EXPECT_NEAR(D[3][3], 210000 / 2.6, 1e-9);
  tet10Stiffness(p, kEl, D, Ke);
  for (int a = 0; a < 30; ++a)
    for (int b = 0; b < 30; ++b) EXPECT_NEAR(Ke[a][b], Ke[b][a], 1e-9 * std::abs(Ke[0][0]));

  // A flat element: every point fails, Ke is zero.
  auto flat = p;
  flat[3] = {2, 2, 0};
  // Edges 3 to 5 are the ones that end in corner 3, so nodes 7 to 9 have to follow it.
  for (int e = 3; e < 6; ++e) {
    const Vec3 a = flat[kEdges[e][0]], b = flat[kEdges[e][1]];
    flat[4 + e] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }
  for (auto& v : flat) v.z = 0;
  for (const QuadPoint& q : tetRule4()) EXPECT_FALSE(tet10Derivatives(flat, kEl, q, N, dN, d1));
  tet10Stiffness(flat, kEl, D, Ke);
  for (int a = 0; a < 30; ++a)
    for (int b = 0; b < 30; ++b) ASSERT_EQ(Ke[a][b], 0);
}

TEST(SimTet10, FacetNormal) {
  const std::vector<Vec3> p = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1.5, 0}, {0, 1.5, 0}};
  double M[6];
  for (const TriPoint& t : triRule7) {
    // The normal is not of unit length: the sides 2 and 3 give 6, twice the area. Its sign follows
    // the winding of the corners.
    const Vec3 n = facetNormal(p, {0, 1, 2, 3, 4, 5}, t.xi, t.eta, M);
    EXPECT_NEAR(n.x, 0, 1e-14);
    EXPECT_NEAR(n.y, 0, 1e-14);
    EXPECT_NEAR(n.z, 6, 1e-14);
    EXPECT_NEAR(M[0] + M[1] + M[2] + M[3] + M[4] + M[5], 1, 1e-14);
  }
}

TEST(SimMeshCheck, FoldedElementsAreStraightenedFlatOnesRefused) {
  Mesh mesh = test::tetBoxMesh(10, 10, 10, 1, 1, 1);
  // Push the mid-edge node of edge 0–1 of the first element past the opposite face.
  const Tet10Nodes& el = mesh.elements[0];
  const Vec3 a = mesh.nodes[el[0]], b = mesh.nodes[el[1]], d = mesh.nodes[el[3]], c = mesh.nodes[el[2]];
  // Mirrors the midpoint of a–b in the midpoint of c–d. The corners were copied above, so a and b
  // still give the expected midpoint after the repair.
  const Vec3 far{(c.x + d.x) - (a.x + b.x) / 2, (c.y + d.y) - (a.y + b.y) / 2, (c.z + d.z) - (a.z + b.z) / 2};
  mesh.nodes[el[4]] = far;
  int folded = 0;
  // Counted over the whole mesh, because neighbours that share the edge deform with the node. The
  // assertion below makes sure that something really is folded before checkMesh runs.
  for (const auto& e : mesh.elements)
    for (const QuadPoint& q : tetRule14()) folded += tet10SignedDetJ(mesh.nodes, e, q) <= 0;
  ASSERT_GT(folded, 0);
  QString error;
  ASSERT_TRUE(checkMesh(mesh, &error)) << error.toStdString();
  EXPECT_NEAR(mesh.nodes[el[4]].x, (a.x + b.x) / 2, 1e-12);
  EXPECT_NEAR(mesh.nodes[el[4]].y, (a.y + b.y) / 2, 1e-12);
  EXPECT_NEAR(mesh.nodes[el[4]].z, (a.z + b.z) / 2, 1e-12);
  for (const auto& e : mesh.elements)
    for (const QuadPoint& q : tetRule14()) EXPECT_GT(tet10SignedDetJ(mesh.nodes, e, q), 0);

  Mesh flat;
  // Four corners in the plane z = 0 whose mid-edge nodes already sit at the midpoints:
  // straightening changes nothing, so the mesh can only be refused.
  flat.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (const auto& e : kEdges) {
    const Vec3 p = flat.nodes[e[0]], q = flat.nodes[e[1]];
    flat.nodes.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, 0});
  }
  flat.elements = {kEl};
  EXPECT_FALSE(checkMesh(flat, &error));
  EXPECT_EQ(error, "Das Netz enthält ungültige Elemente – bitte eine andere Elementgröße wählen");
}

}  // namespace
}  // namespace tvk::sim
