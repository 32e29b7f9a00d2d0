// Render modes with their ground plane and lights, the bounded path-tracing
// accumulation, and the section plane.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Viewer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/view/ViewerFixtures.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Graphic3d_SequenceOfHClipPlane.hxx>
#include <TColStd_ListOfInteger.hxx>

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

using test::lightIsOn;
using test::showViewer;

// The lights in the order they were added: ambient, key (head), fill, rim.
std::vector<Handle(V3d_Light)> tableLights(const Viewer& viewer) {
  std::vector<Handle(V3d_Light)> lights;
  for (V3d_ListOfLightIterator it(viewer.v3dViewer->DefinedLightIterator()); it.More(); it.Next())
    if (it.Value() != viewer.shadowLight) lights.push_back(it.Value());
  return lights;
}

TEST(ViewerRenderMode, RayTracingGetsAGroundPlaneAndItsOwnLight) {
  Viewer viewer;
  showViewer(viewer, QSize(480, 360));
  viewer.setRenderMode(1, true, false);
  EXPECT_TRUE(viewer.groundPlane.IsNull()) << "an empty scene has nothing to stand on";

  const struct {
    double extent;
    double side;
  } scenes[] = {{5, 60}, {20, 120}, {40, 240}};
  for (const auto& scene : scenes) {
    const Handle(AIS_Shape) box = test::addBox(viewer, scene.extent, gp_Pnt(-3, 4, 7));
    viewer.setRenderMode(1, true, false);
    ASSERT_FALSE(viewer.groundPlane.IsNull()) << scene.extent;
    Bnd_Box bounds;
    BRepBndLib::AddOptimal(viewer.groundPlane->Shape(), bounds, false, false);
    double x0, y0, z0, x1, y1, z1;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(x1 - x0, scene.side, 1e-6) << scene.extent;
    EXPECT_NEAR(y1 - y0, scene.side, 1e-6) << scene.extent;
    EXPECT_NEAR((x0 + x1) / 2, -3 + scene.extent / 2, 1e-6) << scene.extent;
    EXPECT_NEAR(z0, 7 - 0.01, 1e-6) << scene.extent;
    EXPECT_NEAR(z1, 7 - 0.01, 1e-6) << scene.extent;
    TColStd_ListOfInteger modes;
    viewer.context->ActivatedModes(viewer.groundPlane, modes);
    EXPECT_TRUE(modes.IsEmpty()) << "never pickable";
    viewer.context->Remove(box, false);
  }
  const Handle(AIS_Shape) box = test::addBox(viewer, 5);
  viewer.setRenderMode(1, true, false);

  const std::vector<Handle(V3d_Light)> lights = tableLights(viewer);
  ASSERT_EQ(lights.size(), 4u);
  const Graphic3d_RenderingParams& params = viewer.view->RenderingParams();
  EXPECT_EQ(params.Method, Graphic3d_RM_RAYTRACING);
  EXPECT_EQ(params.RaytracingDepth, 4);
  EXPECT_TRUE(params.IsShadowEnabled);
  EXPECT_FALSE(params.IsReflectionEnabled);
  EXPECT_FALSE(params.IsGlobalIlluminationEnabled);
  EXPECT_TRUE(lightIsOn(viewer, lights[0]));
  EXPECT_FALSE(lightIsOn(viewer, lights[1])) << "head light";
  EXPECT_TRUE(lightIsOn(viewer, lights[2]));
  EXPECT_FALSE(lightIsOn(viewer, lights[3])) << "light from below";
  ASSERT_FALSE(viewer.shadowLight.IsNull());
  EXPECT_TRUE(lightIsOn(viewer, viewer.shadowLight));
  ASSERT_TRUE(viewer.grabImage().save(test::screenshotPath(QStringLiteral("viewer-raytraced.png"))));

  const Handle(V3d_DirectionalLight) shadow = viewer.shadowLight;
  viewer.setRenderMode(0, false, false);
  EXPECT_TRUE(viewer.groundPlane.IsNull());
  EXPECT_EQ(viewer.shadowLight, shadow) << "created once";
  EXPECT_FALSE(lightIsOn(viewer, viewer.shadowLight));
  for (const Handle(V3d_Light) & light : lights) EXPECT_TRUE(lightIsOn(viewer, light));
  EXPECT_EQ(viewer.view->RenderingParams().Method, Graphic3d_RM_RASTERIZATION);
}

// Counts the frames Qt asks the view to paint.
class CountingViewer : public Viewer {
 public:
  int frames = 0;

 protected:
  void paintGL() override {
    ++frames;
    Viewer::paintGL();
  }
};

// Runs the event loop until no frame has been painted for a while.
int framesUntilIdle(CountingViewer& viewer) {
  const int before = viewer.frames;
  QElapsedTimer clock;
  clock.start();
  int seen = -1;
  while (seen != viewer.frames && clock.elapsed() < 120000) {
    seen = viewer.frames;
    QTest::qWait(400);
  }
  return viewer.frames - before;
}

TEST(ViewerRenderMode, PathTracingAccumulates96FramesAfterEachChange) {
  CountingViewer viewer;
  showViewer(viewer, QSize(48, 36));
  test::addBox(viewer, 5);
  viewer.setRenderMode(2, false, false);
  EXPECT_EQ(viewer.view->RenderingParams().SamplesPerPixel, 1);
  EXPECT_TRUE(viewer.view->RenderingParams().IsGlobalIlluminationEnabled);
  // The frame of the change and 96 further ones.
  EXPECT_EQ(framesUntilIdle(viewer), 97);
  EXPECT_EQ(viewer.pathTracingFrames, 96);
  viewer.orbitBy(5, 0);
  EXPECT_EQ(framesUntilIdle(viewer), 97) << "a camera change starts again";

  viewer.setRenderMode(0, false, false);
  EXPECT_EQ(framesUntilIdle(viewer), 1);
}

TEST(ViewerRenderMode, SectionPlaneIsCappedInTheAccentAndReplaced) {
  Viewer viewer;
  showViewer(viewer, QSize(320, 240));
  viewer.setClipPlane(nullptr);
  EXPECT_TRUE(viewer.clipPlane.IsNull());
  EXPECT_TRUE(viewer.view->ClipPlanes().IsNull() || viewer.view->ClipPlanes()->IsEmpty());

  const gp_Pln first(gp_Pnt(0, 0, 10), gp::DZ());
  const gp_Pln second(gp_Pnt(3, 0, 0), gp::DX());
  for (const gp_Pln& plane : {first, second}) {
    viewer.setClipPlane(&plane);
    const Handle(Graphic3d_SequenceOfHClipPlane)& planes = viewer.view->ClipPlanes();
    ASSERT_FALSE(planes.IsNull());
    ASSERT_EQ(planes->Size(), 1);
    const Handle(Graphic3d_ClipPlane)& clip = planes->First();
    EXPECT_EQ(clip, viewer.clipPlane);
    EXPECT_TRUE(clip->ToPlane().Position().IsCoplanar(plane.Position(), 1e-9, 1e-9));
    EXPECT_TRUE(clip->IsCapping());
    EXPECT_FALSE(clip->ToUseObjectMaterial());
    EXPECT_TRUE(clip->IsHatchOn());
    EXPECT_EQ(clip->CappingHatch(), Aspect_HS_DIAGONAL_45);
    EXPECT_LT(clip->CappingAspect()->InteriorColor().Distance(
                  toOcctColor(Theme::instance().accent3, Quantity_TOC_sRGB)),
              1e-6);
  }
  viewer.setClipPlane(nullptr);
  EXPECT_TRUE(viewer.view->ClipPlanes().IsNull() || viewer.view->ClipPlanes()->IsEmpty());
}

TEST(ViewerRenderMode, SectionOfABoxShowsItsCap) {
  Viewer viewer;
  showViewer(viewer, QSize(640, 480));
  test::addBox(viewer, 40, gp_Pnt(-20, -20, -20));
  viewer.setStandardView(V3d_XposYnegZpos, false);
  const gp_Pln section(gp::Origin(), gp_Dir(-1, 1, -1));
  viewer.setClipPlane(&section);
  const QImage cut = viewer.grabImage();
  ASSERT_TRUE(cut.save(test::screenshotPath(QStringLiteral("viewer-section.png"))));
  const QRgb accent3 = Theme::instance().accent3.rgb();
  EXPECT_GT(
      test::countNear(cut.convertToFormat(QImage::Format_RGB32), QRect(220, 140, 200, 200), accent3, 40),
      1000);
}

}  // namespace
}  // namespace tvk::app
