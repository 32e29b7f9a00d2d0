// The path from a change to the view, beside the bare work it has to do:
// - a visibility toggle of 1 000 bodies (all hidden, then all shown again)
//   through the document and one scene refresh, against the kernel's own
//   erase and display of the scene's own presentations with the same
//   selection modes and redraw request; the toggle must not mesh or compute
//   the presentations anew;
// - the same toggle of one body among them, named as the document
//   controller names it, against the kernel's erase and display of that one
//   presentation;
// - a parameter edit of the last feature of a 200-feature part through the
//   document controller (one undo step, one recompute) and one scene
//   refresh, against the model's recompute and one new presentation of the
//   changed body.
// Needs an X server: xvfb-run -a build/bench/bench_edit_refresh
#include "app/shell/DocumentController.h"
#include "app/view/DocumentSource.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/PairedTiming.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <AIS_Shape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <Graphic3d_Group.hxx>
#include <PrsMgr_Presentation.hxx>
#include <SelectMgr_SelectionManager.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using tvk::app::Scene;
using tvk::app::SceneLayer;
using tvk::app::Viewer;

std::unique_ptr<Viewer> shownViewer() {
  auto viewer = std::make_unique<Viewer>();
  tvk::bench::showViewer(*viewer);
  return viewer;
}

tvk::app::DocumentSource sourceOf(tvk::model::Document& document) {
  return {[&document]() -> tvk::model::Document& { return document; }, [] { return QString(); },
          [] { return 0.0; }};
}

// The first face's triangulation: a new one means the body was meshed anew.
const Poly_Triangulation* firstMesh(const TopoDS_Shape& shape) {
  TopLoc_Location location;
  return BRep_Tool::Triangulation(TopoDS::Face(TopExp_Explorer(shape, TopAbs_FACE).Current()), location)
      .get();
}

// The first group of the shown presentation: computing the presentation
// again clears its groups and makes new ones.
const Graphic3d_Group* firstGroup(const Handle(AIS_Shape) & object) {
  for (const Handle(PrsMgr_Presentation) & presentation : object->Presentations())
    if (presentation->Mode() == object->DisplayMode() && !presentation->Groups().IsEmpty())
      return presentation->Groups().First().get();
  return nullptr;
}

// What a toggle must leave of a body's presentation: the very object with
// its mesh and computed groups, shown and pickable by faces and edges.
struct KeptPresentation {
  KeptPresentation(const Scene& scene, int id)
      : id(id), object(scene.bodyObject(id)), mesh(firstMesh(object->Shape())), group(firstGroup(object)) {}
  // Null when all of it holds.
  const char* fault(const Scene& scene, const Handle(AIS_InteractiveContext) & context) const {
    if (scene.bodyObject(id) != object || firstMesh(object->Shape()) != mesh || firstGroup(object) != group)
      return "the toggle meshed or computed the presentation anew";
    const Handle(SelectMgr_SelectionManager)& selection = context->SelectionManager();
    if (!context->IsDisplayed(object) || !selection->IsActivated(object, 4) ||
        !selection->IsActivated(object, 2))
      return "a body shown again is not pickable by its faces and edges";
    return nullptr;
  }
  int id;
  Handle(AIS_Shape) object;
  const Poly_Triangulation* mesh;
  const Graphic3d_Group* group;
};

// A thousand boxes in rows of 32, shown.
struct ShownBoxes {
  ShownBoxes() {
    for (int i = 0; i < 1000; ++i) {
      const int id = (i + 1) * 100 + 1;
      document.finalState.bodies[id].id = id;
      document.finalState.bodies[id].shape =
          BRepPrimAPI_MakeBox(gp_Pnt(15.0 * (i % 32), 15.0 * (i / 32), 0), 10, 10, 10).Shape();
    }
    scene.rebuild();
  }
  const std::unique_ptr<Viewer> viewer = shownViewer();
  tvk::model::Document document;
  Scene scene{viewer.get(), sourceOf(document)};
};

void BM_VisibilityToggle1000(benchmark::State& state) {
  ShownBoxes boxes;
  const std::unique_ptr<Viewer>& viewer = boxes.viewer;
  tvk::model::Document& document = boxes.document;
  Scene& scene = boxes.scene;
  const KeptPresentation first(scene, scene.bodyObjects().begin()->first);
  // Every body has its mark, as after the first toggle.
  for (const auto& [id, body] : std::as_const(document.finalState.bodies)) document.hidden[id] = false;
  const auto ours = [&] {
    for (const bool hidden : {true, false}) {
      for (auto& [id, mark] : document.hidden) mark = hidden;
      scene.markDirty(SceneLayer::Visibility);
      scene.flush();
    }
  };

  // The kernel's redisplay of the very presentations the scene shows, with
  // the selection modes of the scene's filter (faces and edges) and the
  // same one redraw request at the end: what a toggle cannot do without.
  std::vector<Handle(AIS_Shape)> objects;
  for (const auto& [id, shown] : scene.bodyObjects()) objects.push_back(shown);
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  const auto bare = [&] {
    for (const Handle(AIS_Shape) & shape : objects) context->Erase(shape, false);
    viewer->requestRedraw();
    for (const Handle(AIS_Shape) & shape : objects) {
      context->Display(shape, shape->DisplayMode(), 4, false);
      context->SetSelectionModeActive(shape, 2, true, AIS_SelectionModesConcurrency_Multiple, false);
    }
    viewer->requestRedraw();
  };
  tvk::bench::paired(state, ours, bare);
  if (const char* fault = first.fault(scene, context)) state.SkipWithError(fault);
}
BENCHMARK(BM_VisibilityToggle1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One body among 1 000 hidden and shown again, named as the document
// controller names it, against the kernel's erase and display of that one
// presentation: the other 999 must cost nothing.
void BM_VisibilityToggleOneOf1000(benchmark::State& state) {
  ShownBoxes boxes;
  const std::unique_ptr<Viewer>& viewer = boxes.viewer;
  tvk::model::Document& document = boxes.document;
  Scene& scene = boxes.scene;
  const int toggled = 50101;
  const KeptPresentation kept(scene, toggled);
  const Handle(AIS_Shape)& object = kept.object;
  const std::map<int, Handle(AIS_Shape)> shownBefore = scene.bodyObjects();
  const std::vector<int> named{toggled};
  const auto ours = [&] {
    for (const bool hidden : {true, false}) {
      document.hidden[toggled] = hidden;
      scene.markBodies(SceneLayer::Visibility, named);
      scene.flush();
    }
  };
  const Handle(AIS_InteractiveContext)& context = viewer->context;
  const auto bare = [&] {
    context->Erase(object, false);
    viewer->requestRedraw();
    context->Display(object, object->DisplayMode(), 4, false);
    context->SetSelectionModeActive(object, 2, true, AIS_SelectionModesConcurrency_Multiple, false);
    viewer->requestRedraw();
  };
  // Checked before timing, so that both sides do the same work.
  ours();
  if (scene.bodyObjects() != shownBefore || scene.bodyObject(toggled) != object) {
    state.SkipWithError("the named toggle left a different scene");
    return;
  }
  tvk::bench::paired(state, ours, bare);
  if (const char* fault = kept.fault(scene, context)) state.SkipWithError(fault);
}
BENCHMARK(BM_VisibilityToggleOneOf1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParameterEdit200(benchmark::State& state) {
  const std::unique_ptr<Viewer> viewer = shownViewer();
  tvk::app::DocumentController controller;
  tvk::model::Document& document = controller.document();
  for (int i = 0; i < 200; ++i)
    document.addFeature(QStringLiteral("box"),
                        {{"length", "10 mm"},
                         {"width", "10 mm"},
                         {"height", "10 mm"},
                         {"x", QStringLiteral("%1 mm").arg(15 * (i % 20))},
                         {"y", QStringLiteral("%1 mm").arg(15 * (i / 20))}},
                        -1);
  controller.commit(QStringLiteral("Quader erstellen"));
  Scene scene(viewer.get(), tvk::app::DocumentSource::of(&controller));
  QObject::connect(&controller, &tvk::app::DocumentController::changed, &scene,
                   [&scene](int) { scene.markDirty(SceneLayer::Document | SceneLayer::Visibility); });
  scene.rebuild();
  const int last = document.features.back()->id;
  int step = 0;
  const auto ours = [&] {
    const QString length = QStringLiteral("%1 mm").arg(11 + step++ % 2);
    controller.apply({tvk::app::Edit::Features, QStringLiteral("Quader bearbeiten"),
                      [last, length](tvk::model::Document& d) {
                        d.findFeature(last)->params.insert(QStringLiteral("length"), length);
                      }});
    scene.flush();
  };
  // The same edit straight on the model, and one new presentation of the
  // changed body.
  tvk::model::Document bareDocument;
  bareDocument.fromJson(document.toJson());
  bareDocument.recompute();
  Handle(AIS_Shape) shown;
  const auto bare = [&] {
    const QString length = QStringLiteral("%1 mm").arg(11 + step++ % 2);
    bareDocument.findFeature(last)->params.insert(QStringLiteral("length"), length);
    bareDocument.recompute();
    if (!shown.IsNull()) viewer->context->Remove(shown, false);
    shown = new AIS_Shape(bareDocument.finalState.bodies.rbegin()->second.shape);
    viewer->context->Display(shown, AIS_Shaded, 4, false);
    viewer->context->Activate(shown, 2);
  };
  tvk::bench::paired(state, ours, bare);
  if (!shown.IsNull()) viewer->context->Remove(shown, false);
}
BENCHMARK(BM_ParameterEdit200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tvk::bench::takePairCount(argc, argv);
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
