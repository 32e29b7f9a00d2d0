// The mate solver on N cubes, each held by three mates (planar on the top
// face, flush on two side faces) either to the one below, a stack whose
// errors pass down the whole chain, or to the grounded first cube, a star.
// Every free cube starts a little turned and shifted.
#include <benchmark/benchmark.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <OSD.hxx>
#include <TopExp_Explorer.hxx>
#include <array>
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

namespace {

using namespace tvk::model;

// The face of the cube whose signature lies nearest the point and direction.
GeomSignature face(const TopoDS_Shape& cube, const std::array<double, 3>& point,
                   const std::array<double, 3>& direction) {
  GeomSignature best;
  double bestDistance = 1e300;
  for (TopExp_Explorer ex(cube, TopAbs_FACE); ex.More(); ex.Next()) {
    const GeomSignature s = computeSignature(ex.Current());
    double d = 0;
    for (std::size_t i = 0; i < 3; ++i)
      d += std::pow(s.point[i] - point[i], 2) + std::pow(s.direction[i] - direction[i], 2);
    if (d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}

struct Stack {
  Document doc;
  std::vector<gp_Trsf> starts;

  Stack(int n, bool chained) {
    const TopoDS_Shape cube = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    const QString blob = tvk::io::shapeToBlob(cube);
    const GeomSignature top = face(cube, {5, 5, 10}, {0, 0, 1});
    const GeomSignature bottom = face(cube, {5, 5, 0}, {0, 0, -1});
    const GeomSignature left = face(cube, {0, 5, 5}, {-1, 0, 0});
    const GeomSignature front = face(cube, {5, 0, 5}, {0, -1, 0});
    for (int i = 1; i <= n; ++i) {
      Component c;
      c.id = i;
      c.name = QStringLiteral("Würfel %1").arg(i);
      c.embedded = blob;
      c.grounded = i == 1;
      gp_Trsf tilt;
      tilt.SetRotation(gp_Ax1(gp_Pnt(5, 5, 5), gp_Dir(1, 2, 3)), 0.05 * (i % 5));
      gp_Trsf shift;
      shift.SetTranslation(gp_Vec(0.5 * (i % 3), -0.4 * (i % 4), (chained ? 10.0 * (i - 1) : 10.0) + 0.7));
      c.setPlacement(shift * tilt);
      starts.push_back(c.trsf());
      doc.components.push_back(c);
      if (i == 1) continue;
      const auto mate = [&](const char* type, const GeomSignature& a, const GeomSignature& b) {
        Mate m;
        m.type = QString::fromLatin1(type);
        m.value = QStringLiteral("0");
        m.a.comp = chained ? i - 1 : 1;
        m.a.sig = a;
        m.b.comp = i;
        m.b.sig = b;
        doc.mates.push_back(m);
      };
      mate("planar", top, bottom);
      mate("flush", left, left);
      mate("flush", front, front);
    }
  }

  void reset() {
    for (std::size_t i = 0; i < starts.size(); ++i) doc.components[i].setPlacement(starts[i]);
  }
};

void solve(benchmark::State& state, bool chained) {
  Stack stack(int(state.range(0)), chained);
  bool solved = true;
  for (auto _ : state) {
    state.PauseTiming();
    stack.reset();
    state.ResumeTiming();
    solved = stack.doc.solveMates(nullptr);
  }
  if (!solved) state.SkipWithError("the mates were not solved");
}

void BM_MateSolveStack(benchmark::State& state) {
  solve(state, true);
}
void BM_MateSolveStar(benchmark::State& state) {
  solve(state, false);
}

}  // namespace

BENCHMARK(BM_MateSolveStack)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MateSolveStar)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  OSD::SetSignal(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
