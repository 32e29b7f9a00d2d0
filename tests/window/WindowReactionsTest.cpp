// What the window does with picks and keys: pick-plane mode, the selection
// label, Esc and Return, the model tree's body highlight and the side-panel guards.
#include "app/analysis/AnalysisModule.h"
#include "app/manufacturing/CamModule.h"
#include "app/panel/AreaPanels.h"
#include "app/panel/CommandPanel.h"
#include "app/panel/SidePanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowModule.h"
#include "app/shell/WindowTools.h"
#include "app/simulation/SimulationModule.h"
#include "app/simulation/TopOptDialog.h"
#include "app/sketcher/SketchEditor.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/view/ViewerFixtures.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <TopExp_Explorer.hxx>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

// A box around the origin (top at z 20) and a cylinder (Ø 30, 40 high) at x 100,
// seen isometrically.
std::unique_ptr<app::MainWindow> windowWithBoxAndCylinder(int* box = nullptr, int* cylinder = nullptr) {
  // The bodies come first, then the view direction, then the fit, and last the flush. Tests click
  // at points given in model coordinates, so the camera must have its final place and the bodies
  // must be drawn before the window is handed over.
  auto window = shownWindow();
  const int boxId = addBox(*window, 0, 0, 20);
  const int cylinderId = addCylinder(*window, 100, 0);
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  flush(*window->context().viewer());
  if (box) *box = boxId;
  if (cylinder) *cylinder = cylinderId;
  return window;
}

// Off the origin planes, which pass through the box in pick-plane mode.
const gp_Pnt kBoxTop(6, -6, 20);
// The cylinder's side, facing the isometric eye.
const gp_Pnt kCylinderSide(100 + 15 * 0.7071, -15 * 0.7071, 20);

// One pick-plane session with two clicks: the refused one must leave the mode running so that the
// second can still succeed without starting the command again.
TEST(WindowPickPlane, CurvedFacesAreRefusedAndAPlanarFaceStartsTheSketch) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  model::Document& document = window->context().document()->document();
  // Counted after the box and the cylinder were added, so the checks below measure only what the
  // sketch command adds.
  const std::size_t features = document.features.size();
  window->context().commands().action(QStringLiteral("sketch"))->trigger();
  EXPECT_EQ(window->context().statusLabel()->text(),
            QStringLiteral("Skizze: Ebene oder ebene Fläche anklicken · Esc bricht ab"));

  // The point lies on the side of radius 15 around x 100: 15 · 0.7071 is about 10.6, which gives x
  // 110.6 and y −10.6, halfway up the height of 40.
  clickPoint(*window->context().viewer(), kCylinderSide);
  EXPECT_EQ(toastText(*window), QStringLiteral("Bitte eine ebene Fläche wählen"));
  // The refused face must not stay selected, or it would look like an accepted pick while the
  // prompt is still waiting.
  EXPECT_TRUE(window->context().scene()->selection().isEmpty());
  EXPECT_TRUE(app::pickingPlane(*window));
  EXPECT_EQ(document.features.size(), features);

  clickPoint(*window->context().viewer(), kBoxTop);
  // The accepted pick ends the mode by itself, adds one feature and opens the editor on it. The
  // two ASSERT lines protect the access to the last feature further down.
  EXPECT_FALSE(app::pickingPlane(*window));
  ASSERT_EQ(document.features.size(), features + 1);
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // The sketch keeps a reference to the face with the id of its body. Comparing that id with the
  // box shows that the click did not land on the cylinder.
  const QJsonObject plane = document.features.back()->params.value("plane").toObject();
  EXPECT_EQ(plane.value("kind").toString(), QStringLiteral("face"));
  EXPECT_EQ(plane.value("body").toInt(), box);
}

// These picks are handed over directly instead of being clicked, so the test depends on neither
// the camera nor what lies in front at a pixel.
TEST(WindowPickPlane, OriginPlanesGiveOriginReferencesAndEdgesNothing) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  model::Document& document = window->context().document()->document();
  const std::size_t features = document.features.size();
  // An empty reference makes the window ask for a plane. With a reference given, as in the
  // selection test below, the sketch opens at once.
  window->startSketch({});
  // An edge of the box, then a datum axis: the mode stays, nothing is added.
  TopoDS_Shape edge;
  // The loop keeps the last edge it visits. Any edge of the box would do, since all that counts is
  // that it is not a plane.
  for (TopExp_Explorer it(document.finalState.bodies.at(box).shape, TopAbs_EDGE); it.More(); it.Next())
    edge = it.Current();
  window->takePlanePick(app::Pick{2, box, 0, edge});
  window->takePlanePick(app::Pick{6, model::OriginAxisZ});
  EXPECT_TRUE(app::pickingPlane(*window));
  EXPECT_EQ(document.features.size(), features);

  window->takePlanePick(app::Pick{5, model::OriginXY});
  ASSERT_EQ(document.features.size(), features + 1);
  // The whole object is compared, so an additional key would fail as well. For the XY plane the
  // stored id is −1.
  EXPECT_EQ(document.features.back()->params.value("plane").toObject(),
            (QJsonObject{{"kind", "origin"}, {"id", -1}}));
}

// A plane feature takes the same way as an origin plane but is stored under another kind, with the
// id of the feature that made it.
TEST(WindowPickPlane, ADatumPlaneCarriesTheSketchAsAFeatureReference) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  // The id alone is kept, as both the pick and the expected reference need nothing else of the
  // feature.
  const int datum = controller->document().addFeature(QStringLiteral("plane"), {}, -1)->id;
  controller->commit(QStringLiteral("Ebene erstellen"));
  window->startSketch({});
  window->takePlanePick(app::Pick{7, datum});
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_FALSE(app::pickingPlane(*window));
  EXPECT_EQ(controller->document().features.back()->params.value("plane").toObject(),
            (QJsonObject{{"kind", "feature"}, {"id", datum}}));
}

// Three presses of Esc, each taking away one layer: first the plane prompt, then the panel, then
// the selection. The order matters because the panel and the prompt are open together at the
// start.
TEST(WindowKeys, EscEndsPickPlaneModeFirstThenThePanelThenTheSelection) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  const int feature = window->context().document()->document().features.front()->id;
  window->context().commandPanel()->edit(feature, false);
  window->startSketch({});  // refused while the panel edits
  EXPECT_FALSE(app::pickingPlane(*window));
  // The prompt is opened directly, because startSketch refuses while the panel is editing and the
  // two states could not be brought together through it.
  app::openPickPlanePrompt(*window);
  // A filter other than the 51 expected after Esc, and origin planes made visible below, give the
  // key something to put back. Without this the checks could pass on values that had not changed
  // at all.
  window->context().scene()->setSelectionFilter(17);
  window->context().scene()->flush();
  window->context().scene()->setOriginVisible(true);
  window->context().scene()->flush();

  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(app::pickingPlane(*window));
  EXPECT_EQ(window->context().scene()->selectionFilter, 51);
  EXPECT_FALSE(window->context().scene()->originVisible);
  EXPECT_EQ(window->context().statusLabel()->text(), QStringLiteral("Bereit"));
  EXPECT_EQ(window->context().commandPanel()->featureId, feature) << "the panel stays open";

  QTest::keyClick(window.get(), Qt::Key_Escape);
  // A feature id of 0 stands for a panel that edits nothing. The second Esc reaches the panel
  // because the prompt is already gone.
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);

  // Idle: Return does nothing, Esc clears the selection.
  const int entries = window->context().document()->entryCount();
  // With prompt and panel closed, a selected face is the last thing left for a key to act on. The
  // size check makes sure there is something for Return to leave alone and for Esc to clear.
  clickPoint(*window->context().viewer(), kBoxTop);
  ASSERT_EQ(window->context().scene()->selection().size(), 1);
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(window->context().document()->entryCount(), entries);
  EXPECT_EQ(window->context().scene()->selection().size(), 1);
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->context().scene()->selection().isEmpty());
}

// Follows the selection label through three states: idle, where it names the pick; a busy panel,
// where it is left alone; and a sketch, where it is emptied unless the projection tool takes the
// pick.
TEST(WindowSelection, LabelNamesThePickAndTheProjectToolTakesItInstead) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  const QString name = window->context().document()->document().bodyName(box);
  clickPoint(*window->context().viewer(), kBoxTop);
  EXPECT_EQ(window->context().selectionLabel()->text(), QStringLiteral("Fläche · ") + name);
  window->context().scene()->clearSelection();
  // The label is updated on the viewer's signal. The selection was cleared through the scene, so
  // the test emits the signal itself.
  Q_EMIT window->context().viewer()->selectionChanged();
  EXPECT_EQ(window->context().selectionLabel()->text(), QString());

  // While the panel edits a feature, picks go to the panel and the label stays.
  window->context().commandPanel()->edit(window->context().document()->document().features.front()->id,
                                         false);
  // A marker text. The selection is empty at this point, so if the label were updated it would
  // turn empty as it did above; finding the marker again shows that it was not touched.
  window->context().selectionLabel()->setText(QStringLiteral("vorher"));
  Q_EMIT window->context().viewer()->selectionChanged();
  EXPECT_EQ(window->context().selectionLabel()->text(), QStringLiteral("vorher"));
  // The panel has to be closed before the sketch, since startSketch refuses while a feature is
  // being edited.
  window->context().commandPanel()->cancel();

  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  Q_EMIT window->context().viewer()->selectionChanged();
  EXPECT_EQ(window->context().selectionLabel()->text(), QString());
  EXPECT_TRUE(window->context().sketchEditor()->sketch()->entities.empty())
      << "only the projection tool takes picks";
  window->context().sketchEditor()->setTool(app::SketchEditor::Project);
  // The click lands on the top face only once the sketch's animated turn to
  // its plane has ended; a frame in between may put an edge under it.
  ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));
  // The camera now looks straight at the sketch plane, so the view is fitted and drawn again
  // before a model point can be turned into a click.
  window->context().viewer()->fitAll(false);
  flush(*window->context().viewer());
  window->context().selectionLabel()->setText(QStringLiteral("vorher"));
  clickPoint(*window->context().viewer(), kBoxTop);
  EXPECT_EQ(window->context().selectionLabel()->text(), QStringLiteral("vorher"));
  // The picked face came over into the sketch as its four edges, each on
  // points of its own, and the pick is gone.
  int lines = 0, points = 0;
  // Each comparison counts as 0 or 1, so the loop adds up the two kinds in one pass.
  for (const sketch::Entity& entity : window->context().sketchEditor()->sketch()->entities) {
    lines += entity.kind == sketch::Line;
    points += entity.kind == sketch::Point;
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(points, 8);
  // Four edges with one line and two end points each make 4 + 8 = 12 entities. The total also
  // rules out any entity of a third kind, which the two counters would miss.
  EXPECT_EQ(window->context().sketchEditor()->sketch()->entities.size(), 12u);
  EXPECT_TRUE(window->context().scene()->selection().isEmpty());
}

// The highlight has to last a while and then end by itself. The test checks it right after the
// signal, again after 600 ms, and then waits for it to go out.
TEST(WindowTree, ABodyClickedInTheTreeIsHighlightedFor900Milliseconds) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  Q_EMIT window->context().browser()->bodySelected(box);
  const Handle(AIS_InteractiveObject) object = window->context().scene()->bodyObject(box);
  EXPECT_TRUE(window->context().viewer()->context->IsHilighted(object));
  // 600 ms lies well inside the 900 ms, so a slow machine has some room before the highlight ends.
  // The last wait adds up to 1000 ms, so the end must come by about 1600 ms after the click.
  QTest::qWait(600);
  EXPECT_TRUE(window->context().viewer()->context->IsHilighted(object));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !window->context().viewer()->context->IsHilighted(object); }, 1000));
}

// Goes through the row kinds in turn and closes whatever each one opened, so that the next request
// meets an idle window.
TEST(WindowTree, DoubleClickOpensWhatTheRowStandsFor) {
  int box = 0;
  auto window = windowWithBoxAndCylinder(&box);
  app::DocumentController* controller = window->context().document();
  model::Document& document = controller->document();
  const int sketch = document.addSketch(model::datumRef(model::OriginXY), -1)->id;
  const int plane = document.addFeature(QStringLiteral("plane"), {}, -1)->id;
  const int axis = document.addFeature(QStringLiteral("axis"), {}, -1)->id;
  controller->commit(QStringLiteral("Konstruktion"));

  // Parameters and body rows open their dialogs.
  {
    // Must exist before the signal is emitted, because the dialog is answered while the emit is
    // still running. Its block ends before the next dialog is prepared, so the two answers do not
    // meet.
    ModalAnswer answer(QStringLiteral("Abbrechen"));
    Q_EMIT window->context().browser()->editRequested(app::Browser::ParametersRow, 0);
    EXPECT_TRUE(answer.seen().shown);
  }
  QString preselected;
  answerNextDialog([&](QDialog* dialog) {
    // Read while the dialog is open and kept in a variable outside, as the comparison takes place
    // after the dialog has been rejected.
    preselected = dialog->findChild<QComboBox*>(QStringLiteral("bodyList"))->currentText();
    dialog->reject();
  });
  Q_EMIT window->context().browser()->editRequested(app::Browser::BodyRow, box);
  EXPECT_EQ(preselected, document.bodyName(box));

  Q_EMIT window->context().browser()->editRequested(app::Browser::SketchRow, sketch);
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // Leaves the sketch, so that the panel is free to open for the datum rows that follow.
  window->finishSketch(false);
  for (const int datum : {plane, axis}) {
    // The two datum features share one loop; the row kind is chosen by comparing the id, and it is
    // printed if the check fails.
    const int kind = datum == plane ? app::Browser::DatumPlaneRow : app::Browser::DatumAxisRow;
    Q_EMIT window->context().browser()->editRequested(kind, datum);
    EXPECT_EQ(window->context().commandPanel()->featureId, datum) << kind;
    window->context().commandPanel()->cancel();
  }
  // Any other row opens nothing.
  Q_EMIT window->context().browser()->editRequested(app::Browser::ComponentRow, 3);
  // All earlier editors and panels were closed above, so anything open now could only come from
  // this last request.
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
}

TEST(WindowTree, HidingAComponentIsOneStepEvenWhenTheComponentIsGone) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  // The component has an id and no shape, which is enough here: the test follows the undo steps
  // and not the display.
  model::Component component;
  component.id = 3;
  controller->document().components.push_back(component);
  controller->commit(QStringLiteral("Komponente einfügen"));
  const int steps = controller->index();
  Q_EMIT window->context().browser()->toggleVisible(app::Browser::ComponentRow, 3);
  // The index moves by exactly one, so a single undo brings the component back. The label shows
  // that the step is the visibility change and not the insertion before it.
  EXPECT_EQ(controller->index(), steps + 1);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Komponente ein-/ausblenden"));
  // An unknown component still reaches the controller, which then only rebuilds.
  QSignalSpy rebuilt(controller, &app::DocumentController::changed);
  Q_EMIT window->context().browser()->toggleVisible(app::Browser::ComponentRow, 99);
  // No component has the id 99, so the index stays where it was. The spy was connected after the
  // first toggle and therefore counts the signals of this request alone.
  EXPECT_EQ(controller->index(), steps + 1);
  EXPECT_EQ(rebuilt.count(), 1);
}

TEST(WindowTimeline, AFeatureClickedThereGoesToTheBusyPanelOnly) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  addBox(*window, 0, 0, 20);
  const int box = controller->document().features.front()->id;
  const int entries = controller->entryCount();
  // No panel is open yet, so a clicked feature has nobody to go to and must not leave an entry in
  // the history.
  Q_EMIT window->context().timeline()->selected(box);  // idle: nothing
  EXPECT_EQ(controller->entryCount(), entries);

  // Opens the panel on a new pattern, which takes features as its input. The pattern is then
  // looked up through the id the panel is editing.
  window->createFeature(QStringLiteral("pattern_rect"), {});
  const model::Feature* pattern =
      controller->document().findFeature(window->context().commandPanel()->featureId);
  ASSERT_NE(pattern, nullptr);
  // Looks into the parameters anew on each call, because the click between the two calls changes
  // them.
  const auto holdsBox = [&] { return pattern->params.value("features").toArray().contains(box); };
  const bool before = holdsBox();
  Q_EMIT window->context().timeline()->selected(box);
  // A click switches the feature in or out of the list. Comparing with the state before, and not
  // with a fixed value, keeps the test right whether or not the pattern started with the box
  // already chosen.
  EXPECT_NE(holdsBox(), before);
  window->context().commandPanel()->cancel();
}

TEST(WindowGuards, EmptyDocumentRefusesPanelsAndToolsThatNeedABody) {
  auto window = shownWindow();
  struct Case {
    const char* command;
    const char* toast;
  };
  // Each command has its own reason to refuse. The motion text here asks for an assembly with
  // mates, since there are none at all; an assembly whose mates have no value to drive gets a
  // different message.
  for (const Case& c :
       {Case{"cam", "Für CAM wird ein Körper benötigt"},
        Case{"an_wall", "Für eine Analyse wird ein Körper benötigt"},
        Case{"printcheck", "Für eine Analyse wird ein Körper benötigt"},
        Case{"topopt", "Zuerst einen Bauraum-Körper anlegen"},
        Case{"motion", "Bewegung braucht eine Baugruppe mit Beziehungen"},
        Case{"sim_report", "Erst berechnen"}, Case{"mass", "Es gibt noch keine Körper"},
        Case{"appearance", "Es gibt noch keine Körper"},
        Case{"asm_ground", "Zuerst eine Komponente im Modell oder Browser wählen"},
        Case{"interference", "Für eine Kollisionsprüfung werden mindestens zwei Körper benötigt"}}) {
    SCOPED_TRACE(c.command);
    // Hidden before each command, because several cases expect the same text. Text and visibility
    // are checked together, as the label keeps its words after the toast has gone.
    window->context().toast()->hide();
    QAction* action = window->context().commands().action(QString::fromLatin1(c.command));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_EQ(toastText(*window), QString::fromUtf8(c.toast));
    EXPECT_TRUE(window->context().toast()->isVisible());
    EXPECT_TRUE(window->context().viewerArea()->findChildren<app::SidePanel*>().isEmpty());
  }
  // The openers are also called directly and must refuse by themselves, without relying on the
  // command in front of them.
  EXPECT_EQ(window->openCamPanel(), nullptr);
  EXPECT_EQ(window->openAnalysisPanel(2), nullptr);
}

// Without a body the side-panel commands say why, and no panel opens.
TEST(WindowGuards, SidePanelCommandsSayTheyAreNotAvailable) {
  // Starts on an empty document, then adds a body, and at last takes it away again, so the same
  // openers are seen refusing, working and refusing once more.
  auto window = shownWindow();
  struct Case {
    const char* command;
    QString toast;
  };
  // Checks the side panels twice: as children of the view area and through the context's own
  // pointers. A panel that was made but not kept, or kept elsewhere, would show up in one of the
  // two.
  const auto check = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      window->context().toast()->hide();
      window->context().commands().action(QString::fromLatin1(c.command))->trigger();
      EXPECT_TRUE(window->context().toast()->isVisible());
      EXPECT_EQ(toastText(*window), c.toast);
      EXPECT_TRUE(window->context().viewerArea()->findChildren<app::SidePanel*>().isEmpty());
      EXPECT_EQ(window->context().simulationPanel(), nullptr);
      EXPECT_EQ(window->context().analysisPanel(), nullptr);
      EXPECT_EQ(window->context().camPanel(), nullptr);
    }
  };
  check({{"an_wall", QStringLiteral("Für eine Analyse wird ein Körper benötigt")},
         {"cam", QStringLiteral("Für CAM wird ein Körper benötigt")}});
  // A report needs a successful run.
  window->context().commands().action(QStringLiteral("sim_report"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Erst berechnen"));

  addBox(*window, 0, 0, 20);
  // Milling is there: with a body its command opens the one panel.
  window->context().commands().action(QStringLiteral("cam"))->trigger();
  auto* milling = qobject_cast<app::CamPanel*>(window->context().camPanel());
  ASSERT_NE(milling, nullptr);
  EXPECT_TRUE(milling->isVisible());
  // Opening again returns the same panel, so a user's entries are not lost to a fresh one.
  EXPECT_EQ(window->openCamPanel(), milling);
  // The analyses are there too: their panel takes the milling panel's place.
  QPointer<app::CamPanel> replaced = milling;
  QWidget* analysis = window->openAnalysisPanel(2);
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis, window->context().analysisPanel());
  // The old panel goes away through the event loop, not inside the call that replaced it. The
  // guarded pointer turns null at that moment, which is what the wait looks for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return replaced.isNull(); }, tvk::test::kHangGuardMs));
  // A model that lost its bodies is refused first.
  window->context().document()->document().features.clear();
  // Removing the features and committing rebuilds the model without bodies. The opener then
  // refuses although a body was there when the current panel was opened.
  window->context().document()->commit(QStringLiteral("Alles löschen"));
  EXPECT_EQ(window->openCamPanel(), nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Für CAM wird ein Körper benötigt"));
}

// Panels of the kind the areas' modules will bring, counting what the window
// asks of them.
class ProbeSimulationPanel : public app::SimulationPanel {
 public:
  explicit ProbeSimulationPanel(QWidget* parent) : SimulationPanel(QStringLiteral("SIMULATION"), parent) {}
  // Counts the calls, so a test can tell that a new layout placed the legend again without looking
  // at any pixels.
  void placeLegend() override { ++legendPlacements; }
  void newStudy(int) override {}
  void addLoadJson(const QJsonObject&) override {}
  void runStudy() override {}
  int legendPlacements = 0;
};

class ProbeAnalysisPanel : public app::AnalysisPanel {
 public:
  explicit ProbeAnalysisPanel(QWidget* parent) : AnalysisPanel(QStringLiteral("ANALYSE"), parent) {}
  // Keeps the modes in the order they were asked for. A test can see from it both the mode given
  // on opening and a later switch in the same panel.
  void setMode(int mode) override { modes.push_back(mode); }
  void placeInViewer() override { ++viewerPlacements; }
  void evaluate() override {}
  void setCompareFile(const QString&) override {}
  std::vector<int> modes;
  int viewerPlacements = 0;
};

struct ProbeSimulationPanels : app::SimulationPanels {
  // The module returns a plain pointer, and the parent passed on to the widget owns it. The count
  // shows whether the window asked for a new panel or used the one it had.
  app::SimulationPanel* createSimulationPanel(QWidget* parent) override {
    ++made;
    return new ProbeSimulationPanel(parent);
  }
  int made = 0;
};

struct ProbeAnalysisPanels : app::AnalysisPanels {
  // The mode is not used here, because the window passes it on through setMode, where the probe
  // records it.
  app::AnalysisPanel* createAnalysisPanel(QWidget* parent, int) override {
    ++made;
    return new ProbeAnalysisPanel(parent);
  }
  int made = 0;
};

// Overrides with empty bodies so that the panel can be built. It counts nothing itself; for
// milling the tests look at the number of panels made.
class ProbeCamPanel : public app::CamPanel {
 public:
  explicit ProbeCamPanel(QWidget* parent) : CamPanel(QStringLiteral("CAM"), parent) {}
  void createExample() override {}
  bool computePaths() override { return false; }
  bool writeGcodeFile(const QString&) override { return false; }
  QString summaryText() const override { return {}; }
};

struct ProbeCamPanels : app::CamPanels {
  app::CamPanel* createCamPanel(QWidget* parent) override {
    ++made;
    return new ProbeCamPanel(parent);
  }
  int made = 0;
};

// Puts the probe in the place of the stand-in module of that name for the
// windows built while it lives.
template <class Probe, class StandIn>
struct ProbeRegistration {
  // The registered function holds a pointer to this object and fills in probe when a window builds
  // its modules. The object must therefore be made before the window and outlive the building of
  // it.
  explicit ProbeRegistration(const char* name) : name(QString::fromLatin1(name)) {
    // The member is named through this because the parameter of the same name hides it.
    app::registerWindowModule(this->name, [this](app::WindowContext&) {
      auto module = std::make_unique<Probe>();
      probe = module.get();
      return module;
    });
  }
  // Registers the usual module under the name again, so that windows built by later tests do not
  // call back into an object that is gone.
  ~ProbeRegistration() {
    app::registerWindowModule(name,
                              [](app::WindowContext& context) { return std::make_unique<StandIn>(context); });
  }
  QString name;
  // Null until a window has been built. It does not own the module, so it may be used only while
  // that window lives.
  Probe* probe = nullptr;
};

// The openers check for a body, keep the module's panel in its member until
// it closes and place it at its spot, with what it keeps beside it.
TEST(WindowGuards, SidePanelOpenersKeepThePanelTheAreaMade) {
  // The three registrations stand before the window. They are in force when it is built, and as
  // locals they are destroyed after it.
  ProbeRegistration<ProbeSimulationPanels, app::SimulationModule> simulation("simulationPanel");
  ProbeRegistration<ProbeAnalysisPanels, app::AnalysisModule> analysis("analysisPanel");
  ProbeRegistration<ProbeCamPanels, app::CamModule> cam("camPanel");
  auto window = shownWindow();
  window->resize(1300, 820);
  // A closed panel is deleted later through a posted event. Sending these events at once lets the
  // next line check that the panel is gone, without waiting.
  const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

  // Without a body: the simulation warns and opens all the same, once.
  app::SimulationPanel* opened = window->openSimulationPanel();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Für eine Simulation wird ein Körper benötigt"));
  EXPECT_EQ(window->context().simulationPanel(), opened);
  EXPECT_TRUE(opened->isVisible());
  window->context().toast()->hide();
  EXPECT_EQ(window->openSimulationPanel(), opened);
  EXPECT_FALSE(window->context().toast()->isVisible()) << "an open panel is returned without a test";
  EXPECT_EQ(simulation.probe->made, 1);
  // The number of calls made during opening is left open. Taking it first lets the check below ask
  // only that a new layout adds to it.
  const int legends = static_cast<ProbeSimulationPanel*>(opened)->legendPlacements;
  window->layoutOverlays();
  EXPECT_GT(static_cast<ProbeSimulationPanel*>(opened)->legendPlacements, legends);
  const int height = window->context().viewerArea()->height();
  // The panel fills the view area less a margin of 14 above and below, which gives the 28. An area
  // 700 high gives 672; one of 900 is capped at 788 and gives 760; one of 200 is raised to 328 and
  // gives 300.
  EXPECT_EQ(opened->height(), std::max(std::min(height, 788), 328) - 28);
  EXPECT_EQ(opened->pos(), QPoint(14, 14));

  // Milling and the analyses refuse without a body and make nothing.
  EXPECT_EQ(window->openCamPanel(), nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Für CAM wird ein Körper benötigt"));
  EXPECT_EQ(window->openAnalysisPanel(1), nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Für eine Analyse wird ein Körper benötigt"));
  // Both factories are still at zero, so the refusal came before a panel was made and not by
  // closing one afterwards.
  EXPECT_EQ(cam.probe->made + analysis.probe->made, 0);

  // With a body the analysis panel replaces the simulation panel; a second
  // call switches its mode and places it again.
  addBox(*window, 0, 0, 20);
  QPointer<app::SimulationPanel> closedSimulation = opened;
  // The cast holds because the registered probe module makes this one type of panel.
  auto* panel = static_cast<ProbeAnalysisPanel*>(window->openAnalysisPanel(0));
  ASSERT_NE(panel, nullptr);
  settle();
  // Only one side panel is open at a time: opening the analysis deleted the simulation panel and
  // emptied the pointer the context kept to it.
  EXPECT_TRUE(closedSimulation.isNull());
  EXPECT_EQ(window->context().simulationPanel(), nullptr);
  EXPECT_EQ(window->context().analysisPanel(), panel);
  const int placements = panel->viewerPlacements;
  EXPECT_EQ(window->openAnalysisPanel(2), panel);
  // The first call set mode 0 and the second mode 2, both on the same panel. The count of one made
  // panel below confirms that the second call built nothing.
  EXPECT_EQ(panel->modes, (std::vector<int>{0, 2}));
  EXPECT_GT(panel->viewerPlacements, placements);
  EXPECT_EQ(analysis.probe->made, 1);
  // The same rule with a lower cap: in an area 700 high this panel stops at 588 and becomes 560
  // high, where the simulation panel would get 672.
  EXPECT_EQ(panel->height(), std::max(std::min(height, 588), 328) - 28);

  // Escape closes it; the member empties and the next call makes a new one.
  QPointer<ProbeAnalysisPanel> closedAnalysis = panel;
  // Esc goes to the window and not to the panel, so this also shows that the window passes the key
  // on to its open side panel.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(closedAnalysis.isNull());
  EXPECT_EQ(window->context().analysisPanel(), nullptr);

  QWidget* milling = window->openCamPanel();
  ASSERT_NE(milling, nullptr);
  EXPECT_EQ(window->context().camPanel(), milling);
  // Milling has the highest cap and a higher minimum: an area of 900 gives 848 − 28 = 820, and one
  // of 200 gives 348 − 28 = 320.
  EXPECT_EQ(milling->height(), std::max(std::min(height, 848), 348) - 28);
  EXPECT_EQ(window->openCamPanel(), milling);
  EXPECT_EQ(cam.probe->made, 1);
  // An open milling panel is refused as well once the model lost its bodies.
  window->context().document()->document().features.clear();
  window->context().document()->commit(QStringLiteral("Alles löschen"));
  EXPECT_EQ(window->openCamPanel(), nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Für CAM wird ein Körper benötigt"));
}

TEST(WindowOverlay, AnnotationsCoverTheWholeViewAfterEveryResize) {
  auto window = shownWindow();
  // Two different sizes, so the overlay has to follow a second change too and cannot pass on the
  // geometry it got first.
  for (const QSize size : {QSize(1300, 820), QSize(1500, 900)}) {
    window->resize(size);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Compared with the viewer's own size and not with the window's, as the view does not
          // fill the whole window. The wait gives the resize time to pass through the event loop.
          return window->context().annotationOverlay()->geometry() ==
                 QRect(QPoint(0, 0), window->context().viewer()->size());
        },
        2000))
        << size.width();
  }
}

// A message raised while a dialog is in front shows inside that dialog, over
// its content below the heading; a refusal would otherwise look like nothing
// happened. Without
// a dialog it shows over the view as before.
TEST(WindowToast, AWarningRaisedWhileADialogIsInFrontShowsInIt) {
  // Each case raises a warning from inside a dialog and looks for it there. At the end the same
  // window shows a toast with no dialog in front.
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  addBox(*window, 0, 0, 20);
  model::Document& doc = controller.document();
  // The one parameter the variants refer to. The first variant gives it the value abc, which names
  // nothing known; the second uses a name with a space in it, which is refused as a name.
  doc.parameters.push_back({QStringLiteral("Dicke"), QStringLiteral("8"), QStringLiteral("mm")});
  doc.variants = {QJsonObject{{"name", "Kaputt"}, {"values", QJsonObject{{"Dicke", "abc"}}}},
                  QJsonObject{{"name", "Leerzeichen"}, {"values", QJsonObject{{"x y", "3"}}}}};
  controller.commit(QStringLiteral("Varianten"));

  const auto activateVariant = [](int row) {
    // The row is captured by value, because the returned function runs long after this call has
    // ended.
    return [row](QDialog* dialog) {
      dialog->findChild<QTableWidget*>()->setCurrentCell(row, 0);
      buttonNamed(dialog, QStringLiteral("Aktivieren"))->click();
    };
  };
  struct Case {
    const char* what;
    const char* command;  // opens the dialog; none: the window alone
    // Decides how the dialog is reached: a modal one has to be handled from inside while its
    // command is still running, the other after its command has returned.
    bool modal;
    std::function<void(QDialog*)> act;
    const char* text;
    const char* screen;
  };
  const Case cases[] = {
      {"variant table, unknown name", "variants", true, activateVariant(0),
       "Variante: Dicke: Unbekannter Name „abc“", "toast-over-variant-table.png"},
      {"variant table, name the parameters table refuses", "variants", true, activateVariant(1),
       "Variante: „x y“: Ungültiger Name", nullptr},
      {"topology dialog, no face picked", "topopt", false,
       [](QDialog* dialog) {
         buttonNamed(dialog, QStringLiteral("Gewählte Flächen → Einspannung"))->click();
       },
       "Zuerst Flächen im 3D-Fenster wählen", "toast-over-topology-dialog.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->context().toast()->hide();
    bool shownInDialog = false;
    QString text;
    // Does the action, looks at the result and closes the dialog, in that order. It writes its
    // findings to variables outside, since the dialog may be gone when they are compared.
    const auto look = [&](QDialog* dialog) {
      c.act(dialog);
      // Only direct children count, so the toast must belong to this dialog itself and not to
      // something nested in it.
      const auto* toast = dialog->findChild<QFrame*>(QStringLiteral("Toast"), Qt::FindDirectChildrenOnly);
      if (toast && toast->isVisible()) {
        shownInDialog = dialog->rect().contains(toast->geometry());
        // The dialog's heading stays readable.
        if (const auto* header =
                dialog->findChild<QWidget*>(QStringLiteral("CommandHeader"), Qt::FindDirectChildrenOnly))
          EXPECT_FALSE(toast->geometry().intersects(header->geometry()));
        text = toast->findChild<QLabel*>(QStringLiteral("ToastText"))->text();
        // Cases without a file name take no picture. The short wait before grabbing lets the toast
        // be painted.
        if (c.screen) {
          QTest::qWait(50);
          dialog->grab().save(screenshotPath(QString::fromUtf8(c.screen)));
        }
      }
      // The window's own toast must stay hidden, or the message would appear a second time where
      // the dialog may cover it.
      EXPECT_FALSE(window->context().toast()->isVisible()) << "behind the dialog";
      dialog->reject();
    };
    if (c.modal) {
      answerNextDialog(look);
      window->context().commands().action(QString::fromUtf8(c.command))->trigger();
    } else {
      // This command returns with the dialog still open, so it is found by its type among the
      // window's children. It must be active before the action, because the toast goes to the
      // dialog that is in front.
      window->context().commands().action(QString::fromUtf8(c.command))->trigger();
      QDialog* dialog = window->findChild<app::TopOptDialog*>();
      ASSERT_NE(dialog, nullptr);
      dialog->activateWindow();
      // Not qWaitForWindowActive: that counts a dialog as active while the
      // window it belongs to has the keys.
      ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
      look(dialog);
    }
    // Checked outside the function above, so the case also fails if no dialog came up and the
    // function did not run.
    EXPECT_TRUE(shownInDialog);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_TRUE(toastWarns(*window));
    // Deletes the rejected dialog now, so that it is gone before the next case or the final check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The window in front again: the toast is over the view.
  window->activateWindow();
  // The place of a toast depends on which window is active, so the test stops here if the main
  // window does not get that state back.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->showToast(QStringLiteral("Bitte eine ebene Fläche wählen"), true);
  EXPECT_TRUE(window->context().toast()->isVisible());
  EXPECT_EQ(toastText(*window), QStringLiteral("Bitte eine ebene Fläche wählen"));
}

// The status line names the step just undone or redone only until the next
// change: a later edit, a save or a release puts "Bereit" in its place.
TEST(WindowStatus, TheUndoneStepIsNamedUntilTheNextChange) {
  QTemporaryDir folder;
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  QLabel* status = window->context().statusLabel();
  QAction* undo = window->context().commands().action(QStringLiteral("undo"));
  QAction* redo = window->context().commands().action(QStringLiteral("redo"));
  struct Case {
    const char* what;
    QAction* step;
    const char* named;
    // The change that must end the naming. It runs after the status text was checked, so each case
    // sees the text both before and after.
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a later edit", undo, "Rückgängig: Körper erstellen", [&] { addBox(*window, 60, 0, 10); }},
      {"a save", redo, "Wiederholt: Körper erstellen",
       [&] { ASSERT_TRUE(controller.saveFile(folder.filePath(QStringLiteral("teil.tvpart")))); }},
      {"a release", undo, "Rückgängig: Körper erstellen",
       [&] {
         controller.document().approval.insert(QStringLiteral("status"), QStringLiteral("released"));
         controller.commit(QStringLiteral("Freigabe"));
       }},
      {"a live result", undo, "Rückgängig: Körper erstellen",
       [&] {
         controller.document().parameters.push_back(
             {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("mm")});
         // A rebuild without a commit: the document changed but no step was added to the history,
         // and even so the named step is no longer up to date.
         controller.rebuild();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh document, so the history holds just the two boxes added below
    // and the step named is the second one.
    controller.newDocument();
    addBox(*window, 0, 0, 10);
    addBox(*window, 30, 0, 10);
    // Redo needs something that was undone. For that case the second box is first taken back, and
    // the step itself then brings it in again.
    if (c.step == redo) undo->trigger();
    c.step->trigger();
    EXPECT_EQ(status->text(), QString::fromUtf8(c.named));
    c.change();
    EXPECT_EQ(status->text(), QStringLiteral("Bereit"));
  }
  // A status text of another kind stays (the sketch prompt, a pick request).
  window->setStatusText(QStringLiteral("Skizze: Ebene oder ebene Fläche anklicken · Esc bricht ab"));
  addBox(*window, 90, 0, 10);
  EXPECT_EQ(status->text(), QStringLiteral("Skizze: Ebene oder ebene Fläche anklicken · Esc bricht ab"));
}

}  // namespace
}  // namespace tvk::test
