#include "sim/Assembly.h"

#include "sim/Meshing.h"
#include "sim/Tet10.h"

#include <algorithm>

namespace tvk::sim {

namespace {

// The elements at each node, as compressed lists.
struct ElementsAtNodes {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> list;
};

ElementsAtNodes elementsAtNodes(const Mesh& mesh) {
  const std::size_t nodes = mesh.nodes.size();
  ElementsAtNodes at;
  at.first.assign(nodes + 1, 0);
  for (const auto& el : mesh.elements)
    for (std::int32_t n : el) ++at.first[n + 1];
  for (std::size_t n = 0; n < nodes; ++n) at.first[n + 1] += at.first[n];
  at.list.resize(at.first.back());
  std::vector<std::int32_t> next(at.first.begin(), at.first.end() - 1);
  for (std::size_t e = 0; e < mesh.elements.size(); ++e)
    for (std::int32_t n : mesh.elements[e]) at.list[next[n]++] = static_cast<std::int32_t>(e);
  return at;
}

// Calls visit(n, neighbours) for every node in ascending order with the
// nodes sharing an element with n (n itself included, {n} for a node of no
// element), each once and unsorted. A mark per node replaces the sorting of
// lists that hold every neighbour once per shared element.
// A set `cancel` flag ends the walk early.
template <class Visit>
// False when a cancel stopped the walk before every node was visited.
bool forEachNeighbourhood(const Mesh& mesh, const ElementsAtNodes& at, const std::atomic<bool>* cancel,
                          Visit visit) {
  const std::size_t nodes = mesh.nodes.size();
  std::vector<std::int32_t> mark(nodes, -1), neighbours;
  for (std::size_t n = 0; n < nodes; ++n) {
    if (cancelSet(cancel, n)) return false;
    const auto self = static_cast<std::int32_t>(n);
    neighbours.clear();
    for (std::int32_t k = at.first[n]; k < at.first[n + 1]; ++k)
      for (std::int32_t m : mesh.elements[at.list[k]])
        if (mark[m] != self) {
          mark[m] = self;
          neighbours.push_back(m);
        }
    if (neighbours.empty()) neighbours.push_back(self);
    visit(n, neighbours);
  }
  return true;
}

}  // namespace

std::size_t patternEntries(const Mesh& mesh, std::int32_t d, const std::atomic<bool>* cancel) {
  std::size_t entries = 0;
  forEachNeighbourhood(mesh, elementsAtNodes(mesh), cancel,
                       [&](std::size_t, const std::vector<std::int32_t>& list) { entries += list.size(); });
  return entries * static_cast<std::size_t>(d) * static_cast<std::size_t>(d);
}

void buildSparsity(SparsityPattern& pattern, const Mesh& mesh, std::int32_t d,
                   const std::atomic<bool>* cancel) {
  const std::size_t nodes = mesh.nodes.size();
  pattern.dofsPerNode = d;
  std::vector<std::int32_t> firstNeighbour(nodes + 1, 0), neighbours;
  neighbours.reserve(nodes * 16);
  const bool complete = forEachNeighbourhood(
      mesh, elementsAtNodes(mesh), cancel, [&](std::size_t n, std::vector<std::int32_t>& list) {
        std::sort(list.begin(), list.end());
        neighbours.insert(neighbours.end(), list.begin(), list.end());
        firstNeighbour[n + 1] = static_cast<std::int32_t>(neighbours.size());
      });
  // The offsets of the nodes not visited are not there to count from.
  if (!complete) {
    pattern.outer.clear();
    pattern.inner.clear();
    return;
  }
  pattern.outer.assign(d * nodes + 1, 0);
  for (std::size_t n = 0; n < nodes; ++n)
    for (int c = 0; c < d; ++c)
      pattern.outer[d * n + c + 1] = d * (firstNeighbour[n + 1] - firstNeighbour[n]);
  for (std::size_t k = 0; k + 1 < pattern.outer.size(); ++k) pattern.outer[k + 1] += pattern.outer[k];
  pattern.inner.resize(pattern.outer.back());
  for (std::size_t n = 0; n < nodes; ++n) {
    if (cancelSet(cancel, n)) {
      pattern.outer.clear();
      pattern.inner.clear();
      return;
    }
    for (int c = 0; c < d; ++c) {
      std::int32_t at = pattern.outer[d * n + c];
      for (std::int32_t k = firstNeighbour[n]; k < firstNeighbour[n + 1]; ++k)
        for (int r = 0; r < d; ++r) pattern.inner[at++] = d * neighbours[k] + r;
    }
  }
}

void makeMatrix(SparseMatrix& matrix, const SparsityPattern& pattern, const std::atomic<bool>* cancel) {
  const Eigen::Index n = static_cast<Eigen::Index>(pattern.outer.size()) - 1;
  const std::size_t nnz = pattern.inner.size();
  // The arrays are copied as they are: Eigen's assignment from a mapped
  // matrix inserts entry by entry and took longer than the assembly.
  matrix = SparseMatrix();
  matrix.resize(n, n);
  matrix.resizeNonZeros(static_cast<Eigen::Index>(nnz));
  std::copy(pattern.outer.begin(), pattern.outer.end(), matrix.outerIndexPtr());
  // The first touch of a few hundred MB of new pages takes seconds on a
  // busy machine: copied in pieces between which a cancel is read.
  constexpr std::size_t piece = std::size_t(1) << 21;
  for (std::size_t k = 0; k < nnz; k += piece) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return;
    const std::size_t end = std::min(nnz, k + piece);
    std::copy(pattern.inner.begin() + k, pattern.inner.begin() + end, matrix.innerIndexPtr() + k);
    std::fill(matrix.valuePtr() + k, matrix.valuePtr() + end, 0.0);
  }
}

void addElementMatrix(SparseMatrix& matrix, int d, const std::array<std::int32_t, 10>& el, const double* Ke) {
  const int size = 10 * d;
  const std::int32_t* outer = matrix.outerIndexPtr();
  const std::int32_t* inner = matrix.innerIndexPtr();
  double* values = matrix.valuePtr();
  for (int j = 0; j < 10; ++j)
    for (int b = 0; b < d; ++b) {
      const std::int32_t col = d * el[j] + b;
      const std::int32_t* begin = inner + outer[col];
      const std::int32_t* end = inner + outer[col + 1];
      for (int i = 0; i < 10; ++i) {
        // The d rows of one node are adjacent: one search per node.
        const std::int32_t row = d * el[i];
        const std::int32_t* at = std::lower_bound(begin, end, row);
        double* v = values + (at - inner);
        for (int a = 0; a < d; ++a) v[a] += Ke[(d * i + a) * size + d * j + b];
      }
    }
}

void assembleStiffness(double youngsGPa, double poisson, const Mesh& mesh, SparseMatrix& matrix,
                       const std::atomic<bool>* cancel) {
  double D[6][6];
  elasticityMatrix(youngsGPa, poisson, D);
  double Ke[30][30];
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    if (cancelSet(cancel, e)) return;
    tet10Stiffness(mesh.nodes, mesh.elements[e], D, Ke);
    addElementMatrix(matrix, 3, mesh.elements[e], &Ke[0][0]);
  }
}

std::vector<std::uint8_t> supportDofs(const Study& study, const Mesh& mesh,
                                      const std::vector<std::vector<int>>& facetsOfLoads) {
  std::vector<std::uint8_t> mask(3 * mesh.nodes.size(), 0);
  for (std::size_t l = 0; l < study.loads.size() && l < facetsOfLoads.size(); ++l) {
    if (study.loads[l].kind != Load::Support) continue;
    for (int f : facetsOfLoads[l])
      for (std::int32_t n : mesh.facets[f].nodes) mask[3 * n] = mask[3 * n + 1] = mask[3 * n + 2] = 1;
  }
  return mask;
}

std::vector<std::uint8_t> supportDofs(const Study& study, const Mesh& mesh) {
  std::vector<std::vector<int>> lists(study.loads.size());
  for (std::size_t l = 0; l < study.loads.size(); ++l)
    if (study.loads[l].kind == Load::Support) lists[l] = mapFacesToMesh(mesh, study.loads[l].faces);
  return supportDofs(study, mesh, lists);
}

void applyFixedValues(SparseMatrix& matrix, Eigen::VectorXd& rhs, Eigen::Index length,
                      const std::vector<std::uint8_t>& mask, const std::vector<double>& values) {
  const Eigen::Index n = matrix.cols();
  auto fixed = [&](Eigen::Index i) { return i < static_cast<Eigen::Index>(mask.size()) && mask[i] != 0; };
  for (Eigen::Index col = 0; col < n; ++col) {
    if (!fixed(col) || values[col] == 0) continue;
    for (SparseMatrix::InnerIterator it(matrix, col); it; ++it)
      if (!fixed(it.row()) && it.row() < length) rhs[it.row()] -= it.value() * values[col];
  }
  for (Eigen::Index col = 0; col < n; ++col)
    for (SparseMatrix::InnerIterator it(matrix, col); it; ++it)
      if (fixed(col) || fixed(it.row())) it.valueRef() = it.row() == col ? 1.0 : 0.0;
  for (Eigen::Index i = 0; i < std::min<Eigen::Index>(length, n); ++i)
    if (fixed(i)) rhs[i] = values[i];
}

}  // namespace tvk::sim
