// Voxel topology optimisation: the stiffest layout of a share of a design
// space's material under given fixtures and forces, found by SIMP on a
// regular grid of cubic cells and returned as a body. A run belongs to the
// caller's thread (its grid loops borrow helper threads that end with it)
// and touches no shared state.
#pragma once

#include <QString>
#include <TopoDS_Shape.hxx>

#include <Eigen/Core>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tvk::sim {

struct TopOptLoad {
  std::vector<TopoDS_Shape> faces;
  // Total force in newtons, shared equally by the grid nodes on the faces.
  std::array<double, 3> force{0, 0, 0};
};

struct TopOptParams {
  TopoDS_Shape designSpace;
  std::vector<TopoDS_Shape> fixedFaces;
  std::vector<TopOptLoad> loads;
  double volumeFraction = 0.3;   // used clamped to [0.05, 0.95]
  std::int32_t resolution = 30;  // cells along the longest side, used clamped to [8, 80]
  std::int32_t iterations = 40;  // at least one runs
  double penalty = 3.0;
  double filterRadius = 1.5;  // in cell widths; at or below 1 each cell is filtered alone
  bool smooth = true;
  // Called once per iteration with (iteration from 1, compliance, fraction);
  // false cancels the run.
  std::function<bool(std::int32_t, double, double)> progress;
  // Polled inside the solve as well, so a cancel takes effect within an
  // iteration at the largest grid.
  const std::atomic<bool>* cancel = nullptr;
};

struct TopOptGrid {
  std::int32_t nx = 0, ny = 0, nz = 0;
  double cellSize = 0;
  double x0 = 0, y0 = 0, z0 = 0;

  std::int64_t cellCount() const { return std::int64_t(nx) * ny * nz; }
  std::int64_t nodeCount() const { return std::int64_t(nx + 1) * (ny + 1) * (nz + 1); }
  std::int32_t cell(int i, int j, int k) const { return i + nx * (j + ny * k); }
  std::int32_t node(int i, int j, int k) const { return i + (nx + 1) * (j + (ny + 1) * k); }
};

struct TopOptResult {
  bool ok = false;
  QString message;
  TopOptGrid grid;
  std::vector<double> density;
  std::vector<std::uint8_t> inside;
  std::vector<double> compliance;
  double fraction = 0;
  TopoDS_Shape shape;
};

// Never throws: every failure comes back as ok false with a German message
// and what was filled up to that point.
TopOptResult optimizeTopology(const TopOptParams& params);

// The used nodes within 0.75·h of any of the faces, ascending and distinct.
std::vector<std::int32_t> gridNodesOnFaces(const TopOptGrid& grid, const std::vector<std::uint8_t>& usedNodes,
                                           const std::vector<TopoDS_Shape>& faces);
// Marks every inside cell with a corner among `nodes` as passive.
void markFixedCells(const TopOptGrid& grid, const std::vector<std::uint8_t>& inside,
                    const std::vector<std::int32_t>& nodes, std::vector<std::uint8_t>& passive);

// The 8-node brick of side 1, Young's modulus 1 and Poisson ratio 0.3; row
// and column 3·corner + axis, corners x fastest, then y, then z.
using BrickMatrix = Eigen::Matrix<double, 24, 24>;
const BrickMatrix& brickStiffness();

// The surface vertex of grid node (i, j, k), appended on first use.
// `vertexOfNode` holds one entry per grid node, −1 for none yet.
std::int32_t surfaceVertex(std::vector<std::int32_t>& vertexOfNode,
                           std::vector<std::array<double, 3>>& positions, const TopOptGrid& grid, int i,
                           int j, int k);

}  // namespace tvk::sim
