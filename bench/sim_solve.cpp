// Factorisation and solve of the stiffness of Gmsh meshes of a compact
// block: CHOLMOD's supernodal Cholesky (the direct path), conjugate gradients
// with incomplete Cholesky (the iterative path) and, at the smaller size,
// Eigen's SimplicialLDLT (the former direct path).
// Run: build/bench/bench_sim_solve  (needs gmsh)
#include "sim/LinearSolve.h"
#include "sim/Meshing.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <Eigen/SparseCholesky>

#include <sys/resource.h>
#include <map>

namespace {

using namespace tvk::sim;

struct System {
  SparseMatrix K;
  Eigen::VectorXd f;
};

// A 100 × 60 × 40 block held at x = 0 and pulled down at x = 100; h chosen
// for about 30 k and 100 k unknowns.
const System& blockSystem(double h) {
  static std::map<double, System> cache;
  auto it = cache.find(h);
  if (it != cache.end()) return it->second;
  QTemporaryDir dir;
  Mesh mesh;
  QString error;
  if (!meshWithGmsh(BRepPrimAPI_MakeBox(100, 60, 40).Shape(), h, dir.path(), mesh, &error)) {
    fprintf(stderr, "%s\n", qPrintable(error));
    std::abort();
  }
  System s;
  SparsityPattern p;
  buildSparsity(p, mesh, 3);
  makeMatrix(s.K, p);
  assembleStiffness(210, 0.3, mesh, s.K);
  const Eigen::Index n = s.K.rows();
  s.f = Eigen::VectorXd::Zero(n);
  std::vector<std::uint8_t> mask(n, 0);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    if (mesh.nodes[i].x < 1e-9) mask[3 * i] = mask[3 * i + 1] = mask[3 * i + 2] = 1;
    if (mesh.nodes[i].x > 100 - 1e-9) s.f[3 * i + 2] = -1;
  }
  applyFixedValues(s.K, s.f, n, mask, std::vector<double>(n, 0.0));
  return cache.emplace(h, std::move(s)).first->second;
}

long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void report(benchmark::State& state, const System& s) {
  state.counters["unknowns"] = static_cast<double>(s.K.rows());
  state.counters["peakMiB"] = static_cast<double>(peakKiB()) / 1024;
}

void BM_Cholmod(benchmark::State& state) {
  const System& s = blockSystem(state.range(0) / 10.0);
  Eigen::VectorXd x;
  for (auto _ : state) {
    SolveReport r;
    if (!solveLinearSystem(s.K, s.f, x, nullptr, {}, &r) || r.path != SolvePath::Direct)
      state.SkipWithError("failed");
    state.counters["factorMiB"] = static_cast<double>(r.predictedBytes) / (1 << 20);
  }
  report(state, s);
}

void BM_Iterative(benchmark::State& state) {
  const System& s = blockSystem(state.range(0) / 10.0);
  Eigen::VectorXd x;
  // A budget just below the direct path's prediction makes the solve iterate.
  SolveReport probe;
  solveLinearSystem(s.K, s.f, x, nullptr, {}, &probe);
  SolveOptions o;
  o.memoryBudget = probe.predictedBytes - 1;
  for (auto _ : state) {
    SolveReport r;
    if (!solveLinearSystem(s.K, s.f, x, nullptr, o, &r) || r.path != SolvePath::Iterative)
      state.SkipWithError("failed");
    state.counters["iterations"] = r.iterations;
  }
  report(state, s);
}

void BM_SimplicialLDLT(benchmark::State& state) {
  const System& s = blockSystem(state.range(0) / 10.0);
  for (auto _ : state) {
    Eigen::SimplicialLDLT<SparseMatrix> ldlt(s.K);
    Eigen::VectorXd x = ldlt.solve(s.f);
    benchmark::DoNotOptimize(x.data());
  }
  report(state, s);
}

// h = 6.0 mm gives about 30 k unknowns, h = 4.0 mm about 100 k.
BENCHMARK(BM_Cholmod)->Arg(60)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Iterative)->Arg(60)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SimplicialLDLT)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
