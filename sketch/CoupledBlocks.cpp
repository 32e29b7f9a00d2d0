#include "sketch/CoupledBlocks.h"

#include <Eigen/Cholesky>
#include <Eigen/OrderingMethods>
#include <Eigen/QR>
#include <Eigen/SVD>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseQR>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tvk::sketch {

namespace {

using SparseMatrix = Eigen::SparseMatrix<double>;

std::int32_t findRoot(std::vector<std::int32_t>& parent, std::int32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Largest singular value of a sparse matrix by power iteration on JᵀJ; the
// threshold derived from it only needs its order of magnitude.
double largestSingularValue(const SparseMatrix& j) {
  if (j.cols() == 0 || j.rows() == 0 || j.nonZeros() == 0) return 0;
  // Scaled to entries of at most 1, so that JᵀJ of large finite entries cannot overflow.
  const double scale = j.coeffs().cwiseAbs().maxCoeff();
  if (!(scale > 0) || !std::isfinite(scale)) return scale > 0 ? scale : 0;
  const SparseMatrix unit = j / scale;
  Eigen::VectorXd v = Eigen::VectorXd::Constant(j.cols(), 1.0 / std::sqrt(double(j.cols())));
  double sigma2 = 0;
  for (int i = 0; i < 40; ++i) {
    Eigen::VectorXd w = unit.transpose() * (unit * v);
    const double norm = w.norm();
    if (!(norm > 0) || !std::isfinite(norm)) break;
    sigma2 = norm;
    v = w / norm;
  }
  return std::sqrt(sigma2) * scale;
}

using SparseQr = Eigen::SparseQR<SparseMatrix, Eigen::COLAMDOrdering<int>>;

// How far each unknown moves along the null space of J, from its QR
// factorisation J·P = Q·R: null vectors are P·[−R11⁻¹·R12; I]. Small null spaces
// are orthonormalised, which gives the squared row lengths of an orthonormal
// basis exactly; large ones are taken a bounded slice of columns at a time with
// unit columns, which keeps every moving unknown well above the threshold while
// determined ones stay at rounding level in any basis.
Eigen::VectorXd nullSpaceWeights(const SparseQr& qr, Eigen::Index n, Eigen::Index rank) {
  constexpr Eigen::Index kSlice = 64;
  const Eigen::Index d = n - rank;
  const SparseMatrix& r = qr.matrixR();
  const SparseMatrix r11 = r.topLeftCorner(rank, rank);
  Eigen::VectorXd w = Eigen::VectorXd::Zero(n);
  for (Eigen::Index first = 0; first < d; first += kSlice) {
    const Eigen::Index count = std::min(kSlice, d - first);
    Eigen::MatrixXd basis = Eigen::MatrixXd::Zero(n, count);
    if (rank > 0) {
      Eigen::MatrixXd top = Eigen::MatrixXd(r.block(0, rank + first, rank, count));
      r11.triangularView<Eigen::Upper>().solveInPlace(top);
      basis.topRows(rank) = -top;
    }
    basis.block(rank + first, 0, count, count).setIdentity();
    Eigen::MatrixXd moves = qr.colsPermutation() * basis;
    if (d <= kSlice) {
      const Eigen::HouseholderQR<Eigen::MatrixXd> orth(moves);
      moves = orth.householderQ() * Eigen::MatrixXd::Identity(n, count);
    } else {
      moves.colwise().normalize();
    }
    w += moves.rowwise().squaredNorm();
  }
  return w;
}

}  // namespace

double rankThreshold(double largestSingularValue) {
  return largestSingularValue > 1 ? 1e-8 * largestSingularValue : 1e-8;
}

namespace {
double finiteOrZero(double v) {
  return std::isfinite(v) ? v : 0.0;
}
}  // namespace

Eigen::MatrixXd finiteEntries(const Eigen::MatrixXd& m) {
  return m.unaryExpr(&finiteOrZero);
}

namespace {
bool allFinite(const SparseMatrix& m) {
  for (Eigen::Index k = 0; k < m.outerSize(); ++k)
    for (SparseMatrix::InnerIterator it(m, k); it; ++it)
      if (!std::isfinite(it.value())) return false;
  return true;
}
}  // namespace

SparseMatrix finiteEntries(const SparseMatrix& m) {
  SparseMatrix out = m;
  out.makeCompressed();
  out.coeffs() = out.coeffs().unaryExpr(&finiteOrZero);
  return out;
}

namespace {

// Whether J·Jᵀ − shift·I (JᵀJ − shift·I for a tall J) is positive definite, by
// a Cholesky factorisation of its lower half in place: every pivot must stay
// positive. Small groups are many, so the product and the factorisation run
// on one reused buffer and skip the zeros of the sparse rows and factors.
// product, when given, is J·Jᵀ already formed.
bool shiftedProductIsPositive(const Eigen::MatrixXd& j, const Eigen::MatrixXd* product, double shift,
                              std::vector<double>& lower) {
  const Eigen::Index rows = j.rows(), cols = j.cols();
  const bool wide = rows <= cols;
  const Eigen::Index n = std::min(rows, cols);
  lower.assign(std::size_t(n * n), 0.0);
  const auto at = [&lower, n](Eigen::Index r, Eigen::Index c) -> double& {
    return lower[std::size_t(r + c * n)];
  };
  if (product) {
    for (Eigen::Index c = 0; c < n; ++c)
      for (Eigen::Index r = c; r < n; ++r) at(r, c) = (*product)(r, c);
  } else if (wide) {
    for (Eigen::Index k = 0; k < cols; ++k) {
      const double* column = j.col(k).data();
      for (Eigen::Index c = 0; c < n; ++c) {
        const double v = column[c];
        if (v == 0) continue;
        double* target = &at(0, c);
        for (Eigen::Index r = c; r < n; ++r) target[r] += column[r] * v;
      }
    }
  } else {
    for (Eigen::Index c = 0; c < n; ++c)
      for (Eigen::Index r = c; r < n; ++r) at(r, c) = j.col(r).dot(j.col(c));
  }
  for (Eigen::Index c = 0; c < n; ++c) at(c, c) -= shift;
  for (Eigen::Index k = 0; k < n; ++k) {
    const double pivot = at(k, k);
    if (!(pivot > 0)) return false;
    const double root = std::sqrt(pivot);
    double* column = &at(0, k);
    for (Eigen::Index r = k + 1; r < n; ++r) column[r] /= root;
    for (Eigen::Index c = k + 1; c < n; ++c) {
      const double v = column[c];
      if (v == 0) continue;
      double* target = &at(0, c);
      for (Eigen::Index r = c; r < n; ++r) target[r] -= column[r] * v;
    }
  }
  return true;
}

// m − shift·I in place where every diagonal entry is stored, as a step's
// product always has them; otherwise as a sparse difference.
void subtractFromDiagonal(SparseMatrix& m, double shift) {
  m.makeCompressed();
  std::vector<Eigen::Index> diagonal(std::size_t(m.outerSize()));
  for (Eigen::Index c = 0; c < m.outerSize(); ++c) {
    const int* first = m.innerIndexPtr() + m.outerIndexPtr()[c];
    const int* last = m.innerIndexPtr() + m.outerIndexPtr()[c + 1];
    const int* found = std::lower_bound(first, last, int(c));
    if (found == last || *found != c) {
      SparseMatrix identity(m.rows(), m.cols());
      identity.setIdentity();
      m -= identity * shift;
      return;
    }
    diagonal[std::size_t(c)] = found - m.innerIndexPtr();
  }
  for (const Eigen::Index k : diagonal) m.valuePtr()[k] -= shift;
}

}  // namespace

CoupledBlocks::CoupledBlocks(const EquationSystem& system, const ColumnLookup& columns,
                             std::size_t unknownCount)
    : system_(system), unknownCount_(unknownCount) {
  std::vector<std::int32_t> parent(unknownCount);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::vector<std::int32_t>> blockCols(system.blocks.size());
  std::vector<bool> touched(unknownCount, false);
  columnStart_.reserve(system.blocks.size() + 1);
  for (std::size_t b = 0; b < system.blocks.size(); ++b) {
    columnStart_.push_back(std::int32_t(blockColumns_.size()));
    for (std::int32_t p : system.blocks[b].params) {
      const auto it = columns.find(p);
      blockColumns_.push_back(it == columns.end() ? -1 : it->second);
      if (it == columns.end()) continue;
      const std::int32_t col = it->second;
      touched[col] = true;
      if (!blockCols[b].empty()) parent[findRoot(parent, col)] = findRoot(parent, blockCols[b].front());
      blockCols[b].push_back(col);
    }
  }

  columnStart_.push_back(std::int32_t(blockColumns_.size()));

  // Groups in the order of their first block; rows with no unknown form none.
  std::vector<std::int32_t> groupOfRoot(unknownCount, -1);
  localRow_.assign(system.rowCount, -1);
  for (std::size_t b = 0; b < system.blocks.size(); ++b) {
    if (blockCols[b].empty()) continue;
    const std::int32_t root = findRoot(parent, blockCols[b].front());
    if (groupOfRoot[root] < 0) {
      groupOfRoot[root] = std::int32_t(groups_.size());
      groups_.emplace_back();
    }
    Group& g = groups_[groupOfRoot[root]];
    g.blocks.push_back(std::int32_t(b));
    const EquationBlock& block = system.blocks[b];
    for (std::int32_t i = 0; i < block.rowCount; ++i) {
      localRow_[block.firstRow + i] = std::int32_t(g.rows.size());
      g.rows.push_back(block.firstRow + i);
    }
  }
  paramOf_.assign(unknownCount, -1);
  for (const auto& [param, col] : columns) paramOf_[std::size_t(col)] = param;
  localCol_.assign(unknownCount, -1);
  for (std::size_t col = 0; col < unknownCount; ++col) {
    if (!touched[col]) continue;
    Group& g = groups_[groupOfRoot[findRoot(parent, std::int32_t(col))]];
    localCol_[col] = std::int32_t(g.cols.size());
    g.cols.push_back(std::int32_t(col));
  }
  for (Group& g : groups_)
    g.sparse = std::int64_t(g.rows.size()) > kDenseLimit || std::int64_t(g.cols.size()) > kDenseLimit;
  localColumns_.resize(blockColumns_.size());
  for (std::size_t i = 0; i < blockColumns_.size(); ++i)
    localColumns_[i] = blockColumns_[i] < 0 ? -1 : localCol_[std::size_t(blockColumns_[i])];
}

void CoupledBlocks::differentiate(EquationSystem& system, std::vector<double>& x,
                                  const Eigen::VectorXd* residual) {
  for (Group& g : groups_) {
    g.current = !residual || std::any_of(g.rows.begin(), g.rows.end(),
                                         [&](std::int32_t r) { return (*residual)[r] != 0; });
    if (g.current) differentiateGroup(g, system, x, true);
  }
}

void CoupledBlocks::refresh(EquationSystem& system, std::vector<double>& x, bool withProduct) {
  // A group's rows read only its own unknowns and parameters that are no
  // unknowns and never move, so a Jacobian taken at the same values of its
  // unknowns is the very one differentiating again would give.
  for (Group& g : groups_) {
    g.current = true;
    // Only the rank is asked of these: a dense product waits until it is needed.
    if (!takenAt(g, x) || (withProduct && !g.sparse && !g.product))
      differentiateGroup(g, system, x, withProduct);
  }
}

void CoupledBlocks::forget() {
  for (Group& g : groups_) g.current = g.differentiated = g.product = false;
}

bool CoupledBlocks::takenAt(const Group& g, const std::vector<double>& x) const {
  if (!g.differentiated) return false;
  for (std::size_t i = 0; i < g.cols.size(); ++i)
    if (g.at[i] != x[std::size_t(paramOf_[std::size_t(g.cols[i])])]) return false;
  return true;
}

std::span<const std::int32_t> CoupledBlocks::columnsOf(std::int32_t block) const {
  const auto first = std::size_t(columnStart_[std::size_t(block)]);
  return {blockColumns_.data() + first, std::size_t(columnStart_[std::size_t(block) + 1]) - first};
}

void CoupledBlocks::differentiateGroup(Group& g, EquationSystem& system, std::vector<double>& x,
                                       bool withProduct) {
  const auto rows = Eigen::Index(g.rows.size());
  const auto cols = Eigen::Index(g.cols.size());
  if (!g.sparse) {
    g.j.setZero(rows, cols);
    for (std::int32_t b : g.blocks) {
      const EquationBlock& block = system.blocks[std::size_t(b)];
      const Eigen::Index firstRow = localRow_[std::size_t(block.firstRow)];
      const std::int32_t* local = localColumns_.data() + columnStart_[std::size_t(b)];
      system.differentiateBlock(x, block, columnsOf(b), [&](std::size_t i, std::size_t k, double v) {
        g.j(firstRow + Eigen::Index(i), local[k]) = v;
      });
    }
    g.product = withProduct;
    if (withProduct) g.a.noalias() = g.j * g.j.transpose();
  } else {
    if (!g.layout) layOut(g);
    double* values = g.js.valuePtr();
    std::fill(values, values + g.js.nonZeros(), 0.0);
    const std::int32_t* slot = g.layout->slots.data();
    for (std::int32_t b : g.blocks) {
      const EquationBlock& block = system.blocks[std::size_t(b)];
      const auto rowCount = std::size_t(block.rowCount);
      system.differentiateBlock(x, block, columnsOf(b), [&](std::size_t i, std::size_t k, double v) {
        values[slot[k * rowCount + i]] = v;
      });
      slot += block.params.size() * rowCount;
    }
    formProduct(g);
  }
  g.at.resize(g.cols.size());
  for (std::size_t i = 0; i < g.cols.size(); ++i) g.at[i] = x[std::size_t(paramOf_[std::size_t(g.cols[i])])];
  g.differentiated = true;
}

namespace {

// Layouts and orderings worked out lately on this thread, newest last. A
// sketch solved again (every drag move, every recompute) has the same groups
// and patterns each time, and working them out is the dearest part of a solve.
constexpr std::size_t kKept = 4;

template <class T>
std::shared_ptr<T> remembered(std::vector<std::shared_ptr<T>>& kept, const auto& same) {
  const auto found = std::find_if(kept.begin(), kept.end(), [&same](const auto& k) { return same(*k); });
  return found == kept.end() ? nullptr : *found;
}

template <class T>
void remember(std::vector<std::shared_ptr<T>>& kept, std::shared_ptr<T> item) {
  if (kept.size() == kKept) kept.erase(kept.begin());
  kept.push_back(std::move(item));
}

}  // namespace

namespace {
thread_local std::vector<std::shared_ptr<const CoupledBlocks::Layout>> keptLayouts;
}  // namespace

void CoupledBlocks::layOut(Group& g) const {
  // Every entry a difference quotient can write, in the order the group's
  // blocks, parameters and rows are visited; zeros included, as the step
  // keeps structural zeros.
  std::vector<std::int32_t> key{std::int32_t(g.rows.size()), std::int32_t(g.cols.size())};
  for (std::int32_t b : g.blocks) {
    const EquationBlock& block = system_.blocks[std::size_t(b)];
    const std::int32_t* local = localColumns_.data() + columnStart_[std::size_t(b)];
    for (std::size_t k = 0; k < block.params.size(); ++k)
      for (std::int32_t i = 0; i < block.rowCount; ++i) {
        key.push_back(localRow_[std::size_t(block.firstRow + i)]);
        key.push_back(local[k]);
      }
  }
  std::shared_ptr<const Layout> layout =
      remembered(keptLayouts, [&key](const Layout& l) { return l.key == key; });
  if (!layout) {
    auto made = std::make_shared<Layout>();
    layOut(*made, std::move(key));
    layout = made;
    remember(keptLayouts, layout);
  }
  g.js = layout->js;
  g.as = layout->as;
  g.layout = std::move(layout);
}

void CoupledBlocks::layOut(Layout& l, std::vector<std::int32_t> key) {
  const auto rows = Eigen::Index(key[0]), cols = Eigen::Index(key[1]);
  std::vector<Eigen::Triplet<double>> entries;
  entries.reserve(key.size() / 2);
  for (std::size_t i = 2; i < key.size(); i += 2)
    if (key[i + 1] >= 0) entries.emplace_back(key[i], key[i + 1], 1.0);
  l.js.resize(rows, cols);
  l.js.setFromTriplets(entries.begin(), entries.end());
  l.js.makeCompressed();
  const auto slotIn = [](const SparseMatrix& m, int row, int col) {
    const int* first = m.innerIndexPtr() + m.outerIndexPtr()[col];
    const int* last = m.innerIndexPtr() + m.outerIndexPtr()[col + 1];
    return std::int32_t(std::lower_bound(first, last, row) - m.innerIndexPtr());
  };
  l.slots.reserve(key.size() / 2);
  for (std::size_t i = 2; i < key.size(); i += 2)
    l.slots.push_back(key[i + 1] < 0 ? -1 : slotIn(l.js, key[i], key[i + 1]));
  // The pattern of J·Jᵀ, from ones so that no entry cancels, and for every
  // pair of entries in one column of J the place their product adds to.
  l.as = l.js * l.js.transpose();
  l.as.makeCompressed();
  std::fill(l.js.valuePtr(), l.js.valuePtr() + l.js.nonZeros(), 0.0);
  std::fill(l.as.valuePtr(), l.as.valuePtr() + l.as.nonZeros(), 0.0);
  const int* outer = l.js.outerIndexPtr();
  const int* inner = l.js.innerIndexPtr();
  for (Eigen::Index c = 0; c < l.js.outerSize(); ++c)
    for (int p = outer[c]; p < outer[c + 1]; ++p)
      for (int q = outer[c]; q < outer[c + 1]; ++q)
        l.productSlots.push_back(slotIn(l.as, inner[p], inner[q]));
  for (Eigen::Index r = 0; r < l.as.outerSize(); ++r) {
    const std::int32_t k = slotIn(l.as, int(r), int(r));
    if (k >= l.as.outerIndexPtr()[r + 1] || l.as.innerIndexPtr()[k] != r) {
      l.diagonal.clear();
      break;
    }
    l.diagonal.push_back(k);
  }
  l.key = std::move(key);
}

void CoupledBlocks::formProduct(Group& g) {
  double* a = g.as.valuePtr();
  std::fill(a, a + g.as.nonZeros(), 0.0);
  const int* outer = g.js.outerIndexPtr();
  const double* v = g.js.valuePtr();
  const std::int32_t* slot = g.layout->productSlots.data();
  for (Eigen::Index c = 0; c < g.js.outerSize(); ++c)
    for (int p = outer[c]; p < outer[c + 1]; ++p)
      for (int q = outer[c]; q < outer[c + 1]; ++q) a[*slot++] += v[p] * v[q];
}

namespace {
thread_local std::vector<std::shared_ptr<CoupledBlocks::Factorisation>> keptOrderings;
}  // namespace

bool CoupledBlocks::factorise(const Group& g, const SparseMatrix& m) {
  const auto outer = Eigen::Index(m.outerSize() + 1);
  const auto same = [&m, outer](const Factorisation& f) {
    return f.outer.size() == std::size_t(outer) && f.inner.size() == std::size_t(m.nonZeros()) &&
           std::equal(f.outer.begin(), f.outer.end(), m.outerIndexPtr()) &&
           std::equal(f.inner.begin(), f.inner.end(), m.innerIndexPtr());
  };
  if (!g.factorisation || !same(*g.factorisation)) {
    const auto kept =
        std::find_if(keptOrderings.begin(), keptOrderings.end(), [&same](const auto& f) { return same(*f); });
    if (kept != keptOrderings.end()) {
      g.factorisation = *kept;
    } else {
      g.factorisation = std::make_shared<Factorisation>();
      g.factorisation->ldlt.analyzePattern(m);
      g.factorisation->outer.assign(m.outerIndexPtr(), m.outerIndexPtr() + outer);
      g.factorisation->inner.assign(m.innerIndexPtr(), m.innerIndexPtr() + m.nonZeros());
      remember(keptOrderings, g.factorisation);
    }
  }
  g.factorisation->ldlt.factorize(m);
  return g.factorisation->ldlt.info() == Eigen::Success;
}

bool CoupledBlocks::step(const Eigen::VectorXd& residual, double lambda, Eigen::VectorXd& delta) const {
  delta.setZero(Eigen::Index(unknownCount_));
  for (const Group& g : groups_) {
    if (!g.current) continue;
    Eigen::VectorXd r(Eigen::Index(g.rows.size()));
    for (std::size_t i = 0; i < g.rows.size(); ++i) r[Eigen::Index(i)] = residual[g.rows[i]];
    Eigen::VectorXd d;
    if (!g.sparse) {
      Eigen::MatrixXd m = g.product ? g.a : Eigen::MatrixXd(g.j * g.j.transpose());
      m.diagonal().array() += lambda * (m.diagonal().array() + 1);
      // LDLT's solve turns pivots at or below the smallest normal double into zeros
      // instead of dividing, which keeps redundant equations harmless.
      const Eigen::LDLT<Eigen::MatrixXd> ldlt(m);
      d = -(g.j.transpose() * ldlt.solve(r));
    } else {
      // Damped in a copy kept with the group: same pattern, no allocation.
      SparseMatrix& m = g.damped;
      const std::vector<std::int32_t>& diagonal = g.layout->diagonal;
      if (diagonal.empty()) {
        SparseMatrix damping(g.as.rows(), g.as.cols());
        damping.setIdentity();
        damping.diagonal() = lambda * (g.as.diagonal().array() + 1);
        m = g.as + damping;
      } else {
        if (m.nonZeros() != g.as.nonZeros() || m.rows() != g.as.rows())
          m = g.as;
        else
          std::copy(g.as.valuePtr(), g.as.valuePtr() + g.as.nonZeros(), m.valuePtr());
        for (const std::int32_t k : diagonal) m.valuePtr()[k] += lambda * (g.as.valuePtr()[k] + 1);
      }
      if (!factorise(g, m)) return false;
      const Eigen::VectorXd y = g.factorisation->ldlt.solve(r);
      d = -(g.js.transpose() * y);
    }
    for (std::size_t i = 0; i < g.cols.size(); ++i) delta[g.cols[i]] = d[Eigen::Index(i)];
  }
  return true;
}

// A group far from losing rank has full rank whatever the threshold: when
// J·Jᵀ (Jᵀ·J for a group of more rows than unknowns), shifted down by a margin,
// still has a Cholesky factorisation, its smallest singular value lies above
// that margin. The margin exceeds the threshold (bounded through the Frobenius
// norm of the whole matrix, which bounds its largest singular value), with
// room for a pivoted QR that meets the columns in any order, and the rounding
// of the product and the factorisation; every decomposition counts a full
// rank then. One factorisation costs far less than a singular value
// decomposition or a rank-revealing QR. Nothing when some group does not show
// it, or when a number is not finite.
std::optional<std::int32_t> CoupledBlocks::rankWhenEveryGroupIsFull() const {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  // Copies with the entries that are not finite set to zero, only for the
  // groups that hold such an entry.
  std::vector<Eigen::MatrixXd> dense(groups_.size());
  std::vector<SparseMatrix> sparse(groups_.size());
  std::vector<bool> finite(groups_.size());
  std::vector<double> norms2(groups_.size());
  double frobenius2 = 0;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    finite[i] = g.sparse ? allFinite(g.js) : g.j.allFinite();
    if (!finite[i]) {
      if (g.sparse)
        sparse[i] = finiteEntries(g.js);
      else
        dense[i] = finiteEntries(g.j);
    }
    norms2[i] =
        g.sparse ? (finite[i] ? g.js : sparse[i]).squaredNorm() : (finite[i] ? g.j : dense[i]).squaredNorm();
    frobenius2 += norms2[i];
  }
  if (!std::isfinite(frobenius2)) return std::nullopt;
  const double tau = rankThreshold(std::sqrt(frobenius2));
  std::int32_t total = 0;
  std::vector<double> lower;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    const auto rows = Eigen::Index(g.rows.size()), cols = Eigen::Index(g.cols.size());
    if (rows == 0 || cols == 0) continue;
    const bool wide = rows <= cols;
    const double shift = std::max(4.0 * double(std::max(rows, cols) + 1) * tau * tau,
                                  20.0 * double(rows + cols) * kEpsilon * norms2[i]);
    bool positive = false;
    // The product the step uses serves when every entry was finite.
    const bool own = wide && finite[i];
    if (g.sparse) {
      const SparseMatrix& j = finite[i] ? g.js : sparse[i];
      SparseMatrix p = own ? g.as : wide ? SparseMatrix(j * j.transpose()) : SparseMatrix(j.transpose() * j);
      subtractFromDiagonal(p, shift);
      if (own) {
        // Of the step's pattern, so its ordering serves; positive pivots
        // throughout show a positive definite matrix as a Cholesky factor would.
        positive = factorise(g, p) && (g.factorisation->ldlt.vectorD().array() > 0).all();
      } else {
        const Eigen::SimplicialLLT<SparseMatrix> sparseLlt(p);
        positive = sparseLlt.info() == Eigen::Success;
      }
    } else {
      const Eigen::MatrixXd& j = finite[i] ? g.j : dense[i];
      positive = shiftedProductIsPositive(j, own && g.product ? &g.a : nullptr, shift, lower);
    }
    if (!positive) return std::nullopt;
    total += std::int32_t(std::min(rows, cols));
  }
  return total;
}

std::int32_t CoupledBlocks::rank(std::vector<bool>* determined) const {
  if (!determined)
    if (const std::optional<std::int32_t> full = rankWhenEveryGroupIsFull()) return *full;
  // The threshold depends on the largest singular value of the whole matrix,
  // so every group is decomposed before any rank is counted.
  std::vector<Eigen::JacobiSVD<Eigen::MatrixXd>> svds(groups_.size());
  std::vector<SparseMatrix> sparse(groups_.size());
  double sigmaMax = 0;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    if (!g.sparse) {
      svds[i].compute(finiteEntries(g.j), determined ? Eigen::ComputeFullV : 0);
      if (svds[i].singularValues().size() > 0) sigmaMax = std::max(sigmaMax, svds[i].singularValues()[0]);
    } else {
      sparse[i] = finiteEntries(g.js);
      sigmaMax = std::max(sigmaMax, largestSingularValue(sparse[i]));
    }
  }
  const double tau = rankThreshold(sigmaMax);

  std::int32_t total = 0;
  auto clearMoving = [&](const Group& g, const Eigen::VectorXd& weights) {
    for (std::size_t c = 0; c < g.cols.size(); ++c)
      if (weights[Eigen::Index(c)] > 1e-10) (*determined)[g.cols[c]] = false;
  };
  auto countDense = [&](const Group& g, const Eigen::JacobiSVD<Eigen::MatrixXd>& svd) {
    const auto n = Eigen::Index(g.cols.size());
    const auto r = Eigen::Index((svd.singularValues().array() > tau).count());
    total += std::int32_t(r);
    if (determined && r < n) clearMoving(g, svd.matrixV().rightCols(n - r).rowwise().squaredNorm());
  };
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    if (!g.sparse) {
      countDense(g, svds[i]);
      continue;
    }
    SparseQr qr;
    qr.setPivotThreshold(tau);
    qr.compute(sparse[i]);
    if (qr.info() != Eigen::Success) {
      countDense(g, Eigen::JacobiSVD<Eigen::MatrixXd>(Eigen::MatrixXd(sparse[i]),
                                                      determined ? Eigen::ComputeFullV : 0));
      continue;
    }
    const auto n = Eigen::Index(g.cols.size());
    const auto r = Eigen::Index(qr.rank());
    total += std::int32_t(r);
    if (determined && r < n) clearMoving(g, nullSpaceWeights(qr, n, r));
  }
  if (determined)
    for (std::size_t col = 0; col < unknownCount_; ++col)
      if (localCol_[col] < 0) (*determined)[col] = false;  // no equation holds it
  return total;
}

}  // namespace tvk::sketch
