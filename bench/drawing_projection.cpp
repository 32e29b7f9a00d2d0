// Projection of a view beside the bare kernel calls doing the same work: a
// plate of about 200 faces (bores, pockets, fillets) and about 2 000 B-spline
// faces (patterned lofts), front view with hidden lines and isometric view.
// projectView exact against HLRBRep_Algo, projectView polygonal against
// BRepMesh + HLRBRep_PolyAlgo, the projection job, and the preview alone
// against the bare exact call. Each case runs ours and the bare calls in
// alternating pairs; the counters hold the medians of both and of the pairs'
// ratios, wall and CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <HLRBRep_PolyHLRToShape.hxx>
#include <QCoreApplication>
#include <QEventLoop>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "bench/PairedTiming.h"
#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"
#include "io/Allocator.h"

namespace {

using namespace tvk::drawing;

int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

// Edges of a hidden-line result compound, each once, without degenerate ones.
int edgeCount(const TopoDS_Shape& compound) {
  if (compound.IsNull()) return 0;
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(compound, TopAbs_EDGE, edges);
  int count = 0;
  for (int i = 1; i <= edges.Extent(); ++i)
    if (!BRep_Tool::Degenerated(TopoDS::Edge(edges(i)))) ++count;
  return count;
}

// Lines per class: visible, hidden, silhouette.
using LineCounts = std::array<int, 3>;

LineCounts countsOf(const ViewProjection& view) {
  LineCounts counts{};
  for (const ViewLine& line : view.lines)
    if (line.lineClass >= 0 && line.lineClass < 3) ++counts[std::size_t(line.lineClass)];
  return counts;
}

// 240 × 160 × 20 plate: 60 bores, 10 pockets with rounded corners.
TopoDS_Shape plate() {
  TopoDS_Shape shape = BRepPrimAPI_MakeBox(240, 160, 20).Shape();
  BRep_Builder builder;
  TopoDS_Compound tools;
  builder.MakeCompound(tools);
  for (int i = 0; i < 15; ++i)
    for (const double y : {10.0, 57.5, 107.5, 153.0})
      builder.Add(
          tools,
          BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(15 + 15 * i, y, -1), gp_Dir(0, 0, 1)), 4, 22).Shape());
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j)
      builder.Add(tools, BRepPrimAPI_MakeBox(gp_Pnt(20 + 42 * i, 20 + 50 * j, 8), 30, 25, 13).Shape());
  shape = BRepAlgoAPI_Cut(shape, tools).Shape();
  // Round the vertical pocket corners.
  BRepFilletAPI_MakeFillet fillet(shape);
  for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(e)), b = BRep_Tool::Pnt(TopExp::LastVertex(e));
    if (std::abs(a.X() - b.X()) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9 && std::min(a.Z(), b.Z()) > 7.9 &&
        a.X() > 1 && a.X() < 239 && a.Y() > 1 && a.Y() < 159)
      fillet.Add(3, e);
  }
  return fillet.Shape();
}

// 250 lofts through three twisted hexagons: 6 B-spline faces and 2 caps each.
TopoDS_Shape lofts() {
  const auto hexagon = [](double r, double z, double turn) {
    BRepBuilderAPI_MakePolygon polygon;
    for (int k = 0; k < 6; ++k) {
      const double a = turn + k * M_PI / 3;
      polygon.Add(gp_Pnt(r * std::cos(a), r * std::sin(a), z));
    }
    polygon.Close();
    return polygon.Wire();
  };
  BRepOffsetAPI_ThruSections loft(true, false);
  loft.AddWire(hexagon(5, 0, 0));
  loft.AddWire(hexagon(3, 8, 0.3));
  loft.AddWire(hexagon(4.5, 16, 0.6));
  const TopoDS_Shape one = loft.Shape();
  BRep_Builder builder;
  TopoDS_Compound all;
  builder.MakeCompound(all);
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 10; ++j) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(14 * i, 14 * j, 0));
      builder.Add(all, BRepBuilderAPI_Transform(one, move, true).Shape());
    }
  return all;
}

const TopoDS_Shape& part(int which) {
  static const TopoDS_Shape parts[2] = {plate(), lofts()};
  return parts[which];
}

// CPU time of the whole process, all threads: on a machine shared with other
// load the work done, where the wall time mostly measures the share of cores.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Measured pairs per case beside the warm-up pair; --pairs=N sets it.
int pairCount = 9;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One side of a comparison: the untimed preparation of its input and the
// timed work.
struct Side {
  std::function<void()> prepare;
  std::function<void()> run;
};

// Page faults of the whole process: memory the allocator gave back to the
// system and touches again, counted independently of the machine's load.
double minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

struct Sample {
  double wall = 0, cpu = 0, faults = 0;
};

// A job's preview thread may outlive its final: let it end before anything
// else is timed.
void waitForJobThreads() {
  while (ProjectionJob::runningThreads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

Sample measure(const Side& side) {
  if (side.prepare) side.prepare();
  const double faults = minorFaults();
  const double cpu = processCpuMs();
  const auto started = std::chrono::steady_clock::now();
  side.run();
  Sample s;
  s.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  s.cpu = processCpuMs() - cpu;
  s.faults = minorFaults() - faults;
  waitForJobThreads();
  return s;
}

// Ours and the bare kernel alternately in one process, so that drift of the
// machine's load, of the allocator's state and of the mesher's threads falls
// on both alike: a warm-up pair that is dropped, then the pairs, every other
// one with the bare side first. The ratio is the median of the pairs' own
// ratios, not the ratio of the medians.
void paired(benchmark::State& state, const Side& ours, const Side& bare) {
  std::vector<double> oursWall, bareWall, oursCpu, bareCpu, oursFaults, bareFaults, ratio, cpuRatio;
  for (auto _ : state) {
    measure(ours);
    measure(bare);
    for (int i = 0; i < pairCount; ++i) {
      Sample a, b;
      if (i % 2 == 0) {
        a = measure(ours);
        b = measure(bare);
      } else {
        b = measure(bare);
        a = measure(ours);
      }
      oursWall.push_back(a.wall);
      bareWall.push_back(b.wall);
      oursCpu.push_back(a.cpu);
      bareCpu.push_back(b.cpu);
      oursFaults.push_back(a.faults);
      bareFaults.push_back(b.faults);
      ratio.push_back(a.wall / b.wall);
      cpuRatio.push_back(a.cpu / b.cpu);
    }
    state.SetIterationTime(median(oursWall) / 1e3);
  }
  state.counters["ours_ms"] = median(oursWall);
  state.counters["bare_ms"] = median(bareWall);
  state.counters["ratio"] = median(ratio);
  state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["ours_cpu_ms"] = median(oursCpu);
  state.counters["bare_cpu_ms"] = median(bareCpu);
  state.counters["cpu_ratio"] = median(cpuRatio);
  state.counters["ours_faults"] = median(oursFaults);
  state.counters["bare_faults"] = median(bareFaults);
  state.counters["pairs"] = pairCount;
  state.counters["load1"] = tvk::bench::loadAverage();
  state.counters["faces"] = faceCount(part(static_cast<int>(state.range(0))));
  state.SetLabel(state.range(1) == ViewIso ? "iso" : "front+hidden");
}

// Every side starts from the part without a mesh: the bare polygonal side
// meshes it in place.
std::function<void()> freshInput(int which) {
  return [which] {
    TopoDS_Shape shape = part(which);
    BRepTools::Clean(shape);
  };
}

Side bareExact(int which, int type) {
  return {freshInput(which), [which, type] {
            Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
            algo->Add(part(which), 0);
            algo->Projector(HLRAlgo_Projector(viewAxes(type)));
            algo->Update();
            algo->Hide();
            HLRBRep_HLRToShape result(algo);
            benchmark::DoNotOptimize(result.VCompound());
            benchmark::DoNotOptimize(result.OutLineVCompound());
            if (type == ViewIso) {
              benchmark::DoNotOptimize(result.Rg1LineVCompound());
            } else {
              benchmark::DoNotOptimize(result.HCompound());
              benchmark::DoNotOptimize(result.OutLineHCompound());
            }
          }};
}

// The bare polygonal run: the kernel's mesher on the part in place, then its
// polygonal hidden-line removal.
void barePolygonalRun(int which, int type, HLRBRep_PolyHLRToShape& result) {
  TopoDS_Shape shape = part(which);
  BRepMesh_IncrementalMesh(shape, 0.05, false, 0.3, true);
  Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
  algo->Load(shape);
  algo->Projector(HLRAlgo_Projector(viewAxes(type)));
  algo->Update();
  result.Update(algo);
}

// What the bare polygonal run finds, counted as our lines are: visible and
// silhouette edges, hidden ones (the isometric view draws none); and its
// edges converted one by one, in the order of our lines.
struct BareLines {
  LineCounts counts;
  ViewProjection converted;
};

BareLines barePolygonalLines(int which, int type) {
  TopoDS_Shape shape = part(which);
  BRepTools::Clean(shape);
  HLRBRep_PolyHLRToShape result;
  barePolygonalRun(which, type, result);
  BareLines bare{{edgeCount(result.VCompound()), 0, edgeCount(result.OutLineVCompound())}, {}};
  edgesToPolylines(result.VCompound(), LineVisible, bare.converted);
  edgesToPolylines(result.OutLineVCompound(), LineSilhouette, bare.converted);
  if (type != ViewIso) {
    bare.counts[LineHidden] = edgeCount(result.HCompound()) + edgeCount(result.OutLineHCompound());
    edgesToPolylines(result.HCompound(), LineHidden, bare.converted);
    edgesToPolylines(result.OutLineHCompound(), LineHidden, bare.converted);
  }
  BRepTools::Clean(shape);
  return bare;
}

// Our lines before the centre lines, point for point the bare run's edges.
bool sameLines(const ViewProjection& ours, const ViewProjection& bare) {
  std::size_t i = 0;
  for (const ViewLine& line : ours.lines) {
    if (line.lineClass == LineCentre) continue;
    if (i == bare.lines.size()) return false;
    const ViewLine& other = bare.lines[i++];
    if (line.lineClass != other.lineClass || line.points.size() != other.points.size()) return false;
    for (std::size_t k = 0; k < line.points.size(); ++k)
      if (line.points[k].x != other.points[k].x || line.points[k].y != other.points[k].y) return false;
  }
  return i == bare.lines.size();
}

Side barePolygonal(int which, int type) {
  return {freshInput(which), [which, type] {
            HLRBRep_PolyHLRToShape result;
            barePolygonalRun(which, type, result);
            benchmark::DoNotOptimize(result.VCompound());
            benchmark::DoNotOptimize(result.OutLineVCompound());
            if (type != ViewIso) {
              benchmark::DoNotOptimize(result.HCompound());
              benchmark::DoNotOptimize(result.OutLineHCompound());
            }
          }};
}

Side oursProjectView(int which, int type, bool exact) {
  return {freshInput(which),
          [which, type, exact] { benchmark::DoNotOptimize(projectView(part(which), type, true, exact)); }};
}

// Construction (the copies) to the final result's arrival on this thread.
Side oursJob(int which, int type, bool exact) {
  return {freshInput(which), [which, type, exact] {
            ProjectionJob job(part(which), type, true, exact);
            // Waits without spinning, so that this thread leaves the cores to
            // the job.
            QEventLoop loop;
            QObject::connect(&job, &ProjectionJob::delivered, [&](const ViewProjection&, bool preview) {
              if (!preview) loop.quit();
            });
            QObject::connect(&job, &ProjectionJob::failed, &loop, &QEventLoop::quit);
            job.start();
            loop.exec();
          }};
}

// The job's preview on its own: the copy it meshes and the projection.
Side oursPreview(int which, int type) {
  return {
      freshInput(which), [which, type] {
        const TopoDS_Shape copy = detail::copyTopology(part(which));
        benchmark::DoNotOptimize(detail::projectView(copy, type, true, false, detail::previewOptions(copy)));
      }};
}

int which(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}
int type(const benchmark::State& state) {
  return static_cast<int>(state.range(1));
}

void BM_projectView_exact(benchmark::State& state) {
  paired(state, oursProjectView(which(state), type(state), true), bareExact(which(state), type(state)));
}
void BM_projectView_polygonal(benchmark::State& state) {
  // The same lines as the bare run before any timing.
  const ViewProjection view = projectView(part(which(state)), type(state), true, false);
  const LineCounts ours = countsOf(view);
  const BareLines bare = barePolygonalLines(which(state), type(state));
  if (ours != bare.counts || !sameLines(view, bare.converted)) {
    state.SkipWithError("the lines differ from the bare run's");
    return;
  }
  paired(state, oursProjectView(which(state), type(state), false), barePolygonal(which(state), type(state)));
  state.counters["visible"] = ours[LineVisible];
  state.counters["hidden"] = ours[LineHidden];
  state.counters["silhouette"] = ours[LineSilhouette];
}
void BM_job_exact(benchmark::State& state) {
  paired(state, oursJob(which(state), type(state), true), bareExact(which(state), type(state)));
}
void BM_job_polygonal(benchmark::State& state) {
  paired(state, oursJob(which(state), type(state), false), barePolygonal(which(state), type(state)));
}
// Against the bare exact call, whose wait it shortens.
void BM_preview(benchmark::State& state) {
  paired(state, oursPreview(which(state), type(state)), bareExact(which(state), type(state)));
}

void cases(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  for (int part : {0, 1})
    for (int view : {int(ViewFront), int(ViewIso)}) b->Args({part, view});
}

BENCHMARK(BM_projectView_exact)->Apply(cases);
BENCHMARK(BM_projectView_polygonal)->Apply(cases);
BENCHMARK(BM_job_exact)->Apply(cases);
BENCHMARK(BM_job_polygonal)->Apply(cases);
BENCHMARK(BM_preview)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
  // As the program's own start does: both sides run under the allocator's
  // settings a user's run has.
  tvk::io::keepFreedMemoryForReuse();
  QCoreApplication app(argc, argv);
  // Our own flag, taken out before the library sees the arguments.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
      pairCount = std::max(1, std::atoi(argv[i] + 8));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
