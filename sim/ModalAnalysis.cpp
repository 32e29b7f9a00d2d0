/*
 * Computes the lowest natural frequencies and mode shapes of a meshed body by shift-and-invert
 * Lanczos iteration. Stiffness K and mass M are assembled over one sparsity pattern, supported
 * unknowns are taken out, and A = K − σ·M is factored once. Each Lanczos step solves with that
 * factor and grows a basis V that is orthonormal with respect to M, with W = M·V kept beside it.
 * The eigenvalues of the resulting small tridiagonal matrix are mapped back to frequencies, its
 * eigenvectors to shapes.
 */
#include "sim/Analyses.h"
#include "sim/Assembly.h"
#include "sim/Tet10.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace tvk::sim {
namespace {

// −(2π · 10 Hz)²: the shift keeps K − σ·M positive definite for a body
// without supports, whose rigid modes sit at λ = 0.
constexpr double kShift = -3947.8417604357433;
constexpr double kTwoPi = 6.283185307179586;

// Integrates ρ·N[a]·N[b] over the elements with the 14-point rule and adds the result to M. The
// factor 1e-9 turns g/cm³ into t/mm³, the mass unit that goes with N and mm: 7.85 becomes 7.85e-9.
// A cancel leaves M partly filled, so the caller checks for one before using it.
void assembleMass(double density, const Mesh& mesh, SparseMatrix& M, const std::atomic<bool>* cancel) {
  const double rho = 1e-9 * density;
  double N[10], dN[10][3], detJ = 0, Me[10][10];
  double Ke[30][30];
  for (std::size_t e = 0; e < mesh.elements.size() && !cancelSet(cancel, e); ++e) {
    const auto& el = mesh.elements[e];
    for (auto& row : Me) std::fill(std::begin(row), std::end(row), 0.0);
    for (const QuadPoint& q : tetRule14()) {
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      const double s = q.weight * detJ * rho;
      for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) Me[a][b] += N[a] * s * N[b];
    }
    // No coupling between components.
    for (auto& row : Ke) std::fill(std::begin(row), std::end(row), 0.0);
    // Component c of node a sits in row 3a + c (a = 2, c = 1 is row 7), so each mass entry is
    // repeated for x, y and z.
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b)
        for (int c = 0; c < 3; ++c) Ke[3 * a + c][3 * b + c] = Me[a][b];
    addElementMatrix(M, 3, el, &Ke[0][0]);
  }
}

// Uniform in [−1, 1) from two consecutive 32-bit outputs, low word first.
double uniformFrom(std::mt19937& rng) {
  // Two statements, because the order of two rng() calls within one expression is unspecified, and
  // swapping the words would change the start vector.
  const double u1 = static_cast<double>(rng());
  const double u2 = static_cast<double>(rng());
  return 2 * ((u1 + u2 * 4294967296.0) * 5.421010862427522e-20) - 1;
}

// The Lanczos basis for `free` free unknowns.
Eigen::Index basisSize(const Study& study, Eigen::Index free) {
  // Six modes give 3·6 + 30 = 48, raised to 60; 20 modes give 90. The free unknowns cap it, since
  // there are no more independent vectors than that.
  return std::min<Eigen::Index>(free, std::max(60, 3 * study.modeCount() + 30));
}

}  // namespace

// Writes the frequencies and shapes into `result` only at the very end, so a failed or cancelled
// run leaves the earlier ones in place.
bool solveModal(const Study& study, Result& result, QString& message, const AnalysisContext& context) {
  AnalysisProgress progress(context.progress);
  AnalysisRun run(context, &message);
  const Mesh& mesh = result.mesh;
  const Eigen::Index n = 3 * static_cast<Eigen::Index>(mesh.nodes.size());
  // K, M and their shifted sum, with the Lanczos basis beside them.
  const double basisBound =
      2.0 * static_cast<double>(n) * static_cast<double>(basisSize(study, n) + 1) * sizeof(double);
  SparseMatrix K, M;
  if (!run.makeMatrices(mesh, 3, {&K, &M}, basisBound)) return false;
  assembleStiffness(study.youngsModulus, study.poissonRatio, mesh, K, context.cancel);
  if (!mesh.elements.empty()) assembleMass(study.density, mesh, M, context.cancel);
  if (run.cancelled()) return false;

  std::vector<std::vector<int>> supports(study.loads.size());
  for (std::size_t l = 0; l < study.loads.size(); ++l)
    if (study.loads[l].kind == Load::Support) supports[l] = loadFacets(study, mesh, l, context);
  const std::vector<std::uint8_t> held = supportDofs(study, mesh, supports);
  for (Eigen::Index col = 0; col < n; ++col) {
    // Both iterators advance together, which relies on K and M storing the same entries in the
    // same order. A held unknown keeps a lone 1 on the diagonal of K and nothing in M, so a solve
    // with a right-hand side M·x gives 0 there.
    SparseMatrix::InnerIterator kEntry(K, col), mEntry(M, col);
    for (; kEntry; ++kEntry, ++mEntry)
      if (held[col] || held[kEntry.row()]) {
        kEntry.valueRef() = kEntry.row() == col ? 1.0 : 0.0;
        mEntry.valueRef() = 0;
      }
  }
  // A = K − σ·M over the common structure, shared with an ordering that a
  // cancel may leave running.
  auto shared = std::make_shared<SparseMatrix>(std::move(K));
  SparseMatrix& A = *shared;
  // Works on the bare value arrays, so it needs the identical pattern too. As σ is negative, this
  // adds about 3947.84·M to K.
  A.coeffs() -= kShift * M.coeffs();
  K = SparseMatrix();

  const int k = study.modeCount();
  const Eigen::Index nfree = std::count(held.begin(), held.end(), std::uint8_t(0));
  const Eigen::Index m = basisSize(study, nfree);

  progress.stage(solveText(n));
  const QString factorFailed =
      QStringLiteral("Eigenfrequenzen: Zerlegung der Steifigkeitsmatrix fehlgeschlagen");
  CholeskyFactor factor;
  const bool analyzed = factor.analyze(shared, 3, context.cancel);
  // Asked before `analyzed` is looked at, so that a cancelled ordering is not reported as a failed
  // factorization.
  if (run.cancelled()) return false;
  if (!analyzed) return run.fail(factorFailed);
  // The factor and the Lanczos basis live together: both must fit before
  // either is allocated.
  const double basisBytes = 2.0 * static_cast<double>(n) * static_cast<double>(m + 1) * sizeof(double);
  const std::size_t budget = memoryBudget(context.memoryBudget);
  if (static_cast<double>(factor.predictedBytes(A)) + basisBytes > static_cast<double>(budget))
    return run.fail(kMemoryText);
  if (run.cancelled()) return false;
  switch (factor.factorize(A)) {
    case CholeskyFactor::Status::OutOfMemory:
      return run.fail(kMemoryText);
    case CholeskyFactor::Status::NotPositiveDefinite:
      return run.fail(factorFailed);
    case CholeskyFactor::Status::Ok:
      break;
  }
  // From here on the factor is enough. `A` refers to this matrix and must not be used below.
  shared.reset();
  // False when a cancel left the solve.
  auto solve = [&](const Eigen::VectorXd& rhs, Eigen::VectorXd& x) {
    // A failure without a cancel throws, so false can only mean cancelled, and the callers report
    // just that.
    if (factor.solve(rhs, x, context.cancel)) return true;
    if (cancelled(context)) return false;
    throw std::bad_alloc();
  };

  if (nfree < k) return run.fail(QStringLiteral("Zu wenige freie Freiheitsgrade für die Eigenfrequenzen"));
  Eigen::MatrixXd V(n, m + 1), W(n, m + 1);
  std::vector<double> alpha, beta;

  Eigen::VectorXd v(n);
  // The fixed seed gives the same start vector in every run.
  std::mt19937 rng(42);
  for (Eigen::Index i = 0; i < n; ++i) v[i] = held[i] ? 0.0 : uniformFrom(rng);
  Eigen::VectorXd z = M * v;
  if (!solve(z, v)) return run.fail(kCancelledText);
  z = M * v;
  const double beta0 = std::sqrt(std::max(v.dot(z), 0.0));
  // Written as a negation so that a NaN norm is refused as well as a zero one.
  if (!(beta0 > 0)) return run.fail(QStringLiteral("Eigenfrequenzen: Massenmatrix ist leer"));
  V.col(0) = v / beta0;
  W.col(0) = z / beta0;

  Eigen::VectorXd w, h;
  for (Eigen::Index j = 0;; ++j) {
    if (run.cancelled()) return false;
    if ((j + 1) % 10 == 0)
      progress.step(QStringLiteral("Eigenfrequenzen: Schritt %1 von %2 …").arg(j + 1).arg(m));
    if (!solve(W.col(j), w)) return run.fail(kCancelledText);
    // Must be read before the passes below, which remove this very component from w.
    alpha.push_back(W.col(j).dot(w));
    // Removes the parts of w along all basis vectors so far, not just the last two; the second
    // pass clears what rounding left after the first. Without this, V loses its orthogonality and
    // converged eigenvalues come back as false copies.
    for (int pass = 0; pass < 2; ++pass) {
      h.noalias() = W.leftCols(j + 1).transpose() * w;
      w.noalias() -= V.leftCols(j + 1) * h;
    }
    z.noalias() = M * w;
    const double s = w.dot(z);
    if (j + 1 == m) break;
    const double b = std::sqrt(std::max(s, 0.0));
    // A remainder this small means the basis already spans an invariant subspace, and dividing by
    // b would only magnify rounding noise. Both exits come before the push, so beta ends up one
    // entry shorter than alpha.
    if (1e-14 * std::abs(alpha[j]) > b) break;
    beta.push_back(b);
    V.col(j + 1) = w / b;
    W.col(j + 1) = z / b;
  }
  W.resize(0, 0);

  const Eigen::Index p = static_cast<Eigen::Index>(alpha.size());
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(p, p);
  for (Eigen::Index i = 0; i < p; ++i) T(i, i) = alpha[i];
  for (Eigen::Index i = 0; i + 1 < p; ++i) T(i, i + 1) = T(i + 1, i) = beta[i];
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(T);
  std::vector<std::pair<double, Eigen::Index>> pairs;
  // An eigenvalue θ of T stands for 1/(λ − σ), hence λ = 1/θ + σ. A rigid mode has θ = 1/3947.84
  // and returns to λ = 0; 100 Hz has λ ≈ 394784 and θ ≈ 2.508e-6. The lowest frequencies thus have
  // the largest θ, which Lanczos finds first.
  for (Eigen::Index i = 0; i < p; ++i)
    if (eigen.eigenvalues()[i] > 0) pairs.emplace_back(1 / eigen.eigenvalues()[i] + kShift, i);
  std::sort(pairs.begin(), pairs.end());

  std::vector<double> frequencies;
  std::vector<std::vector<Vec3>> shapes;
  const std::size_t nodes = mesh.nodes.size();
  for (std::size_t r = 0; r < pairs.size() && r < static_cast<std::size_t>(k); ++r) {
    const auto [lambda, i] = pairs[r];
    // Rounding can push the λ of a rigid mode slightly below zero; it then counts as 0 Hz.
    frequencies.push_back(std::sqrt(std::max(lambda, 0.0)) / kTwoPi);
    const Eigen::VectorXd phi = V.leftCols(p) * eigen.eigenvectors().col(i);
    // Scales the shape to φᵀ·M·φ = 1, so its values are not displacements in mm. The floor
    // prevents a division by zero.
    const double scale = std::sqrt(std::max(phi.dot(M * phi), 1e-300));
    std::vector<Vec3> shape(nodes);
    for (std::size_t nd = 0; nd < nodes; ++nd)
      shape[nd] = {phi[3 * nd] / scale, phi[3 * nd + 1] / scale, phi[3 * nd + 2] / scale};
    shapes.push_back(std::move(shape));
  }
  if (frequencies.empty()) return run.fail(QStringLiteral("Keine Eigenfrequenzen gefunden"));
  result.frequencies = std::move(frequencies);
  result.modeShapes = std::move(shapes);
  return true;
}

}  // namespace tvk::sim
