// The SIMP density loop: solve, compliance and sensitivities, the sensitivity
// filter and the optimality-criteria update under the material budget.
#include "sim/TopOptSimp.h"

#include "sim/GridThreads.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>

namespace tvk::sim {

namespace {

// Design cells stay at or above this density. The optimality update multiplies the old density, so
// a cell that reached exactly 0 would stay there for good. The filter uses the same value to keep
// its divisor away from zero.
constexpr double kMinDensity = 0.001;
// The most a density may move in one round: a cell at 0.5 ends between 0.3 and 0.7.
constexpr double kMove = 0.2;
constexpr std::int64_t kCellChunk = 4096;

const QString kBudgetText =
    QStringLiteral("Volumenanteil zu klein für die festen Bereiche an Lasten und Einspannung");
const QString kUnsolvableText = QStringLiteral(
    "Gleichungssystem nicht lösbar – Einspannung prüfen (Bauteil darf nicht frei beweglich sein)");

// Integrates BᵀDB over a unit cube with modulus 1 using two Gauss points per axis. Young's modulus
// and the cell size are left out, so callers scale the result by E·h and one matrix serves every
// cell.
BrickMatrix computeBrick() {
  const double nu = 0.3;
  Eigen::Matrix<double, 6, 6> D = Eigen::Matrix<double, 6, 6>::Zero();
  // With nu = 0.3 this is 1 / (1.3 · 0.4) ≈ 1.923, giving about 1.346 on the normal diagonal,
  // 0.577 beside it and 0.385 for each shear entry.
  const double s = 1.0 / ((1 + nu) * (1 - 2 * nu));
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) D(a, b) = a == b ? (1 - nu) * s : nu * s;
  for (int a = 3; a < 6; ++a) D(a, a) = 1 / (2 * (1 + nu));
  const double g = 1 / std::sqrt(3.0);
  BrickMatrix K = BrickMatrix::Zero();
  for (int gz = 0; gz < 2; ++gz)
    for (int gy = 0; gy < 2; ++gy)
      for (int gx = 0; gx < 2; ++gx) {
        const double xi[3] = {gx ? g : -g, gy ? g : -g, gz ? g : -g};
        Eigen::Matrix<double, 6, 24> B = Eigen::Matrix<double, 6, 24>::Zero();
        for (int c = 0; c < 8; ++c) {
          // Bits 0, 1 and 2 of the corner number select the high side in x, y and z, so corner 5
          // is high in x and z and low in y. cellDofs numbers its corners the same way; the two
          // must change together.
          const double sign[3] = {(c & 1) ? 1.0 : -1.0, ((c >> 1) & 1) ? 1.0 : -1.0, (c >> 2) ? 1.0 : -1.0};
          double d[3];
          for (int a = 0; a < 3; ++a) {
            double v = sign[a] / 8;
            for (int b = 0; b < 3; ++b)
              if (b != a) v *= 1 + sign[b] * xi[b];
            d[a] = 2 * v;  // physical derivative on the unit cube
          }
          // The strain rows run xx, yy, zz, xy, yz, zx, and the shear rows take engineering
          // strain, which is why D holds the plain shear modulus there.
          B(0, 3 * c) = d[0];
          B(3, 3 * c) = d[1];
          B(5, 3 * c) = d[2];
          B(1, 3 * c + 1) = d[1];
          B(3, 3 * c + 1) = d[0];
          B(4, 3 * c + 1) = d[2];
          B(2, 3 * c + 2) = d[2];
          B(4, 3 * c + 2) = d[1];
          B(5, 3 * c + 2) = d[0];
        }
        // Each Gauss weight is 1, and the 1/8 is the volume ratio between the unit cube and the
        // reference cube with side 2.
        K += B.transpose() * D * B / 8;
      }
  return K;
}

// The 24 unknowns of a cell in the model's numbering, −1 for fixed corners.
std::array<std::int32_t, 24> cellDofs(const VoxelModel& model, std::int64_t cell) {
  const TopOptGrid& g = model.grid;
  // Undoes the cell numbering, in which x runs fastest. With nx = 4 and ny = 3, cell 17 gives i =
  // 1, j = 4 % 3 = 1, k = 17 / 12 = 1.
  const int i = int(cell % g.nx), j = int((cell / g.nx) % g.ny), k = int(cell / (std::int64_t(g.nx) * g.ny));
  std::array<std::int32_t, 24> dofs;
  for (int c = 0; c < 8; ++c) {
    const std::int32_t d = model.dof[std::size_t(g.node(i + (c & 1), j + ((c >> 1) & 1), k + (c >> 2)))];
    for (int a = 0; a < 3; ++a) dofs[std::size_t(3 * c + a)] = d < 0 ? -1 : d + a;
  }
  return dofs;
}

class TripletSolver final : public TopOptSolver {
 public:
  TripletSolver(const VoxelModel& model, const std::atomic<bool>* cancel) : model_(model), cancel_(cancel) {}

  SolveOutcome solve(const std::vector<double>& modulus, Eigen::VectorXd& U) override {
    const BrickMatrix& KE = brickStiffness();
    const double h = model_.grid.cellSize;
    std::vector<Eigen::Triplet<double>> triplets;
    std::int64_t insideCells = std::count(model_.inside.begin(), model_.inside.end(), std::uint8_t(1));
    // A cell without fixed corners adds 24 · 25 / 2 = 300 entries to the lower triangle, so this
    // is an upper bound and the vector does not regrow.
    triplets.reserve(std::size_t(300 * insideCells));
    for (std::size_t c = 0; c < model_.inside.size(); ++c) {
      if (!model_.inside[c]) continue;
      const std::array<std::int32_t, 24> dofs = cellDofs(model_, std::int64_t(c));
      const double scale = modulus[c] * h;
      for (int m = 0; m < 24; ++m) {
        if (dofs[std::size_t(m)] < 0) continue;
        // Only the lower triangle is stored, matching Eigen::Lower in the solver below. The test
        // compares global unknowns, not m and n, because the corner order within a cell need not
        // follow the global numbering.
        for (int n = 0; n < 24; ++n)
          if (dofs[std::size_t(n)] >= 0 && dofs[std::size_t(n)] <= dofs[std::size_t(m)])
            triplets.emplace_back(dofs[std::size_t(m)], dofs[std::size_t(n)], scale * KE(m, n));
      }
    }
    // The flag is read once, between assembly and solve; a conjugate gradient run that has started
    // goes on to its end.
    if (cancel_ && cancel_->load()) return SolveOutcome::Cancelled;
    Eigen::SparseMatrix<double> K(model_.freeDofs, model_.freeDofs);
    // Entries at the same position are summed, which is what joins the stiffness of cells sharing
    // a node.
    K.setFromTriplets(triplets.begin(), triplets.end());
    triplets = {};
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::DiagonalPreconditioner<double>>
        cg;
    cg.setTolerance(1e-7);
    cg.setMaxIterations(std::max(2000, model_.freeDofs / 2));
    cg.compute(K);
    // U comes in as the previous round's displacements. Densities move little between rounds, so
    // this start saves iterations.
    U = cg.solveWithGuess(model_.load, U);
    lastIterations = int(cg.iterations());
    lastResidual = cg.error();
    // Running into the iteration limit is not yet a failure: a relative residual up to 1e-3 is
    // still accepted, although the target is 1e-7.
    if (cg.info() != Eigen::Success && cg.error() > 1e-3) return SolveOutcome::Failed;
    return SolveOutcome::Converged;
  }

 private:
  const VoxelModel& model_;
  const std::atomic<bool>* cancel_;
};

}  // namespace

// Built on the first call and shared afterwards by the solver and the sensitivities, so both work
// with the same element matrix.
const BrickMatrix& brickStiffness() {
  static const BrickMatrix K = computeBrick();
  return K;
}

std::unique_ptr<TopOptSolver> makeTripletSolver(const VoxelModel& model, const std::atomic<bool>* cancel) {
  return std::make_unique<TripletSolver>(model, cancel);
}

// Each round turns densities into moduli, solves, derives and filters the sensitivities, then
// updates the densities. The compliance recorded for a round belongs to the densities before its
// update, the fraction to those after it.
bool runSimp(const VoxelModel& model, const TopOptParams& params, TopOptSolver& solver,
             TopOptResult& result) {
  const TopOptGrid& g = model.grid;
  const std::int64_t cells = g.cellCount();
  const double h = g.cellSize;
  const double p = params.penalty;
  const BrickMatrix& KE = brickStiffness();

  const double vf = std::clamp(params.volumeFraction, 0.05, 0.95);
  std::vector<double> rho(std::size_t(cells), 0.0);
  std::int64_t N = 0, Nd = 0;
  std::vector<std::int32_t> design;  // the design cells, ascending
  for (std::int64_t c = 0; c < cells; ++c) {
    if (!model.inside[std::size_t(c)]) continue;
    ++N;
    if (model.passive[std::size_t(c)]) {
      rho[std::size_t(c)] = 1;
    } else {
      rho[std::size_t(c)] = vf;
      design.push_back(std::int32_t(c));
      ++Nd;
    }
  }
  // Passive cells stay at density 1 and are paid for first. With 1000 inside cells, 200 of them
  // passive, and vf = 0.3, the 800 design cells share 300 − 200 = 100; at vf = 0.15 nothing is
  // left and the run is refused.
  const double budget = std::max(0.0, vf * double(N) - double(N - Nd));
  if (Nd == 0 || budget <= 0) {
    result.message = kBudgetText;
    return false;
  }

  // The filter's neighbourhood as offsets; a radius of at most 1 (or none
  // given) leaves every cell alone.
  const double radius = params.filterRadius > 1 ? params.filterRadius : 1.0;
  struct Offset {
    int di, dj, dk;
    double w;
  };
  std::vector<Offset> offsets;
  const int R = int(std::ceil(radius));
  for (int dk = -R; dk <= R; ++dk)
    for (int dj = -R; dj <= R; ++dj)
      for (int di = -R; di <= R; ++di) {
        // The weight falls linearly with distance. Radius 1.5 gives the cell itself 1.5, face
        // neighbours 0.5, edge neighbours about 0.086 and drops corner neighbours; radius 1 keeps
        // only the cell itself.
        const double w = radius - std::sqrt(double(di * di + dj * dj + dk * dk));
        if (w > 0) offsets.push_back({di, dj, dk, w});
      }

  GridThreads threads;
  std::vector<double> modulus(std::size_t(cells), 0.0), ce(std::size_t(cells), 0.0),
      dc(std::size_t(cells), 0.0), dcf(std::size_t(cells), 0.0), rhoNew;
  Eigen::VectorXd U = Eigen::VectorXd::Zero(model.freeDofs);
  const int limit = std::max(1, params.iterations);

  for (int t = 0;; ++t) {
    // The 1e-9 keeps a little stiffness in nearly empty cells, so they do not make the system
    // singular. With p = 3, density 0.5 yields a modulus of about 0.125.
    for (std::int64_t c = 0; c < cells; ++c)
      modulus[std::size_t(c)] =
          model.inside[std::size_t(c)] ? std::pow(rho[std::size_t(c)], p) * 0.999999999 + 1e-9 : 0.0;

    switch (solver.solve(modulus, U)) {
      case SolveOutcome::Converged:
        break;
      case SolveOutcome::Failed:
        result.message = kUnsolvableText;
        return false;
      case SolveOutcome::Cancelled:
        result.message = kTopOptCancelled;
        return false;
    }

    threads.forRange(cells, kCellChunk, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t c = begin; c < end; ++c) {
        if (!model.inside[std::size_t(c)]) continue;
        const std::array<std::int32_t, 24> dofs = cellDofs(model, c);
        Eigen::Matrix<double, 24, 1> ue;
        for (int m = 0; m < 24; ++m) ue[m] = dofs[std::size_t(m)] < 0 ? 0.0 : U[dofs[std::size_t(m)]];
        const double e = ue.dot(KE * ue);
        ce[std::size_t(c)] = e;
        // The derivative of the modulus formula above times the cell's energy, so the factor
        // 0.999999999 must match there. It is never positive: added material cannot raise the
        // compliance.
        dc[std::size_t(c)] = -p * std::pow(rho[std::size_t(c)], p - 1) * 0.999999999 * h * e;
      }
    });
    double compliance = 0;
    for (std::int64_t c = 0; c < cells; ++c)
      if (model.inside[std::size_t(c)]) compliance += modulus[std::size_t(c)] * h * ce[std::size_t(c)];

    threads.forRange(cells, kCellChunk, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t c = begin; c < end; ++c) {
        if (!model.inside[std::size_t(c)]) continue;
        const int i = int(c % g.nx), j = int((c / g.nx) % g.ny), k = int(c / (std::int64_t(g.nx) * g.ny));
        // A density-weighted mean of the neighbours' sensitivities. Offsets outside the grid or
        // the part add nothing to den either, so border cells are not diluted. The cell's own
        // offset keeps den above zero. The result goes to dcf because other chunks still read dc.
        double num = 0, den = 0;
        for (const Offset& o : offsets) {
          const int a = i + o.di, b = j + o.dj, d = k + o.dk;
          if (a < 0 || b < 0 || d < 0 || a >= g.nx || b >= g.ny || d >= g.nz) continue;
          const std::int32_t n = g.cell(a, b, d);
          if (!model.inside[std::size_t(n)]) continue;
          num += rho[std::size_t(n)] * o.w * dc[std::size_t(n)];
          den += o.w;
        }
        dcf[std::size_t(c)] = num / (std::max(rho[std::size_t(c)], kMinDensity) * den);
      }
    });

    // Optimality criteria: the multiplier is bisected until the design
    // cells hold the budget. Forces far above the normalised modulus push
    // the multiplier past any fixed bound, so the upper bound grows first
    // until the budget holds there.
    rhoNew = rho;
    // Writes a trial design for one multiplier into rhoNew and returns its volume. It reads only
    // rho, so it can be repeated with any lambda; passive cells keep the 1 copied from rho. A
    // larger lambda never raises the volume, which the bisection relies on.
    const auto update = [&](double lambda) {
      return threads.sum(std::int64_t(design.size()), [&](std::int64_t begin, std::int64_t end) {
        double s = 0;
        for (std::int64_t d = begin; d < end; ++d) {
          const std::size_t c = std::size_t(design[std::size_t(d)]);
          const double r = rho[c];
          const double B = r * std::sqrt(std::max(0.0, -dcf[c] / lambda));
          double v = std::max(std::max(r - kMove, 0.0), std::min({B, r + kMove, 1.0}));
          v = std::clamp(v, kMinDensity, 1.0);
          rhoNew[c] = v;
          s += v;
        }
        return s;
      });
    };
    double l1 = 0, l2 = 1e9;
    // If the move limit holds the volume above the budget for every multiplier, the raising ends
    // before l2 leaves the finite range.
    for (int raise = 0; raise < 300 && std::isfinite(l2 * 10) && update(l2) > budget; ++raise) l2 *= 10;
    // The last trial stays in rhoNew without another update, so the budget is met to the
    // bisection's tolerance, not exactly.
    while ((l2 - l1) / (l1 + l2) > 1e-4) {
      const double lambda = (l1 + l2) / 2;
      if (update(lambda) > budget)
        l1 = lambda;
      else
        l2 = lambda;
    }

    double sum = 0, change = 0;
    for (std::int64_t c = 0; c < cells; ++c) {
      if (!model.inside[std::size_t(c)]) continue;
      sum += rhoNew[std::size_t(c)];
      change = std::max(change, std::abs(rhoNew[std::size_t(c)] - rho[std::size_t(c)]));
    }
    rho.swap(rhoNew);
    result.compliance.push_back(compliance);
    result.fraction = sum / double(N);
    if (params.progress && !params.progress(t + 1, compliance, result.fraction)) {
      result.message = kTopOptCancelled;
      return false;
    }
    if (params.cancel && params.cancel->load()) {
      result.message = kTopOptCancelled;
      return false;
    }
    // Small changes end the loop from the seventh round on at the earliest; the iteration limit
    // can end it sooner.
    if (change < 0.01 && t >= 6) break;
    if (t + 1 >= limit) break;
  }
  result.density = std::move(rho);
  return true;
}

}  // namespace tvk::sim
