// The lattice feature on a 60 mm cube: with a 6 mm body-centred cell, which
// exceeds the strut limit and is refused by counting alone, and with a 12 mm
// cell, which is built inside a 1 mm skin. Beside it the bare kernel work of
// the second: one parallel fuse of the same struts and node spheres.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Bnd_Box.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <set>

#include "KernelBenchmarks.h"
#include "model/Document.h"
#include "model/ShapeOps.h"
#include "model/builders/LatticeCells.h"

namespace {

using namespace tvk::model;

struct Part {
  Document doc;
  Feature* lattice = nullptr;

  explicit Part(const char* cell) {
    doc.addFeature(QStringLiteral("box"), QJsonObject{{"length", "60"}, {"width", "60"}, {"height", "60"}},
                   -1);
    lattice = doc.addFeature(
        QStringLiteral("lattice"),
        QJsonObject{
            {"body", QJsonArray{100}}, {"type", "bcc"}, {"cell", cell}, {"strut", "1.6"}, {"skin", "1"}},
        -1);
  }
};

void BM_LatticeRefused(benchmark::State& state) {
  Part part("6");
  for (auto _ : state) {
    part.doc.clearCache();
    part.doc.recompute();
  }
  state.SetLabel(part.lattice->error.toStdString());
}

void BM_LatticeBuilt(benchmark::State& state) {
  Part part("12");
  for (auto _ : state) {
    part.doc.clearCache();
    part.doc.recompute();
  }
  if (!part.lattice->error.isEmpty()) state.SkipWithError(part.lattice->error.toStdString().c_str());
  state.SetLabel(part.lattice->warning.toStdString());
}

// The struts and nodes of the 12 mm cell, made as the feature makes them, in
// one fuse: the kernel's share of the feature's work.
void BM_KernelFuseOfTheTruss(benchmark::State& state) {
  Bnd_Box box;
  addToBox(BRepPrimAPI_MakeBox(gp_Pnt(-30, -30, 0), 60, 60, 60).Shape(), box);
  const LatticeGrid grid(box, 12);
  const double r = 0.8, node = 2.0 * r, trim = 0.92 * node;
  TopTools_ListOfShape arguments, tools;
  std::set<std::array<long long, 3>> nodes;
  for (long long i = 0; i <= grid.count[0]; ++i)
    for (long long j = 0; j <= grid.count[1]; ++j)
      for (long long k = 0; k <= grid.count[2]; ++k)
        for (const LatticeSegment& s : unitCell(QStringLiteral("bcc"))) {
          const gp_Pnt a = grid.point(s.from, i, j, k), b = grid.point(s.to, i, j, k);
          if (!grid.inside(a) || !grid.inside(b)) continue;
          const gp_Dir u(gp_Vec(a, b));
          (arguments.IsEmpty() ? arguments : tools)
              .Append(BRepPrimAPI_MakeCylinder(gp_Ax2(a.Translated(gp_Vec(u) * trim), u), r,
                                               a.Distance(b) - 2 * trim)
                          .Shape());
          for (const gp_Pnt& p : {a, b})
            if (nodes
                    .insert(
                        {std::llround(p.X() * 1000), std::llround(p.Y() * 1000), std::llround(p.Z() * 1000)})
                    .second)
              tools.Append(BRepPrimAPI_MakeSphere(p, node).Shape());
        }
  for (auto _ : state) {
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(arguments);
    fuse.SetTools(tools);
    fuse.SetRunParallel(Standard_True);
    fuse.Build();
    if (!fuse.IsDone()) state.SkipWithError("fuse failed");
  }
  state.counters["solids"] = double(arguments.Extent() + tools.Extent());
}

}  // namespace

BENCHMARK(BM_LatticeRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatticeBuilt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KernelFuseOfTheTruss)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
