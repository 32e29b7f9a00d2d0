// The topology optimisation dialog on the shown window, with the optimiser
// replaced by one that records what it is handed and answers what the test
// says: the faces it takes from the 3D selection, the parameters it hands
// over, its progress and the feature a good result becomes.
#include "app/dialogs/DialogPlacement.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/simulation/SimulationModule.h"
#include "app/simulation/TopOptDialog.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <SelectMgr_EntityOwner.hxx>
#include <SelectMgr_Selection.hxx>
#include <TopExp_Explorer.hxx>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace tvk::test {
namespace {

using app::TopOptDialog;

// Stands in for the optimiser on the worker thread.
struct RecordingOptimizer {
  std::mutex lock;
  // What each run was handed, in the order the runs began. The size therefore tells how many runs
  // reached the optimiser.
  std::vector<sim::TopOptParams> seen;
  // Iteration, compliance and volume fraction; the iteration is stored as a double and cast back
  // to int when it is reported.
  std::vector<std::array<double, 3>> reports;  // handed to progress first
  std::atomic<bool> hold{false};               // then waits while set, unless cancelled
  // Set when a run ends as cancelled: true if a progress call had answered false, false if the
  // cancel flag alone ended it.
  std::atomic<bool> progressSaidStop{false};
  // Counted up as the last step of a run, so a test can wait for the worker even when the dialog
  // is already gone.
  std::atomic<int> ended{0};
  // Copied at the end of a run, so it has to be filled in before the run gets there.
  sim::TopOptResult answer;

  app::TopOptimizer optimizer() {
    // The lambda works on this object through its pointer, so the object must stay in place and
    // outlive the runs started with it.
    return [this](const sim::TopOptParams& params) {
      {
        // The inner block gives the lock back before the reports and the wait, so it is not held
        // for the length of a run.
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(params);
      }
      // Once a progress call answers false, the && skips the remaining reports, and the loop below
      // is not entered either.
      bool go = true;
      for (const auto& [iteration, compliance, fraction] : reports)
        go = go && params.progress(int(iteration), compliance, fraction);
      // Held, the last report repeats as further iterations would send it.
      while (go && hold) {
        // A short sleep between the rounds, so that a held run does not keep a core busy and still
        // notices a release or a cancel within milliseconds.
        QThread::msleep(5);
        if (!reports.empty())
          go = params.progress(int(reports.back()[0]), reports.back()[1], reports.back()[2]);
        else if (params.cancel && *params.cancel)
          break;
      }
      // A cancelled run drops the prepared answer, even one that says ok, and returns an empty
      // result with the message the dialog is to show.
      sim::TopOptResult r = answer;
      if (!go || (params.cancel && *params.cancel)) {
        progressSaidStop = !go;
        r = {};
        r.message = QStringLiteral("Abgebrochen");
      }
      ++ended;
      return r;
    };
  }
};

// A shown window with two boxes and the recording optimiser in place of the real one. Two bodies
// are needed to see whether the dialog switches from the one it preselects to the one whose faces
// were picked. A test adjusts the optimiser's members before it starts a run.
struct TopOptWindow {
  std::unique_ptr<app::MainWindow> window = shownWindow();
  RecordingOptimizer optimizer;
  int first = 0;
  int body = 0;

  TopOptWindow() {
    // Added first, this box is the one the dialog offers as design space when it opens.
    first = addBox(*window, 0, 0, 20);
    body = addBox(*window, 100, 0, 40);
    app::DocumentController& controller = *window->context().document();
    // The name shows up in the dialog's body list and again, with "(optimiert)" behind it, on the
    // inserted body.
    controller.document().bodyNames[body] = QStringLiteral("Träger");
    controller.commit(QStringLiteral("Umbenennen"));
    window->context().find<app::SimulationModule>()->setTopOptimizer(optimizer.optimizer());
    optimizer.answer.ok = true;
    // Chosen so that the two ways of rounding differ: 44 % without decimals in the feature's name,
    // 44,5 % with one decimal in the dialog.
    optimizer.answer.fraction = 0.4449;
    // The stiffness gain is the first value over the last, 8 / 2 = 4, shown as "×4,0". The middle
    // value would give 2 and so betray a wrong pick.
    optimizer.answer.compliance = {8, 4, 2};
    // Half as high as the design body, so its volume of 32000 mm³ cannot be mistaken for the 64000
    // mm³ of the original.
    optimizer.answer.shape = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 40, 40, 20).Shape();
  }

  // Returns null when the command opened no dialog. The search goes by type, so a test that opens
  // a second one has to let the first be deleted before.
  TopOptDialog* open() {
    window->context().commands().action(QStringLiteral("topopt"))->trigger();
    return window->findChild<TopOptDialog*>();
  }

  // The faces of the body as it is now, in a fixed order for the same shape. After a rebuild the
  // body has other faces, so a test that needs the old ones keeps the list from before.
  std::vector<TopoDS_Face> faces() const {
    return facesWhere(bodyShape(*window, body), [](auto&) { return true; });
  }

  const model::Document& document() const { return window->context().document()->document(); }
};

// Waits with the event loop running, which the worker's posts need to reach the dialog. False
// means the run was still going after 10 seconds.
bool runEnds(const TopOptDialog& dialog) {
  return QTest::qWaitFor([&] { return !dialog.isOptimizing(); }, 10000);
}

// The middle of the bounding box, enough to compare the places of plane faces. A box from (100, 0,
// 0) to (140, 40, 20) gives (120, 20, 10). The margin the kernel adds for tolerance is the same on
// both sides and cancels out.
gp_Pnt centre(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  return box.CornerMin().XYZ() * 0.5 + box.CornerMax().XYZ() * 0.5;
}

// Taking faces replaces the earlier ones of that role, sets the design space to their body and
// leaves the other role alone.
TEST(TopOptDialog, TakesTheSelectedFacesOfTheirBody) {
  TopOptWindow t;
  TopOptDialog* dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  // The faces are picked in the main window while the dialog is open, which a modal dialog would
  // block.
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
  // With no face taken yet the choice is simply the first body.
  EXPECT_EQ(dialog->designCombo->currentData().toInt(), t.first);
  EXPECT_EQ(dialog->fixtureLabel->text(), QStringLiteral("–"));

  const std::vector<TopoDS_Face> faces = t.faces();
  selectFaces(*t.window, t.body, {faces[0], faces[1], faces[2]});
  dialog->takeFaces(true);
  // The faces belong to the second box, so taking them has moved the choice away from the first.
  EXPECT_EQ(dialog->designCombo->currentData().toInt(), t.body);
  EXPECT_EQ(dialog->designCombo->currentText(), QStringLiteral("Träger"));
  EXPECT_EQ(dialog->loadLabel->text(), QStringLiteral("3 Fläche(n)"));
  ASSERT_EQ(dialog->loadFaces.size(), 3u);
  // IsSame holds because the dialog keeps the picked face itself; copies are made when a run
  // starts.
  EXPECT_TRUE(dialog->loadFaces[2].IsSame(faces[2]));
  EXPECT_EQ(dialog->fixtureLabel->text(), QStringLiteral("–"));

  selectFaces(*t.window, t.body, {faces[4]});
  dialog->takeFaces(true);
  // One and not four: the second take has replaced the three faces of the first.
  EXPECT_EQ(dialog->loadLabel->text(), QStringLiteral("1 Fläche(n)"));
  ASSERT_EQ(dialog->loadFaces.size(), 1u);
  EXPECT_TRUE(dialog->loadFaces[0].IsSame(faces[4]));

  // No face: a warning, and what was taken before stays.
  t.window->context().viewer()->context->ClearSelected(false);
  dialog->takeFaces(false);
  EXPECT_EQ(toastText(*t.window), QStringLiteral("Zuerst Flächen im 3D-Fenster wählen"));
  EXPECT_TRUE(toastWarns(*t.window));
  EXPECT_EQ(dialog->fixtureLabel->text(), QStringLiteral("–"));
  // The failed take was for the fixture, which stays empty, and the load keeps its one face.
  EXPECT_TRUE(dialog->fixedFaces.empty());
  EXPECT_EQ(dialog->loadFaces.size(), 1u);
}

// Adds the body's first owner of that kind (the whole body, an edge) to the
// 3D selection, as a pick in that selection mode would.
void addOwnerOfKind(app::MainWindow& window, int bodyId, TopAbs_ShapeEnum kind) {
  // A failed assertion in here ends this helper but not the test that called it, so the caller has
  // to check the selection itself if it depends on it.
  const Handle(AIS_InteractiveContext)& context = window.context().viewer()->context;
  window.context().scene()->flush();
  const Handle(AIS_InteractiveObject) object = window.context().scene()->bodyObject(bodyId);
  ASSERT_FALSE(object.IsNull());
  // The kernel numbers its selection modes by shape kind. Activating the mode builds the selection
  // that is fetched next; without it there may be none to fetch.
  const int mode = AIS_Shape::SelectionMode(kind);
  context->Activate(object, mode);
  const Handle(SelectMgr_Selection) selection = object->Selection(mode);
  ASSERT_FALSE(selection.IsNull());
  for (const Handle(SelectMgr_SensitiveEntity) & entity : selection->Entities()) {
    const Handle(SelectMgr_EntityOwner) owner = entity->BaseSensitive()->OwnerId();
    // AddOrRemoveSelected toggles, so calling it for an owner that is already selected would take
    // it out of the selection.
    if (owner.IsNull() || context->IsSelected(owner)) continue;
    context->AddOrRemoveSelected(owner, false);
    // One owner is enough. Reaching the end of the loop means that no unselected one was found,
    // which fails.
    return;
  }
  FAIL() << "no owner of kind " << int(kind);
}

// Only faces count: a whole body (of the other box) and an edge beside them
// change neither the count nor the design space.
TEST(TopOptDialog, IgnoresEdgesAndWholeBodiesInTheSelection) {
  TopOptWindow t;
  TopOptDialog* dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  const std::vector<TopoDS_Face> faces = t.faces();
  selectFaces(*t.window, t.body, {faces[0], faces[3]});
  addOwnerOfKind(*t.window, t.body, TopAbs_EDGE);
  addOwnerOfKind(*t.window, t.first, TopAbs_SHAPE);
  // Proves that the selection really holds all three kinds; without the edge and the body in it, a
  // count of two faces below would say nothing.
  std::set<int> kinds;
  for (const app::Pick& pick : t.window->context().scene()->selection()) kinds.insert(pick.kind);
  ASSERT_EQ(kinds, (std::set<int>{app::Pick::Face, app::Pick::Edge, app::Pick::Body}));

  dialog->takeFaces(false);
  // The whole body in the selection is the other box, so a dialog that counted it could have ended
  // up with the wrong design space.
  EXPECT_EQ(dialog->designCombo->currentData().toInt(), t.body);
  EXPECT_EQ(dialog->fixtureLabel->text(), QStringLiteral("2 Fläche(n)"));
  ASSERT_EQ(dialog->fixedFaces.size(), 2u);
  for (const TopoDS_Shape& face : dialog->fixedFaces) EXPECT_EQ(face.ShapeType(), TopAbs_FACE);

  // An edge and a body alone are no faces at all.
  t.window->context().viewer()->context->ClearSelected(false);
  addOwnerOfKind(*t.window, t.body, TopAbs_EDGE);
  addOwnerOfKind(*t.window, t.first, TopAbs_SHAPE);
  // Asks for the load this time, which is still empty, so anything wrongly taken would show.
  dialog->takeFaces(true);
  EXPECT_EQ(toastText(*t.window), QStringLiteral("Zuerst Flächen im 3D-Fenster wählen"));
  EXPECT_EQ(dialog->loadLabel->text(), QStringLiteral("–"));
  EXPECT_TRUE(dialog->loadFaces.empty());
}

// Faces taken before the body was rebuilt are no part of its new shape: the
// copy's history cannot map them (the kernel throws for any shape it did not
// copy), so each is copied alone and the run starts with them in place.
TEST(TopOptDialog, CopiesFacesOfAnEarlierShapeOfTheBodyAlone) {
  TopOptWindow t;
  TopOptDialog* dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  // Fetched before the height changes; these are the old faces that everything below is compared
  // with.
  const std::vector<TopoDS_Face> faces = t.faces();
  // The underside at z = 0 stays where it is when the box grows upwards.
  const TopoDS_Face underside = *std::min_element(
      faces.begin(), faces.end(), [](auto& a, auto& b) { return centre(a).Z() < centre(b).Z(); });
  // The side's middle moves when the box grows, from half of 40 to half of 60. A copy that still
  // has the old middle therefore comes from the old face and not from the new body.
  const TopoDS_Face side = *std::min_element(faces.begin(), faces.end(),
                                             [](auto& a, auto& b) { return centre(a).X() < centre(b).X(); });
  selectFaces(*t.window, t.body, {underside});
  dialog->takeFaces(false);
  selectFaces(*t.window, t.body, {side});
  // Both takes have to come before the commit below, as the dialog must be left holding faces of
  // the shape that is about to be replaced.
  dialog->takeFaces(true);

  app::DocumentController& controller = *t.window->context().document();
  // The second box was added last, so its feature is at the end of the list; the type check stops
  // the test if that no longer holds.
  model::Feature* box = controller.document().features.back().get();
  ASSERT_EQ(box->type, QStringLiteral("box"));
  box->params[QStringLiteral("height")] = mm(60);
  controller.commit(QStringLiteral("Höhe"));
  // Asked for again, because the commit has replaced the shape.
  const TopoDS_Shape& grown = bodyShape(*t.window, t.body);
  ASSERT_FALSE(grown.IsNull());
  // The precondition of the whole test: if the rebuilt body still contained the old face, the
  // copy's history could map it and the case would not arise.
  for (TopExp_Explorer e(grown, TopAbs_FACE); e.More(); e.Next()) ASSERT_FALSE(e.Current().IsSame(underside));

  dialog->optimizeButton->click();
  ASSERT_TRUE(runEnds(*dialog));
  // A run that never reached the optimiser leaves its reason in the label, which is printed here.
  ASSERT_EQ(t.optimizer.seen.size(), 1u) << dialog->resultLabel->text().toStdString();
  const sim::TopOptParams& p = t.optimizer.seen[0];
  GProp_GProps volume;
  BRepGProp::VolumeProperties(p.designSpace, volume);
  // The design space is the body as it is now, 60 high, even though the faces are older.
  EXPECT_NEAR(volume.Mass(), 40.0 * 40 * 60, 1e-6);
  ASSERT_EQ(p.fixedFaces.size(), 1u);
  EXPECT_FALSE(p.fixedFaces[0].IsSame(underside));
  // Another face in the same place: copied, but not moved.
  EXPECT_LT(centre(p.fixedFaces[0]).Distance(centre(underside)), 1e-6);
  ASSERT_EQ(p.loads.size(), 1u);
  ASSERT_EQ(p.loads[0].faces.size(), 1u);
  EXPECT_LT(centre(p.loads[0].faces[0]).Distance(centre(side)), 1e-6);
}

// Sets the form to values of its own and looks at what arrives on the other side. The faces come
// from one body and have to arrive as copies, in the order they were picked.
TEST(TopOptDialog, HandsTheFormToTheOptimiserOnCopiesOfTheBody) {
  TopOptWindow t;
  TopOptDialog* dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  const std::vector<TopoDS_Face> faces = t.faces();
  selectFaces(*t.window, t.body, {faces[0]});
  dialog->takeFaces(false);
  selectFaces(*t.window, t.body, {faces[1], faces[4]});
  dialog->takeFaces(true);
  // The form counts in percent and the optimiser in fractions, so 45 arrives as 0.45.
  dialog->materialSpin->setValue(45);
  dialog->resolutionSpin->setValue(20);
  dialog->iterationsSpin->setValue(12);
  dialog->smoothCheck->setChecked(false);
  // All three components are set, so the expected force does not depend on what the form starts
  // with.
  dialog->forceXSpin->setValue(0);
  dialog->forceYSpin->setValue(500);
  dialog->forceZSpin->setValue(0);
  dialog->optimizeButton->click();
  ASSERT_TRUE(runEnds(*dialog));

  ASSERT_EQ(t.optimizer.seen.size(), 1u);
  const sim::TopOptParams& p = t.optimizer.seen[0];
  EXPECT_DOUBLE_EQ(p.volumeFraction, 0.45);
  EXPECT_EQ(p.resolution, 20);
  EXPECT_EQ(p.iterations, 12);
  // Penalty and filter radius are not set by this test; these are the values the dialog sends
  // along by itself.
  EXPECT_DOUBLE_EQ(p.penalty, 3);
  EXPECT_DOUBLE_EQ(p.filterRadius, 1.5);
  EXPECT_FALSE(p.smooth);
  // The optimiser reads this flag during its run, and a run without progress reports has no other
  // way to learn of a cancel.
  EXPECT_NE(p.cancel, nullptr);
  ASSERT_EQ(p.loads.size(), 1u);
  EXPECT_EQ(p.loads[0].force, (std::array<double, 3>{0, 500, 0}));

  // Copies in the same places: the worker shares no kernel data with the
  // document.
  const TopoDS_Shape& body = bodyShape(*t.window, t.body);
  // IsSame compares the underlying shape data and the location, so false in the same place means
  // separate data.
  EXPECT_FALSE(p.designSpace.IsSame(body));
  GProp_GProps volume;
  BRepGProp::VolumeProperties(p.designSpace, volume);
  EXPECT_NEAR(volume.Mass(), 40.0 * 40 * 40, 1e-6);
  ASSERT_EQ(p.fixedFaces.size(), 1u);
  ASSERT_EQ(p.loads[0].faces.size(), 2u);
  // The fixture was face 0, the load faces 1 and 4. The pairs hold pointers, so the originals
  // themselves are compared.
  const std::pair<const TopoDS_Shape*, const TopoDS_Face*> pairs[] = {
      {&p.fixedFaces[0], &faces[0]}, {&p.loads[0].faces[0], &faces[1]}, {&p.loads[0].faces[1], &faces[4]}};
  for (const auto& [copy, original] : pairs) {
    EXPECT_FALSE(copy->IsSame(*original));
    EXPECT_LT(centre(*copy).Distance(centre(*original)), 1e-6);
  }
}

// Holds a run in the middle to look at the dialog while it works, then releases it and follows the
// result into the document: one feature, one undo step and one new body.
TEST(TopOptDialog, ShowsProgressAndInsertsTheResult) {
  TopOptWindow t;
  TopOptDialog* dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  // No faces are taken here, so the body has to be chosen in the list, by the id stored with its
  // entry.
  dialog->designCombo->setCurrentIndex(dialog->designCombo->findData(t.body));
  // Shown rounded: 1234.567 as 1235 and 0.452 as 45,2 %.
  t.optimizer.reports = {{3, 1234.567, 0.452}};
  // Set before the click, as the run could otherwise be over before its progress is looked at.
  t.optimizer.hold = true;
  const int entries = t.window->context().document()->entryCount();
  dialog->optimizeButton->click();
  EXPECT_TRUE(dialog->isOptimizing());
  EXPECT_FALSE(dialog->optimizeButton->isEnabled());
  EXPECT_TRUE(dialog->cancelButton->isEnabled());
  // The report comes from the worker thread and reaches the bar through the event loop, so it is
  // waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->progressBar->value() == 3; }, tvk::test::kHangGuardMs));
  // The bar counts up to the iterations set in the form, which this test has left alone.
  EXPECT_EQ(dialog->progressBar->maximum(), 40);
  EXPECT_EQ(dialog->resultLabel->text(),
            QStringLiteral("Iteration 3 · Nachgiebigkeit 1235 · Material 45,2 %"));
  dialog->optimizeButton->click();  // disabled, and a second run would not start anyway
  // Called directly, since the disabled button swallows the click and would hide whether start()
  // itself refuses a second run.
  dialog->start();
  // Gives a wrongly started run the time to show up in the optimiser's list.
  QTest::qWait(20);
  EXPECT_EQ(t.optimizer.seen.size(), 1u);
  dialog->grab().save(screenshotPath(QStringLiteral("topopt-dialog.png")));
  t.optimizer.hold = false;
  ASSERT_TRUE(runEnds(*dialog));
  const model::Document& document = t.document();
  const model::Feature& feature = *document.features.back();
  EXPECT_EQ(feature.type, QStringLiteral("import"));
  EXPECT_EQ(feature.name, QStringLiteral("Topologie 44 %"));
  EXPECT_EQ(feature.params.value(QStringLiteral("file")).toString(), QStringLiteral("Topologieoptimierung"));
  EXPECT_EQ(feature.params.value(QStringLiteral("names")).toArray(),
            QJsonArray({QStringLiteral("Träger (optimiert)")}));
  // Feature and body arrive in a single commit, so one undo takes both back.
  EXPECT_EQ(t.window->context().document()->entryCount(), entries + 1);
  EXPECT_EQ(t.window->context().document()->undoLabel(), QStringLiteral("Topologieoptimierung"));
  // The blob comes back as the answered body, under its name.
  int found = 0;
  // The new body's id is not known here, so the search goes by name over all bodies and counts the
  // hits, which also catches a body inserted twice.
  for (const auto& [id, b] : document.finalState.bodies)
    if (document.bodyName(id) == QStringLiteral("Träger (optimiert)")) {
      ++found;
      GProp_GProps volume;
      BRepGProp::VolumeProperties(b.shape, volume);
      // The answer's 32000 mm³, so the inserted body is the optimiser's and not a copy of the
      // design space.
      EXPECT_NEAR(volume.Mass(), 40.0 * 40 * 20, 1e-6);
    }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(
      dialog->resultLabel->text(),
      QStringLiteral("<b>Fertig.</b> Material 44,5 % des Bauraums · Steifigkeit gegenüber gleichmäßiger "
                     "Verteilung ×4,0<br>Ergebnis als neuer Körper eingefügt – den Bauraum ausblenden, um "
                     "es zu sehen."));
  // Its lines show whole, "×4,0" included.
  QTest::qWait(50);
  // The label wraps its text; if it is lower than the height needed at its width, the last lines
  // are cut off.
  EXPECT_GE(dialog->resultLabel->height(), dialog->resultLabel->heightForWidth(dialog->resultLabel->width()));
  dialog->grab().save(screenshotPath(QStringLiteral("topopt-result.png")));
  EXPECT_FALSE(dialog->isHidden());
  // Converged after 3 of 40 iterations, and done: the bar says so.
  EXPECT_EQ(dialog->progressBar->value(), dialog->progressBar->maximum());
  EXPECT_TRUE(dialog->optimizeButton->isEnabled());
  EXPECT_FALSE(dialog->cancelButton->isEnabled());
}

// Every way a run ends without a new body, and a remark after a good one.
TEST(TopOptDialog, EndsOfARun) {
  // The dialog shows a message in this colour when a run ends without a result.
  const QString red = QStringLiteral("<span style='color:#ff6b6b'>%1</span>");
  // "ok" and "message" go into the optimiser's answer, "cancel" says whether the run is held and
  // then cancelled, and "label" is the exact text expected afterwards.
  struct Case {
    const char* name;
    bool ok;
    QString message;
    bool cancel;
    QString label;
  } cases[] = {
      {"remark", true, QStringLiteral("a < b"), false,
       QStringLiteral("<b>Fertig.</b> Material 44,5 % des Bauraums · Steifigkeit gegenüber gleichmäßiger "
                      "Verteilung ×4,0<br>a &lt; b<br>Ergebnis als neuer Körper eingefügt – den Bauraum "
                      "ausblenden, um es zu sehen.")},
      {"failure", false,
       QStringLiteral("Last trifft keine freien Gitterknoten (liegt sie auf der Einspannung?)"), false,
       red.arg(QStringLiteral("Last trifft keine freien Gitterknoten (liegt sie auf der Einspannung?)"))},
      {"cancel", true, {}, true, red.arg(QStringLiteral("Abgebrochen"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, so that neither bodies nor recorded runs carry over into the
    // next.
    TopOptWindow t;
    TopOptDialog* dialog = t.open();
    ASSERT_NE(dialog, nullptr);
    t.optimizer.answer.ok = c.ok;
    t.optimizer.answer.message = c.message;
    // Only the case that cancels is held; the others run straight through to their answer.
    t.optimizer.hold = c.cancel;
    // With a report to repeat, the run ends through the answer to progress and not through the
    // flag, which is what progressSaidStop checks below.
    if (c.cancel) t.optimizer.reports = {{1, 10, 0.5}};
    const std::size_t features = t.document().features.size();
    dialog->optimizeButton->click();
    if (c.cancel) {
      // Waits until the run has reached the optimiser, so that the cancel meets a run in progress.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !t.optimizer.seen.empty(); }, tvk::test::kHangGuardMs));
      dialog->cancelButton->click();
    }
    ASSERT_TRUE(runEnds(*dialog));
    EXPECT_EQ(dialog->resultLabel->text(), c.label);
    EXPECT_EQ(t.optimizer.progressSaidStop.load(), c.cancel) << "a cancel answers the next progress report";
    // The cancelled case has a good answer prepared, yet it must insert as little as the failed
    // one.
    EXPECT_EQ(t.document().features.size(), features + (c.ok && !c.cancel ? 1 : 0));
  }
}

// This run has no reports, so the cancel flag alone can end it. That covers the path the cancel
// case above leaves out.
TEST(TopOptDialog, ClosingDuringARunStopsItAndInsertsNothing) {
  TopOptWindow t;
  // The dialog deletes itself when closed; the QPointer turns null then, where a plain pointer
  // would dangle.
  QPointer<TopOptDialog> dialog = t.open();
  ASSERT_NE(dialog, nullptr);
  t.optimizer.hold = true;
  const std::size_t features = t.document().features.size();
  const int entries = t.window->context().document()->entryCount();
  dialog->optimizeButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !t.optimizer.seen.empty(); }, tvk::test::kHangGuardMs));
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, tvk::test::kHangGuardMs));
  // The dialog can no longer be asked whether it is optimising, so the optimiser's own count tells
  // that the worker has finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.optimizer.ended == 1; }, tvk::test::kHangGuardMs))
      << "closing cancels the run";
  QTest::qWait(50);  // the worker's last posts arrive and find no dialog
  EXPECT_EQ(t.document().features.size(), features);
  EXPECT_EQ(t.window->context().document()->entryCount(), entries);
}

// Its faces are picked in the view while it is open: on the small screen's
// window as on a wide one it opens where the design body stays in sight.
TEST(TopOptDialog, OpensBesideTheDesignBody) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 40);
  app::Viewer* viewer = window->context().viewer();
  const QRect screen = window->screen()->availableGeometry();
  // The window itself is resized to stand for the small screen, then to the whole available area
  // of the real one.
  for (const QSize size : {QSize(1280, 720), screen.size()}) {
    SCOPED_TRACE(size.width());
    const QRect frame(screen.topLeft(), size);
    window->setGeometry(frame);
    // The window system may apply a new geometry later than the call returns, and the model's
    // place on the screen depends on it.
    QTRY_VERIFY_WITH_TIMEOUT(window->geometry() == frame, 5000);
    // Fitted again after each resize and before the measuring, as the rectangle below holds for
    // this view alone.
    viewer->fitAll(false);
    window->context().scene()->flush();
    const QRect model = app::modelOnScreen(*viewer);
    ASSERT_FALSE(model.isEmpty());
    window->context().commands().action(QStringLiteral("topopt"))->trigger();
    QPointer<TopOptDialog> dialog = window->findChild<TopOptDialog*>();
    ASSERT_FALSE(dialog.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
    EXPECT_FALSE(dialog->frameGeometry().intersects(model)) << "over the design body";
    dialog->close();
    // The next pass looks the dialog up by type and could find this one if it were still there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, tvk::test::kHangGuardMs));
  }
}

// Without a body there is no design space to offer, so the command warns and creates no dialog at
// all.
TEST(TopOptDialog, NeedsABody) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("topopt"))->trigger();
  EXPECT_EQ(window->findChild<TopOptDialog*>(), nullptr);
  EXPECT_EQ(toastText(*window), QStringLiteral("Zuerst einen Bauraum-Körper anlegen"));
  EXPECT_TRUE(toastWarns(*window));
}

}  // namespace
}  // namespace tvk::test
