// Projection of a view beside the bare kernel calls doing the same work: a
// plate of about 200 faces (bores, pockets, fillets) and about 2 000 B-spline
// faces (patterned lofts), front view with hidden lines and isometric view.
// projectView exact against HLRBRep_Algo, projectView polygonal against
// BRepMesh + HLRBRep_PolyAlgo, the projection job, and the preview alone.
#include <benchmark/benchmark.h>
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
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"

namespace {

using namespace tvk::drawing;

int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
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

class CpuCounter {
 public:
  explicit CpuCounter(benchmark::State& state) : state_(state) {}
  ~CpuCounter() {
    state_.counters["cpu_ms"] =
        total_ / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
  }
  void start() { started_ = processCpuMs(); }
  void stop() { total_ += processCpuMs() - started_; }

 private:
  benchmark::State& state_;
  double started_ = 0, total_ = 0;
};

void label(benchmark::State& state) {
  state.counters["faces"] = faceCount(part(static_cast<int>(state.range(0))));
  state.SetLabel(state.range(1) == ViewIso ? "iso" : "front+hidden");
}

void BM_projectView_exact(benchmark::State& state) {
  const TopoDS_Shape& shape = part(static_cast<int>(state.range(0)));
  CpuCounter cpu(state);
  for (auto _ : state) {
    cpu.start();
    benchmark::DoNotOptimize(projectView(shape, static_cast<int>(state.range(1)), true, true));
    cpu.stop();
  }
  label(state);
}

void BM_bare_HLRBRep_Algo(benchmark::State& state) {
  const TopoDS_Shape& shape = part(static_cast<int>(state.range(0)));
  const bool iso = state.range(1) == ViewIso;
  CpuCounter cpu(state);
  for (auto _ : state) {
    cpu.start();
    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
    algo->Add(shape, 0);
    algo->Projector(HLRAlgo_Projector(viewAxes(static_cast<int>(state.range(1)))));
    algo->Update();
    algo->Hide();
    HLRBRep_HLRToShape result(algo);
    benchmark::DoNotOptimize(result.VCompound());
    benchmark::DoNotOptimize(result.OutLineVCompound());
    if (iso) {
      benchmark::DoNotOptimize(result.Rg1LineVCompound());
    } else {
      benchmark::DoNotOptimize(result.HCompound());
      benchmark::DoNotOptimize(result.OutLineHCompound());
    }
    cpu.stop();
  }
  label(state);
}

void BM_projectView_polygonal(benchmark::State& state) {
  const TopoDS_Shape& shape = part(static_cast<int>(state.range(0)));
  CpuCounter cpu(state);
  for (auto _ : state) {
    cpu.start();
    benchmark::DoNotOptimize(projectView(shape, static_cast<int>(state.range(1)), true, false));
    cpu.stop();
  }
  label(state);
}

void BM_bare_mesh_PolyAlgo(benchmark::State& state) {
  const bool iso = state.range(1) == ViewIso;
  CpuCounter cpu(state);
  for (auto _ : state) {
    state.PauseTiming();
    TopoDS_Shape shape = part(static_cast<int>(state.range(0)));
    BRepTools::Clean(shape);
    state.ResumeTiming();
    cpu.start();
    BRepMesh_IncrementalMesh(shape, 0.05, false, 0.3, true);
    Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
    algo->Load(shape);
    algo->Projector(HLRAlgo_Projector(viewAxes(static_cast<int>(state.range(1)))));
    algo->Update();
    HLRBRep_PolyHLRToShape result;
    result.Update(algo);
    benchmark::DoNotOptimize(result.VCompound());
    benchmark::DoNotOptimize(result.OutLineVCompound());
    if (!iso) {
      benchmark::DoNotOptimize(result.HCompound());
      benchmark::DoNotOptimize(result.OutLineHCompound());
    }
    cpu.stop();
  }
  label(state);
}

// Construction (the copies) to the final result's arrival on this thread;
// beside it the time of the copies, when the preview arrived and how often it
// came before the final.
void runJob(benchmark::State& state, bool exact) {
  const TopoDS_Shape& shape = part(static_cast<int>(state.range(0)));
  double previewMs = 0, copiesMs = 0;
  int previews = 0;
  CpuCounter cpu(state);
  for (auto _ : state) {
    cpu.start();
    const auto started = std::chrono::steady_clock::now();
    ProjectionJob job(shape, static_cast<int>(state.range(1)), true, exact);
    copiesMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Waits without spinning, so that this thread leaves the cores to the job.
    QEventLoop loop;
    QObject::connect(&job, &ProjectionJob::delivered, [&](const ViewProjection&, bool preview) {
      if (!preview) {
        loop.quit();
        return;
      }
      ++previews;
      previewMs +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    });
    QObject::connect(&job, &ProjectionJob::failed, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    cpu.stop();
  }
  // The preview's thread may still run: let it end outside the next timing.
  while (ProjectionJob::runningThreads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  state.counters["preview_ms"] = previews ? previewMs / previews : 0.0;
  state.counters["previews"] = previews;
  state.counters["copies_ms"] = copiesMs / static_cast<double>(state.iterations());
  label(state);
}

void BM_job_exact(benchmark::State& state) {
  runJob(state, true);
}
void BM_job_polygonal(benchmark::State& state) {
  runJob(state, false);
}

// The job's preview on its own: the copy it meshes and the projection.
void BM_preview(benchmark::State& state) {
  const TopoDS_Shape& shape = part(static_cast<int>(state.range(0)));
  CpuCounter cpu(state);
  for (auto _ : state) {
    cpu.start();
    const TopoDS_Shape copy = detail::copyTopology(shape);
    benchmark::DoNotOptimize(detail::projectView(copy, static_cast<int>(state.range(1)), true, false,
                                                 detail::previewOptions(copy)));
    cpu.stop();
  }
  label(state);
}

void cases(benchmark::internal::Benchmark* b) {
  // The minimum beside the median: on a shared machine other load only ever
  // adds time.
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min",
                       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  for (int which : {0, 1})
    for (int view : {int(ViewFront), int(ViewIso)}) b->Args({which, view});
}

BENCHMARK(BM_projectView_exact)->Apply(cases);
BENCHMARK(BM_bare_HLRBRep_Algo)->Apply(cases);
BENCHMARK(BM_job_exact)->Apply(cases);
BENCHMARK(BM_projectView_polygonal)->Apply(cases);
BENCHMARK(BM_bare_mesh_PolyAlgo)->Apply(cases);
BENCHMARK(BM_job_polygonal)->Apply(cases);
BENCHMARK(BM_preview)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
