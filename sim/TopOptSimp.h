// The inside of a topology optimisation run: the voxel model, the density
// loop and the two ways of solving its linear systems. optimizeTopology
// drives them; the benchmark and the tests reach them here.
#pragma once

#include "sim/TopOpt.h"

#include <Eigen/Core>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tvk::sim {

struct VoxelModel {
  TopOptGrid grid;
  std::vector<std::uint8_t> inside;   // per cell
  std::vector<std::uint8_t> passive;  // per cell
  std::vector<std::uint8_t> fixed;    // per node
  std::vector<std::int32_t> dof;      // per node: its x unknown, or −1
  std::int32_t freeDofs = 0;
  Eigen::VectorXd load;  // per free unknown
};

// What one stiffness solve K(E)·U = f answers.
enum class SolveOutcome { Converged, Failed, Cancelled };

// Solves the system of the model with the cells' moduli E (0 outside),
// starting from and writing U. The element matrix of a cell is E·h·KE.
class TopOptSolver {
 public:
  virtual ~TopOptSolver() = default;
  virtual SolveOutcome solve(const std::vector<double>& modulus, Eigen::VectorXd& U) = 0;
  int lastIterations = 0;
  double lastResidual = 0;
};

// Triplets assembled anew and Eigen's conjugate gradients with the diagonal
// preconditioner: the plain method, kept beside the fast one to measure it.
std::unique_ptr<TopOptSolver> makeTripletSolver(const VoxelModel& model, const std::atomic<bool>* cancel);
// Matrix-free products on the grid and conjugate gradients preconditioned by
// a geometric multigrid V-cycle; same tolerance, warm start and acceptance.
std::unique_ptr<TopOptSolver> makeMultigridSolver(const VoxelModel& model, const std::atomic<bool>* cancel);

// The density loop on a built model. Fills the result's compliance, fraction
// and (when it ends without failure) density; returns false with the
// result's message set on failure.
bool runSimp(const VoxelModel& model, const TopOptParams& params, TopOptSolver& solver, TopOptResult& result);

// Builds the model into `model`; false with the result's message on failure.
// Fills the result's grid and inside.
bool buildVoxelModel(const TopOptParams& params, VoxelModel& model, TopOptResult& result);

// Turns the final densities into the result's body (sets shape, ok, message).
void buildResultBody(const VoxelModel& model, const TopOptParams& params, TopOptResult& result);

// The closed, outward surface of the solid cells, welded on the grid nodes,
// optionally smoothed; exposed for the tests.
struct VoxelSurface {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<std::int32_t, 3>> triangles;
};
VoxelSurface voxelSurface(const TopOptGrid& grid, std::vector<std::uint8_t> solid, bool smooth);

// Gives every planar three-sided face of `shape` the one triangle it is, with
// the polygons of its sides, as the kernel's mesher would make it; the
// display then has nothing left to mesh. Other faces are left alone.
// Returns the number of faces given a triangle.
int attachFaceTriangles(const TopoDS_Shape& shape);

// Fills cells where solid cells meet only along an edge or at a corner.
void repairContacts(const TopOptGrid& grid, std::vector<std::uint8_t>& solid);

inline const QString kTopOptCancelled = QStringLiteral("Abgebrochen");

}  // namespace tvk::sim
