// The milling panel finding its faces again before a computation: refresh of
// one drilling operation over the 400 hole faces of a plate, beside the bare
// loop of findBySignature over the same references, and beside one index of
// the body's faces searched for each reference. Each runs in alternating
// pairs; the bare loop alone takes minutes (--benchmark_filter=Index skips it).
#include "WidgetBenchmarks.h"
#include "app/manufacturing/CamPanelWidget.h"
#include "app/shell/DocumentController.h"
#include "bench/CamParts.h"
#include "bench/PairedTiming.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QJsonArray>

#include <cstdlib>
#include <functional>

namespace {

using namespace tvk;

// A 420 × 420 × 10 plate with 20 × 20 holes of ⌀5.
TopoDS_Shape plate() {
  TopTools_ListOfShape tools;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      tools.Append(
          BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20 + 20 * i, 20 + 20 * j, -1), gp::DZ()), 2.5, 12).Shape());
  return bench::cutAll(BRepPrimAPI_MakeBox(420, 420, 10).Shape(), tools);
}

struct Part {
  app::DocumentController controller;
  QJsonArray refs;
  Part() {
    model::Body body;
    body.id = 1;
    body.shape = plate();
    controller.document().finalState.bodies[body.id] = body;
    for (TopExp_Explorer ex(body.shape, TopAbs_FACE); ex.More(); ex.Next())
      if (BRepAdaptor_Surface(TopoDS::Face(ex.Current())).GetType() == GeomAbs_Cylinder)
        refs.append(model::Document::faceRef(1, TopoDS::Face(ex.Current())));
    controller.document().cam = QJsonObject{
        {"body", 1},
        {"ops", QJsonArray{QJsonObject{
                    {"kind", 3}, {"faces", refs}, {"tool", QJsonObject{{"type", 1}, {"d", 5}}}}}}};
  }
};

// The panel's refresh beside the bare lookups, given the plate and the
// references of its hole faces.
void refreshBeside(benchmark::State& state,
                   const std::function<void(const TopoDS_Shape& body, const QJsonArray& refs)>& bare) {
  Part part;
  app::CamPanelWidget panel(
      {.controller = &part.controller, .scene = nullptr, .viewer = nullptr, .toast = {}}, nullptr);
  const TopoDS_Shape& body = part.controller.document().finalState.bodies.at(1).shape;
  bench::paired(
      state,
      [&] {
        cam::Setup setup;
        std::vector<cam::Operation> ops;
        TopoDS_Shape shape;
        QString error;
        if (!panel.refresh(setup, ops, shape, error) || ops.front().faces.size() != 400) std::abort();
      },
      [&] { bare(body, part.refs); });
  state.counters["faces"] = part.refs.size();
}

model::GeomSignature signatureOf(const QJsonValue& ref) {
  return model::signatureFromJson(ref.toObject().value("sig").toObject());
}

void BM_RefreshOf400HoleFaces(benchmark::State& state) {
  refreshBeside(state, [](const TopoDS_Shape& body, const QJsonArray& refs) {
    for (const QJsonValue& ref : refs)
      if (model::findBySignature(body, signatureOf(ref)).IsNull()) std::abort();
  });
}
BENCHMARK(BM_RefreshOf400HoleFaces)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same refresh beside the least the lookups can cost: the body's faces
// indexed once, then the 400 references found in the index.
void BM_RefreshBesideOneIndex(benchmark::State& state) {
  refreshBeside(state, [](const TopoDS_Shape& body, const QJsonArray& refs) {
    const model::SignatureIndex index(body, model::GeomSignature::Face);
    for (const QJsonValue& ref : refs)
      if (index.find(signatureOf(ref)).IsNull()) std::abort();
  });
}
BENCHMARK(BM_RefreshBesideOneIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("XDG_CONFIG_HOME", "/tmp/tarvik-bench-cam-settings", 1);
  tvk::bench::takePairCount(argc, argv);
  return runWidgetBenchmarks(argc, argv);
}
