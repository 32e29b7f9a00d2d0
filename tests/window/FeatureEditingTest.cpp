// Creating, editing, deleting, hiding and rolling back features from the main
// window, each as one undo step, and the feature panel over the 3D view.
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/tree/Timeline.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/TestPaths.h"
#include "tests/support/HangGuard.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_AnimationCamera.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::DocumentController;

// A committed sketch holding a closed rectangle; its id.
int committedRectangle(DocumentController& controller) {
  // The rectangle is drawn before the commit, so the sketch and its content form one undo step.
  // Callers get the id and look the feature up by it when they need it.
  model::Feature* s = controller.document().addSketch(model::datumRef(model::OriginXY), -1);
  addRectangle(*s->sketch, {0, 0}, {40, 25});
  const int id = s->id;
  controller.commit(QStringLiteral("Skizze"));
  return id;
}

// Moves onto the point and adds what lies there to the selection, as a
// Shift click does; what was detected.
app::Pick addToSelection(app::MainWindow& window, const gp_Pnt& point) {
  const QPoint at = window.context().viewer()->projectToWidget(point);
  // Detection has to come first: SelectDetected works on what the last MoveTo found. The false
  // leaves out the redraw of the view.
  window.context().viewer()->context->MoveTo(at.x(), at.y(), window.context().viewer()->view, false);
  const app::Pick detected = window.context().scene()->detected();
  // XOR toggles, so the same point given twice would take its entity out of the selection again.
  window.context().viewer()->context->SelectDetected(AIS_SelectionScheme_XOR);
  return detected;
}

// The presentations of the scene drawn in the colour, that no pick reaches.
int unownedInColor(const app::Scene& scene, const QColor& color) {
  // Colour components are stored as floats after a conversion, so the comparison below allows a
  // small distance instead of asking for equality.
  const Quantity_Color wanted = app::toOcctColor(color, Quantity_TOC_sRGB);
  int count = 0;
  for (const Handle(AIS_InteractiveObject) & object : scene.extras) {
    Quantity_Color shown;
    object->Color(shown);
    // An object with an owner belongs to something the user can pick. Leaving those out keeps the
    // count to plain decoration such as highlights.
    if (!scene.ownerOf(object).has_value() && shown.Distance(wanted) < 1e-5) ++count;
  }
  return count;
}

TEST(FeatureEditing, NewExtrudeTakesTheSketchProfileAndCommitsOnOk) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int sketch = committedRectangle(*controller);
  // Starts in the top view, where an extrusion along Z would not show its height. This is the case
  // in which the view is expected to turn.
  window->context().viewer()->setStandardView(V3d_Zpos, false);
  window->createFeature(QStringLiteral("extrude"), {});
  ASSERT_EQ(controller->document().features.size(), 2u);
  const model::Feature& extrude = *controller->document().features.back();
  // The profile is an array of references, and the first one names the sketch by its id, though no
  // parameters were passed in.
  EXPECT_EQ(extrude.params.value("profile").toArray().first().toObject().value("sketch").toInt(), sketch);
  EXPECT_EQ(window->context().commandPanel()->featureId, extrude.id);
  EXPECT_TRUE(window->context().commandPanel()->isVisible());
  EXPECT_EQ(window->context().timeline()->activeFeatureId, extrude.id);
  // The top view looked at the profile edge-on; it turned isometric.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        double dx = 0, dy = 0, dz = 0;
        window->context().viewer()->view->Proj(dx, dy, dz);
        // Proj gives the unit vector towards the eye. Its Z is 1 in the top view and about 0.577
        // in the isometric one, so a value below 0.9 shows that the turn is under way, not that it
        // has ended.
        return std::abs(dz) < 0.9;
      },
      3000));

  // A second command waits for the panel.
  window->createFeature(QStringLiteral("box"), {});
  // Still the sketch and the extrude: the box was not added while the panel is open. The rollback
  // below is turned away in the same way and stays at -1, the end of the timeline.
  EXPECT_EQ(controller->document().features.size(), 2u);
  window->rollbackTo(0);
  EXPECT_EQ(controller->document().rollback, -1);

  // The key goes to the window, not to a field, and still confirms the panel.
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(controller->undoLabel(), extrude.name + QStringLiteral(" erstellen"));
  // 0 stands for no feature, in the panel as in the timeline.
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  EXPECT_EQ(window->context().timeline()->activeFeatureId, 0);
  EXPECT_EQ(controller->document().finalState.bodies.size(), 1u);

  // A second extrude finds the sketch in use; the oblique view stays as it is.
  double before[3] = {};
  EXPECT_TRUE(QTest::qWaitFor(  // the turn to the isometric view has ended
      [&] {
        window->context().viewer()->view->Proj(before[0], before[1], before[2]);
        // The isometric view has equal parts of X, Y and Z, so Z ends at 1/√3. The tight tolerance
        // matters: a direction read during the turn would differ from the later one and fail the
        // comparison. The last poll leaves the resting direction in before.
        return std::abs(before[2] - 1 / std::sqrt(3.0)) < 1e-6;
      },
      3000));
  window->createFeature(QStringLiteral("extrude"), {});
  // Gives a turn time to start, so an unchanged direction means that none was set off.
  QTest::qWait(400);
  double after[3] = {};
  window->context().viewer()->view->Proj(after[0], after[1], after[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9);
  // The first extrude already uses the only sketch, so the key is missing altogether and the user
  // has to pick.
  EXPECT_FALSE(controller->document().features.back()->params.contains("profile"));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  // Cancelling takes the unfinished third feature out of the document again.
  EXPECT_EQ(controller->document().features.size(), 2u);
}

TEST(FeatureEditing, AViewAlongAnAxisTurnsIsometricForExtrudeRevolveAndHoleOnly) {
  auto window = shownWindow();
  // The Z part of the direction towards the eye: 1 when looking straight down, smaller once the
  // view tilts.
  const auto towardsEyeZ = [&] {
    double dx = 0, dy = 0, dz = 0;
    window->context().viewer()->view->Proj(dx, dy, dz);
    return dz;
  };
  const struct {
    const char* type;
    bool turns;
  } cases[] = {{"hole", true}, {"revolve", true}, {"box", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Set again in each pass, because the case before may have left the view isometric.
    window->context().viewer()->setStandardView(V3d_Zpos, false);
    window->createFeature(QString::fromLatin1(c.type), {});
    // The panel must have opened, or a view that stays put would say nothing about the feature
    // type.
    ASSERT_NE(window->context().commandPanel()->featureId, 0);
    if (c.turns) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return towardsEyeZ() < 0.9; }, tvk::test::kHangGuardMs));
    } else {
      // That nothing happens can't be waited for, so a fixed time has to do.
      QTest::qWait(400);
      EXPECT_NEAR(towardsEyeZ(), 1, 1e-9);
    }
    // A turn still running would go on moving the camera after the next pass has set the top view.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->context().viewer()->ViewAnimation()->IsStopped(); }, 5000));
    // Closes the panel, since an open one would hold back the createFeature of the next pass.
    window->context().commandPanel()->cancel();
  }
}

TEST(FeatureEditing, DeletingWarnsAboutDependentsAndUndoRestoresBoth) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int sketch = committedRectangle(*controller);
  window->createFeature(QStringLiteral("extrude"), {});
  window->context().commandPanel()->apply();
  // Read before the deletion, because the feature can't be found by its id afterwards.
  const QString sketchName = controller->document().findFeature(sketch)->name;

  window->deleteFeature(sketch);
  EXPECT_EQ(controller->undoLabel(), sketchName + QStringLiteral(" löschen"));
  EXPECT_EQ(
      toastText(*window),
      sketchName +
          QStringLiteral(" gelöscht – 1 abhängige(s) Feature(s) haben jetzt Fehler (Rückgängig mit Strg+Z)"));
  window->context().commands().action(QStringLiteral("undo"))->trigger();
  EXPECT_EQ(controller->document().features.size(), 2u);
  // The extrude had an error while its sketch was gone. The undo has to recompute it, not just put
  // the sketch back.
  EXPECT_TRUE(controller->document().features.back()->error.isEmpty());

  window->deleteFeature(12345);  // nothing to delete: no step
  // The undone deletion can still be redone. A new step recorded for the unknown id would have
  // replaced it.
  EXPECT_EQ(controller->redoLabel(), sketchName + QStringLiteral(" löschen"));

  const int box = controller->document().addFeature(QStringLiteral("box"), {}, -1)->id;
  controller->commit(QStringLiteral("Quader erstellen"));
  const QString boxName = controller->document().findFeature(box)->name;
  window->editFeature(box);
  window->deleteFeature(box);  // refused while it is edited
  // The panel still refers to the box, so deleting it has to wait until the panel is closed.
  EXPECT_NE(controller->document().findFeature(box), nullptr);
  window->context().commandPanel()->cancel();
  window->deleteFeature(box);
  // Nothing depends on the box, so the message comes without the warning about dependents.
  EXPECT_EQ(toastText(*window), boxName + QStringLiteral(" gelöscht"));
}

TEST(FeatureEditing, HidingShowingAndTheRollbackAreUndoSteps) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  const int sketch = committedRectangle(*controller);
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  const int body = controller->document().finalState.bodies.begin()->first;

  window->toggleHidden(body);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Ausblenden"));
  // The map tells three states apart: true is hidden, false is shown on request, and a missing
  // entry leaves it to the default. Showing the body again therefore stores false instead of
  // removing the entry.
  EXPECT_TRUE(controller->document().hidden.at(body));
  window->toggleHidden(body);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Einblenden"));
  EXPECT_FALSE(controller->document().hidden.at(body));
  // A sketch no feature uses is drawn: the first click hides it.
  window->toggleHidden(sketch);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Ausblenden"));
  EXPECT_TRUE(controller->document().hidden.at(sketch));
  // A used one is not drawn until the user shows it.
  const int used = committedRectangle(*controller);
  // The region is given by a point inside it: (5, 5) lies within the rectangle from (0, 0) to (40,
  // 25). This reference is what makes the sketch a used one.
  controller->document().addFeature(
      QStringLiteral("extrude"),
      {{"profile", QJsonArray{QJsonObject{{"kind", "region"}, {"sketch", used}, {"pt", QJsonArray{5, 5}}}}}},
      -1);
  controller->commit(QStringLiteral("Extrusion erstellen"));
  // The same call that hid the unused sketch shows this one, because it starts from what is drawn
  // by default and not from a stored value.
  window->toggleHidden(used);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Einblenden"));
  EXPECT_FALSE(controller->document().hidden.at(used));
  window->context().commands().action(QStringLiteral("undo"))->trigger();
  // Before the click there was no entry, so the undo must remove it. An entry with false would
  // keep the used sketch drawn.
  EXPECT_FALSE(controller->document().hidden.contains(used));
  window->context().commands().action(QStringLiteral("redo"))->trigger();
  EXPECT_FALSE(controller->document().hidden.at(used)) << "the shown state survives the snapshot";

  window->rollbackTo(1);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Zeitachse verschieben"));
  EXPECT_EQ(controller->document().rollback, 1);
}

TEST(FeatureEditing, PickedFacesAndEdgesFillTheNewFeatureAndTheSelectionIsCleared) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  // From +X, −Y, +Z the top face, the +X face and the front upper edge all face the eye, so the
  // three picks below can reach them.
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  // Brings the box into the widget; points projected outside it could not be picked.
  window->context().viewer()->fitAll(false);
  QTest::qWait(100);
  const int bodyId = controller->document().finalState.bodies.begin()->first;
  Bnd_Box box;
  BRepBndLib::Add(controller->document().finalState.bodies.begin()->second.shape, box);
  const gp_Pnt lo = box.CornerMin(), hi = box.CornerMax();
  const double cx = (lo.X() + hi.X()) / 2, cy = (lo.Y() + hi.Y()) / 2, cz = (lo.Z() + hi.Z()) / 2;
  // The points are derived from the bounding box. For a box from 0 to 20 on each axis they would
  // be (10, 10, 20) on the top face, (20, 10, 10) on the +X face and (10, 0, 20) on the edge
  // between top and front. Kind 1 is a face, kind 2 an edge.
  EXPECT_EQ(addToSelection(*window, gp_Pnt(cx, cy, hi.Z())).kind, 1);
  EXPECT_EQ(addToSelection(*window, gp_Pnt(hi.X(), cy, cz)).kind, 1);
  const app::Pick edge = addToSelection(*window, gp_Pnt(cx, lo.Y(), hi.Z()));
  // Stops here if something else was hit, because TopoDS::Edge below throws on a shape that is not
  // an edge.
  ASSERT_EQ(edge.kind, 2);
  ASSERT_EQ(window->context().scene()->selection().size(), 3);

  window->createFeature(QStringLiteral("fillet"), {});
  const model::Feature& fillet = *controller->document().features.back();
  // Two faces and an edge were selected, but the parameter takes edges, so the faces must be left
  // out. The expected reference is built from the picked shape itself.
  EXPECT_EQ(fillet.params.value("edges").toArray(),
            QJsonArray{model::Document::edgeRef(bodyId, TopoDS::Edge(edge.shape))});
  EXPECT_TRUE(window->context().scene()->selection().isEmpty());
  // The scene's selection and the one in the OCCT context are checked apart, since a leftover in
  // the context would stay highlighted.
  EXPECT_EQ(window->context().viewer()->context->NbSelected(), 0);
  window->context().commandPanel()->cancel();
}

TEST(FeatureEditing, PickingShowsTheReferencesAndTheResultInTheScene) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  committedRectangle(*controller);
  window->createFeature(QStringLiteral("extrude"), {});
  window->context().commandPanel()->apply();
  const int extrude = controller->document().features.back()->id;
  app::Scene* scene = window->context().scene();
  const QColor& highlight = app::Theme::instance().accent3;

  window->editFeature(extrude);
  // Opening the panel marks nothing yet. References are shown once a parameter is chosen for
  // picking.
  EXPECT_EQ(unownedInColor(*scene, highlight), 0);
  window->context().commandPanel()->setPickKey(QStringLiteral("profile"));
  EXPECT_EQ(unownedInColor(*scene, highlight), 1) << "the profile region";
  // Called directly, so the test does not depend on the delay after typing.
  window->context().commandPanel()->preview();
  // An ASSERT, because the line below passes the handle on to the context.
  ASSERT_FALSE(scene->booleanPreview.IsNull());
  EXPECT_TRUE(window->context().viewer()->context->IsDisplayed(scene->booleanPreview));
  EXPECT_EQ(unownedInColor(*scene, highlight), 1) << "highlighted again after the scene rebuild";
  // The scene refreshes for that recompute once the event loop turns; what the
  // panel showed after the recompute belongs to the model it drew.
  QCoreApplication::processEvents();
  // Proves that the refresh has run. Without it the checks that follow would see the scene from
  // before the refresh and pass for the wrong reason.
  ASSERT_FALSE(scene->dirty());
  ASSERT_FALSE(scene->booleanPreview.IsNull());
  EXPECT_TRUE(window->context().viewer()->context->IsDisplayed(scene->booleanPreview));
  EXPECT_EQ(unownedInColor(*scene, highlight), 1) << "kept by the refresh after the recompute";

  // Cancelling must clear both what the preview drew and the highlight, or they would stay behind
  // without a panel to remove them.
  window->context().commandPanel()->cancel();
  EXPECT_TRUE(scene->booleanPreview.IsNull());
  EXPECT_EQ(unownedInColor(*scene, highlight), 0);
}

// The volumes of the bodies of the last recompute, by body id.
std::map<int, double> bodyVolumes(const model::Document& document) {
  std::map<int, double> volumes;
  for (const auto& [id, body] : document.finalState.bodies) {
    GProp_GProps props;
    // The properties are computed with a density of 1, so the mass is the volume.
    BRepGProp::VolumeProperties(body.shape, props);
    volumes[id] = props.Mass();
  }
  return volumes;
}

TEST(FeatureEditing, PanelFieldsRefuseValuesThatDoNotEvaluateOrBuild) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  committedRectangle(*controller);
  window->createFeature(QStringLiteral("extrude"), {{"distance", "20 mm"}});
  app::CommandPanel* panel = window->context().commandPanel();
  panel->apply();
  const int extrude = controller->document().features.back()->id;
  // Volumes, entry count and index are the state to which each pass must return, whether the value
  // was refused or accepted and then undone.
  const std::map<int, double> volumes = bodyVolumes(controller->document());
  ASSERT_EQ(volumes.size(), 1u);
  const int entries = controller->entryCount();
  const int index = controller->index();

  struct Case {
    const char* text;
    bool valid;
  };
  // Units are part of an expression ("5 mm"); a length must be positive and finite.
  for (const Case c : {Case{"abc", false}, {"-5", false}, {"1e999", false}, {"", false}, {"5 mm", true}}) {
    // The refused texts fail for different reasons: "abc" is no expression, "-5" evaluates but is
    // not positive, "1e999" is beyond the range of a double, and "" holds nothing to evaluate.
    SCOPED_TRACE(c.text);
    window->editFeature(extrude);
    ASSERT_EQ(panel->featureId, extrude);
    // The row is looked up after the panel was opened anew in this pass, not kept from the pass
    // before.
    auto* distance = panel->valueRows.at(QStringLiteral("distance")).edit;
    QLabel* message = panel->valueRows.at(QStringLiteral("distance")).message;
    distance->setFocus();
    // Clearing with Delete matters for the empty text: typing nothing over a selection would leave
    // the old value in place.
    distance->selectAll();
    QTest::keyClick(distance, Qt::Key_Delete);
    QTest::keyClicks(distance, QString::fromUtf8(c.text));
    // Waits a little longer than the pause after which the panel starts its preview, so the typed
    // value has been looked at.
    QTest::qWait(app::CommandPanel::kPreviewDelayMs + 80);
    // The preview's build may take longer on a loaded machine.
    // The expectations below report it when it never comes.
    static_cast<void>(QTest::qWaitFor(
        [&] { return message->isVisible() == !c.valid && panel->okButton->isEnabled() == c.valid; }, 3000));
    // The message, the OK button and the property on the field have to agree; one lagging behind
    // would tell the user two things at once.
    EXPECT_EQ(message->isVisible(), !c.valid) << message->text().toStdString();
    EXPECT_EQ(panel->okButton->isEnabled(), c.valid);
    EXPECT_EQ(distance->property("invalid").toBool(), !c.valid);
    // The same key has two outcomes: it confirms a valid value and closes the panel, and is
    // refused for an invalid one.
    QTest::keyClick(distance, Qt::Key_Return);
    if (c.valid) {
      EXPECT_FALSE(panel->isVisible());
      EXPECT_EQ(controller->entryCount(), entries + 1);
      // The text is stored as typed, with its unit, and not as an evaluated number.
      EXPECT_EQ(controller->document().findFeature(extrude)->params.value("distance").toString(),
                QStringLiteral("5 mm"));
      // Takes the accepted value back, so the checks after the branch hold for both outcomes.
      controller->undo();
    } else {
      EXPECT_FALSE(message->text().isEmpty());
      EXPECT_TRUE(panel->isVisible()) << "OK and Enter are refused";
      EXPECT_EQ(controller->entryCount(), entries);
      // A click on a disabled button does nothing in Qt, so this and the key above cover both ways
      // to confirm.
      panel->okButton->click();
      EXPECT_TRUE(panel->isVisible());
      QTest::keyClick(distance, Qt::Key_Escape);
      EXPECT_FALSE(panel->isVisible());
      // Leaving with Escape records no step, neither for the refused text nor for the closing.
      EXPECT_EQ(controller->entryCount(), entries);
    }
    EXPECT_EQ(controller->index(), index);
    EXPECT_EQ(controller->document().findFeature(extrude)->params.value("distance").toString(),
              QStringLiteral("20 mm"));
    // A preview may have built the body with another length. The volumes show that the model
    // itself was recomputed with the old value, not just that the parameter reads 20 mm.
    const std::map<int, double> now = bodyVolumes(controller->document());
    ASSERT_EQ(now.size(), volumes.size());
    EXPECT_NEAR(now.begin()->second, volumes.begin()->second, 1e-6);
  }
}

TEST(FeatureEditing, NewFilletAsksForEdgesAndPreviewsThePickedOnes) {
  auto window = shownWindow();
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  // Nothing is selected, so the fillet starts without edges. That is an unfinished input, and the
  // checks below make sure it is not reported as an error.
  window->createFeature(QStringLiteral("fillet"), {});
  app::CommandPanel* panel = window->context().commandPanel();
  // Gives the window a moment to update, so the badge is read after the new feature reached it.
  QTest::qWait(50);
  EXPECT_NE(window->context().badge()->text(), QStringLiteral("1 Fehler"));
  EXPECT_TRUE(controller->document().features.back()->error.isEmpty());
  EXPECT_TRUE(panel->hintLabel->text().startsWith(QStringLiteral("Auswahl: Kanten")));
  // Without edges there is no result to show yet.
  EXPECT_TRUE(window->context().scene()->booleanPreview.IsNull());

  const model::Body& body = controller->document().finalState.bodies.begin()->second;
  // The explorer stands on the first edge as soon as it is made, so Current is valid without a
  // call to Next, provided the body has an edge.
  TopExp_Explorer edges(body.shape, TopAbs_EDGE);
  const std::vector<model::ParamDef>& params = model::findFeatureType(QStringLiteral("fillet"))->params;
  // The panel needs the definition of the parameter to turn a pick into a reference, so it is
  // looked up by its key in the feature type.
  const auto edgesParam = std::find_if(
      params.begin(), params.end(), [](const model::ParamDef& d) { return d.key == QLatin1String("edges"); });
  ASSERT_NE(edgesParam, params.end());
  // Goes past the mouse but through the panel's own conversion: a pick of kind 2 with the body id
  // and the edge becomes the reference that is stored.
  panel->setParam(QStringLiteral("edges"), QJsonArray{panel->referenceForPick(
                                               *edgesParam, app::Pick{2, body.id, 0, edges.Current()})});
  panel->preview();
  EXPECT_FALSE(window->context().scene()->booleanPreview.IsNull())
      << "the rounded faces are shown while picking";
  // One picked edge is enough for the feature to be confirmed.
  EXPECT_TRUE(panel->okButton->isEnabled());
  panel->apply();
  // Checked again after applying: the committed fillet has to build, not just its preview.
  EXPECT_TRUE(controller->document().features.back()->error.isEmpty());
  EXPECT_NE(window->context().badge()->text(), QStringLiteral("1 Fehler"));
}

TEST(FeatureEditing, PanelOnAnExtrudeScreenshot) {
  auto window = shownWindow();
  // A fixed size keeps the saved image the same size from run to run.
  window->resize(1400, 860);
  DocumentController* controller = window->context().document();
  controller->document().addFeature(QStringLiteral("box"), {}, -1);
  controller->commit(QStringLiteral("Quader erstellen"));
  // The profile lies in the XZ plane, so the extrusion runs along Y and not upwards like those
  // from the XY sketches.
  model::Feature* s = controller->document().addSketch(model::datumRef(model::OriginXZ), -1);
  addRectangle(*s->sketch, {-10, 5}, {10, 15});
  controller->commit(QStringLiteral("Skizze"));
  // The profile is not passed in; just the distance is.
  window->createFeature(QStringLiteral("extrude"), {{"distance", "45 mm"}});
  window->context().viewer()->fitAll(false);
  // Lets the fitted view, the panel and its preview be drawn before the picture is taken.
  QTest::qWait(300);
  // Found without its namespace through the argument, whose class lives in app.
  const QImage image = grabWidgetImage(window.get());
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(image.save(QStringLiteral(TVK_SCREENS_DIR "/command-panel.png")));
  EXPECT_EQ(window->context().commandPanel()->titleLabel->text(),
            controller->document().features.back()->name);
  // The first value field has to show the expression as it was given, unit included, not a number
  // worked out from it.
  EXPECT_EQ(window->context()
                .commandPanel()
                ->form->findChildren<QLineEdit*>(QStringLiteral("ValueEdit"))
                .value(0)
                ->text(),
            QStringLiteral("45 mm"));
}

}  // namespace
}  // namespace tvk::test
