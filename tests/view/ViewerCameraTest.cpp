// Camera operations: fitting, camera records, looking at a plane and the
// mapping between widget pixels and the model.
#include "app/view/Viewer.h"
#include "tests/view/ViewerFixtures.h"

#include <BRepBuilderAPI_MakeVertex.hxx>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

using test::showViewer;

double viewHeight(const Viewer& viewer) {
  double width = 0, height = 0;
  viewer.view->Size(width, height);
  return std::max(width, height);
}

TEST(ViewerCamera, EmptySceneFitsA260MillimetreViewAroundTheOrigin) {
  for (const bool animate : {false, true}) {
    Viewer viewer;
    viewer.fitAll(false);  // before the first frame: nothing happens
    showViewer(viewer);
    viewer.view->Camera()->SetCenter(gp_Pnt(40, -30, 7));
    viewer.fitAll(animate);
    EXPECT_LT(viewer.view->Camera()->Center().Distance(gp::Origin()), 1e-9) << animate;
    EXPECT_NEAR(viewHeight(viewer), 260, 1e-6) << animate;
    EXPECT_TRUE(viewer.ViewAnimation()->IsStopped()) << animate;
  }
}

TEST(ViewerCamera, TinyBodyIsFramedLikeAnyOther) {
  Viewer viewer;
  showViewer(viewer);
  test::addBox(viewer, 0.0001, gp_Pnt(5, 5, 5));
  viewer.fitAll(false);
  EXPECT_LT(viewer.view->Camera()->Center().Distance(gp_Pnt(5, 5, 5)), 1e-3);
  EXPECT_LT(viewHeight(viewer), 1.0);
}

// A body that reaches near the largest number overflows the depth range the
// kernel fits as it draws, and its exception ended the program from within a
// paint, with the user's work. The frame is left out instead; the view keeps
// answering and draws again once the body is gone.
TEST(ViewerCamera, BodyBeyondTheDepthRangeLeavesFramesOutInsteadOfEndingTheProgram) {
  Viewer viewer;
  showViewer(viewer);
  Handle(AIS_Shape) far = new AIS_Shape(BRepBuilderAPI_MakeVertex(gp_Pnt(1e308, 0, 0)).Vertex());
  viewer.context->Display(far, AIS_WireFrame, 0, false);
  viewer.fitAll(false);
  viewer.grabImage();
  viewer.orbitBy(40, 10);
  viewer.zoomBy(2);
  viewer.setPerspective(true);
  viewer.setStandardView(V3d_Zpos, false);
  viewer.grabImage();
  viewer.context->Remove(far, false);
  test::addBox(viewer, 30);
  viewer.setPerspective(false);
  viewer.fitAll(false);
  const quint64 before = viewer.framesDrawn;
  viewer.grabImage();
  EXPECT_GT(viewer.framesDrawn, before);
  EXPECT_TRUE(viewer.rect().contains(viewer.projectToWidget(gp_Pnt(15, 15, 15))));
  EXPECT_LT(viewHeight(viewer), 200);
}

TEST(ViewerCamera, RecordReproducesTheCameraAndIgnoresDegenerateOnes) {
  Viewer viewer;
  showViewer(viewer);
  test::addBox(viewer, 30);
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.setPerspective(true);
  viewer.zoomBy(1.7);
  const QJsonObject record = viewer.cameraToJson();
  const Handle(Graphic3d_Camera) before = new Graphic3d_Camera(*viewer.view->Camera());

  viewer.setStandardView(V3d_Zpos, false);
  viewer.setPerspective(false);
  viewer.cameraFromJson(record, false);
  const Handle(Graphic3d_Camera)& after = viewer.view->Camera();
  EXPECT_LT(after->Eye().Distance(before->Eye()), 1e-9);
  EXPECT_LT(after->Center().Distance(before->Center()), 1e-9);
  EXPECT_LT(after->Up().Angle(before->Up()), 1e-9);
  EXPECT_NEAR(after->Scale(), before->Scale(), 1e-9);
  EXPECT_TRUE(viewer.isPerspective());

  const struct {
    const char* name;
    const char* key;
    QJsonValue value;
    bool applied;
  } edits[] = {
      {"scale 0 keeps the scale", "scale", 0.0, true},
      {"negative scale keeps the scale", "scale", -2.0, true},
      {"zero up is ignored", "up", QJsonArray{0, 0, 0}, false},
      {"eye on the centre is ignored", "eye", record.value(QStringLiteral("center")), false},
  };
  // In perspective the scale follows the distance; these keep the projection.
  viewer.setPerspective(false);
  for (const auto& edit : edits) {
    viewer.setStandardView(V3d_Zpos, false);
    const Handle(Graphic3d_Camera) top = new Graphic3d_Camera(*viewer.view->Camera());
    QJsonObject changed = record;
    changed.insert(QStringLiteral("perspective"), false);
    changed.insert(QString::fromLatin1(edit.key), edit.value);
    viewer.cameraFromJson(changed, false);
    const Handle(Graphic3d_Camera)& now = viewer.view->Camera();
    EXPECT_NEAR(now->Scale(), top->Scale(), 1e-9) << edit.name;
    EXPECT_EQ(now->Eye().Distance(before->Eye()) < 1e-9, edit.applied) << edit.name;
  }
}

TEST(ViewerCamera, LookingAtAPlaneKeepsAtLeast50Millimetres) {
  Viewer viewer;
  showViewer(viewer);
  for (const auto& [distance, expected] : {std::pair{10.0, 50.0}, std::pair{200.0, 200.0}}) {
    const Handle(Graphic3d_Camera)& camera = viewer.view->Camera();
    camera->SetEyeAndCenter(gp_Pnt(3, 4, 5 + distance * 0.6), gp_Pnt(3, 4 + distance * 0.8, 5));
    viewer.setCamera(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), false);
    EXPECT_NEAR(camera->Eye().Z(), expected, 1e-9) << distance;
    EXPECT_NEAR(camera->Center().Z(), 0, 1e-9) << distance;
    EXPECT_TRUE(camera->Direction().IsEqual(-gp::DZ(), 1e-9)) << distance;
    EXPECT_TRUE(camera->Up().IsEqual(gp::DY(), 1e-9)) << distance;
  }
}

TEST(ViewerCamera, WidgetPointsMeetAPlaneOnlyWhenTheRaysCrossIt) {
  Viewer viewer;
  showViewer(viewer);
  const gp_Pln xy(gp::Origin(), gp::DZ());
  viewer.setStandardView(V3d_Yneg, false);
  gp_Pnt point(1, 2, 3);
  EXPECT_FALSE(viewer.pointOnPlane(QPoint(400, 300), xy, point)) << "rays parallel to the plane";
  EXPECT_TRUE(point.IsEqual(gp_Pnt(1, 2, 3), 0));

  viewer.setStandardView(V3d_Zpos, false);
  for (const QPoint& at : {QPoint(400, 300), QPoint(123, 456), QPoint(790, 10)}) {
    ASSERT_TRUE(viewer.pointOnPlane(at, xy, point));
    EXPECT_NEAR(point.Z(), 0, 1e-9);
    const QPoint back = viewer.projectToWidget(point);
    EXPECT_LE((back - at).manhattanLength(), 2) << at.x() << "," << at.y();
  }
  gp_Pnt right;
  ASSERT_TRUE(viewer.pointOnPlane(QPoint(500, 300), xy, right));
  ASSERT_TRUE(viewer.pointOnPlane(QPoint(400, 300), xy, point));
  EXPECT_NEAR(point.Distance(right), 100 * viewer.pixelSize(), 1e-6);
}

}  // namespace
}  // namespace tvk::app
