#include "sim/LinearSolve.h"
#include "sim/WorkerCall.h"

#include <Eigen/IterativeLinearSolvers>

#include <QFile>
#include <QLocale>
#include <QThread>

#include <cholmod.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <stdlib.h>
#endif

namespace tvk::sim {
namespace {

constexpr double kIterativeTolerance = 1e-9;
// A direct answer is trusted only when it satisfies the system and the
// factor is not near singular: an unsupported body factorises with pivots
// of rounding size and gives displacements of 1e10 mm that a pivot test
// against the matrix diagonal alone lets through; its residual is of the
// order of the load. A supported slender beam (L/h = 200) leaves a relative
// residual of about 1e-6, set by rounding in forming K·x itself, and a
// reciprocal condition estimate of about 1e-7.
constexpr double kResidualBound = 1e-5;
constexpr double kRcondBound = 1e-14;

std::size_t matrixBytes(const SparseMatrix& K) {
  return static_cast<std::size_t>(K.nonZeros()) * (sizeof(double) + sizeof(std::int32_t)) +
         static_cast<std::size_t>(K.cols() + 1) * sizeof(std::int32_t);
}

// The incomplete factor keeps the lower triangle's pattern: about half the
// matrix, twice over while it is built, plus the permuted copy and vectors.
std::size_t iterativeBytes(const SparseMatrix& K) {
  return 2 * matrixBytes(K) + 8 * static_cast<std::size_t>(K.cols()) * sizeof(double);
}

bool fail(QString* message, const QString& text) {
  if (message) *message = text;
  return false;
}

cholmod_sparse viewOf(const SparseMatrix& K) {
  cholmod_sparse A{};
  A.nrow = A.ncol = static_cast<std::size_t>(K.rows());
  A.nzmax = static_cast<std::size_t>(K.nonZeros());
  A.p = const_cast<std::int32_t*>(K.outerIndexPtr());
  A.i = const_cast<std::int32_t*>(K.innerIndexPtr());
  A.x = const_cast<double*>(K.valuePtr());
  A.stype = 1;  // both triangles are stored; the upper one is read
  A.itype = CHOLMOD_INT;
  A.xtype = CHOLMOD_REAL;
  A.dtype = CHOLMOD_DOUBLE;
  A.sorted = 1;
  A.packed = 1;
  return A;
}

double relativeResidual(const SparseMatrix& K, const Eigen::VectorXd& f, const Eigen::VectorXd& x) {
  const double fn = f.norm();
  const double r = (K * x - f).norm();
  return fn > 0 ? r / fn : r;
}

// A fill-reducing order of the unknowns from the graph of the nodes: the d
// unknowns of a node couple to the same rows, so nested dissection of the
// node graph (a d²-th of the matrix) orders as well as that of the whole
// matrix, in a fraction of the time and memory. The unknowns of a node stay
// together, in their own order.
bool nodeOrdering(const SparseMatrix& K, int d, cholmod_common& common, std::vector<std::int32_t>& order) {
  const Eigen::Index n = K.cols();
  if (n % d != 0) return false;
  const Eigen::Index nodes = n / d;
  std::vector<std::int32_t> outer(nodes + 1, 0), inner;
  inner.reserve(static_cast<std::size_t>(K.nonZeros() / (d * d) + nodes));
  for (Eigen::Index node = 0; node < nodes; ++node) {
    std::int32_t last = -1;
    for (SparseMatrix::InnerIterator it(K, node * d); it; ++it) {
      const auto m = static_cast<std::int32_t>(it.row() / d);
      if (m != last) inner.push_back(m);
      last = m;
    }
    outer[node + 1] = static_cast<std::int32_t>(inner.size());
  }
  cholmod_sparse G{};
  G.nrow = G.ncol = static_cast<std::size_t>(nodes);
  G.nzmax = inner.size();
  G.p = outer.data();
  G.i = inner.data();
  G.stype = 1;
  G.itype = CHOLMOD_INT;
  G.xtype = CHOLMOD_PATTERN;
  G.dtype = CHOLMOD_DOUBLE;
  G.sorted = 1;
  G.packed = 1;
  std::vector<std::int32_t> nodeOrder(static_cast<std::size_t>(nodes));
  if (!cholmod_metis(&G, nullptr, 0, 0, nodeOrder.data(), &common) || common.status != CHOLMOD_OK) {
    common.status = CHOLMOD_OK;
    return false;
  }
  order.resize(static_cast<std::size_t>(n));
  for (Eigen::Index k = 0; k < nodes; ++k)
    for (int c = 0; c < d; ++c) order[static_cast<std::size_t>(d * k + c)] = d * nodeOrder[k] + c;
  return true;
}

bool cancelled(const SolveOptions& o) {
  return o.cancel && o.cancel->load();
}

using Preconditioner = Eigen::IncompleteCholesky<double, Eigen::Lower, Eigen::AMDOrdering<int>>;

bool solveIterative(const std::shared_ptr<const SparseMatrix>& shared, const Eigen::VectorXd& f,
                    Eigen::VectorXd& x, QString* message, const SolveOptions& options,
                    SolveReport* solveReport) {
  const SparseMatrix& K = *shared;
  const Eigen::Index n = K.rows();
  if (solveReport) {
    solveReport->path = SolvePath::Iterative;
    solveReport->predictedBytes = iterativeBytes(K);
  }
  x.setZero(n);
  const double fnorm = f.norm();
  if (fnorm == 0) return true;
  if (options.progress) options.progress(iterativeStartText());
  // One call of several seconds on a large mesh that reads no flag: a
  // cancel leaves it to finish on its own thread.
  auto built = std::make_shared<Preconditioner>();
  if (!callUnlessCancelled([built, shared] { built->compute(*shared); }, options.cancel))
    return fail(message, kCancelledText);
  const Preconditioner& pre = *built;
  if (pre.info() != Eigen::Success) return fail(message, kNotConvergedText);

  // One step of a million unknowns takes about half a second (two on a busy
  // machine): the flag is read twice a step, the texts go out at most four
  // times a second.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastText{};
  bool textSent = false;
  const auto stepText = [&](int step, double residual) {
    if (!options.progress) return;
    const Clock::time_point now = Clock::now();
    if (textSent && now - lastText < std::chrono::milliseconds(250)) return;
    options.progress(iterativeStepText(step, residual));
    lastText = now;
    textSent = true;
  };

  const int limit = static_cast<int>(std::min<Eigen::Index>(n, 20000));
  Eigen::VectorXd r = f, z = pre.solve(r), p = z, q(n);
  double rz = r.dot(z);
  double error = 1;
  int it = 0;
  for (; it < limit; ++it) {
    if (cancelled(options)) return fail(message, kCancelledText);
    q.noalias() = K * p;
    const double pq = p.dot(q);
    if (!(pq != 0) || !std::isfinite(pq)) break;
    const double alpha = rz / pq;
    x += alpha * p;
    r -= alpha * q;
    error = r.norm() / fnorm;
    if (!(error > kIterativeTolerance)) break;
    stepText(it + 1, error);
    // The product and the preconditioner take about equal halves of a step.
    if (cancelled(options)) return fail(message, kCancelledText);
    z = pre.solve(r);
    const double rzNew = r.dot(z);
    p = z + (rzNew / rz) * p;
    rz = rzNew;
  }
  if (solveReport) solveReport->iterations = it + 1;
  // The recurrence drifts; the true residual decides.
  error = relativeResidual(K, f, x);
  if (solveReport) solveReport->residual = error;
  if (!(error <= kIterativeTolerance) || !x.allFinite()) return fail(message, kNotConvergedText);
  return true;
}

}  // namespace

struct CholeskyFactor::Impl {
  cholmod_common common;
  cholmod_factor* factor = nullptr;
  Impl() {
    boundBlasThreads();
    cholmod_start(&common);
    common.print = 0;
    common.error_handler = nullptr;
    common.supernodal = CHOLMOD_SUPERNODAL;
    // Nested dissection keeps the factor of 3D meshes far smaller than
    // minimum degree does.
    common.nmethods = 1;
    common.method[0].ordering = CHOLMOD_METIS;
    common.postorder = 1;
  }
  ~Impl() {
    if (factor) cholmod_free_factor(&factor, &common);
    cholmod_finish(&common);
  }
  bool analyze(const SparseMatrix& K, int dofsPerNode) {
    if (factor) cholmod_free_factor(&factor, &common);
    cholmod_sparse A = viewOf(K);
    std::vector<std::int32_t> order;
    if (dofsPerNode > 1 && nodeOrdering(K, dofsPerNode, common, order)) {
      common.method[0].ordering = CHOLMOD_GIVEN;
      factor = cholmod_analyze_p(&A, order.data(), nullptr, 0, &common);
      common.method[0].ordering = CHOLMOD_METIS;
    } else {
      factor = cholmod_analyze(&A, &common);
    }
    return factor && common.status == CHOLMOD_OK;
  }
  bool solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x) {
    cholmod_dense b{};
    b.nrow = static_cast<std::size_t>(rhs.size());
    b.ncol = 1;
    b.nzmax = b.nrow;
    b.d = b.nrow;
    b.x = const_cast<double*>(rhs.data());
    b.xtype = CHOLMOD_REAL;
    b.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* sol = cholmod_solve(CHOLMOD_A, factor, &b, &common);
    if (!sol) return false;
    x = Eigen::Map<const Eigen::VectorXd>(static_cast<const double*>(sol->x), rhs.size());
    cholmod_free_dense(&sol, &common);
    return true;
  }
};

CholeskyFactor::CholeskyFactor() : impl_(std::make_shared<Impl>()) {}
CholeskyFactor::~CholeskyFactor() = default;

bool CholeskyFactor::analyze(const SparseMatrix& K, int dofsPerNode) {
  return impl_->analyze(K, dofsPerNode);
}

// The ordering is one call into METIS and CHOLMOD of up to half a minute on
// a large mesh. A left ordering keeps its own factor and common and frees
// them when it ends; this factor starts afresh.
bool CholeskyFactor::analyze(const std::shared_ptr<const SparseMatrix>& K, int dofsPerNode,
                             const std::atomic<bool>* cancel) {
  const std::shared_ptr<Impl> impl = impl_;
  const auto ok = std::make_shared<bool>(false);
  if (callUnlessCancelled([impl, K, dofsPerNode, ok] { *ok = impl->analyze(*K, dofsPerNode); }, cancel))
    return *ok;
  impl_ = std::make_shared<Impl>();
  return false;
}

std::size_t CholeskyFactor::predictedBytes(const SparseMatrix& K) const {
  const cholmod_factor* L = impl_->factor;
  if (!L) return std::numeric_limits<std::size_t>::max();
  // Besides the matrix and the factor, the factorisation holds a permuted
  // copy of the matrix's upper triangle and its largest update block; the
  // solves and the refinement a few vectors.
  const std::size_t work = L->is_super ? L->maxcsize * sizeof(double) : 0;
  return matrixBytes(K) + matrixBytes(K) / 2 + L->xsize * sizeof(double) + L->ssize * sizeof(std::int32_t) +
         work + static_cast<std::size_t>(K.cols()) * 16 * sizeof(double);
}

CholeskyFactor::Status CholeskyFactor::factorize(const SparseMatrix& K) {
  cholmod_sparse A = viewOf(K);
  cholmod_factorize(&A, impl_->factor, &impl_->common);
  if (impl_->common.status == CHOLMOD_OUT_OF_MEMORY) return Status::OutOfMemory;
  if (impl_->common.status != CHOLMOD_OK || impl_->factor->minor < impl_->factor->n)
    return Status::NotPositiveDefinite;
  return Status::Ok;
}

double CholeskyFactor::rcond() {
  return cholmod_rcond(impl_->factor, &impl_->common);
}

bool CholeskyFactor::outOfMemory() const {
  return impl_->common.status == CHOLMOD_OUT_OF_MEMORY;
}

bool CholeskyFactor::solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x, const std::atomic<bool>* cancel) {
  if (!cancel) return impl_->solve(rhs, x);
  // Both triangular solves read the whole factor, seconds for a factor of
  // some GB on a busy machine. A left solve keeps the factor until it ends.
  struct Job {
    Eigen::VectorXd rhs, x;
    bool ok = false;
  };
  const auto job = std::make_shared<Job>();
  job->rhs = rhs;
  const std::shared_ptr<Impl> impl = impl_;
  if (!callUnlessCancelled([impl, job] { job->ok = impl->solve(job->rhs, job->x); }, cancel)) {
    impl_ = std::make_shared<Impl>();
    return false;
  }
  x = std::move(job->x);
  return job->ok;
}

int solverThreads() {
  const int cores = std::max(1, QThread::idealThreadCount());
  int idle = cores / 2;
#ifdef Q_OS_UNIX
  double load = 0;
  if (getloadavg(&load, 1) == 1) idle = cores - static_cast<int>(std::lround(load));
#endif
  return std::clamp(idle, 1, std::min(cores, 4));
}

// OpenBLAS starts one thread per core, and its threads spin while they wait
// for the next block of work. Beside other busy programs a factorisation of
// 20 000 unknowns with all of them took 74 s instead of 2 s, and at 80 000
// unknowns on a machine with every core taken one thread was the fastest.
// The count is set at run time (OpenBLAS reads its variables only while it
// loads); a BLAS without this call keeps its own setting.
void boundBlasThreads() {
  static const bool userChose = [] {
    for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
      if (qEnvironmentVariableIsSet(name)) return true;
    return false;
  }();
  if (userChose) return;
#ifdef Q_OS_UNIX
  using SetThreads = void (*)(int);
  static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (set) set(solverThreads());
#endif
}

QString iterativeStartText() {
  return QStringLiteral("Iterativer Löser: Vorkonditionierung …");
}

QString iterativeStepText(int step, double residual) {
  return QStringLiteral("Iterativer Löser: Schritt %1, Restfehler %2 …")
      .arg(step)
      .arg(QLocale(QLocale::German).toString(residual, 'e', 1));
}

std::size_t leastSolveBytes(std::size_t nonZeros, std::size_t unknowns) {
  const std::size_t matrix =
      nonZeros * (sizeof(double) + sizeof(std::int32_t)) + (unknowns + 1) * sizeof(std::int32_t);
  return matrix + 2 * matrix + 8 * unknowns * sizeof(double);
}

std::size_t memoryBudget(std::size_t given) {
  return given ? given : defaultMemoryBudget();
}

std::size_t defaultMemoryBudget() {
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (meminfo.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : meminfo.readAll().split('\n'))
      if (line.startsWith("MemAvailable:")) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2) return static_cast<std::size_t>(parts[1].toULongLong() * 1024 * 0.7);
      }
  }
  return std::size_t(1) << 30;
}

bool solveLinearSystem(const SparseMatrix& K, const Eigen::VectorXd& f, Eigen::VectorXd& x, QString* message,
                       const SolveOptions& options, SolveReport* report) {
  if (options.cancel)
    return solveLinearSystem(std::make_shared<const SparseMatrix>(K), f, x, message, options, report);
  // Nothing runs on a thread of its own without a flag: the matrix is only
  // lent for the call.
  return solveLinearSystem(std::shared_ptr<const SparseMatrix>(&K, [](const SparseMatrix*) {}), f, x, message,
                           options, report);
}

bool solveLinearSystem(const std::shared_ptr<const SparseMatrix>& shared, const Eigen::VectorXd& f,
                       Eigen::VectorXd& x, QString* message, const SolveOptions& options,
                       SolveReport* report) {
  const SparseMatrix& K = *shared;
  const std::size_t budget = memoryBudget(options.memoryBudget);
  if (cancelled(options)) return fail(message, kCancelledText);

  CholeskyFactor chol;
  const bool analyzed = chol.analyze(shared, options.dofsPerNode, options.cancel);
  if (cancelled(options)) return fail(message, kCancelledText);
  const std::size_t direct = analyzed ? chol.predictedBytes(K) : std::numeric_limits<std::size_t>::max();
  if (direct > budget) {
    if (iterativeBytes(K) > budget) return fail(message, kMemoryText);
    return solveIterative(shared, f, x, message, options, report);
  }
  if (report) {
    report->path = SolvePath::Direct;
    report->predictedBytes = direct;
  }
  if (cancelled(options)) return fail(message, kCancelledText);
  switch (chol.factorize(K)) {
    case CholeskyFactor::Status::OutOfMemory:
      return fail(message, kMemoryText);
    case CholeskyFactor::Status::NotPositiveDefinite:
      return fail(message, kSingularText);
    case CholeskyFactor::Status::Ok:
      break;
  }
  if (cancelled(options)) return fail(message, kCancelledText);
  const double rcond = chol.rcond();
  if (report) report->rcond = rcond;

  if (!chol.solve(f, x, options.cancel)) {
    if (cancelled(options)) return fail(message, kCancelledText);
    return fail(message, chol.outOfMemory() ? kMemoryText : kSingularText);
  }
  // A slender part has a large condition number; a step or two of refinement
  // with the same factor brings the residual of a supported body down to
  // rounding, while that of an unsupported one stays large.
  double residual = relativeResidual(K, f, x);
  Eigen::VectorXd correction;
  for (int step = 0; step < 3 && x.allFinite() && !(residual <= kResidualBound * 1e-3); ++step) {
    if (cancelled(options)) return fail(message, kCancelledText);
    if (!chol.solve(f - K * x, correction, options.cancel)) break;
    const Eigen::VectorXd refined = x + correction;
    const double refinedResidual = relativeResidual(K, f, refined);
    if (!(refinedResidual < residual)) break;
    x = refined;
    residual = refinedResidual;
  }
  if (cancelled(options)) return fail(message, kCancelledText);
  if (report) report->residual = residual;
  if (!x.allFinite() || !(rcond > kRcondBound) || !(residual <= kResidualBound))
    return fail(message, kSingularText);
  return true;
}

}  // namespace tvk::sim
