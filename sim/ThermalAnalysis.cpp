/*
 * Computes a steady temperature field on a mesh of 10-node tetrahedra, with one unknown per node,
 * and the heat flux that follows from it. Conduction fills the matrix K first; then the loads add
 * to the right-hand side f and, for convection, to K too, while prescribed temperatures are only
 * collected and imposed after the last load. The solved temperatures feed the flux step. The
 * element loops stop early on a cancel and leave partial sums, so the driver checks for it before
 * it uses them. Lengths are in mm and power is carried in mW throughout.
 */
#include "model/ShapeOps.h"
#include "sim/Analyses.h"
#include "sim/Assembly.h"
#include "sim/Tet10.h"

#include <algorithm>
#include <memory>

namespace tvk::sim {
namespace {

// Adds v to the stored entry (row, col) of a matrix made from a pattern with
// one unknown per node; the pattern holds every pair of nodes of an element.
void addEntry(SparseMatrix& K, std::int32_t row, std::int32_t col, double v) {
  const std::int32_t* inner = K.innerIndexPtr();
  const std::int32_t* begin = inner + K.outerIndexPtr()[col];
  const std::int32_t* end = inner + K.outerIndexPtr()[col + 1];
  // Row indices ascend within a column, so a binary search finds the slot. The result is not
  // checked: the pair must be in the pattern.
  K.valuePtr()[std::lower_bound(begin, end, row) - inner] += v;
}

void addConduction(double lambda, const Mesh& mesh, SparseMatrix& K, const std::atomic<bool>* cancel) {
  double N[10], dN[10][3], detJ = 0, Ke[10][10];
  for (std::size_t e = 0; e < mesh.elements.size() && !cancelSet(cancel, e); ++e) {
    const auto& el = mesh.elements[e];
    for (auto& row : Ke) std::fill(std::begin(row), std::end(row), 0.0);
    // On a straight-edged element the gradients are linear and their products quadratic, which the
    // 4-point rule integrates exactly.
    for (const QuadPoint& q : tetRule4()) {
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      const double w = q.weight * detJ * lambda;
      for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
          Ke[i][j] += w * (dN[i][0] * dN[j][0] + dN[i][1] * dN[j][1] + dN[i][2] * dN[j][2]);
    }
    addElementMatrix(K, 1, el, &Ke[0][0]);
  }
}

double length(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Film coefficients and fluxes are given per m², the mesh is in mm.
void addHeatFlux(double q, const Mesh& mesh, const std::vector<int>& facets, Eigen::VectorXd& f) {
  double M[6];
  for (int fi : facets) {
    const auto& nodes = mesh.facets[fi].nodes;
    for (const TriPoint& t : triRule7) {
      // The rule's weights add up to 1 but the reference triangle has area 1/2, hence the 0.5.
      // W/m² times mm², divided by 1000, gives mW: 500 W/m² on a flat facet of 200 mm² yields 100
      // mW in total.
      const double a = q / 1000 * length(facetNormal(mesh.nodes, nodes, t.xi, t.eta, M)) * 0.5 * t.weight;
      for (int i = 0; i < 6; ++i) f[nodes[i]] += a * M[i];
    }
  }
}

// The film law h·(ambient − T) splits in two: the part with the unknown T goes into K as h·Mi·Mj,
// the ambient part into f. The facet nodes must belong to one element, or addEntry would find no
// slot for the pair.
void addConvection(const Load& load, const Mesh& mesh, const std::vector<int>& facets, SparseMatrix& K,
                   Eigen::VectorXd& f) {
  double M[6];
  for (int fi : facets) {
    const auto& nodes = mesh.facets[fi].nodes;
    for (const TriPoint& t : triRule7) {
      const double a =
          load.value / 1000 * length(facetNormal(mesh.nodes, nodes, t.xi, t.eta, M)) * 0.5 * t.weight;
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) addEntry(K, nodes[i], nodes[j], a * M[i] * M[j]);
        f[nodes[i]] += load.ambient * a * M[i];
      }
    }
  }
}

void addHeatSource(double powerDensity, const Mesh& mesh, Eigen::VectorXd& f,
                   const std::atomic<bool>* cancel) {
  double N[10], dN[10][3], detJ = 0;
  // On a curved element det J is cubic and N quadratic; their product of degree 5 is what the
  // 14-point rule still integrates exactly.
  for (std::size_t e = 0; e < mesh.elements.size() && !cancelSet(cancel, e); ++e)
    for (const QuadPoint& q : tetRule14()) {
      const auto& el = mesh.elements[e];
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      const double w = q.weight * detJ * powerDensity;
      for (int i = 0; i < 10; ++i) f[el[i]] += w * N[i];
    }
}

// Each element evaluates the gradient at its own ten nodes. Neighbours disagree there, as the
// gradient jumps between elements, so a node gets the plain mean of its elements' values.
std::vector<Vec3> nodalFlux(double lambda, const Mesh& mesh, const Eigen::VectorXd& T,
                            const std::atomic<bool>* cancel) {
  const std::size_t nodes = mesh.nodes.size();
  std::vector<Vec3> sum(nodes);
  std::vector<std::int32_t> count(nodes, 0);
  double N[10], dN[10][3], detJ = 0;
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    if (cancelSet(cancel, e)) break;
    const auto& el = mesh.elements[e];
    for (int node = 0; node < 10; ++node) {
      if (!tet10Derivatives(mesh.nodes, el, tet10NodePoint(node), N, dN, detJ)) continue;
      double g[3] = {0, 0, 0};
      for (int k = 0; k < 10; ++k)
        for (int c = 0; c < 3; ++c) g[c] += dN[k][c] * T[el[k]];
      Vec3& s = sum[el[node]];
      // The gradient is in K/mm; the factor 1000 turns it into K/m. With λ = 50 and 0.2 K/mm the
      // flux is 10000 W/m², pointing towards the colder side.
      s = {s.x - 1000 * lambda * g[0], s.y - 1000 * lambda * g[1], s.z - 1000 * lambda * g[2]};
      ++count[el[node]];
    }
  }
  // Nodes that no element contributed to are skipped, which avoids a division by zero.
  for (std::size_t n = 0; n < nodes; ++n)
    if (count[n]) sum[n] = {sum[n].x / count[n], sum[n].y / count[n], sum[n].z / count[n]};
  return sum;
}

}  // namespace

bool solveThermal(const Study& study, const Mesh& mesh, Result& result, QString* message,
                  const AnalysisContext& context) {
  AnalysisProgress progress(context.progress);
  AnalysisRun run(context, message);
  const std::size_t nodes = mesh.nodes.size();
  const double lambda = study.conductivity;
  // Shared with an ordering that a cancel may leave running.
  auto shared = std::make_shared<SparseMatrix>();
  SparseMatrix& K = *shared;
  if (!run.makeMatrices(mesh, 1, {&K})) return false;
  addConduction(lambda, mesh, K, context.cancel);
  if (run.cancelled()) return false;

  Eigen::VectorXd f = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(nodes));
  std::vector<std::uint8_t> fixed(nodes, 0);
  std::vector<double> prescribed(nodes, 0.0);
  double volume = 0;
  for (std::size_t l = 0; l < study.loads.size(); ++l) {
    const Load& load = study.loads[l];
    switch (load.kind) {
      case Load::Temperature:
        for (int fi : loadFacets(study, mesh, l, context))
          for (std::int32_t n : mesh.facets[fi].nodes) {
            // A node shared by several temperature loads keeps the value of the last one in study
            // order.
            fixed[n] = 1;
            prescribed[n] = load.value;
          }
        break;
      case Load::HeatFlux:
        addHeatFlux(load.value, mesh, loadFacets(study, mesh, l, context), f);
        break;
      case Load::Convection:
        addConvection(load, mesh, loadFacets(study, mesh, l, context), K, f);
        break;
      case Load::HeatSource:
        // The volume is measured at the first heat source and reused by later ones. Without a
        // positive volume the source adds nothing.
        if (!(volume > 0) && !study.body.IsNull()) {
          volume = model::shapeVolume(study.body);
        }
        // The load is a total power in W, spread evenly: 5 W in 20000 mm³ become 0.25 mW/mm³.
        if (volume > 0) addHeatSource(load.value * 1000 / volume, mesh, f, context.cancel);
        break;
      default:
        break;
    }
  }
  // This has to follow the load loop, since a later convection load would still add to the rows of
  // prescribed nodes.
  applyFixedValues(K, f, static_cast<Eigen::Index>(nodes), fixed, prescribed);
  if (run.cancelled()) return false;

  progress.stage(solveText(static_cast<Eigen::Index>(nodes)));
  Eigen::VectorXd T;
  QString solveMessage;
  if (!solveLinearSystem(shared, f, T, &solveMessage, solveOptions(context))) {
    // With neither a temperature nor convection, K fixes T only up to a constant. The solver's
    // general message is then replaced by one that tells the user what to add.
    const bool anyFixed = std::find(fixed.begin(), fixed.end(), 1) != fixed.end();
    if (!anyFixed && (solveMessage == kSingularText || solveMessage == kNotConvergedText))
      solveMessage = QStringLiteral("Für Wärme mindestens eine Temperatur oder Konvektion festlegen");
    return run.fail(solveMessage);
  }
  shared.reset();
  if (run.cancelled()) return false;

  std::vector<Vec3> flux = nodalFlux(lambda, mesh, T, context.cancel);
  if (run.cancelled()) return false;
  // The result is written only after the last cancel check, so a cancelled run leaves both fields
  // as they were.
  result.temperature.assign(T.data(), T.data() + T.size());
  result.heatFlux = std::move(flux);
  return true;
}

}  // namespace tvk::sim
