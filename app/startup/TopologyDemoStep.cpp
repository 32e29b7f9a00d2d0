// --topopt-demo: a cantilever's design space, fixed at one end and loaded at
// the other, optimised through the topology dialog's own run and shown in
// place of the box.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/simulation/TopOptDialog.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

#include <TopExp_Explorer.hxx>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QSpinBox>

#include <algorithm>

namespace tvk::app {

namespace {

constexpr double kMaterialPercent = 25;
constexpr int kResolution = 48;
constexpr int kIterations = 40;
constexpr double kTipForce = -2000;  // N along z

int& demoResolution() {
  static int resolution = kResolution;
  return resolution;
}

// The dialog as a user would fill it: the box's end faces across x as
// fixture and load.
void fillCantilever(TopOptDialog& dialog, int designBody, const TopoDS_Shape& designSpace) {
  dialog.designCombo->setCurrentIndex(std::max(0, dialog.designCombo->findData(designBody)));
  for (TopExp_Explorer e(designSpace, TopAbs_FACE); e.More(); e.Next()) {
    const double x = model::computeSignature(e.Current()).direction[0];
    if (x < -0.99)
      dialog.fixedFaces.push_back(e.Current());
    else if (x > 0.99)
      dialog.loadFaces.push_back(e.Current());
  }
  dialog.forceXSpin->setValue(0);
  dialog.forceYSpin->setValue(0);
  dialog.forceZSpin->setValue(kTipForce);
  dialog.materialSpin->setValue(kMaterialPercent);
  dialog.resolutionSpin->setValue(demoResolution());
  dialog.iterationsSpin->setValue(kIterations);
}

}  // namespace

void setTopologyDemoResolution(int resolution) {
  demoResolution() = resolution > 0 ? resolution : kResolution;
}

bool runTopologyDemoStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("topopt-demo"))) return false;
  MainWindow* window = cli.window();
  DocumentController& controller = *window->context().document();
  model::Document& document = controller.document();
  document.addFeature(QStringLiteral("box"),
                      {{QStringLiteral("length"), QStringLiteral("160")},
                       {QStringLiteral("width"), QStringLiteral("20")},
                       {QStringLiteral("height"), QStringLiteral("60")},
                       {QStringLiteral("x"), QStringLiteral("80")},
                       {QStringLiteral("y"), QStringLiteral("0")}},
                      -1);
  controller.commit(QStringLiteral("Bauraum"));
  // The design space is the first body: the box on an empty document.
  const auto& bodies = document.finalState.bodies;
  const int designBody = bodies.empty() ? 0 : bodies.begin()->first;
  TopOptDialog dialog(window->context(), window);
  fillCantilever(dialog, designBody, bodies.empty() ? TopoDS_Shape() : bodies.begin()->second.shape);
  QEventLoop wait;
  sim::TopOptResult result;
  dialog.finished = [&](const sim::TopOptResult& r) {
    result = r;
    wait.quit();
  };
  dialog.start();
  if (dialog.isOptimizing())
    wait.exec();
  else
    result.message = QStringLiteral("Zuerst einen Bauraum-Körper anlegen");
  printError(QStringLiteral("Topologie: %1 %2 Iterationen, Volumen %3")
                 .arg(result.ok ? QStringLiteral("ok") : result.message)
                 .arg(result.compliance.size())
                 .arg(result.fraction, 0, 'f', 3));
  // Nothing later photographs the result: the line was the run's output.
  if (!laterStepMakesPicture(cli)) {
    endCommandLineRun(result.ok ? 0 : kOutputFailed);
    return true;
  }
  if (!result.ok) return false;
  document.hidden[designBody] = true;
  controller.commit(QStringLiteral("Bauraum ausblenden"));
  window->context().scene()->flush();
  window->context().viewer()->setStandardView(V3d_Yneg, false);
  window->context().viewer()->fitAll(false);
  return false;
}

}  // namespace tvk::app
