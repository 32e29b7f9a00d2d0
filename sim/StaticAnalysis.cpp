/*
 * Computes displacements and nodal von Mises stresses of an elastic body meshed with ten-node
 * tetrahedra. solveStatic leads: it assembles the stiffness matrix K, sums the loads and, when
 * temperatures are given, the thermal forces into f, fixes the supports, solves for u and recovers
 * stresses from it. f and u hold x, y, z of a node at 3 * node + axis. The load helpers add to f,
 * so it must start at zero. Element loops stop early on cancel and leave partial data, so
 * run.cancelled() is tested before that data is used.
 */
#include "sim/Analyses.h"
#include "sim/Assembly.h"
#include "sim/MeshCheck.h"
#include "sim/Tet10.h"

#include <cmath>
#include <memory>

namespace tvk::sim {
namespace {

constexpr double kGravity = 9810;  // mm/s²

void addSelfWeight(const Study& study, const Load& load, const Mesh& mesh, Eigen::VectorXd& f,
                   const std::atomic<bool>* cancel) {
  const Vec3 g = load.unitDir();
  // The factor 1e-9 suits a density in g/cm³, as it gives t/mm³; times mm/s² that is N/mm³. A
  // density of 7.85 gives about 7.7e-5.
  const double scale = kGravity * study.density * 1e-9;
  const Vec3 b{g.x * scale, g.y * scale, g.z * scale};
  double N[10], dN[10][3], detJ = 0;
  for (std::size_t e = 0; e < mesh.elements.size() && !cancelSet(cancel, e); ++e)
    for (const QuadPoint& q : tetRule14()) {
      const auto& el = mesh.elements[e];
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      const double w = q.weight * detJ;
      for (int i = 0; i < 10; ++i) {
        // Each node's share is the integral of its shape function. On a straight-edged element
        // that is -1/20 of the weight at a corner and 1/5 at a mid-edge node, so negative corner
        // entries are expected.
        f[3 * el[i]] += w * N[i] * b.x;
        f[3 * el[i] + 1] += w * N[i] * b.y;
        f[3 * el[i] + 2] += w * N[i] * b.z;
      }
    }
}

void addPressure(double p, const Mesh& mesh, const std::vector<int>& facets, Eigen::VectorXd& f) {
  double M[6];
  for (int fi : facets) {
    const auto& nodes = mesh.facets[fi].nodes;
    for (const TriPoint& t : triRule7) {
      const Vec3 n = facetNormal(mesh.nodes, nodes, t.xi, t.eta, M);
      // n is not a unit vector: on a flat facet its length is twice the area. The rule's weights
      // sum to 1, so 0.5 brings the total to p times the area. It is subtracted below because a
      // positive p pushes against the normal.
      const double s = p * 0.5 * t.weight;
      for (int i = 0; i < 6; ++i) {
        f[3 * nodes[i]] -= s * M[i] * n.x;
        f[3 * nodes[i] + 1] -= s * M[i] * n.y;
        f[3 * nodes[i] + 2] -= s * M[i] * n.z;
      }
    }
  }
}

// The force goes to the mid-edge nodes only: for a quadratic facet under a
// uniform traction the corner shares are zero and each mid-edge node takes a
// third.
void addForce(const Load& load, const Mesh& mesh, const std::vector<int>& facets, Eigen::VectorXd& f) {
  double total = 0;
  for (int fi : facets) total += flatArea(mesh, mesh.facets[fi]);
  // No facets, or only ones without area, leave f unchanged; the negated test also stops a NaN.
  if (!(total > 0)) return;
  const Vec3 d = load.unitDir();
  const Vec3 force{load.value * d.x, load.value * d.y, load.value * d.z};
  for (int fi : facets) {
    const Facet& facet = mesh.facets[fi];
    // Shares follow the flat area, so the total does not depend on how the faces are divided.
    // Facets of 1 and 3 mm² give each of their three mid-edge nodes 1/12 and 3/12 of the force.
    const double share = flatArea(mesh, facet) / total / 3;
    for (int k = 3; k < 6; ++k) {
      f[3 * facet.nodes[k]] += share * force.x;
      f[3 * facet.nodes[k] + 1] += share * force.y;
      f[3 * facet.nodes[k] + 2] += share * force.z;
    }
  }
}

// Adds the integral of Bᵀ·D·ε0, the nodal forces that stretch an unheld body by its free thermal
// expansion. recoverStresses must subtract the same strain, or free expansion would show up as
// stress. T needs one entry per mesh node.
void addThermalForces(const Study& study, const Mesh& mesh, const std::vector<double>& T, Eigen::VectorXd& f,
                      const std::atomic<bool>* cancel) {
  const double alpha = study.expansion * 1e-6;
  double D[6][6];
  elasticityMatrix(study.youngsModulus, study.poissonRatio, D);
  double N[10], dN[10][3], detJ = 0, B[6][30];
  for (std::size_t e = 0; e < mesh.elements.size() && !cancelSet(cancel, e); ++e)
    for (const QuadPoint& q : tetRule14()) {
      const auto& el = mesh.elements[e];
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      double Tq = 0;
      for (int i = 0; i < 10; ++i) Tq += N[i] * T[el[i]];
      const double e0 = alpha * (Tq - study.referenceTemperature);
      // D·ε0 for ε0 = e0·(1, 1, 1, 0, 0, 0).
      double s[6];
      for (int r = 0; r < 6; ++r) s[r] = (D[r][0] + D[r][1] + D[r][2]) * e0;
      strainMatrix(dN, B);
      const double w = q.weight * detJ;
      for (int c = 0; c < 30; ++c) {
        double v = 0;
        for (int r = 0; r < 6; ++r) v += B[r][c] * s[r];
        // Column c belongs to node c / 3 and axis c % 3: c = 7 is the y direction of the element's
        // node 2.
        f[3 * el[c / 3] + c % 3] += w * v;
      }
    }
}

void recoverStresses(const Study& study, const Mesh& mesh, const Eigen::VectorXd& u,
                     const std::vector<double>* temperatures, std::vector<double>& vonMises,
                     const std::atomic<bool>* cancel) {
  const std::size_t nodes = mesh.nodes.size();
  // A distorted element's stresses at its nodes can be many times the true
  // ones (2.6 times a bar's bending stress at the corner that a mid-edge node
  // was pushed towards); averaged in, they spoil its sound neighbours' value
  // at a shared node. They count only where no sound element meets the node.
  const std::vector<char> distorted = distortedElements(mesh);
  std::vector<std::array<double, 6>> sum(nodes, std::array<double, 6>{}), doubtful = sum;
  std::vector<std::int32_t> count(nodes, 0), doubtfulCount(nodes, 0);
  const double alpha = study.expansion * 1e-6;
  double D[6][6];
  elasticityMatrix(study.youngsModulus, study.poissonRatio, D);
  double N[10], dN[10][3], detJ = 0, B[6][30], ue[30];
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    if (cancelSet(cancel, e)) return;
    const auto& el = mesh.elements[e];
    for (int c = 0; c < 30; ++c) ue[c] = u[3 * el[c / 3] + c % 3];
    for (int node = 0; node < 10; ++node) {
      if (!tet10Derivatives(mesh.nodes, el, tet10NodePoint(node), N, dN, detJ)) continue;
      strainMatrix(dN, B);
      double eps[6];
      for (int r = 0; r < 6; ++r) {
        double v = 0;
        for (int c = 0; c < 30; ++c) v += B[r][c] * ue[c];
        eps[r] = v;
      }
      if (temperatures) {
        // The displacements give the total strain; only the part beyond free expansion causes
        // stress. Expansion has no shear, so rows 3 to 5 stay as they are.
        const double e0 = alpha * ((*temperatures)[el[node]] - study.referenceTemperature);
        for (int r = 0; r < 3; ++r) eps[r] -= e0;
      }
      auto& s = distorted[e] ? doubtful[el[node]] : sum[el[node]];
      for (int r = 0; r < 6; ++r) {
        double v = 0;
        for (int k = 0; k < 6; ++k) v += D[r][k] * eps[k];
        s[r] += v;
      }
      ++(distorted[e] ? doubtfulCount : count)[el[node]];
    }
  }
  vonMises.assign(nodes, 0.0);
  for (std::size_t n = 0; n < nodes; ++n) {
    // A node without a contribution from a sound element takes the average of the distorted ones.
    // If it has none of either, the next test avoids a division by zero and leaves its stress at
    // 0.
    if (!count[n]) {
      sum[n] = doubtful[n];
      count[n] = doubtfulCount[n];
    }
    if (!count[n]) continue;
    double s[6];
    // Components are averaged before the von Mises value is formed, so opposite stresses cancel:
    // +10 and -10 from two elements give 0, where averaging two von Mises values would give 10.
    for (int r = 0; r < 6; ++r) s[r] = sum[n][r] / count[n];
    vonMises[n] = std::sqrt(0.5 * ((s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) +
                                   (s[2] - s[0]) * (s[2] - s[0])) +
                            3 * (s[3] * s[3] + s[5] * s[5] + s[4] * s[4]));
  }
}

}  // namespace

double flatArea(const Mesh& mesh, const Facet& facet) {
  // Only the three corners count; a bulge described by the mid-edge nodes is ignored.
  const Vec3 a = mesh.nodes[facet.nodes[0]], b = mesh.nodes[facet.nodes[1]], c = mesh.nodes[facet.nodes[2]];
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

void addStaticLoads(const Study& study, const Mesh& mesh, Eigen::VectorXd& f,
                    const AnalysisContext& context) {
  for (std::size_t l = 0; l < study.loads.size(); ++l) {
    const Load& load = study.loads[l];
    switch (load.kind) {
      case Load::Gravity:
        addSelfWeight(study, load, mesh, f, context.cancel);
        break;
      case Load::Pressure:
        addPressure(load.value, mesh, loadFacets(study, mesh, l, context), f);
        break;
      case Load::Force:
        addForce(load, mesh, loadFacets(study, mesh, l, context), f);
        break;
      default:
        break;
    }
  }
}

bool solveStatic(const Study& study, const Mesh& mesh, Result& result,
                 const std::vector<double>* temperatures, QString* message, const AnalysisContext& context) {
  AnalysisProgress progress(context.progress);
  AnalysisRun run(context, message);
  const Eigen::Index n = 3 * static_cast<Eigen::Index>(mesh.nodes.size());
  // Shared with an ordering that a cancel may leave running.
  auto shared = std::make_shared<SparseMatrix>();
  SparseMatrix& K = *shared;
  if (!run.makeMatrices(mesh, 3, {&K})) return false;
  assembleStiffness(study.youngsModulus, study.poissonRatio, mesh, K, context.cancel);
  if (run.cancelled()) return false;

  Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
  addStaticLoads(study, mesh, f, context);
  if (temperatures) addThermalForces(study, mesh, *temperatures, f, context.cancel);
  if (run.cancelled()) return false;
  std::vector<std::vector<int>> supports(study.loads.size());
  for (std::size_t l = 0; l < study.loads.size(); ++l)
    if (study.loads[l].kind == Load::Support) supports[l] = loadFacets(study, mesh, l, context);
  applyFixedValues(K, f, n, supportDofs(study, mesh, supports), std::vector<double>(n, 0.0));
  if (run.cancelled()) return false;

  progress.stage(solveText(n));
  Eigen::VectorXd u;
  SolveOptions options = solveOptions(context);
  options.dofsPerNode = 3;
  if (!solveLinearSystem(shared, f, u, message, options)) return false;
  // Gives up this function's hold on the matrix before stress recovery. K refers to the same
  // object and must not be used from here on.
  shared.reset();
  if (run.cancelled()) return false;

  std::vector<double> vonMises;
  recoverStresses(study, mesh, u, temperatures, vonMises, context.cancel);
  if (run.cancelled()) return false;
  // result is written only from here on, so a failed or cancelled solve leaves its earlier
  // displacements and stresses in place.
  result.displacement.resize(mesh.nodes.size());
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
    result.displacement[i] = {u[3 * i], u[3 * i + 1], u[3 * i + 2]};
  result.vonMises = std::move(vonMises);
  return true;
}

}  // namespace tvk::sim
