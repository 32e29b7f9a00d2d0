// Measuring, the section view, the interference check, the standard views
// and the two file writers, as the window's commands run them.
#include "app/analysis/MeasurePanel.h"
#include "app/panel/CommandPanel.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Origin.h"
#include "model/ShapeOps.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/view/ViewerFixtures.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <AIS_Shape.hxx>
#include <AIS_ViewCube.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <Graphic3d_ClipPlane.hxx>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Dereferences the viewer's clip plane handle, which is null while the section view is off, so
// call this only once the section command has switched it on.
gp_Pln clipPlane(app::MainWindow& window) {
  return window.context().viewer()->clipPlane->ToPlane();
}

// The location is compared as a point, so a parallel plane fails, and so does the same plane
// anchored at another of its points. The normal is compared with its sign: the opposite direction
// is 180 degrees away and fails, which pins down the half that is cut.
void expectPlane(const gp_Pln& plane, const gp_Pnt& location, const gp_Dir& normal) {
  EXPECT_LT(plane.Location().Distance(location), 1e-6);
  EXPECT_TRUE(plane.Axis().Direction().IsEqual(normal, 1e-9));
}

// The section command is a switch, so each part of this test turns it off again before the next
// one triggers it. Otherwise the next trigger would remove the plane instead of placing a new one.
TEST(WindowSection, ModelMiddleByDefaultAndTheSelectedFaceTurnedInwards) {
  auto window = shownWindow();
  QAction* section = window->context().commands().action(QStringLiteral("section"));
  section->trigger();
  EXPECT_EQ(toastText(*window),
            QStringLiteral("Schnitt durch die Modellmitte (XZ) – Fläche wählen für eigene Schnittebene"));
  ASSERT_FALSE(window->context().viewer()->clipPlane.IsNull());
  // An empty document has no extent to take a middle from, so the plane falls back to the origin.
  expectPlane(clipPlane(*window), gp::Origin(), -gp::DY());
  section->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Schnittansicht aus"));
  EXPECT_TRUE(window->context().viewer()->clipPlane.IsNull());

  // A hidden box counts for the middle.
  addBox(*window, 0, 0, 20);
  const int hidden = addBox(*window, 100, 40, 20);
  window->toggleHidden(hidden);
  section->trigger();
  // The boxes span x -10 to 10 and 90 to 110, y -10 to 10 and 30 to 50, z 0 to 20. Together that
  // is x -10 to 110, y -10 to 50, z 0 to 20, with the middle at (50, 20, 10). The visible box
  // alone would give (0, 0, 10).
  expectPlane(clipPlane(*window), gp_Pnt(50, 20, 10), -gp::DY());
  section->trigger();

  // The top face must be in view and clear of the widget's edge before the click, hence the view
  // from above, the fit and the flush in this order.
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  flush(*window->context().viewer());
  clickPoint(*window->context().viewer(), gp_Pnt(0, 0, 20));
  // Without a picked face the command would cut through the model's middle again, so a missed
  // click has to stop the test here.
  ASSERT_EQ(window->context().scene()->selection().size(), 1);
  section->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Schnitt an der gewählten Fläche"));
  // The top face looks up along +Z, so its inward normal is -Z. Only the height of the location is
  // checked, because every point at z = 20 describes the same plane.
  EXPECT_TRUE(clipPlane(*window).Axis().Direction().IsEqual(-gp::DZ(), 1e-9));
  EXPECT_NEAR(clipPlane(*window).Location().Z(), 20, 1e-6);
}

TEST(WindowMeasure, PanelAtTheRightFedByEverySelectionUntilSwitchedOff) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  flush(*window->context().viewer());
  QAction* measure = window->context().commands().action(QStringLiteral("measure"));
  measure->trigger();
  auto* panel = window->context().viewerArea()->findChild<app::MeasurePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->width(), 300);
  // 314 is the panel's width of 300 plus a gap of 14 to the right edge of the viewer area.
  EXPECT_EQ(panel->pos(), QPoint(window->context().viewerArea()->width() - 314, 214));
  EXPECT_EQ(window->context().scene()->selectionFilter, 7);
  EXPECT_EQ(panel->resultLabel->text(), QStringLiteral("Ein oder zwei Elemente wählen"));
  clickPoint(*window->context().viewer(), gp_Pnt(0, 0, 20));
  // Only the start of the text is compared, which shows that a face was recognised without tying
  // the test to how its area is formatted.
  EXPECT_TRUE(panel->resultLabel->text().startsWith(QStringLiteral("Fläche: <b>")))
      << panel->resultLabel->text().toStdString();

  // The panel may be deleted only when the event loop turns. The QPointer becomes null at that
  // moment, whereas the plain pointer would be left dangling and could not be waited on.
  QPointer<app::MeasurePanel> gone = panel;
  measure->trigger();
  // Leaving the measure mode has to put the selection filter back, or later clicks would go on
  // picking by the panel's filter of 7.
  EXPECT_EQ(window->context().scene()->selectionFilter, 51);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(window->context().viewerArea()->findChild<app::MeasurePanel*>(), nullptr);
}

TEST(WindowDialogs, ParametersWaitWhileASketchIsEdited) {
  auto window = shownWindow();
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // Set up before the trigger, so that a dialog would be noticed if one came up.
  ModalAnswer answer(QStringLiteral("Abbrechen"));
  window->context().commands().action(QStringLiteral("parameters"))->trigger();
  // The test expects nothing to happen, so there is no condition to wait for. The pause gives a
  // dialog that opens late the time to show itself.
  QTest::qWait(300);
  EXPECT_FALSE(answer.seen().shown);
}

TEST(WindowDialogs, MaterialPreselectsTheBodyOfAPickedFaceOrEdgeOnly) {
  auto window = shownWindow();
  const int box = addBox(*window, 0, 0, 20);
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  flush(*window->context().viewer());
  const QString name = window->context().document()->document().bodyName(box);
  struct Case {
    int filter;  // what the click may pick
    QString preselected;
  };
  // The first case clicks the middle of the box's front face. The second clicks (10, -10, 20), a
  // corner of the box, and the third clicks nothing. Only the first may preselect the body,
  // although the corner belongs to the same body.
  for (const Case& c :
       {Case{51, name}, Case{4, QStringLiteral("Alle Körper")}, Case{0, QStringLiteral("Alle Körper")}}) {
    SCOPED_TRACE(c.filter);
    window->context().scene()->setSelectionFilter(c.filter);
    window->context().scene()->flush();
    if (c.filter != 0)
      clickPoint(*window->context().viewer(), c.filter == 4 ? gp_Pnt(10, -10, 20) : gp_Pnt(0, -10, 10));
    // For filter 4 this proves that the corner really was picked, so "Alle Körper" is the answer
    // to a picked corner and not to a missed click. For filter 0 it proves that the pick of the
    // case before is gone.
    EXPECT_EQ(window->context().scene()->selection().isEmpty(), c.filter == 0);
    QString shown;
    // Registered before the action is triggered, because the text has to be read while the dialog
    // is open. Rejecting it keeps one case from changing the document for the next.
    answerNextDialog([&](QDialog* dialog) {
      shown = dialog->findChild<QComboBox*>(QStringLiteral("bodyList"))->currentText();
      dialog->reject();
    });
    window->context().commands().action(QStringLiteral("appearance"))->trigger();
    EXPECT_EQ(shown, c.preselected);
  }
}

TEST(WindowDialogs, AcceptedSettingsApplyAtOnce) {
  auto window = shownWindow();
  // Written straight to the settings, past the window, so its list of recent files shows the entry
  // only after the window has read the settings again.
  QSettings().setValue(QStringLiteral("recent"), QStringList{QStringLiteral("/tmp/a.tvpart")});
  {
    // The block ends this answer before the one for "Speichern" is set up, so the two are not
    // waiting for a dialog at the same time.
    ModalAnswer cancel(QStringLiteral("Abbrechen"));
    window->context().commands().action(QStringLiteral("settings"))->trigger();
    ASSERT_TRUE(cancel.seen().shown);
  }
  // Cancelling must not make the window read the settings again. Without this check the last
  // expectation could be met by merely opening the dialog.
  EXPECT_TRUE(recentFiles(*window).isEmpty());
  ModalAnswer save(QStringLiteral("Speichern"));
  window->context().commands().action(QStringLiteral("settings"))->trigger();
  ASSERT_TRUE(save.seen().shown);
  EXPECT_EQ(recentFiles(*window), QStringList{QStringLiteral("/tmp/a.tvpart")});
}

TEST(WindowDialogs, EditingAReleasedDocumentWarnsThatTheReleaseIsWithdrawn) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  // Set directly on the document without a commit. The commit inside addBox is then the first
  // change to the released state, and the revision "B" has to turn up in the message.
  controller->document().approval = QJsonObject{{"status", "released"}, {"revision", "B"}};
  addBox(*window, 0, 0, 10);
  EXPECT_EQ(toastText(*window),
            QStringLiteral("Freigegebener Stand (Rev. B) wurde geändert – Freigabe zurückgenommen"));
  EXPECT_EQ(controller->document().approval.value("status").toString(), QStringLiteral("draft"));
}

TEST(WindowInterference, OverlapsAreListedInIdOrderWithTheirCommonPartShown) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  const int a = addBox(*window, 0, 0, 10);
  // The boxes span x -5 to 5 and 5 to 15: they share the face at x = 5 but no volume, which must
  // not count as a collision.
  const int touching = addBox(*window, 10, 0, 10);
  // A check without collisions takes away what an earlier one showed.
  window->context().scene()->showBooleanPreview(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), QStringLiteral("cut"));
  window->context().commands().action(QStringLiteral("interference"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Keine Kollisionen gefunden"));
  EXPECT_TRUE(window->context().scene()->booleanPreview.IsNull());

  // A third box overlaps both; hidden, it still takes part.
  const int c = addBox(*window, 5, 0, 10);
  // Fixed names make the message predictable and show that it uses the names given to the bodies.
  controller->document().bodyNames[a] = QStringLiteral("A");
  controller->document().bodyNames[touching] = QStringLiteral("B");
  controller->document().bodyNames[c] = QStringLiteral("C");
  window->toggleHidden(c);
  ModalAnswer answer(QStringLiteral("OK"));
  window->context().commands().action(QStringLiteral("interference"))->trigger();
  ASSERT_TRUE(answer.seen().shown);
  EXPECT_EQ(answer.seen().title, QStringLiteral("Kollisionen"));
  // C spans x 0 to 10. It shares 0 to 5 with A and 5 to 10 with B, each time 5 x 10 x 10 = 500
  // mm³. A and B only touch and are not listed.
  EXPECT_EQ(answer.seen().text, QStringLiteral("A ↔ C: 500,000 mm³\nB ↔ C: 500,000 mm³"));
  // Both common parts, in the danger colour of a cut.
  const Handle(AIS_Shape) preview = Handle(AIS_Shape)::DownCast(window->context().scene()->booleanPreview);
  ASSERT_FALSE(preview.IsNull());
  // Both common parts sit in one preview shape: 500 + 500 = 1000. They meet at x = 5 without
  // overlapping, so the volumes simply add up.
  EXPECT_NEAR(model::shapeVolume(preview->Shape()), 1000, 1e-6);
  Quantity_Color color;
  preview->Color(color);
  EXPECT_LT(color.Distance(app::toOcctColor(app::Theme::instance().danger)), 1e-3);
}

// Window shortcuts need the active window; test programs running beside this
// one on the same X server may take the focus away, so it is won back first.
bool pressUntil(app::MainWindow& window, Qt::Key key, const std::function<bool()>& done) {
  // At worst this takes about 15 seconds: five rounds of up to one second for the focus and two
  // for the effect.
  for (int attempt = 0; attempt < 5; ++attempt) {
    window.activateWindow();
    // No key is sent while the window is inactive, since the shortcut would not fire. The round
    // still counts as an attempt.
    if (!QTest::qWaitForWindowActive(&window, 1000)) continue;
    QTest::keyClick(&window, key);
    // The key is pressed again only if its effect did not show in time. Once it has, pressing
    // stops, so a switch such as M is not flipped back.
    if (QTest::qWaitFor(done, 2000)) return true;
  }
  return false;
}

TEST(WindowViews, NumberKeysTurnToTheStandardViewsAlsoInSketchMode) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  struct Case {
    Qt::Key key;
    gp_Dir direction;  // of the camera's view
  };
  const double s = 1 / std::sqrt(3.0);
  // The sketch pass has to come last: the sketch stays open after the loop, and the check of M
  // below relies on that.
  for (const bool sketching : {false, true}) {
    if (sketching) window->startSketch(model::datumRef(model::OriginXZ));
    // Directions point from the camera into the scene, so the front view looks along +Y and the
    // top view along -Z. Key 0 looks from the corner at +X, -Y, +Z, which gives (-s, s, -s).
    // Neighbouring cases differ, so a key that does nothing cannot pass on the view left by the
    // one before.
    for (const Case& c : {Case{Qt::Key_1, gp_Dir(0, 1, 0)}, Case{Qt::Key_7, gp_Dir(0, 0, -1)},
                          Case{Qt::Key_3, gp_Dir(-1, 0, 0)}, Case{Qt::Key_0, gp_Dir(-s, s, -s)}}) {
      SCOPED_TRACE(c.key);
      EXPECT_TRUE(pressUntil(*window, c.key, [&] {
        return viewDirection(*window->context().viewer()).IsEqual(c.direction, 1e-6);
      }));
    }
  }
  // M stays with the measure switch while the sketch is edited.
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_TRUE(pressUntil(*window, Qt::Key_M, [&] {
    return window->context().viewerArea()->findChild<app::MeasurePanel*>() != nullptr;
  }));
  window->showMeasurePanel();
}

// Fitting leaves the model clear of the view cube (in the square of twice its
// corner offset, 90 px, at the top right) and of the view bar, whichever way
// the camera was turned: by the fit command, a standard view or the cube.
TEST(WindowViews, FittingKeepsTheModelClearOfTheCubeAndTheViewBar) {
  auto window = shownWindow();
  // A fixed size keeps the proportions of the clear area the same from run to run.
  window->resize(1280, 800);
  QTest::qWait(100);
  addPrimitive(*window, QStringLiteral("box"),
               {{QStringLiteral("length"), mm(240)},
                {QStringLiteral("width"), mm(60)},
                {QStringLiteral("height"), mm(40)}});
  app::Viewer& viewer = *window->context().viewer();
  // False leaves infinite and other auxiliary objects out of the bounds, so the box describes the
  // model alone.
  const Bnd_Box box = viewer.view->View()->MinMaxValues(false);
  ASSERT_FALSE(box.IsVoid());
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  // Mapped through global coordinates, so the bar need not be a child of the viewer for the
  // rectangles to be comparable.
  const QRect bar(viewer.mapFromGlobal(window->context().floatingBar()->mapToGlobal(QPoint(0, 0))),
                  window->context().floatingBar()->size());
  const QRect cube(viewer.width() - 180, 0, 180, 180);
  const auto expectClear = [&](const char* how) {
    SCOPED_TRACE(how);
    QRect shown;
    // The three bits of the counter choose the low or high end of x, y and z: corner 5 is binary
    // 101 and gives (x1, y0, z1). As the model is itself an axis-aligned box, the rectangle around
    // its eight projected corners is its outline's extent on the screen.
    for (int corner = 0; corner < 8; ++corner) {
      const QPoint p =
          viewer.projectToWidget(gp_Pnt(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0));
      shown = corner == 0 ? QRect(p, p) : shown.united(QRect(p, p));
    }
    EXPECT_TRUE(viewer.rect().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_FALSE(shown.intersects(bar));
    EXPECT_FALSE(shown.intersects(cube));
    // Not lost in the middle either: the model fills the clear area one way.
    const QRect clear = viewer.clearArea();
    // The larger of the two ratios counts, because a long model can fill only one direction. Seen
    // from the front, the box is 240 wide and 40 high, so it reaches the sides long before the
    // top.
    EXPECT_GT(std::max(double(shown.width()) / clear.width(), double(shown.height()) / clear.height()), 0.85);
    // Returned so that a caller can test the rectangle against further obstacles, as is done below
    // for the feature panel.
    return shown;
  };
  viewer.fitAll(false);
  expectClear("Alles zeigen");
  for (const V3d_TypeOfOrientation orientation :
       {V3d_Yneg, V3d_Ypos, V3d_Xpos, V3d_Xneg, V3d_Zpos, V3d_Zneg, V3d_XposYnegZpos}) {
    // No separate fit follows here: setting a standard view must itself leave the model clear.
    viewer.setStandardView(orientation, false);
    expectClear("Standardansicht");
    // A click on the cube's face that looks at the viewer fits again, here
    // from a camera zoomed far out.
    viewer.view->Camera()->SetScale(viewer.view->Camera()->Scale() * 4);
    viewer.view->Redraw();
    const QPointF cubeCentre(viewer.width() - 90, 90);
    // The pointer moves onto the cube before the button goes down, as with a real mouse, so that
    // the cube can be detected under it first.
    viewer.sendMouseEvent(QEvent::MouseMove, cubeCentre, Qt::NoButton, Qt::NoButton);
    viewer.sendMouseEvent(QEvent::MouseButtonPress, cubeCentre, Qt::LeftButton, Qt::LeftButton);
    viewer.sendMouseEvent(QEvent::MouseButtonRelease, cubeCentre, Qt::LeftButton, Qt::NoButton);
    // The turn may not have begun right after the click, and waiting for the end of an animation
    // that has not started would succeed at once. The pause lets it start.
    QTest::qWait(50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.viewCube->HasAnimation(); }, tvk::test::kHangGuardMs));
    QTest::qWait(50);
    expectClear("Würfel");
  }

  // A commit that leaves the model partly outside the view brings it back
  // whole; one that still fits keeps the camera.
  viewer.view->Camera()->SetScale(viewer.view->Camera()->Scale() / 6);
  viewer.view->Redraw();
  // Makes sure the starting point holds. With the model still whole in view, the commit would have
  // no reason to move the camera.
  ASSERT_FALSE(viewer.showsWhole());
  model::Document& document = window->context().document()->document();
  document.features.back()->params.insert(QStringLiteral("height"), mm(50));
  window->context().document()->commit(QStringLiteral("Quader ändern"));
  window->context().scene()->flush();
  ASSERT_TRUE(cameraAnimationEnded(viewer));
  EXPECT_TRUE(viewer.showsWhole());
  // Taken after the animation has ended, as the exact comparisons below need a camera at rest.
  const QJsonObject camera = viewer.cameraToJson();
  // A height of 45 stays inside the 50 that was just fitted, so the camera must not move at all.
  document.features.back()->params.insert(QStringLiteral("height"), mm(45));
  window->context().document()->commit(QStringLiteral("Quader ändern"));
  window->context().scene()->flush();
  EXPECT_EQ(viewer.cameraToJson(), camera);

  // A preview that grows the model out of the view fits it; cancelling the
  // panel brings back the camera the user had.
  window->editFeature(document.features.back()->id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->context().commandPanel()->isVisible(); },
                              tvk::test::kHangGuardMs));
  QLineEdit* height = window->context().commandPanel()->valueRows.at(QStringLiteral("height")).edit;
  // Selected first, so that typing replaces the present value instead of adding to it.
  height->selectAll();
  QTest::keyClicks(height, QStringLiteral("5000 mm"));
  // Asked for directly, so the test does not depend on when typing by itself would bring up a
  // preview.
  window->context().commandPanel()->preview();
  window->context().scene()->flush();
  ASSERT_TRUE(cameraAnimationEnded(viewer));
  EXPECT_NE(viewer.cameraToJson(), camera);
  window->context().commandPanel()->cancel();
  window->context().scene()->flush();
  // Equal to the camera from before the panel opened, so cancelling undoes the view as well as the
  // preview.
  EXPECT_EQ(viewer.cameraToJson(), camera);

  // With the feature panel open along the left, fitting shows the model beside it.
  window->editFeature(document.features.back()->id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->context().commandPanel()->isVisible(); },
                              tvk::test::kHangGuardMs));
  QTest::qWait(50);
  const QRect panel(viewer.mapFromGlobal(window->context().commandPanel()->mapToGlobal(QPoint(0, 0))),
                    window->context().commandPanel()->size());
  // The view is set again once the panel is visible, because the fit has to take the panel's place
  // into account.
  viewer.setStandardView(V3d_Yneg, false);
  EXPECT_FALSE(expectClear("neben dem Panel").intersects(panel));
  window->cancelEditing();
}

TEST(WindowWriters, InstructionsAndFlatPatternAskForTheFileAndReport) {
  auto window = shownWindow();
  QTemporaryDir folder;
  {
    // The flat pattern: first without one, then on the example part.
    QSettings().remove(QStringLiteral("lastDir"));
    app::platform::FileDialogRequest asked;
    QString answer;
    // The handler refers to variables of this block, so it must not be called after the block
    // ends. The next override replaces it before another command asks for a file. An empty answer
    // returns an empty list, which stands for a cancelled dialog.
    app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
      asked = request;
      return answer.isEmpty() ? QStringList() : QStringList{answer};
    });
    QAction* action = window->context().commands().action(QStringLiteral("flat_dxf"));

    // Without a flat pattern nothing is asked: the toast says what is missing.
    action->trigger();
    // The caption would be filled in by the handler, so an empty one proves that no file dialog
    // was asked for.
    EXPECT_TRUE(asked.caption.isEmpty());
    EXPECT_EQ(toastText(*window),
              QStringLiteral("Keine Abwicklung vorhanden – zuerst „Abwicklung“ ausführen"));
    EXPECT_EQ(window->context().toastTimer()->interval(), 4200);

    window->buildExample(QStringLiteral("sheet"));
    action->trigger();  // cancelled
    EXPECT_EQ(asked.caption, QStringLiteral("Abwicklung als DXF"));
    // With "lastDir" removed above, the suggestion falls back to a path under the home folder.
    EXPECT_TRUE(asked.dir.startsWith(QDir::homePath() + QLatin1Char('/'))) << asked.dir.toStdString();
    EXPECT_TRUE(asked.dir.endsWith(QStringLiteral("_Abwicklung.dxf"))) << asked.dir.toStdString();
    EXPECT_EQ(asked.filter, QStringLiteral("DXF (*.dxf)"));
    // A cancelled dialog must not leave a remembered folder behind.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("lastDir")));

    // The ending differs from the filter's on purpose: the file must be written under exactly the
    // name that was chosen, without ".dxf" added.
    answer = folder.filePath(QStringLiteral("teil.out"));
    action->trigger();
    EXPECT_TRUE(QFile::exists(answer));
    EXPECT_EQ(toastText(*window), QStringLiteral("Abwicklung gespeichert: teil.out"));
    EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), QDir(folder.path()).absolutePath());
    // Replaces the sheet example with an empty, unnamed part, from which the "Unbenannt" in the
    // next suggested name comes.
    window->context().document()->newDocument();
  }

  // The instructions of a part: the writer's own refusal, as a warning, and no file.
  app::platform::FileDialogRequest asked;
  const QString target = folder.filePath(QStringLiteral("anleitung.pdf"));
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    asked = request;
    return QStringList{target};
  });
  window->context().commands().action(QStringLiteral("instructions"))->trigger();
  // The override outlives the call that set it and refers to local variables, so it is taken out
  // as soon as the command has run.
  app::platform::setFileDialogOverride({});
  EXPECT_EQ(asked.caption, QStringLiteral("Montageanleitung"));
  EXPECT_TRUE(asked.dir.endsWith(QStringLiteral("/Unbenannt_Montage.pdf"))) << asked.dir.toStdString();
  EXPECT_EQ(asked.filter, QStringLiteral("PDF (*.pdf);;Word-Dokument (*.docx)"));
  EXPECT_EQ(toastText(*window), QStringLiteral("Montageanleitungen gibt es für Baugruppen"));
  EXPECT_EQ(window->context().toastTimer()->interval(), 4200);
  // The dialog was answered with this path, so the refusal comes after the question and still must
  // leave no file behind.
  EXPECT_FALSE(QFileInfo::exists(target));
  QString costTitle;
  answerNextDialog([&](QDialog* dialog) {
    costTitle = dialog->windowTitle();
    dialog->accept();
  });
  window->context().commands().action(QStringLiteral("cost"))->trigger();
  EXPECT_EQ(costTitle, QStringLiteral("Kosten & CO₂"));
}

TEST(WindowScreens, CollisionsShownCutBySectionPlane) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 40);
  // Spans x 5 to 45 and y -10 to 30 and so overlaps the first box, which reaches from -20 to 20
  // both ways, by 15 x 30 x 40 mm. The third box begins at x = 75 and collides with neither.
  addBox(*window, 25, 10, 40);
  addBox(*window, 90, 0, 30);
  window->context().viewer()->setStandardView(V3d_XposYnegZpos, false);
  window->context().viewer()->fitAll(false);
  {
    ModalAnswer answer(QStringLiteral("OK"));
    answer.screenshot(QStringLiteral("interference-box.png"));
    window->checkInterference();
    ASSERT_TRUE(answer.seen().shown);
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("mm³")));
  }
  // With no face selected the cut goes through the model's middle. The boxes span y -20 to 30, so
  // it lies at y = 5, inside the overlap from -10 to 20, and the picture shows the common part cut
  // open.
  window->toggleSectionView();
  // The cut faces look away from the front: seen from behind, the caps show.
  window->context().viewer()->setStandardView(V3d_XnegYposZpos, false);
  flush(*window->context().viewer());
  const QImage image = grabWidgetImage(window.get());
  ASSERT_TRUE(image.save(screenshotPath(QStringLiteral("interference.png"))));
  // The common part must outlast both the closed message and the switch to the section view.
  EXPECT_FALSE(window->context().scene()->booleanPreview.IsNull());
}

TEST(WindowScreens, SidePanelAndMeasurePanelBesideEachOther) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 40);
  window->context().viewer()->fitAll(false);
  app::SidePanel* side = openScratchSidePanel(*window);
  window->showMeasurePanel();
  flush(*window->context().viewer());
  const QImage image = grabWidgetImage(window.get());
  ASSERT_TRUE(image.save(screenshotPath(QStringLiteral("side-panels.png"))));
  auto* measure = window->context().viewerArea()->findChild<app::MeasurePanel*>();
  ASSERT_NE(measure, nullptr);
  // Both panels belong in the viewer area at the same time, so opening the second must not cover
  // the first.
  EXPECT_FALSE(measure->geometry().intersects(side->geometry()));
}

TEST(WindowScreens, PartFileOnTheCommandLineIsShownIsometricAndFitted) {
  QTemporaryDir folder;
  model::Document document;
  document.addFeature(QStringLiteral("box"), {}, -1);
  // Set off along x and given another height, so the two boxes can be told apart in the picture.
  document.addFeature(QStringLiteral("box"), {{"x", "80 mm"}, {"height", "45 mm"}}, -1);
  const QString part = folder.filePath(QStringLiteral("boxes.tvpart"));
  ASSERT_TRUE(document.saveDocument(part));
  const QString shot = screenshotPath(QStringLiteral("start-iso.png"));
  // A picture left from an earlier run would otherwise pass the checks even if the program wrote
  // none.
  QFile::remove(shot);
  TarvikCall call;
  call.args = {part, QStringLiteral("--screenshot"), shot, QStringLiteral("--size"),
               QStringLiteral("1280x800")};
  call.workDir = folder.path();
  // A configuration folder of its own keeps the user's settings from influencing the start, and
  // the run from changing them.
  call.configHome = folder.filePath(QStringLiteral("config"));
  call.env = {QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
              QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")};
  const TarvikRun run = runTarvik(call);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  QImage image(shot);
  ASSERT_FALSE(image.isNull());
  // The boxes fill a good part of the picture's middle: lighter than the dark view.
  int lighter = 0;
  // Sampled 30 pixels from the right edge at half height, where the fitted boxes are not expected
  // to reach.
  const int background = qGray(image.pixel(image.width() - 30, image.height() / 2));
  // Every fourth pixel of the middle third across and the middle half down is tested. In a picture
  // of 1280 x 800 that is 107 x 100 = 10,700 samples, so the 200 asked for are about two percent.
  // The margin of 30 grey levels keeps slight shading of the background from counting.
  for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 4)
    for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 4)
      lighter += qGray(image.pixel(x, y)) > background + 30;
  EXPECT_GT(lighter, 200);
}

}  // namespace
}  // namespace tvk::test
