// Whole studies through run(…, &mesh): the built-in solver beside CalculiX
// (Debian's ccx) on the same Gmsh mesh, once with one thread and once with
// the thread count the program hands it. Every solver run is a process of
// its own (this program started with --case), so that its peak memory is
// its own: the built-in run's is that process's, ccx's that of its child.
// Meshes are made once and kept beside this program ("sim_study_meshes").
//
// Run: build/bench/bench_sim_study [--benchmark_filter=Block/static/100k]
// or build/bench/bench_sim_study --predict=1.7 (the block's needs at h = 1.7)
// (needs gmsh and ccx). Counters: wall seconds and peak MiB of each solver,
// the ratios built-in / faster ccx run, the built-in stages (face mapping,
// assembly and loads, solve, recovery) and the longest time without a
// progress text. With TVK_BENCH_DETAIL=1 the built-in run also times the
// ordering, the factorisation and one solve of its stiffness on its own
// (TVK_BENCH_DOF_ORDER=1 orders the unknowns there instead of the nodes);
// TVK_BENCH_NO_CCX=1 leaves ccx out; TVK_BENCH_ECHO=1 prints the progress
// texts of a --case run as they come; TVK_BENCH_CANCEL_AT=s cancels a --case
// run s seconds after its start and prints how long it took to end
// (TVK_BENCH_CANCEL_CALL=N:ms ms after the N-th single library call started).
#include "sim/Assembly.h"
#include "sim/LinearSolve.h"
#include "sim/Meshing.h"
#include "sim/StudyRun.h"
#include "sim/WorkerCall.h"
#include "tests/sim/StudyFixtures.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using namespace tvk::sim;
using tvk::test::FaceBox;
using tvk::test::facesWhere;
using tvk::test::load;
using Clock = std::chrono::steady_clock;

struct Case {
  const char* body;  // "Block" or "Plate"
  const char* size;  // "10k", "100k", "300k"
  double h;          // element size, mm
  std::int32_t type;
};

// Element sizes for about 10 k, 100 k and 300 k unknowns.
const Case kCases[] = {
    {"Block", "10k", 8.2, Study::Static},   {"Block", "100k", 3.5, Study::Static},
    {"Block", "300k", 2.5, Study::Static},  {"Block", "100k", 3.5, Study::Modal},
    {"Block", "100k", 3.5, Study::Thermal}, {"Plate", "10k", 2.0, Study::Static},
    {"Plate", "100k", 1.0, Study::Static},  {"Plate", "300k", 0.72, Study::Static},
};

// About 1 M unknowns: run by hand only (--case=Block/static/1M intern).
const Case kMillion{"Block", "1M", 1.7, Study::Static};

const char* typeName(std::int32_t type) {
  return type == Study::Modal ? "modal" : type == Study::Thermal ? "thermal" : "static";
}

std::string caseName(const Case& c) {
  return std::string(c.body) + "/" + typeName(c.type) + "/" + c.size;
}

// A block 60 × 60 × 60 with a ⌀20 hole through it along z; a plate
// 100 × 20 × 2 with a ⌀4 hole in its middle.
TopoDS_Shape body(const std::string& name) {
  if (name == "Block")
    return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(60, 60, 60).Shape(),
                           BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 30, -1), gp::DZ()), 10, 62).Shape())
        .Shape();
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 20, 2).Shape(),
                         BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 10, -1), gp::DZ()), 2, 4).Shape())
      .Shape();
}

// Held at x = 0; the far end (x = 60 or 100) pulled, or heated against a
// held temperature.
Study study(const Case& c) {
  Study s;
  s.type = c.type;
  s.body = body(c.body);
  s.elementSize = c.h;
  const double far = std::string(c.body) == "Block" ? 60 : 100;
  const auto back = facesWhere(s.body, [](const FaceBox& b) { return b.x1 < 1e-3; });
  const auto end = facesWhere(s.body, [&](const FaceBox& b) { return b.x0 > far - 1e-3; });
  if (c.type == Study::Thermal) {
    s.loads = {load(Load::Temperature, back, 80), load(Load::HeatFlux, end, 40000)};
  } else {
    s.loads = {load(Load::Support, back)};
    if (c.type == Study::Static) s.loads.push_back(load(Load::Force, end, 4000, {1, 0, -0.2}));
  }
  return s;
}

QString meshFolder(const Case& c) {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("sim_study_meshes/%1-%2").arg(QLatin1String(c.body)).arg(c.h));
}

// The cached mesh of the case, made by Gmsh on first use.
bool loadMesh(const Case& c, Mesh& mesh, QString* error) {
  const QString folder = meshFolder(c);
  const QString msh = QDir(folder).filePath(QStringLiteral("model.msh"));
  if (QFileInfo::exists(msh)) return readGmshMesh(msh, mesh, error);
  QDir().mkpath(folder);
  return meshWithGmsh(body(c.body), c.h, folder, mesh, error);
}

long peakKiB(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_maxrss;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The child: one run of one case; prints "key=value" lines.
int runCase(const Case& c, const QString& solver) {
  Mesh mesh;
  QString error;
  if (!loadMesh(c, mesh, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const Study s = study(c);
  QTemporaryDir work;
  if (solver == QLatin1String("intern")) {
    qputenv("TARVIK_SOLVER", "intern");
  } else {
    const QString ccx = QStandardPaths::findExecutable(QStringLiteral("ccx"));
    if (ccx.isEmpty()) return 1;
    QString program = ccx;
    if (solver == QLatin1String("ccx1")) {
      program = QDir(work.path()).filePath(QStringLiteral("ccx1"));
      QFile script(program);
      if (!script.open(QIODevice::WriteOnly)) return 1;
      script.write("#!/bin/sh\nOMP_NUM_THREADS=1 CCX_NPROC_EQUATION_SOLVER=1 exec '" + ccx.toUtf8() +
                   "' \"$@\"\n");
      script.close();
      script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    qputenv("TARVIK_CCX", program.toUtf8());
    qunsetenv("TARVIK_SOLVER");
  }

  // Stage times from the progress texts the run sends.
  std::vector<std::pair<QString, Clock::time_point>> texts;
  const bool echo = qEnvironmentVariableIntValue("TVK_BENCH_ECHO");
  const Clock::time_point start = Clock::now();
  std::atomic<bool> cancel{false};
  Clock::time_point cancelledAt{};
  bool cancelAtOk = false;
  const double cancelAfter = qEnvironmentVariable("TVK_BENCH_CANCEL_AT").toDouble(&cancelAtOk);
  // On a busy machine the run's thread waits for a core much of the time:
  // its own processor time after the cancel tells what the code still did.
  clockid_t runClock{};
  pthread_getcpuclockid(pthread_self(), &runClock);
  const auto runSeconds = [runClock] {
    timespec t{};
    clock_gettime(runClock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  double cpuAtCancel = 0;
  // "N:ms": ms after the N-th single library call of the solver started
  // (1 the ordering, 2 the first solve with the factor, …).
  const QStringList atCall = qEnvironmentVariable("TVK_BENCH_CANCEL_CALL").split(QLatin1Char(':'));
  std::atomic<Clock::time_point> armedAt{Clock::time_point::max()};
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
  if (atCall.size() == 2) {
    setWorkerCallHook([&, n = atCall[0].toInt(), ms = atCall[1].toInt()] {
      if (++calls == n) armedAt = Clock::now() + std::chrono::milliseconds(ms);
    });
    cancelAtOk = true;
  }
  std::thread canceller;
  if (cancelAtOk)
    canceller = std::thread([&] {
      if (atCall.size() == 2) {
        while (Clock::now() < armedAt.load() && !finished)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (finished) return;
      } else {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cancelAfter)));
      }
      cpuAtCancel = runSeconds();
      cancelledAt = Clock::now();
      cancel = true;
    });
  const Result r = run(
      s, QDir(work.path()).filePath(QStringLiteral("run")),
      [&](const QString& text) {
        texts.emplace_back(text, Clock::now());
        if (echo)
          std::fprintf(stderr, "%8.1f s  %s\n", seconds(start, texts.back().second), qPrintable(text));
      },
      &mesh, &cancel);
  const Clock::time_point end = Clock::now();
  const double cpuAtEnd = runSeconds();
  finished = true;
  if (canceller.joinable()) {
    canceller.join();
    if (r.ok) std::printf("finishedBeforeCancel=1\n");
    const QString last = texts.empty() ? QString() : texts.back().first;
    std::printf("cancelAt=%.3f\ncancelLatency=%.3f\ncancelLatencyCpu=%.3f\nlastText=%s\n",
                seconds(start, cancelledAt), seconds(cancelledAt, end), cpuAtEnd - cpuAtCancel,
                qPrintable(last));
    return 0;
  }
  if (!r.ok) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(r.message), qPrintable(r.log.right(600)));
    return 1;
  }
  std::printf("seconds=%.3f\n", seconds(start, end));
  std::printf("peakKiB=%ld\n",
              solver == QLatin1String("intern") ? peakKiB(RUSAGE_SELF) : peakKiB(RUSAGE_CHILDREN));
  std::printf("unknowns=%zu\n", (c.type == Study::Thermal ? 1 : 3) * mesh.nodes.size());
  double gap = 0;
  Clock::time_point last = start, solveStart = end, mapped = end;
  for (const auto& [text, at] : texts) {
    gap = std::max(gap, seconds(last, at));
    last = at;
    if (text.startsWith(QLatin1String("Rechnen:"))) mapped = at;
    if (text.contains(QLatin1String("Gleichungssystem")) && solveStart == end) solveStart = at;
  }
  gap = std::max(gap, seconds(last, end));
  std::printf("maxGap=%.3f\n", gap);
  if (solver != QLatin1String("intern")) return 0;
  std::printf("mapping=%.3f\n", seconds(start, mapped));
  std::printf("assembly=%.3f\n", seconds(mapped, solveStart));
  std::printf("solveAndRecovery=%.3f\n", seconds(solveStart, end));

  if (qEnvironmentVariableIntValue("TVK_BENCH_DETAIL") && c.type == Study::Static) {
    Clock::time_point t0 = Clock::now();
    SparsityPattern pattern;
    buildSparsity(pattern, mesh, 3);
    const Clock::time_point built = Clock::now();
    SparseMatrix K;
    makeMatrix(K, pattern);
    Clock::time_point t1 = Clock::now();
    std::printf("sparsity=%.3f\n", seconds(t0, built));
    assembleStiffness(s.youngsModulus, s.poissonRatio, mesh, K);
    const std::vector<std::uint8_t> mask = supportDofs(s, mesh);
    Eigen::VectorXd f = Eigen::VectorXd::Ones(K.rows());
    applyFixedValues(K, f, K.rows(), mask, std::vector<double>(K.rows(), 0.0));
    Clock::time_point t2 = Clock::now();
    CholeskyFactor factor;
    factor.analyze(K, qEnvironmentVariableIntValue("TVK_BENCH_DOF_ORDER") ? 1 : 3);
    Clock::time_point t3 = Clock::now();
    factor.factorize(K);
    Clock::time_point t4 = Clock::now();
    Eigen::VectorXd x;
    factor.solve(f, x);
    Clock::time_point t5 = Clock::now();
    std::printf(
        "pattern=%.3f\nstiffness=%.3f\nordering=%.3f\nfactorisation=%.3f\nsolve=%.3f\nfactorMiB=%.1f\n",
        seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t3, t4), seconds(t4, t5),
        factor.predictedBytes(K) / 1048576.0);
  }
  return 0;
}

// What the built-in solver would need for the block at element size h
// (about 1 M unknowns at 1.7): the matrix, the ordering and the predicted
// factor, without factorising. Prints the budget beside it.
int predict(double h) {
  const Case c{"Block", "1M", h, Study::Static};
  Mesh mesh;
  QString error;
  const Clock::time_point t0 = Clock::now();
  if (!loadMesh(c, mesh, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const Clock::time_point t1 = Clock::now();
  const std::size_t entries = patternEntries(mesh, 3);
  SparsityPattern pattern;
  buildSparsity(pattern, mesh, 3);
  SparseMatrix K;
  makeMatrix(K, pattern);
  pattern = {};
  assembleStiffness(210, 0.3, mesh, K);
  const Clock::time_point t2 = Clock::now();
  CholeskyFactor factor;
  factor.analyze(K, 3);
  const Clock::time_point t3 = Clock::now();
  std::printf("unknowns=%zu\nentries=%zu\nmeshSeconds=%.1f\nassemblySeconds=%.1f\norderingSeconds=%.1f\n",
              3 * mesh.nodes.size(), entries, seconds(t0, t1), seconds(t1, t2), seconds(t2, t3));
  std::printf("leastSolveMiB=%.0f\nfactorPredictedMiB=%.0f\nbudgetMiB=%.0f\npeakMiB=%.0f\n",
              leastSolveBytes(entries, 3 * mesh.nodes.size()) / 1048576.0,
              factor.predictedBytes(K) / 1048576.0, defaultMemoryBudget() / 1048576.0,
              peakKiB(RUSAGE_SELF) / 1024.0);
  return 0;
}

// The parent: the case's runs, each in its own process.
std::map<std::string, double> runChild(const std::string& name, const char* solver) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--case=%1").arg(QString::fromStdString(name)), QString::fromLatin1(solver)});
  std::map<std::string, double> values;
  if (!child.waitForFinished(-1) || child.exitCode() != 0) return values;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const int eq = line.indexOf('=');
    if (eq > 0) values[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
  }
  return values;
}

void BM_Study(benchmark::State& state, const Case& c) {
  const std::string name = caseName(c);
  {
    Mesh mesh;
    QString error;
    if (!loadMesh(c, mesh, &error)) {
      state.SkipWithError(qPrintable(error));
      return;
    }
  }
  for (auto _ : state) {
    const auto builtin = runChild(name, "intern");
    const bool withCcx = !qEnvironmentVariableIntValue("TVK_BENCH_NO_CCX");
    const auto ccx1 = withCcx ? runChild(name, "ccx1") : std::map<std::string, double>{};
    const auto ccxN = withCcx ? runChild(name, "ccx") : std::map<std::string, double>{};
    if (builtin.empty()) {
      state.SkipWithError("built-in run failed");
      return;
    }
    for (const auto& [key, value] : builtin) state.counters[key] = value;
    state.counters["peakMiB"] = builtin.at("peakKiB") / 1024;
    state.counters.erase("peakKiB");
    if (ccx1.empty() || ccxN.empty()) continue;
    state.counters["ccx1_s"] = ccx1.at("seconds");
    state.counters["ccx1_MiB"] = ccx1.at("peakKiB") / 1024;
    state.counters["ccxN_s"] = ccxN.at("seconds");
    state.counters["ccxN_MiB"] = ccxN.at("peakKiB") / 1024;
    state.counters["ccxN_maxGap"] = ccxN.at("maxGap");
    const auto& faster = ccx1.at("seconds") <= ccxN.at("seconds") ? ccx1 : ccxN;
    state.counters["ratio_time"] = builtin.at("seconds") / faster.at("seconds");
    state.counters["ratio_mem"] = builtin.at("peakKiB") / faster.at("peakKiB");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // OpenMP and the C library read these only while they load: the cases
  // (and the ccx they start) run as children with what the program's
  // launcher sets.
  if (qgetenv("OMP_WAIT_POLICY").isEmpty()) qputenv("OMP_WAIT_POLICY", "passive");
  if (qgetenv("GLIBC_TUNABLES").isEmpty()) qputenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
  if (argc == 2 && std::string(argv[1]).rfind("--predict=", 0) == 0) return predict(std::stod(argv[1] + 10));
  if (argc == 3 && std::string(argv[1]).rfind("--case=", 0) == 0) {
    const std::string name = std::string(argv[1]).substr(7);
    for (const Case& c : kCases)
      if (caseName(c) == name) return runCase(c, QString::fromLatin1(argv[2]));
    if (name == caseName(kMillion)) return runCase(kMillion, QString::fromLatin1(argv[2]));
    return 2;
  }
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(caseName(c).c_str(), BM_Study, c)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
