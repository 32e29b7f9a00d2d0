// Small conversions as whole processes, start-up included: "tarvik --convert"
// (which the launcher hands to its windowless conversion program), the full
// program "tarvik-app --convert" (how every conversion ran before) and the
// bare kernel doing the same work (bench_bare_convert: read, report, write).
// The three are started in turn within each iteration, so that a change of
// the machine's load hits all of them alike; the counters are medians in ms,
// of the wall time and of the processes' CPU time (user and system).
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

QString writeStep(const TopoDS_Shape& shape, const QString& name) {
  const QString file = folder().filePath(name);
  STEPControl_Controller::Init();
  STEPControl_Writer writer;
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone ||
      writer.Write(QFile::encodeName(file).constData()) != IFSelect_RetDone)
    std::abort();
  return file;
}

// A plate with 5 × 5 holes and rounded vertical edges: about 90 KB of STEP.
const QString& partFile() {
  static const QString path = [] {
    TopoDS_Compound holes;
    BRep_Builder builder;
    builder.MakeCompound(holes);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        builder.Add(holes, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10 + 20 * i, 10 + 20 * j, -1), gp::DZ()),
                                                    4 + 0.5 * ((i + j) % 3), 12)
                               .Shape());
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 10).Shape();
    BRepFilletAPI_MakeFillet round(box);
    for (TopExp_Explorer it(box, TopAbs_EDGE); it.More(); it.Next()) round.Add(3, TopoDS::Edge(it.Current()));
    return writeStep(BRepAlgoAPI_Cut(round.Shape(), holes).Shape(), QStringLiteral("platte.step"));
  }();
  return path;
}

const QString& boxFile() {
  static const QString path =
      writeStep(BRepPrimAPI_MakeBox(10, 20, 30).Shape(), QStringLiteral("quader.step"));
  return path;
}

struct RunTime {
  double wallMs = 0;
  double cpuMs = 0;  // user and system time of the process
};

// One run, its output thrown away; aborts on a failed run.
RunTime runMs(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  const auto ms = [](const timeval& t) { return 1e3 * double(t.tv_sec) + 1e-3 * double(t.tv_usec); };
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void convertAlternating(benchmark::State& state, const QString& input) {
  const std::string in = QFile::encodeName(input).toStdString();
  const std::string out = QFile::encodeName(folder().filePath(QStringLiteral("aus.brep"))).toStdString();
  const std::string value = in + ":" + out;
  const std::vector<std::pair<const char*, std::vector<std::string>>> runs = {
      {"bare", {TVK_BARE_CONVERT_EXE, in, out}},
      {"tarvik", {TVK_TARVIK_EXE, "--convert", value}},
      {"full_program", {TVK_TARVIK_APP_EXE, "--convert", value}},
  };
  std::vector<std::vector<double>> wall(runs.size()), cpu(runs.size());
  for (auto _ : state)
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const RunTime time = runMs(runs[i].second);
      wall[i].push_back(time.wallMs);
      cpu[i].push_back(time.cpuMs);
    }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    state.counters[std::string(runs[i].first) + "_ms"] = median(wall[i]);
    state.counters[std::string(runs[i].first) + "_cpu_ms"] = median(cpu[i]);
  }
  state.counters["tarvik_per_bare"] = median(wall[1]) / median(wall[0]);
  state.counters["tarvik_per_bare_cpu"] = median(cpu[1]) / median(cpu[0]);
}

void BM_ConvertProcessSmallPart(benchmark::State& state) {
  convertAlternating(state, partFile());
}
void BM_ConvertProcessBox(benchmark::State& state) {
  convertAlternating(state, boxFile());
}

}  // namespace

BENCHMARK(BM_ConvertProcessSmallPart)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ConvertProcessBox)->Unit(benchmark::kMillisecond)->Iterations(15);

BENCHMARK_MAIN();
