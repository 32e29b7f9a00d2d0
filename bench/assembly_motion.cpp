// The assembly motion tools side by side with the bare kernel work they do:
// - collisions of 200 components (100 shaft–bush pairs, half of them
//   overlapping): the study's pair texts against a loop of box test, Boolean
//   common and volume over the same bodies;
// - one explode-slider step on 200 components against SetLocation of the same
//   presentations, each with one redraw, and the step without drawing;
// - one motion step on a stack of 20 components held by mates against the
//   bare mate solve plus SetLocation of the presentations.
// Needs an X server: xvfb-run -a build/bench/bench_assembly_motion
#include "app/WindowModules.h"
#include "app/assembly/ExplodeDialog.h"
#include "app/assembly/MotionDialog.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "io/ShapeBlob.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

#include <AIS_InteractiveContext.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSlider>

#include <cmath>
#include <memory>

namespace {

using tvk::app::MainWindow;
using tvk::model::Component;
using tvk::model::Document;

TopoDS_Shape cylinder(double x, double radius, double height) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 0, 0), gp::DZ()), radius, height).Shape();
}

// Shaft i and its bush side by side at x = 100 i; every other bush's bore is
// narrower than the shaft.
Document& collisionDocument() {
  static Document* const document = [] {
    auto* doc = new Document;
    for (int i = 0; i < 100; ++i) {
      const double x = 100.0 * i;
      const double bore = i % 2 == 0 ? 4.5 : 5.5;
      const TopoDS_Shape bush = BRepAlgoAPI_Cut(cylinder(x, 10, 20), cylinder(x, bore, 20)).Shape();
      for (const auto& [component, shape] :
           {std::pair{2 * i + 1, cylinder(x, 5, 40)}, std::pair{2 * i + 2, bush}}) {
        Component c;
        c.id = component;
        c.name = QStringLiteral("%1:%2")
                     .arg(component % 2 ? QStringLiteral("Welle") : QStringLiteral("Buchse"))
                     .arg(i + 1);
        doc->components.push_back(c);
        const int id = tvk::model::componentBodyId(component, 0);
        doc->finalState.bodies[id].id = id;
        doc->finalState.bodies[id].shape = shape;
      }
    }
    return doc;
  }();
  return *document;
}

void BM_FindCollisions200(benchmark::State& state) {
  const Document& document = collisionDocument();
  for (auto _ : state) {
    const QStringList texts = tvk::app::componentCollisions(document);
    if (texts.size() != 50) state.SkipWithError("50 pairs expected");
    benchmark::DoNotOptimize(texts);
  }
}

void BM_BareBoxCommonVolume200(benchmark::State& state) {
  const Document& document = collisionDocument();
  std::vector<TopoDS_Shape> shapes;
  for (const auto& [id, body] : document.finalState.bodies) shapes.push_back(body.shape);
  for (auto _ : state) {
    std::vector<Bnd_Box> boxes(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) BRepBndLib::Add(shapes[i], boxes[i], true);
    int hits = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i)
      for (std::size_t j = i + 1; j < shapes.size(); ++j) {
        if (boxes[i].IsOut(boxes[j])) continue;
        BRepAlgoAPI_Common common(shapes[i], shapes[j]);
        if (!common.IsDone()) continue;
        GProp_GProps props;
        BRepGProp::VolumeProperties(common.Shape(), props);
        if (std::abs(props.Mass()) > 0.001) ++hits;
      }
    if (hits != 50) state.SkipWithError("50 pairs expected");
  }
}

std::unique_ptr<MainWindow> shownWindow() {
  auto window = std::make_unique<MainWindow>();
  tvk::bench::showWindowWithViewer(*window, *window->context().viewer());
  return window;
}

Component embedded(int id, const QString& name, const TopoDS_Shape& shape) {
  Component c;
  c.id = id;
  c.name = name;
  c.embedded = tvk::io::shapeToBlob(shape);
  return c;
}

// 200 boxes in a 20 × 10 grid, all fixed.
MainWindow& explodeWindow() {
  static MainWindow* const window = [] {
    auto shown = shownWindow();
    Document& document = shown->context().document()->document();
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 20, 20).Shape();
    for (int i = 0; i < 200; ++i) {
      Component c = embedded(++document.nextId, QStringLiteral("Block:%1").arg(i + 1), box);
      c.m[3] = 40.0 * (i % 20);
      c.m[7] = 40.0 * (i / 20);
      c.grounded = true;
      document.components.push_back(c);
    }
    shown->context().document()->commit(QStringLiteral("Baugruppe"));
    shown->context().viewer()->fitAll(false);
    return shown.release();
  }();
  return *window;
}

void BM_ExplodeStep200(benchmark::State& state) {
  MainWindow& window = explodeWindow();
  tvk::app::ExplodeDialog dialog(window.context().scene(), &window);
  const bool draw = state.range(0) != 0;
  int v = 0;
  for (auto _ : state) {
    v = v == 100 ? 0 : v + 1;
    dialog.slider()->setValue(v);
    // The scene catches up as at the next turn of the event loop.
    window.context().scene()->flush();
    if (draw) window.context().viewer()->view->Redraw();
  }
  window.context().scene()->setExplodeFactor(0);
}

void BM_BareSetLocationRedraw200(benchmark::State& state) {
  MainWindow& window = explodeWindow();
  const Handle(AIS_InteractiveContext)& context = window.context().viewer()->context;
  int v = 0;
  for (auto _ : state) {
    v = v == 100 ? 0 : v + 1;
    for (const auto& [id, object] : window.context().scene()->bodyObjects()) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(0.01 * v * (id % 1000), 0.01 * v, 0));
      context->SetLocation(object, TopLoc_Location(move));
    }
    window.context().viewer()->view->Redraw();
  }
  for (const auto& [id, object] : window.context().scene()->bodyObjects())
    context->SetLocation(object, TopLoc_Location());
}

tvk::model::GeomSignature face(const TopoDS_Shape& shape, double z) {
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const tvk::model::GeomSignature s = tvk::model::computeSignature(ex.Current());
    if (std::abs(s.point[2] - z) < 1e-6 && std::abs(std::abs(s.direction[2]) - 1) < 1e-6) return s;
  }
  return {};
}

// A fixed base and 19 blocks stacked on it by planar mates, each block
// starting off its place; the first mate drives the stack.
MainWindow& linkageWindow() {
  static MainWindow* const window = [] {
    auto shown = shownWindow();
    Document& document = shown->context().document()->document();
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    for (int i = 1; i <= 20; ++i) {
      Component c = embedded(i, QStringLiteral("Glied:%1").arg(i), box);
      c.grounded = i == 1;
      c.m[3] = 3.0 * i;
      c.m[11] = 12.0 * (i - 1);
      document.components.push_back(c);
    }
    for (int i = 1; i < 20; ++i) {
      tvk::model::Mate mate;
      mate.id = 100 + i;
      mate.type = QStringLiteral("planar");
      mate.value = QStringLiteral("2");
      mate.a = {i, face(box, 10)};
      mate.b = {i + 1, face(box, 0)};
      mate.name = QStringLiteral("Planar %1").arg(i);
      document.mates.push_back(mate);
    }
    document.nextId = 200;
    shown->context().document()->commit(QStringLiteral("Gestänge"));
    shown->context().viewer()->fitAll(false);
    return shown.release();
  }();
  return *window;
}

void BM_MotionStep20(benchmark::State& state) {
  MainWindow& window = linkageWindow();
  auto* dialog = new tvk::app::MotionDialog(&window.context(), &window);
  dialog->checkBox()->setChecked(state.range(0) != 0);
  window.context().scene()->flush();
  const std::map<int, Handle(AIS_Shape)> before = window.context().scene()->bodyObjects();
  int v = 0;
  double recompute = 0;
  for (auto _ : state) {
    v = v == 1000 ? 0 : v + 25;
    dialog->applyPosition(v / 1000.0);
    recompute += window.context().document()->rebuildMs();
    // The scene catches up as at the next turn of the event loop; the frame
    // itself is drawn later.
    window.context().scene()->flush();
  }
  // The document's own share (mate solve and placement) of each step.
  state.counters["recompute_ms"] = benchmark::Counter(recompute, benchmark::Counter::kAvgIterations);
  if (window.context().scene()->bodyObjects() != before)
    state.SkipWithError("a step made the presentations anew");
  delete dialog;
}

void BM_BareSolvePlusSetLocation20(benchmark::State& state) {
  MainWindow& window = linkageWindow();
  Document& document = window.context().document()->document();
  const Handle(AIS_InteractiveContext)& context = window.context().viewer()->context;
  const QString saved = document.mates[0].value;
  int v = 0;
  for (auto _ : state) {
    v = v == 1000 ? 0 : v + 25;
    document.mates[0].value = QString::number(2 + 20.0 * v / 1000, 'g', 10);
    document.solveMates(nullptr);
    for (const auto& [id, object] : window.context().scene()->bodyObjects())
      if (const Component* c = document.findComponent(tvk::model::componentOfBody(id)))
        context->SetLocation(object, TopLoc_Location(c->trsf()));
  }
  document.mates[0].value = saved;
  window.context().document()->rebuild();
}

BENCHMARK(BM_FindCollisions200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareBoxCommonVolume200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExplodeStep200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSetLocationRedraw200)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MotionStep20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSolvePlusSetLocation20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
