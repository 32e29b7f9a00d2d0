// --simulate KIND:DATEI: an example study on the first body, computed by the
// simulation panel and photographed once the run has ended.
#include "app/panel/AreaPanels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"
#include "io/MeshFaces.h"
#include "model/Document.h"
#include "model/GeomSignature.h"

#include <BRepAdaptor_Surface.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace tvk::app {

namespace {

constexpr int kRunDelayMs = 800;
// Counted from the panel's report that the run has ended, not from the start of the step.
constexpr int kPictureDelayMs = 1500;

// Both enums leave this file as plain numbers, StudyType through newStudy() and LoadKind as the
// "kind" of the load JSON. Renumbering them here changes what the panel receives.
enum StudyType { Static = 0, Thermal = 1, Modal = 3 };
enum LoadKind { Support = 0, Force = 1, Temperature = 4, Convection = 6 };

// A face stays null when the body has no match. studyRefusal() checks for this before setUpStudy()
// uses the faces; a modal study may go on without a load face.
struct StudyFaces {
  TopoDS_Face support;  // the lowest plane facing down
  TopoDS_Face load;     // the largest cylinder along y
};

// Gives 0 for a cylinder that is not along y, and also when OpenCASCADE throws because the surface
// is no cylinder. Since studyFaces() starts its maximum at 0 and compares strictly, such a face
// can never be chosen. The absolute value accepts an axis pointing either way, and 0.99 as a
// cosine tolerates a tilt of about 8 degrees.
double cylinderRadiusAlongY(const TopoDS_Face& face) {
  try {
    const gp_Cylinder cylinder = BRepAdaptor_Surface(face, false).Cylinder();
    return std::abs(cylinder.Axis().Direction().Y()) > 0.99 ? cylinder.Radius() : 0;
  } catch (const Standard_Failure&) {
    return 0;
  }
}

// Finds both faces in one pass over the body. Comparisons are strict, so among equals the first
// face met stays: of downward planes at z = 5, 0 and 0, the second is the support.
StudyFaces studyFaces(const TopoDS_Shape& body) {
  StudyFaces faces;
  double lowest = 1e18;
  double largest = 0;
  for (TopExp_Explorer e(body, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    const model::GeomSignature sig = model::computeSignature(face);
    if (sig.type == GeomAbs_Plane) {
      if (sig.direction[2] < -0.99 && sig.point[2] < lowest) {
        lowest = sig.point[2];
        faces.support = face;
      }
    } else if (sig.type == GeomAbs_Cylinder) {
      const double radius = cylinderRadiusAlongY(face);
      if (radius > largest) {
        largest = radius;
        faces.load = face;
      }
    }
  }
  return faces;
}

// Holds exactly one face and no magnitude; callers insert "value" and whatever else the kind
// needs.
QJsonObject load(int kind, const QJsonObject& face) {
  return QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("faces"), QJsonArray{face}}};
}

// Why the example study cannot be set up on the body: no exact faces, or a
// face it needs is missing (a load on no face would give a result of zeros);
// empty when it can.
QString studyRefusal(const QString& kind, const StudyFaces& faces, const TopoDS_Shape& shape,
                     const QString& bodyName) {
  const QString inexact = io::exactFacesRefusal(shape, bodyName, QStringLiteral("eine Simulation"));
  if (!inexact.isEmpty()) return inexact;
  // Gaps are collected rather than returned one by one, so a body lacking both faces gets a single
  // message naming both.
  QStringList missing;
  if (faces.support.IsNull())
    missing << QStringLiteral("keine ebene Fläche nach unten (−Z) für die Lagerung");
  // Only the modal study does without a load. Any other text, even an unknown kind, needs one,
  // which matches setUpStudy() falling back to the static study.
  const bool needsLoad = kind != QLatin1String("modal");
  if (needsLoad && faces.load.IsNull())
    missing << QStringLiteral("keine Zylinderfläche mit Achse entlang Y für die Last");
  if (!missing.isEmpty())
    return QStringLiteral("„%1“ hat %2").arg(bodyName, missing.join(QStringLiteral(" und ")));
  if (needsLoad && faces.support.IsSame(faces.load))
    return QStringLiteral("„%1“: Lagerung und Last fielen auf dieselbe Fläche").arg(bodyName);
  return {};
}

// Expects that studyRefusal() came back empty for the same kind and faces. Each branch creates its
// study before adding loads. A kind other than "thermal" or "modal" becomes the static study.
void setUpStudy(SimulationPanel& panel, const QString& kind, const model::Body& body,
                const StudyFaces& faces) {
  const QJsonObject support = model::Document::faceRef(body.id, faces.support);
  const QJsonObject loaded = model::Document::faceRef(body.id, faces.load);
  if (kind == QLatin1String("thermal")) {
    panel.newStudy(Thermal);
    QJsonObject heat = load(Temperature, loaded);
    heat.insert(QStringLiteral("value"), 120);
    panel.addLoadJson(heat);
    QJsonObject convection = load(Convection, support);
    convection.insert(QStringLiteral("value"), 50);
    convection.insert(QStringLiteral("ambient"), 20);
    panel.addLoadJson(convection);
  } else if (kind == QLatin1String("modal")) {
    panel.newStudy(Modal);
    panel.addLoadJson(load(Support, support));
  } else {
    panel.newStudy(Static);
    panel.addLoadJson(load(Support, support));
    QJsonObject force = load(Force, loaded);
    force.insert(QStringLiteral("value"), 5000);
    // The force points along −z, the way the support face looks.
    force.insert(QStringLiteral("dir"), QJsonArray{0, 0, -1});
    panel.addLoadJson(force);
  }
}

// An empty failure means success and gives status 0 whatever status was passed, so a caller
// reporting an error must supply a text. The call can return under a test's override, which is why
// callers still return afterwards.
void endSimulation(const QString& failure, int status = kOutputFailed) {
  printError(failure.isEmpty() ? QStringLiteral("Simulation: ok")
                               : QStringLiteral("Simulation: FEHLER – ") + failure);
  endCommandLineRun(failure.isEmpty() ? 0 : status);
}

}  // namespace

// Splits at the first colon only, so later ones stay in the file name: "static:a:b.png" gives
// "static" and "a:b.png". Without a colon the whole text is the kind and the file is empty.
SimulationSpec parseSimulationSpec(const QString& value) {
  const qsizetype colon = value.indexOf(QLatin1Char(':'));
  if (colon < 0) return {value, {}};
  return {value.left(colon), value.mid(colon + 1)};
}

// False means only that the option is absent. True means this step has taken over the run: it has
// either ended already or will end from the timers and the signal set up here.
bool runSimulationStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("simulate"))) return false;
  const SimulationSpec spec = parseSimulationSpec(cli.value(QStringLiteral("simulate")));
  MainWindow* window = cli.window();
  const model::Document& document = window->context().document()->document();
  if (document.finalState.bodies.empty()) {
    endSimulation(QStringLiteral("Das Dokument hat keinen Körper"), kMissingPrecondition);
    return true;
  }
  // A copy: setting the study up commits, which may rebuild the bodies.
  const model::Body body = document.finalState.bodies.begin()->second;
  const int bodyId = document.finalState.bodies.begin()->first;
  const StudyFaces faces = studyFaces(body.shape);
  if (const QString refusal = studyRefusal(spec.kind, faces, body.shape, document.bodyName(bodyId));
      !refusal.isEmpty()) {
    endSimulation(refusal);
    return true;
  }
  // A version without the simulation has no panel: nothing was set up, and the
  // run ends as one without its precondition.
  QPointer<SimulationPanel> panel = window->openSimulationPanel();
  if (!panel) {
    endSimulation(QStringLiteral("Diese Ausgabe des Programms rechnet keine Simulationen"),
                  kMissingPrecondition);
    return true;
  }
  setUpStudy(*panel, spec.kind, body, faces);
  // Connected before the run's timer is armed, so the end cannot be missed. Being single-shot, it
  // ignores later runs in the same panel.
  QObject::connect(
      panel, &SimulationPanel::finishedRun, window,
      [window, panel, file = spec.file](bool ok) {
        QString failure;
        if (!ok) {
          failure = panel ? panel->runFailure() : QString();
          // The fallback text keeps a failed run from reaching endSimulation() with an empty
          // failure, which would count as success.
          if (failure.isEmpty()) failure = QStringLiteral("Die Studie lieferte kein Ergebnis");
        }
        // The picture is taken after a failed study too. The failure text is captured by value, so
        // the panel may close during the delay.
        afterStepDelay(kPictureDelayMs, window, [window, file, failure] {
          window->context().scene()->flush();
          QString cause;
          const bool saved = writeImageFile(grabWidgetImage(window), file, &cause);
          // The study's own failure outranks a picture that could not be written; the picture's
          // cause is reported only when the study succeeded.
          endSimulation(failure.isEmpty() && !saved ? cause : failure);
        });
      },
      Qt::SingleShotConnection);
  // The timer hangs on the window, not the panel: it still fires when the panel has been closed,
  // and the run can end with a message.
  afterStepDelay(kRunDelayMs, window, [panel] {
    // A panel closed before its run will never report an end.
    if (panel)
      panel->runStudy();
    else
      endSimulation(QStringLiteral("Das Simulationsfenster wurde vor dem Start geschlossen"));
  });
  return true;
}

}  // namespace tvk::app
