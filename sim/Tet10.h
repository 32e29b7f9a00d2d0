// Everything local to one 10-node tetrahedron and one 6-node boundary facet:
// shape functions, Jacobian, integration rules, strain-displacement and
// elasticity matrices, and the element stiffness.
#pragma once

#include "sim/Records.h"

#include <array>
#include <vector>

namespace tvk::sim {

// A point of a volume rule: volume coordinates L0…L3 and a weight on the
// reference tetrahedron of volume 1/6.
struct QuadPoint {
  double L[4];
  double weight;
};

// 4 points, exact to degree 2.
const std::vector<QuadPoint>& tetRule4();
// 14 points, exact to degree 5.
const std::vector<QuadPoint>& tetRule14();

// 7 points (ξ, η, weight) on the reference triangle; the weights add up to 1.
struct TriPoint {
  double xi, eta, weight;
};
extern const std::array<TriPoint, 7> triRule7;

using Tet10Nodes = std::array<std::int32_t, 10>;

// Writes N always; when |det J| > 1e-300 also dN (∂Ni/∂x, ∂Ni/∂y, ∂Ni/∂z)
// and detJ = |det J|, and returns true.
bool tet10Derivatives(const std::vector<Vec3>& coords, const Tet10Nodes& element, const QuadPoint& point,
                      double N[10], double dN[10][3], double& detJ);

// The signed det J at a point (0 when the element is flat there).
double tet10SignedDetJ(const std::vector<Vec3>& coords, const Tet10Nodes& element, const QuadPoint& point);

// The volume coordinates of node i (0…9) of the element at its own position.
QuadPoint tet10NodePoint(int node);

// Isotropic elasticity matrix from E in GPa (used in MPa) and ν; strains in the
// order xx, yy, zz, xy, xz, yz with engineering shear.
void elasticityMatrix(double youngsGPa, double poisson, double D[6][6]);

// B (6 × 30) from dN.
void strainMatrix(const double dN[10][3], double B[6][30]);

// Ke (30 × 30) by the 4-point rule; points where the element is flat add nothing.
void tet10Stiffness(const std::vector<Vec3>& coords, const Tet10Nodes& element, const double D[6][6],
                    double Ke[30][30]);

// The (unnormalised) normal tξ × tη of a quadratic facet at (ξ, η); its length
// is the area element. Also writes the six facet shape functions.
Vec3 facetNormal(const std::vector<Vec3>& coords, const std::array<std::int32_t, 6>& facet, double xi, double eta,
                 double M[6]);

}  // namespace tvk::sim
