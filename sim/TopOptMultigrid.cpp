// Conjugate gradients on the voxel grid without a global matrix, with a
// geometric multigrid V-cycle as preconditioner.
//
// The fine operator is applied cell by cell (every cell's matrix is
// E·h·KE). Cells of one parity class share no node, so the eight classes
// are visited in turn and the cells of a class in parallel: each node hears
// its cells in a fixed order, whatever the thread count. The coarse levels
// halve the grid; their matrices are the Galerkin products of trilinear
// interpolation, which on nested voxel grids fall apart cell by cell: a
// coarse cell's matrix is Σ E·h·Pᵀ·KE·P over the fine cells it covers, with
// one fixed Pᵀ·KE·P per position of a fine cell inside it. They are kept as
// 27-point stencils of 3 × 3 blocks. The coarsest level is factorised.
#include "sim/TopOptSimp.h"

#include "sim/GridThreads.h"

#include <Eigen/SparseCholesky>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tvk::sim {

namespace {

using Vec = Eigen::VectorXd;
using Block24 = Eigen::Matrix<double, 24, 24>;

constexpr int kMaxCoarseLevels = 4;
constexpr int kCoarsestCells = 12;
constexpr int kSmoothSteps = 2;
constexpr int kPowerSteps = 10;
constexpr int kWarmPowerSteps = 3;
constexpr std::int64_t kChunk = 8192;
constexpr int kStencil = 27 * 9;
// Fine cells inside a cell of the coarsest level.
constexpr int kMostPositions = 1 << (3 * kMaxCoarseLevels);

struct Level {
  int nx = 0, ny = 0, nz = 0;  // cells
  std::int64_t nodes() const { return std::int64_t(nx + 1) * (ny + 1) * (nz + 1); }
  std::int64_t node(int i, int j, int k) const {
    return i + std::int64_t(nx + 1) * (j + std::int64_t(ny + 1) * k);
  }
  std::vector<std::uint8_t> fixed;  // per node
  Vec mask;                         // per unknown: 1 free, 0 held at zero
  Vec invDiag;                      // per unknown, 0 where held
  std::vector<double> stencil;      // coarse levels: per node 27 blocks of 3 × 3
  // Pᵀ·KE·P (24 × 24, column-major) for every fine cell position inside a
  // cell of this level, positions x fastest.
  std::vector<double> galerkin;
  double omega = 0.5;  // Jacobi factor of a coarsest level without a factor
  double lambda = 1;   // largest eigenvalue of D⁻¹·A, estimated
  Vec b, x, r, d, t;   // work vectors of the V-cycle
  Vec w;               // work vector of the power steps
  Vec power;           // the last power step's vector
};

class MultigridSolver final : public TopOptSolver {
 public:
  MultigridSolver(const VoxelModel& model, const std::atomic<bool>* cancel) : model_(model), cancel_(cancel) {
    const TopOptGrid& g = model.grid;
    Level fine;
    fine.nx = g.nx;
    fine.ny = g.ny;
    fine.nz = g.nz;
    fine.fixed = model.fixed;
    levels_.push_back(std::move(fine));
    while (levels_.size() <= kMaxCoarseLevels) {
      const Level& last = levels_.back();
      if (std::max({last.nx, last.ny, last.nz}) <= kCoarsestCells) break;
      Level coarse;
      coarse.nx = (last.nx + 1) / 2;
      coarse.ny = (last.ny + 1) / 2;
      coarse.nz = (last.nz + 1) / 2;
      levels_.push_back(std::move(coarse));
      restrictFixed(levels_.size() - 1);
      buildGalerkin(levels_.size() - 1);
    }
    // The free unknowns in the model's numbering and on the grid.
    fullOfFree_.resize(std::size_t(model.freeDofs));
    Level& L0 = levels_[0];
    L0.mask = Vec::Zero(3 * L0.nodes());
    for (std::size_t n = 0; n < model.dof.size(); ++n)
      if (model.dof[n] >= 0)
        for (int a = 0; a < 3; ++a) {
          fullOfFree_[std::size_t(model.dof[n] + a)] = std::int64_t(3 * n + a);
          L0.mask[std::int64_t(3 * n + a)] = 1;
        }
    full_ = Vec::Zero(3 * L0.nodes());
    for (std::size_t f = 0; f < fullOfFree_.size(); ++f) full_[fullOfFree_[f]] = model.load[Eigen::Index(f)];
    loadNorm_ = std::sqrt(dot(full_, full_));
    // The work vectors of every solve, made once for the whole run: a fresh
    // set per solve went back to the system and came back as new pages.
    for (Vec* v : {&x_, &r_, &z_, &p_, &q_, &diag_}) v->resize(full_.size());
    for (Level& L : levels_)
      for (Vec* v : {&L.b, &L.x, &L.r, &L.d, &L.t, &L.w}) v->resize(3 * L.nodes());
  }

  SolveOutcome solve(const std::vector<double>& modulus, Vec& U) override {
    lastIterations = 0;
    lastResidual = 0;
    modulus_ = &modulus;
    const Vec& b = full_;
    Vec& x = x_;
    x.setZero();
    for (std::size_t f = 0; f < fullOfFree_.size(); ++f) x[fullOfFree_[f]] = U[Eigen::Index(f)];
    if (loadNorm_ == 0) {
      U.setZero();
      return SolveOutcome::Converged;
    }
    if (!setUp()) return SolveOutcome::Cancelled;

    const double tol = 1e-7;
    const int maxIterations = std::max(2000, model_.freeDofs / 2);
    Vec &r = r_, &z = z_, &p = p_, &q = q_;
    apply(0, x, q);
    axpby(b, -1.0, q, r);  // r = b − A·x
    double residual = std::sqrt(dot(r, r)) / loadNorm_;
    int it = 0;
    if (residual >= tol) {
      vcycle(0, r, z);
      p = z;
      double rz = dot(r, z);
      for (; it < maxIterations; ++it) {
        if (cancelled()) return SolveOutcome::Cancelled;
        apply(0, p, q);
        const double alpha = rz / dot(p, q);
        threads_.forRange(b.size(), kChunk, [&](std::int64_t s, std::int64_t e) {
          for (std::int64_t i = s; i < e; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
          }
        });
        residual = std::sqrt(dot(r, r)) / loadNorm_;
        if (!std::isfinite(residual)) break;  // broken down: reported as failed below
        if (residual < tol) {
          ++it;
          break;
        }
        vcycle(0, r, z);
        const double rzNew = dot(r, z);
        const double beta = rzNew / rz;
        rz = rzNew;
        threads_.forRange(b.size(), kChunk, [&](std::int64_t s, std::int64_t e) {
          for (std::int64_t i = s; i < e; ++i) p[i] = z[i] + beta * p[i];
        });
      }
    }
    lastIterations = it;
    lastResidual = residual;
    for (std::size_t f = 0; f < fullOfFree_.size(); ++f) U[Eigen::Index(f)] = x[fullOfFree_[f]];
    if (!(residual < tol) && !(residual <= 1e-3)) return SolveOutcome::Failed;
    return SolveOutcome::Converged;
  }

 private:
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  double dot(const Vec& a, const Vec& b) {
    return threads_.sum(a.size(), [&](std::int64_t s, std::int64_t e) {
      double t = 0;
      for (std::int64_t i = s; i < e; ++i) t += a[i] * b[i];
      return t;
    });
  }
  // out = a + s·b
  void axpby(const Vec& a, double s, const Vec& b, Vec& out) {
    threads_.forRange(a.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
      for (std::int64_t i = st; i < e; ++i) out[i] = a[i] + s * b[i];
    });
  }

  // A coarse node is held when a held node of the finer level lies in its
  // support; the coarse correction then leaves the supports alone.
  void restrictFixed(std::size_t l) {
    const Level& f = levels_[l - 1];
    Level& c = levels_[l];
    c.fixed.assign(std::size_t(c.nodes()), 0);
    for (int k = 0; k <= f.nz; ++k)
      for (int j = 0; j <= f.ny; ++j)
        for (int i = 0; i <= f.nx; ++i) {
          if (!f.fixed[std::size_t(f.node(i, j, k))]) continue;
          for (int K = k / 2; K <= (k + 1) / 2 && K <= c.nz; ++K)
            for (int J = j / 2; J <= (j + 1) / 2 && J <= c.ny; ++J)
              for (int I = i / 2; I <= (i + 1) / 2 && I <= c.nx; ++I)
                c.fixed[std::size_t(c.node(I, J, K))] = 1;
        }
  }

  void buildGalerkin(std::size_t l) {
    const int side = 1 << l;
    const BrickMatrix& KE = brickStiffness();
    Level& c = levels_[l];
    const std::size_t positions = std::size_t(side) * side * side;
    c.galerkin.resize(positions * 576);
    for (std::size_t pos = 0; pos < positions; ++pos) {
      const int px = int(pos % side), py = int((pos / side) % side),
                pz = int(pos / (std::size_t(side) * side));
      Block24 P = Block24::Zero();
      for (int fc = 0; fc < 8; ++fc) {
        const double t[3] = {double(px + (fc & 1)) / side, double(py + ((fc >> 1) & 1)) / side,
                             double(pz + (fc >> 2)) / side};
        for (int cc = 0; cc < 8; ++cc) {
          const double w = ((cc & 1) ? t[0] : 1 - t[0]) * (((cc >> 1) & 1) ? t[1] : 1 - t[1]) *
                           ((cc >> 2) ? t[2] : 1 - t[2]);
          for (int a = 0; a < 3; ++a) P(3 * fc + a, 3 * cc + a) = w;
        }
      }
      Eigen::Map<Block24>(c.galerkin.data() + pos * 576) = P.transpose() * KE * P;
    }
  }

  // Matrices, masks, diagonals and smoothing factors for the current moduli.
  bool setUp() {
    const std::vector<double>& E = *modulus_;
    const double h = model_.grid.cellSize;
    const BrickMatrix& KE = brickStiffness();
    // Fine diagonal, cell class by class.
    Level& L0 = levels_[0];
    Vec& diag = diag_;
    diag.setZero();
    forCellClasses(L0, [&](int i, int j, int k) {
      const double e = E[std::size_t(model_.grid.cell(i, j, k))];
      if (e == 0) return;
      for (int cc = 0; cc < 8; ++cc) {
        const std::int64_t n = L0.node(i + (cc & 1), j + ((cc >> 1) & 1), k + (cc >> 2));
        for (int a = 0; a < 3; ++a) diag[3 * n + a] += e * h * KE(3 * cc + a, 3 * cc + a);
      }
    });
    L0.invDiag.setZero(diag.size());
    for (Eigen::Index d = 0; d < diag.size(); ++d)
      if (L0.mask[d] != 0 && diag[d] > 0) L0.invDiag[d] = 1 / diag[d];
    if (cancelled()) return false;

    for (std::size_t l = 1; l < levels_.size(); ++l) {
      assembleCoarse(l, E, h);
      if (cancelled()) return false;
    }
    for (std::size_t l = 0; l + 1 < levels_.size(); ++l) {
      levels_[l].lambda = largestEigenvalue(l);
      if (cancelled()) return false;
    }
    factorCoarsest();
    for (Level& L : levels_)
      for (Vec* v : {&L.b, &L.x, &L.r, &L.d, &L.t}) v->setZero();
    return !cancelled();
  }

  // Runs f(i, j, k) over the cells of a level, one parity class after the
  // other, the cells of a class in parallel.
  template <class F>
  void forCellClasses(const Level& L, F&& f) {
    for (int cls = 0; cls < 8; ++cls) {
      const int ci = cls & 1, cj = (cls >> 1) & 1, ck = cls >> 2;
      const std::int64_t rows = (L.ny - cj + 1) / 2, layers = (L.nz - ck + 1) / 2;
      // A few hundred cells per task at the least; how the rows are cut
      // does not change what any node receives.
      const std::int64_t perTask =
          std::clamp<std::int64_t>(512 / std::max(1, L.nx / 2), 1, std::max<std::int64_t>(rows, 1));
      threads_.forRange(rows * layers, perTask, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t t = begin; t < end; ++t) {
          const int j = cj + 2 * int(t % rows), k = ck + 2 * int(t / rows);
          for (int i = ci; i < L.nx; i += 2) f(i, j, k);
        }
      });
    }
  }

  void assembleCoarse(std::size_t l, const std::vector<double>& E, double h) {
    Level& c = levels_[l];
    const TopOptGrid& g = model_.grid;
    const int side = 1 << l;
    const std::size_t positions = std::size_t(side) * side * side;
    c.stencil.assign(std::size_t(c.nodes()) * kStencil, 0.0);
    const Eigen::Map<const Eigen::MatrixXd> G(c.galerkin.data(), 576, Eigen::Index(positions));
    forCellClasses(c, [&](int I, int J, int K) {
      // On the stack: one heap block per coarse cell and solve cost more
      // than the product.
      Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMostPositions, 1> w(static_cast<Eigen::Index>(positions));
      bool any = false;
      for (std::size_t pos = 0; pos < positions; ++pos) {
        const int i = I * side + int(pos % side), j = J * side + int((pos / side) % side),
                  k = K * side + int(pos / (std::size_t(side) * side));
        const double e = (i < g.nx && j < g.ny && k < g.nz) ? E[std::size_t(g.cell(i, j, k))] : 0.0;
        w[Eigen::Index(pos)] = e * h;
        any = any || e != 0;
      }
      if (!any) return;
      Eigen::Matrix<double, 576, 1> Ke = G * w;
      for (int ca = 0; ca < 8; ++ca) {
        const std::int64_t na = c.node(I + (ca & 1), J + ((ca >> 1) & 1), K + (ca >> 2));
        double* row = c.stencil.data() + std::size_t(na) * kStencil;
        for (int cb = 0; cb < 8; ++cb) {
          const int o = ((cb >> 2) - (ca >> 2) + 1) * 9 + (((cb >> 1) & 1) - ((ca >> 1) & 1) + 1) * 3 +
                        ((cb & 1) - (ca & 1) + 1);
          double* block = row + o * 9;
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) block[a * 3 + b] += Ke[(3 * cb + b) * 24 + 3 * ca + a];
        }
      }
    });
    c.mask.setZero(3 * c.nodes());
    c.invDiag.setZero(3 * c.nodes());
    for (std::int64_t n = 0; n < c.nodes(); ++n) {
      if (c.fixed[std::size_t(n)]) continue;
      const double* centre = c.stencil.data() + std::size_t(n) * kStencil + 13 * 9;
      for (int a = 0; a < 3; ++a)
        if (centre[a * 4] > 0) {
          c.mask[3 * n + a] = 1;
          c.invDiag[3 * n + a] = 1 / centre[a * 4];
        }
    }
  }

  // y = A·x on level l, held unknowns of y set to zero; x must be zero there.
  void apply(std::size_t l, const Vec& x, Vec& y) {
    Level& L = levels_[l];
    if (l == 0) {
      const std::vector<double>& E = *modulus_;
      const double h = model_.grid.cellSize;
      const BrickMatrix& KE = brickStiffness();
      const TopOptGrid& g = model_.grid;
      y.setZero(x.size());
      const std::int64_t sx = L.nx + 1, sxy = sx * (L.ny + 1);
      const std::int64_t corner[8] = {0, 1, sx, sx + 1, sxy, sxy + 1, sxy + sx, sxy + sx + 1};
      forCellClasses(L, [&](int i, int j, int k) {
        const double e = E[std::size_t(g.cell(i, j, k))];
        if (e == 0) return;
        const std::int64_t n0 = L.node(i, j, k);
        Eigen::Matrix<double, 24, 1> ue;
        for (int cc = 0; cc < 8; ++cc)
          for (int a = 0; a < 3; ++a) ue[3 * cc + a] = x[3 * (n0 + corner[cc]) + a];
        const Eigen::Matrix<double, 24, 1> fe = (e * h) * (KE * ue);
        for (int cc = 0; cc < 8; ++cc)
          for (int a = 0; a < 3; ++a) y[3 * (n0 + corner[cc]) + a] += fe[3 * cc + a];
      });
    } else {
      const int nx = L.nx, ny = L.ny, nz = L.nz;
      threads_.forRange(L.nodes(), kChunk / 8, [&](std::int64_t s, std::int64_t e) {
        for (std::int64_t n = s; n < e; ++n) {
          const int i = int(n % (nx + 1)), j = int((n / (nx + 1)) % (ny + 1)),
                    k = int(n / ((nx + 1) * std::int64_t(ny + 1)));
          const double* row = L.stencil.data() + std::size_t(n) * kStencil;
          double acc[3] = {0, 0, 0};
          for (int dk = -1; dk <= 1; ++dk) {
            if (k + dk < 0 || k + dk > nz) continue;
            for (int dj = -1; dj <= 1; ++dj) {
              if (j + dj < 0 || j + dj > ny) continue;
              for (int di = -1; di <= 1; ++di) {
                if (i + di < 0 || i + di > nx) continue;
                const double* block = row + ((dk + 1) * 9 + (dj + 1) * 3 + di + 1) * 9;
                const double* xm = x.data() + 3 * L.node(i + di, j + dj, k + dk);
                for (int a = 0; a < 3; ++a)
                  acc[a] += block[3 * a] * xm[0] + block[3 * a + 1] * xm[1] + block[3 * a + 2] * xm[2];
              }
            }
          }
          for (int a = 0; a < 3; ++a) y[3 * n + a] = acc[a];
        }
      });
    }
    threads_.forRange(y.size(), kChunk, [&](std::int64_t s, std::int64_t e) {
      for (std::int64_t i = s; i < e; ++i) y[i] *= L.mask[i];
    });
  }

  // The largest eigenvalue of D⁻¹·A by power steps: from a fixed start on
  // the first solve, then from the last solve's vector, as the moduli change
  // little from one solve to the next. NaN when cancelled.
  double largestEigenvalue(std::size_t l) {
    Level& L = levels_[l];
    Vec& v = L.power;
    int steps = kWarmPowerSteps;
    if (v.size() != L.mask.size()) {
      v.resize(L.mask.size());
      for (Eigen::Index i = 0; i < v.size(); ++i)
        v[i] = L.mask[i] * (1.0 + 0.5 * std::sin(double(i) * 12.9898) + 0.25 * std::cos(double(i) * 78.233));
      steps = kPowerSteps;
    }
    Vec& w = L.w;
    double lambda = 1;
    for (int s = 0; s < steps; ++s) {
      if (cancelled()) return std::numeric_limits<double>::quiet_NaN();
      const double norm = std::sqrt(dot(v, v));
      if (norm == 0) return 1;
      v /= norm;
      apply(l, v, w);
      threads_.forRange(w.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
        for (std::int64_t i = st; i < e; ++i) w[i] *= L.invDiag[i];
      });
      lambda = std::sqrt(dot(w, w));
      v.swap(w);
    }
    return std::max(lambda, 1e-12);
  }

  void factorCoarsest() {
    Level& c = levels_.back();
    const std::vector<int> lastIndex =
        std::exchange(coarseIndex_, std::vector<int>(std::size_t(3 * c.nodes()), -1));
    int count = 0;
    for (std::int64_t d = 0; d < 3 * c.nodes(); ++d)
      if (c.mask[d] != 0) coarseIndex_[std::size_t(d)] = count++;
    if (levels_.size() == 1) {
      coarseFactored_ = false;
      return;
    }
    std::vector<Eigen::Triplet<double>>& triplets = coarseTriplets_;
    triplets.clear();
    for (std::int64_t n = 0; n < c.nodes(); ++n) {
      const int i = int(n % (c.nx + 1)), j = int((n / (c.nx + 1)) % (c.ny + 1)),
                k = int(n / ((c.nx + 1) * std::int64_t(c.ny + 1)));
      for (int o = 0; o < 27; ++o) {
        const int di = o % 3 - 1, dj = (o / 3) % 3 - 1, dk = o / 9 - 1;
        if (i + di < 0 || i + di > c.nx || j + dj < 0 || j + dj > c.ny || k + dk < 0 || k + dk > c.nz)
          continue;
        const std::int64_t m = c.node(i + di, j + dj, k + dk);
        const double* block = c.stencil.data() + std::size_t(n) * kStencil + o * 9;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            const int r = coarseIndex_[std::size_t(3 * n + a)], s = coarseIndex_[std::size_t(3 * m + b)];
            if (r >= 0 && s >= 0 && s <= r) triplets.emplace_back(r, s, block[3 * a + b]);
          }
      }
    }
    Eigen::SparseMatrix<double> A(count, count);
    A.setFromTriplets(triplets.begin(), triplets.end());
    // The pattern follows the held unknowns alone, which rarely change
    // between solves: the fill-reducing order is then kept.
    if (coarseAnalysed_ && lastIndex == coarseIndex_) {
      coarse_.factorize(A);
    } else {
      coarse_.compute(A);
      coarseAnalysed_ = coarse_.info() == Eigen::Success;
    }
    coarseFactored_ = coarse_.info() == Eigen::Success;
  }

  // Chebyshev smoothing with the diagonal, aimed at the upper part
  // [0.1, 1.1]·λmax of D⁻¹·A's spectrum: a polynomial in D⁻¹·A, so the same
  // steps before and after the coarse correction keep the V-cycle symmetric.
  // `x` is zero on entry when `fromZero` (the step before the coarse
  // correction), and then `r` leaves as b − A·x.
  void smooth(std::size_t l, const Vec& b, Vec& x, bool fromZero) {
    Level& L = levels_[l];
    Vec &r = L.r, &d = L.d, &t = L.t;
    const double hi = 1.1 * L.lambda, lo = 0.1 * L.lambda;
    const double theta = (hi + lo) / 2, delta = (hi - lo) / 2;
    if (fromZero) {
      r = b;
    } else {
      apply(l, x, t);
      axpby(b, -1.0, t, r);
    }
    threads_.forRange(x.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
      for (std::int64_t i = st; i < e; ++i) d[i] = L.invDiag[i] * r[i] / theta;
    });
    double rhoOld = delta / theta;
    for (int k = 0; k < kSmoothSteps; ++k) {
      threads_.forRange(x.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
        for (std::int64_t i = st; i < e; ++i) x[i] += d[i];
      });
      // After the coarse correction nobody reads the residual.
      if (k + 1 == kSmoothSteps && !fromZero) break;
      apply(l, d, t);
      const double rho = 1 / (2 * theta / delta - rhoOld);
      const bool last = k + 1 == kSmoothSteps;
      threads_.forRange(x.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
        for (std::int64_t i = st; i < e; ++i) {
          r[i] -= t[i];
          if (!last) d[i] = rho * rhoOld * d[i] + 2 * rho / delta * L.invDiag[i] * r[i];
        }
      });
      rhoOld = rho;
    }
  }

  // z = V-cycle applied to r on level l (z starts from zero).
  void vcycle(std::size_t l, const Vec& b, Vec& x) {
    Level& L = levels_[l];
    if (l + 1 == levels_.size()) {
      x.setZero(b.size());
      if (coarseFactored_) {
        Vec& rhs = coarseRhs_;
        rhs.resize(coarse_.rows());
        for (std::size_t d = 0; d < coarseIndex_.size(); ++d)
          if (coarseIndex_[d] >= 0) rhs[coarseIndex_[d]] = b[Eigen::Index(d)];
        Vec& sol = coarseSol_;
        sol = coarse_.solve(rhs);
        for (std::size_t d = 0; d < coarseIndex_.size(); ++d)
          if (coarseIndex_[d] >= 0) x[Eigen::Index(d)] = sol[coarseIndex_[d]];
      } else {
        // No factor (a single level, or a coarse matrix that is not
        // positive definite): Jacobi alone still gives a symmetric operator.
        threads_.forRange(x.size(), kChunk, [&](std::int64_t st, std::int64_t e) {
          for (std::int64_t i = st; i < e; ++i) x[i] = L.omega * L.invDiag[i] * b[i];
        });
      }
      return;
    }
    x.setZero(b.size());
    smooth(l, b, x, true);
    Level& C = levels_[l + 1];
    restrictTo(l, L.r, C.b);
    vcycle(l + 1, C.b, C.x);
    prolongAdd(l, C.x, x);
    smooth(l, b, x, false);
  }

  // Coarse right-hand side = Pᵀ·r, held coarse unknowns zero.
  void restrictTo(std::size_t l, const Vec& r, Vec& bc) {
    const Level& f = levels_[l];
    const Level& c = levels_[l + 1];
    bc.setZero(3 * c.nodes());
    threads_.forRange(c.nodes(), kChunk / 8, [&](std::int64_t s, std::int64_t e) {
      for (std::int64_t n = s; n < e; ++n) {
        const int I = int(n % (c.nx + 1)), J = int((n / (c.nx + 1)) % (c.ny + 1)),
                  K = int(n / ((c.nx + 1) * std::int64_t(c.ny + 1)));
        double acc[3] = {0, 0, 0};
        for (int dk = -1; dk <= 1; ++dk) {
          const int k = 2 * K + dk;
          if (k < 0 || k > f.nz) continue;
          for (int dj = -1; dj <= 1; ++dj) {
            const int j = 2 * J + dj;
            if (j < 0 || j > f.ny) continue;
            for (int di = -1; di <= 1; ++di) {
              const int i = 2 * I + di;
              if (i < 0 || i > f.nx) continue;
              const double w = (di ? 0.5 : 1.0) * (dj ? 0.5 : 1.0) * (dk ? 0.5 : 1.0);
              const double* rv = r.data() + 3 * f.node(i, j, k);
              for (int a = 0; a < 3; ++a) acc[a] += w * rv[a];
            }
          }
        }
        for (int a = 0; a < 3; ++a) bc[3 * n + a] = acc[a] * c.mask[3 * n + a];
      }
    });
  }

  // x += P·xc on the free unknowns of level l.
  void prolongAdd(std::size_t l, const Vec& xc, Vec& x) {
    const Level& f = levels_[l];
    const Level& c = levels_[l + 1];
    threads_.forRange(f.nodes(), kChunk / 8, [&](std::int64_t s, std::int64_t e) {
      for (std::int64_t n = s; n < e; ++n) {
        const int i = int(n % (f.nx + 1)), j = int((n / (f.nx + 1)) % (f.ny + 1)),
                  k = int(n / ((f.nx + 1) * std::int64_t(f.ny + 1)));
        double acc[3] = {0, 0, 0};
        for (int K = k / 2; K <= (k + 1) / 2; ++K)
          for (int J = j / 2; J <= (j + 1) / 2; ++J)
            for (int I = i / 2; I <= (i + 1) / 2; ++I) {
              const double w = ((i & 1) ? 0.5 : 1.0) * ((j & 1) ? 0.5 : 1.0) * ((k & 1) ? 0.5 : 1.0);
              const double* xv = xc.data() + 3 * c.node(I, J, K);
              for (int a = 0; a < 3; ++a) acc[a] += w * xv[a];
            }
        for (int a = 0; a < 3; ++a) x[3 * n + a] += acc[a] * f.mask[3 * n + a];
      }
    });
  }

  const VoxelModel& model_;
  const std::atomic<bool>* cancel_;
  GridThreads threads_;
  std::vector<Level> levels_;
  std::vector<std::int64_t> fullOfFree_;
  Vec full_;
  Vec x_, r_, z_, p_, q_, diag_;
  Vec coarseRhs_, coarseSol_;
  double loadNorm_ = 0;
  const std::vector<double>* modulus_ = nullptr;
  std::vector<int> coarseIndex_;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> coarse_;
  std::vector<Eigen::Triplet<double>> coarseTriplets_;
  bool coarseAnalysed_ = false;
  bool coarseFactored_ = false;
};

}  // namespace

std::unique_ptr<TopOptSolver> makeMultigridSolver(const VoxelModel& model, const std::atomic<bool>* cancel) {
  return std::make_unique<MultigridSolver>(model, cancel);
}

}  // namespace tvk::sim
