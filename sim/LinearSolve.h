// The sparse symmetric solve K·x = f of the built-in solver: a supernodal
// Cholesky factorisation while its predicted size fits the memory budget,
// otherwise conjugate gradients with an incomplete Cholesky preconditioner.
#pragma once

#include "sim/Assembly.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tvk::sim {

struct SolveOptions {
  // Bytes the solve may use; 0 means 70 % of the memory the system reports
  // available at the start of the solve.
  std::size_t memoryBudget = 0;
  const std::atomic<bool>* cancel = nullptr;
  // Unknowns per node, numbered node by node (3 for displacements): the
  // ordering then works on the graph of the nodes.
  int dofsPerNode = 1;
  // Receives the iterative path's texts (its start, then the step count and
  // the residual at most four times a second); may be empty. A direct
  // solve is one factorisation and sends nothing.
  std::function<void(const QString&)> progress;
};

enum class SolvePath { None, Direct, Iterative };

struct SolveReport {
  SolvePath path = SolvePath::None;
  std::size_t predictedBytes = 0;  // of the path taken
  double residual = 0;             // ‖K·x − f‖ / ‖f‖
  double rcond = 0;                // of the direct factor
  int iterations = 0;
};

// Returns false with one German text in `message` (when not null): singular,
// not converged, out of memory or cancelled. With a cancel flag the ordering
// and the incomplete factorisation run on a thread a cancel leaves at once
// (see callUnlessCancelled); that thread shares the ownership of K.
bool solveLinearSystem(const std::shared_ptr<const SparseMatrix>& K, const Eigen::VectorXd& f,
                       Eigen::VectorXd& x, QString* message, const SolveOptions& options = {},
                       SolveReport* report = nullptr);
// The same for a matrix the caller owns alone: copied when a cancel flag is
// given, so that a thread left running never reads a freed matrix.
bool solveLinearSystem(const SparseMatrix& K, const Eigen::VectorXd& f, Eigen::VectorXd& x, QString* message,
                       const SolveOptions& options = {}, SolveReport* report = nullptr);

// A supernodal Cholesky factor (CHOLMOD, METIS ordering) of a symmetric
// matrix with both triangles stored, for callers that solve with one factor
// many times. The matrix must outlive the factor's use of it in analyze and
// factorize.
class CholeskyFactor {
 public:
  CholeskyFactor();
  ~CholeskyFactor();
  CholeskyFactor(const CholeskyFactor&) = delete;
  CholeskyFactor& operator=(const CholeskyFactor&) = delete;

  // Orders the matrix and predicts the factor; false when that fails. With
  // d unknowns per node (numbered d·node + c) the nodes are ordered.
  bool analyze(const SparseMatrix& K, int dofsPerNode = 1);
  // The same on a thread of its own that a set `cancel` flag leaves at once
  // (false then, the factor empty); the thread shares the ownership of K.
  bool analyze(const std::shared_ptr<const SparseMatrix>& K, int dofsPerNode,
               const std::atomic<bool>* cancel);
  // Bytes the matrix, the factor and a few vectors take (after analyze).
  std::size_t predictedBytes(const SparseMatrix& K) const;
  enum class Status { Ok, NotPositiveDefinite, OutOfMemory };
  Status factorize(const SparseMatrix& K);
  // Reciprocal condition estimate of the factor.
  double rcond();
  // x = K⁻¹·rhs; false when CHOLMOD fails (out of memory). With a cancel
  // flag the solve runs on a thread of its own that a set flag leaves at
  // once (false then, the factor empty).
  bool solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x, const std::atomic<bool>* cancel = nullptr);
  bool outOfMemory() const;

 private:
  struct Impl;
  // Shared with an ordering in progress, which a cancel may leave running.
  std::shared_ptr<Impl> impl_;
};

// 70 % of the memory available now (MemAvailable), or 1 GiB when unknown.
std::size_t defaultMemoryBudget();
// `given`, or the default budget when it is 0.
std::size_t memoryBudget(std::size_t given);
// The least a solve of a matrix with `nonZeros` stored entries and
// `unknowns` rows needs: the matrix and the iterative path beside it.
std::size_t leastSolveBytes(std::size_t nonZeros, std::size_t unknowns);

// The BLAS threads a factorisation uses: the cores left idle by the other
// programs of the machine (one-minute load average), at least 1, at most 4.
int solverThreads();
// Hands solverThreads() to OpenBLAS (before each factorisation, as the load
// changes), unless the user set OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS or
// OMP_NUM_THREADS.
void boundBlasThreads();

inline const QString kSingularText = QStringLiteral(
    "Das Gleichungssystem ist singulär – das Bauteil ist nicht ausreichend gelagert (Einspannung fehlt oder "
    "zu klein)");
inline const QString kNotConvergedText =
    QStringLiteral("Der iterative Löser hat nicht konvergiert – Netz vergröbern oder Lagerung prüfen");
inline const QString kMemoryText =
    QStringLiteral("Zu wenig Arbeitsspeicher – bitte eine gröbere Elementgröße wählen");
// The iterative path's texts.
QString iterativeStartText();
QString iterativeStepText(int step, double residual);

inline const QString kCancelledText = QStringLiteral("Abgebrochen");

}  // namespace tvk::sim
