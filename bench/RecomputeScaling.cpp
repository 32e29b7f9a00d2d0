// How recompute grows with the length of the history: N boxes and cylinders,
// each a new body, the first one's height given by the parameter Q and the
// last one's by P. Measured: a recompute after editing P, and after editing Q
// (the effect stays in the first body, so the later results stand), the last
// feature's own build, a recompute with nothing changed (also right after
// loading the saved part and recomputing it once), a recompute from scratch,
// and a macro that adds N boxes one feature line at a time (each line
// recomputes). The bare kernel making the same solids is measured beside them,
// alone and with the work a recompute must do for each new body.
#include <benchmark/benchmark.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <OSD.hxx>
#include <QDir>
#include <QFile>
#include <TopExp_Explorer.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <map>
#include <memory>

#include "model/Document.h"
#include "model/macro/Macro.h"

namespace {

using namespace tvk::model;

constexpr double kSpacing = 60;  // apart from each other: every solid stays a body of its own

QString mm(double value) {
  return QStringLiteral("%1 mm").arg(value);
}

struct History {
  Document doc;

  explicit History(int n) {
    Parameter p;
    p.name = "P";
    p.expr = "20 mm";
    doc.parameters.push_back(p);
    p.name = "Q";
    doc.parameters.push_back(p);
    for (int i = 0; i < n; ++i) {
      QJsonObject params{{"x", mm(kSpacing * i)}};
      if (i == 0) params.insert("height", "Q");
      if (i + 1 == n) params.insert("height", "P");
      doc.addFeature(i % 2 ? QStringLiteral("cylinder") : QStringLiteral("box"), params, -1);
    }
    if (doc.recompute() != 0) throw std::runtime_error("a feature failed");
  }
};

// Edits P (the last feature's height) or Q (the first's) to a value never
// seen before, so that its user always misses the cache.
void editParameter(benchmark::State& state, std::size_t parameter) {
  History h(int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    h.doc.parameters[parameter].expr = mm(20 + 0.001 * ++round);
    benchmark::DoNotOptimize(h.doc.recompute());
  }
  for (const auto& f : h.doc.features)
    if (!f->error.isEmpty()) state.SkipWithError("a feature failed");
}

void BM_EditParameterOfLast(benchmark::State& state) {
  editParameter(state, 0);
}

void BM_EditParameterOfFirst(benchmark::State& state) {
  editParameter(state, 1);
}

// What a probe that opens the saved part and recomputes twice sees on the second.
void BM_UnchangedAfterLoad(benchmark::State& state) {
  const QString path =
      QDir::temp().filePath(QStringLiteral("tvk-bench-unchanged-%1.tvk").arg(state.range(0)));
  if (!History(int(state.range(0))).doc.saveDocument(path)) state.SkipWithError("not saved");
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<Document>();
    if (!doc->loadDocument(path)) state.SkipWithError("not loaded");
    doc->recompute();
    state.ResumeTiming();
    benchmark::DoNotOptimize(doc->recompute());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  QFile::remove(path);
}

void BM_LastFeatureOwnBuild(benchmark::State& state) {
  History h(int(state.range(0)));
  Feature& last = *h.doc.features.back();
  const BuildState before = h.doc.stateBefore(int(h.doc.features.size()) - 1);
  for (auto _ : state) {
    BuildState s = before;
    h.doc.buildFeature(last, s);
    benchmark::DoNotOptimize(s);
  }
}

void BM_Unchanged(benchmark::State& state) {
  History h(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(h.doc.recompute());
}

// The first recompute with nothing changed right after a full one (from an
// emptied cache), as a probe that rebuilds and then asks again sees it.
void BM_FirstUnchangedAfterFull(benchmark::State& state) {
  History h(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    h.doc.clearCache();
    h.doc.recompute();
    state.ResumeTiming();
    benchmark::DoNotOptimize(h.doc.recompute());
  }
}

void BM_FromScratch(benchmark::State& state) {
  History h(int(state.range(0)));
  for (auto _ : state) {
    h.doc.clearCache();
    benchmark::DoNotOptimize(h.doc.recompute());
  }
}

void BM_MacroAddingBoxes(benchmark::State& state) {
  QString text;
  for (int i = 0; i < state.range(0); ++i) text += QStringLiteral("feature box x=%1\n").arg(kSpacing * i);
  for (auto _ : state) {
    Document doc;
    MacroHost host;
    QString error;
    if (!runMacro(doc, text, &host, &error, nullptr)) state.SkipWithError(error.toStdString().c_str());
  }
}

// The same solids straight from the kernel.
void BM_KernelSolids(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < state.range(0); ++i) {
      const gp_Ax2 frame(gp_Pnt(kSpacing * i, 0, 0), gp::DZ());
      if (i % 2)
        benchmark::DoNotOptimize(BRepPrimAPI_MakeCylinder(frame, 15, 40).Shape());
      else
        benchmark::DoNotOptimize(BRepPrimAPI_MakeBox(frame, 50, 30, 20).Shape());
    }
}

// What a recompute must do for each new body beyond the kernel's solid, with
// plain kernel calls and standard containers: the solid placed on its plane
// (a box centred on the placement point), the test that it has faces, the
// tool record of its feature, and the body itself with its id (feature id ×
// 100, the first free), default name and owner. The model a run makes stays
// until the next run replaces it, as a document keeps its bodies; its solids
// are freed then. No validity check: a recompute trusts the kernel's
// primitives, and no contact test: a new body is combined with nothing.
void BM_KernelBodies(benchmark::State& state) {
  std::map<int, Body> bodies;
  std::map<int, ToolRecord> tools;
  const gp_Ax3 plane;  // the origin's XY plane
  for (auto _ : state) {
    std::map<int, Body> madeBodies;
    std::map<int, ToolRecord> madeTools;
    int counter = 0;
    for (int i = 0; i < state.range(0); ++i) {
      const int feature = i + 1;
      const gp_Pnt point = plane.Location().Translated(gp_Vec(plane.XDirection()) * (kSpacing * i));
      TopoDS_Shape solid;
      if (i % 2) {
        solid =
            BRepPrimAPI_MakeCylinder(gp_Ax2(point, plane.Direction(), plane.XDirection()), 15, 40).Shape();
      } else {
        const gp_Pnt corner =
            point.Translated(gp_Vec(plane.XDirection()) * -25 + gp_Vec(plane.YDirection()) * -15);
        solid =
            BRepPrimAPI_MakeBox(gp_Ax2(corner, plane.Direction(), plane.XDirection()), 50, 30, 20).Shape();
      }
      if (!TopExp_Explorer(solid, TopAbs_FACE).More()) state.SkipWithError("no faces");
      madeTools[feature] = ToolRecord{solid, QStringLiteral("new"), {}};
      Body body;
      body.owner = feature;
      body.id = feature * 100;
      while (madeBodies.count(body.id)) ++body.id;
      body.shape = solid;
      body.name = QStringLiteral("Körper %1").arg(++counter);
      const int id = body.id;
      madeBodies.emplace(id, std::move(body));
    }
    bodies = std::move(madeBodies);
    tools = std::move(madeTools);
    benchmark::DoNotOptimize(bodies);
  }
}

}  // namespace

BENCHMARK(BM_EditParameterOfLast)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditParameterOfFirst)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedAfterLoad)->Arg(100)->Arg(500)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastFeatureOwnBuild)->Arg(10)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unchanged)->Arg(100)->Arg(400)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstUnchangedAfterFull)->Arg(500)->Arg(1000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromScratch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MacroAddingBoxes)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSolids)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBodies)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  OSD::SetSignal(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
