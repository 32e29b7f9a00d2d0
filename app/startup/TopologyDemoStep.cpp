// --topopt-demo: a cantilever's design space, fixed at one end and loaded at
// the other, optimised on the GUI thread and shown in place of the box.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "sim/TopOpt.h"

#include <TopExp_Explorer.hxx>

#include <QJsonArray>

#include <cstdio>

namespace tvk::app {

namespace {

constexpr double kMaterialFraction = 0.25;
constexpr int kResolution = 48;
constexpr int kIterations = 40;
constexpr std::array<double, 3> kTipForce{0, 0, -2000};  // N

sim::TopOptParams cantileverParams(const TopoDS_Shape& designSpace) {
  sim::TopOptParams params;
  params.designSpace = designSpace;
  for (TopExp_Explorer e(designSpace, TopAbs_FACE); e.More(); e.Next()) {
    const double x = model::computeSignature(e.Current()).direction[0];
    if (x < -0.99)
      params.fixedFaces.push_back(e.Current());
    else if (x > 0.99)
      params.loads.push_back({{e.Current()}, kTipForce});
  }
  params.volumeFraction = kMaterialFraction;
  params.resolution = kResolution;
  params.iterations = kIterations;
  return params;
}

}  // namespace

void runTopologyDemoStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("topopt-demo"))) return;
  MainWindow* window = cli.window();
  DocumentController& controller = *window->documentController;
  model::Document& document = controller.document();
  document.addFeature(QStringLiteral("box"),
                      {{QStringLiteral("length"), QStringLiteral("160")},
                       {QStringLiteral("width"), QStringLiteral("20")},
                       {QStringLiteral("height"), QStringLiteral("60")},
                       {QStringLiteral("x"), QStringLiteral("80")},
                       {QStringLiteral("y"), QStringLiteral("0")}},
                      -1);
  controller.commit(QStringLiteral("Bauraum"));
  // The design space is the first body: the box on an empty document. A box
  // that failed leaves none, which the optimisation reports as its error.
  const auto& bodies = document.finalState.bodies;
  const int designBody = bodies.empty() ? 0 : bodies.begin()->first;
  const sim::TopOptResult result =
      sim::optimizeTopology(cantileverParams(bodies.empty() ? TopoDS_Shape() : bodies.begin()->second.shape));
  printError(QStringLiteral("Topologie: %1 %2 Iterationen, Volumen %3")
                 .arg(result.ok ? QStringLiteral("ok") : result.message)
                 .arg(result.compliance.size())
                 .arg(result.fraction, 0, 'f', 3));
  if (!result.ok) return;
  document.addFeature(QStringLiteral("import"),
                      {{QStringLiteral("file"), QStringLiteral("Topologieoptimierung")},
                       {QStringLiteral("brep"), io::shapeToBlob(result.shape)},
                       {QStringLiteral("names"), QJsonArray{QStringLiteral("Kragträger optimiert")}}},
                      -1);
  document.hidden[designBody] = true;
  controller.commit(QStringLiteral("Topologie"));
  window->scene->flush();
  window->viewer->setStandardView(V3d_Yneg, false);
  window->viewer->fitAll(false);
}

}  // namespace tvk::app
