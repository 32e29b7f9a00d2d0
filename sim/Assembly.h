// Global sparse matrices of the built-in solver: a structure fixed from the
// mesh connectivity, element matrices added into it, the supports' mask and
// prescribed values imposed on an assembled system.
#pragma once

#include "sim/Records.h"

#include <Eigen/Sparse>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk::sim {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, std::int32_t>;

// True when `cancel` is set; read once every `kCancelStride` elements or nodes by the
// loops over a whole mesh, so that a cancel takes effect well within a second.
constexpr std::size_t kCancelStride = 1024;
inline bool cancelSet(const std::atomic<bool>* cancel, std::size_t element) {
  return element % kCancelStride == 0 && cancel && cancel->load(std::memory_order_relaxed);
}

// Compressed columns of a symmetric matrix with d unknowns per node: column
// d·n + c holds the rows of every node sharing an element with n.
struct SparsityPattern {
  std::int32_t dofsPerNode = 0;
  std::vector<std::int32_t> outer;
  std::vector<std::int32_t> inner;
};

// A set `cancel` flag ends either early, with a pattern or a count that
// must not be used.
void buildSparsity(SparsityPattern& pattern, const Mesh& mesh, std::int32_t d,
                   const std::atomic<bool>* cancel = nullptr);
// The number of entries buildSparsity would store, found without storing
// them: what a study's matrices will need is known before they exist.
std::size_t patternEntries(const Mesh& mesh, std::int32_t d, const std::atomic<bool>* cancel = nullptr);
// A set `cancel` flag ends it early, with the matrix unusable.
void makeMatrix(SparseMatrix& matrix, const SparsityPattern& pattern,
                const std::atomic<bool>* cancel = nullptr);

// Adds a (d·10) × (d·10) element matrix (row-major, both triangles) of the
// element's nodes into a matrix made from a pattern with d unknowns per node.
void addElementMatrix(SparseMatrix& matrix, int d, const std::array<std::int32_t, 10>& element,
                      const double* Ke);

// A set `cancel` flag ends the assembly early, with the matrix incomplete.
void assembleStiffness(double youngsGPa, double poisson, const Mesh& mesh, SparseMatrix& matrix,
                       const std::atomic<bool>* cancel = nullptr);

// One byte per displacement unknown: 1 where a support holds it.
std::vector<std::uint8_t> supportDofs(const Study& study, const Mesh& mesh);
// The same from facet lists found once per load (in the order of the loads;
// an empty list for loads that are not supports).
std::vector<std::uint8_t> supportDofs(const Study& study, const Mesh& mesh,
                                      const std::vector<std::vector<int>>& facetsOfLoads);

// Makes the solution take `values` at every fixed unknown, keeping the
// structure and the symmetry.
void applyFixedValues(SparseMatrix& matrix, Eigen::VectorXd& rhs, Eigen::Index length,
                      const std::vector<std::uint8_t>& mask, const std::vector<double>& values);

}  // namespace tvk::sim
