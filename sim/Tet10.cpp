/*
 * Provides the element mathematics of the ten-node tetrahedron and its six-node faces. A point is
 * four barycentric coordinates L that sum to 1; tet10Derivatives turns it into shape values and
 * global derivatives, strainMatrix arranges those as B, and tet10Stiffness sums Bᵀ·D·B over
 * tetRule4. The node order must agree throughout: corners 0 to 3, then the middles of edges 0-1,
 * 1-2, 2-0, 0-3, 1-3, 2-3. So must the strain order xx, yy, zz, xy, xz, yz of B and D.
 */
#include "sim/Tet10.h"

#include <cmath>
#include <cstring>

namespace tvk::sim {
namespace {

// Derivatives of the ten shape functions with respect to ξ = L1, η = L2, ζ = L3.
void naturalDerivatives(const double L[4], double d[10][3]) {
  // L0 is not free but 1 - L1 - L2 - L3, so its derivative enters each column with a minus:
  // 4·L0·L1 gives 4·(L0 - L1) in the first. Every column sums to zero, because the shape functions
  // sum to 1.
  const double L0 = L[0], L1 = L[1], L2 = L[2], L3 = L[3];
  const double c0 = 1 - 4 * L0;
  const double table[10][3] = {{c0, c0, c0},
                               {4 * L1 - 1, 0, 0},
                               {0, 4 * L2 - 1, 0},
                               {0, 0, 4 * L3 - 1},
                               {4 * (L0 - L1), -4 * L1, -4 * L1},
                               {4 * L2, 4 * L1, 0},
                               {-4 * L2, 4 * (L0 - L2), -4 * L2},
                               {-4 * L3, -4 * L3, 4 * (L0 - L3)},
                               {4 * L3, 0, 4 * L1},
                               {0, 4 * L3, 4 * L2}};
  std::memcpy(d, table, sizeof(table));
}

// Row a of J holds the derivatives of x, y and z by natural coordinate a; the inverse in
// tet10Derivatives relies on this layout.
void jacobian(const std::vector<Vec3>& coords, const Tet10Nodes& el, const double d[10][3], double J[3][3]) {
  for (int a = 0; a < 3; ++a) J[a][0] = J[a][1] = J[a][2] = 0;
  for (int i = 0; i < 10; ++i) {
    const Vec3& p = coords[el[i]];
    for (int a = 0; a < 3; ++a) {
      J[a][0] += d[i][a] * p.x;
      J[a][1] += d[i][a] * p.y;
      J[a][2] += d[i][a] * p.z;
    }
  }
}

double determinant(const double J[3][3]) {
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) - J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

std::vector<QuadPoint> makeRule14() {
  std::vector<QuadPoint> rule;
  for (const auto& [a, w] : {std::pair{0.0927352503108912, 0.01224884051939366},
                             std::pair{0.3108859192633006, 0.01878132095300264}})
    for (int k = 0; k < 4; ++k) {
      QuadPoint q{{a, a, a, a}, w};
      // Keeps the sum of L at 1. The 14 weights add up to 1/6, the reference tetrahedron's volume,
      // so weight times detJ sums to the element's real volume.
      q.L[k] = 1 - 3 * a;
      rule.push_back(q);
    }
  const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& p : pairs) {
    QuadPoint q{{0.4544962958743504, 0.4544962958743504, 0.4544962958743504, 0.4544962958743504},
                0.007091003462846911};
    q.L[p[0]] = q.L[p[1]] = 0.0455037041256496;
    rule.push_back(q);
  }
  return rule;
}

}  // namespace

// Four points are enough for the stiffness of a straight-edged element, where Bᵀ·D·B is quadratic
// in L.
const std::vector<QuadPoint>& tetRule4() {
  static const std::vector<QuadPoint> rule = [] {
    const double a = 0.1381966011250105, b = 0.5854101966249685;
    return std::vector<QuadPoint>{
        {{b, a, a, a}, 1.0 / 24}, {{a, b, a, a}, 1.0 / 24}, {{a, a, b, a}, 1.0 / 24}, {{a, a, a, b}, 1.0 / 24}};
  }();
  return rule;
}

// On a curved element a shape function (degree 2) times detJ (degree 3) reaches degree 5, which
// this rule still integrates exactly.
const std::vector<QuadPoint>& tetRule14() {
  static const std::vector<QuadPoint> rule = makeRule14();
  return rule;
}

// The weights sum to 1, not to the reference triangle's area of 1/2, so an integral needs a
// further factor 0.5, as in addPressure.
const std::array<TriPoint, 7> triRule7 = {{{0.3333333333333333, 0.3333333333333333, 0.225},
                                           {0.05971587178977, 0.470142064105115, 0.132394152788506},
                                           {0.470142064105115, 0.05971587178977, 0.132394152788506},
                                           {0.470142064105115, 0.470142064105115, 0.132394152788506},
                                           {0.797426985353087, 0.101286507323456, 0.125939180544827},
                                           {0.101286507323456, 0.797426985353087, 0.125939180544827},
                                           {0.101286507323456, 0.101286507323456, 0.125939180544827}}};

bool tet10Derivatives(const std::vector<Vec3>& coords, const Tet10Nodes& el, const QuadPoint& q, double N[10],
                      double dN[10][3], double& detJ) {
  const double* L = q.L;
  for (int k = 0; k < 4; ++k) N[k] = L[k] * (2 * L[k] - 1);
  N[4] = 4 * L[0] * L[1];
  N[5] = 4 * L[1] * L[2];
  N[6] = 4 * L[2] * L[0];
  N[7] = 4 * L[0] * L[3];
  N[8] = 4 * L[1] * L[3];
  N[9] = 4 * L[2] * L[3];

  double d[10][3];
  naturalDerivatives(L, d);
  double J[3][3];
  jacobian(coords, el, d, J);
  const double det = determinant(J);
  // The negated test rejects NaN as well as zero; a merely thin element passes. On false N is
  // already filled, but dN and detJ keep their old values, so callers must skip the point.
  if (!(std::abs(det) > 1e-300)) return false;
  // Adjugate over the signed determinant: a negatively numbered element still
  // gets correct derivatives.
  double inv[3][3];
  inv[0][0] = (J[1][1] * J[2][2] - J[1][2] * J[2][1]) / det;
  inv[0][1] = (J[0][2] * J[2][1] - J[0][1] * J[2][2]) / det;
  inv[0][2] = (J[0][1] * J[1][2] - J[0][2] * J[1][1]) / det;
  inv[1][0] = (J[1][2] * J[2][0] - J[1][0] * J[2][2]) / det;
  inv[1][1] = (J[0][0] * J[2][2] - J[0][2] * J[2][0]) / det;
  inv[1][2] = (J[0][2] * J[1][0] - J[0][0] * J[1][2]) / det;
  inv[2][0] = (J[1][0] * J[2][1] - J[1][1] * J[2][0]) / det;
  inv[2][1] = (J[0][1] * J[2][0] - J[0][0] * J[2][1]) / det;
  inv[2][2] = (J[0][0] * J[1][1] - J[0][1] * J[1][0]) / det;
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) dN[i][k] = inv[k][0] * d[i][0] + inv[k][1] * d[i][1] + inv[k][2] * d[i][2];
  // The absolute value keeps integration weights positive for either node numbering;
  // tet10SignedDetJ keeps the sign.
  detJ = std::abs(det);
  return true;
}

double tet10SignedDetJ(const std::vector<Vec3>& coords, const Tet10Nodes& el, const QuadPoint& q) {
  double d[10][3];
  naturalDerivatives(q.L, d);
  double J[3][3];
  jacobian(coords, el, d, J);
  return determinant(J);
}

QuadPoint tet10NodePoint(int node) {
  // The edge order must match N[4] to N[9]. Node 6 lies on edge 2-0 and gets L = (0.5, 0, 0.5, 0),
  // where N[6] is 1 and the other shape functions are 0. The weight of 0 makes the point one for
  // evaluation, not integration.
  static constexpr int kEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  QuadPoint q{{0, 0, 0, 0}, 0};
  if (node < 4) {
    q.L[node] = 1;
  } else {
    q.L[kEdge[node - 4][0]] = 0.5;
    q.L[kEdge[node - 4][1]] = 0.5;
  }
  return q;
}

void elasticityMatrix(double youngsGPa, double nu, double D[6][6]) {
  const double E = 1000 * youngsGPa;
  const double G = E / (2 * (1 + nu));
  // nu must stay below 0.5, where the divisor reaches zero. 210 GPa and nu = 0.3 give, in MPa, G =
  // 80769, lambda = 121154 and lambda + 2 * G = 282692.
  const double lambda = E * nu / ((1 - 2 * nu) * (1 + nu));
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) D[i][j] = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) D[i][j] = lambda;
    D[i][i] = lambda + 2 * G;
    // G and not 2 * G, because strainMatrix yields engineering shear: row 3 is the sum of both
    // cross derivatives, not their mean.
    D[3 + i][3 + i] = G;
  }
}

void strainMatrix(const double dN[10][3], double B[6][30]) {
  std::memset(B, 0, sizeof(double) * 6 * 30);
  for (int i = 0; i < 10; ++i) {
    const double dx = dN[i][0], dy = dN[i][1], dz = dN[i][2];
    const int c = 3 * i;
    B[0][c] = dx;
    B[1][c + 1] = dy;
    B[2][c + 2] = dz;
    B[3][c] = dy;
    B[3][c + 1] = dx;
    B[4][c] = dz;
    B[4][c + 2] = dx;
    B[5][c + 1] = dz;
    B[5][c + 2] = dy;
  }
}

void tet10Stiffness(const std::vector<Vec3>& coords, const Tet10Nodes& el, const double D[6][6], double Ke[30][30]) {
  std::memset(Ke, 0, sizeof(double) * 30 * 30);
  double N[10], dN[10][3], detJ = 0, B[6][30], DB[6][30];
  for (const QuadPoint& q : tetRule4()) {
    // A point without volume adds nothing; if all four fail, Ke stays zero.
    if (!tet10Derivatives(coords, el, q, N, dN, detJ)) continue;
    strainMatrix(dN, B);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 30; ++c) {
        double s = 0;
        for (int k = 0; k < 6; ++k) s += D[r][k] * B[k][c];
        DB[r][c] = s;
      }
    const double w = q.weight * detJ;
    for (int a = 0; a < 30; ++a)
      for (int b = 0; b < 30; ++b) {
        double s = 0;
        for (int k = 0; k < 6; ++k) s += B[k][a] * DB[k][b];
        Ke[a][b] += w * s;
      }
  }
}

Vec3 facetNormal(const std::vector<Vec3>& coords, const std::array<std::int32_t, 6>& f, double xi, double eta,
                 double M[6]) {
  const double mu = 1 - xi - eta;
  M[0] = mu * (2 * mu - 1);
  M[1] = xi * (2 * xi - 1);
  M[2] = eta * (2 * eta - 1);
  M[3] = 4 * mu * xi;
  M[4] = 4 * xi * eta;
  M[5] = 4 * eta * mu;
  const double dxi[6] = {1 - 4 * mu, 4 * xi - 1, 0, 4 * (mu - xi), 4 * eta, -4 * eta};
  const double deta[6] = {1 - 4 * mu, 0, 4 * eta - 1, -4 * xi, 4 * xi, 4 * (mu - eta)};
  Vec3 t1, t2;
  for (int i = 0; i < 6; ++i) {
    const Vec3& p = coords[f[i]];
    t1 = {t1.x + dxi[i] * p.x, t1.y + dxi[i] * p.y, t1.z + dxi[i] * p.z};
    t2 = {t2.x + deta[i] * p.x, t2.y + deta[i] * p.y, t2.z + deta[i] * p.z};
  }
  // Left unnormalised so that it carries the area: corners (0, 0, 0), (1, 0, 0), (0, 1, 0) with
  // mid-edge nodes halfway give (0, 0, 1), twice the area of 0.5. Reversing the node order flips
  // the direction.
  return {t1.y * t2.z - t1.z * t2.y, t1.z * t2.x - t1.x * t2.z, t1.x * t2.y - t1.y * t2.x};
}

}  // namespace tvk::sim
