// The frames of the view: the background gradient, the view cube in its
// corner, offscreen renderings without the cube, and the screenshot.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/ViewCubeLetters.h"
#include "app/view/Viewer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/view/ViewerFixtures.h"

#include <AIS_ListOfInteractive.hxx>
#include <AIS_ViewCube.hxx>
#include <Graphic3d_Camera.hxx>
#include <V3d_View.hxx>

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

using test::countNear;
using test::showViewer;

// Pixels in the cube's corner that differ from the background there.
int cubePixels(const QImage& image) {
  const QRect corner(image.width() - 150, 30, 120, 120);
  const QRgb background = image.pixel(image.width() - 150, 30);
  return corner.width() * corner.height() - countNear(image, corner, background, 12);
}

int cubesDisplayed(const Viewer& viewer) {
  AIS_ListOfInteractive shown;
  viewer.context->DisplayedObjects(shown);
  int cubes = 0;
  for (const Handle(AIS_InteractiveObject) & object : shown) cubes += object == viewer.viewCube ? 1 : 0;
  return cubes;
}

TEST(ViewerImage, EmptyViewShowsTheGradientAndTheCubeInItsCorner) {
  Viewer viewer;
  showViewer(viewer);
  const QImage frame = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.size(), QSize(800, 600));
  const Theme& theme = Theme::instance();
  // The software renderer lifts dark sRGB colours a little: each end is
  // compared with the same colour drawn as a plain background.
  const auto drawnAs = [&viewer](const QColor& colour) {
    const Quantity_Color occt = toOcctColor(colour, Quantity_TOC_sRGB);
    viewer.setBackgroundGradient(occt, occt);
    return viewer.grabImage().pixel(20, 300);
  };
  const QRgb top = drawnAs(Theme::mix(theme.bg2, theme.bg3, 0.35));
  const QRgb bottom = drawnAs(theme.bg0);
  EXPECT_GT(test::channelDistance(top, bottom), 8);
  EXPECT_LE(test::channelDistance(frame.pixel(20, 0), top), 8);
  EXPECT_LE(test::channelDistance(frame.pixel(20, 599), bottom), 8);
  EXPECT_LE(test::channelDistance(top, Theme::mix(theme.bg2, theme.bg3, 0.35).rgb()), 12);
  // Centred 90 px from the top right corner.
  const QRect around(710 - 20, 90 - 20, 40, 40);
  EXPECT_GT(around.width() * around.height() - countNear(frame, around, frame.pixel(690, 150), 12), 200);
  EXPECT_GT(cubePixels(frame), 500);

  viewer.setViewCubeVisible(false);
  EXPECT_EQ(cubePixels(viewer.grabImage().convertToFormat(QImage::Format_RGB32)), 0);
  EXPECT_EQ(cubesDisplayed(viewer), 0);
  viewer.setViewCubeVisible(true);
  viewer.setViewCubeVisible(true);
  EXPECT_EQ(cubesDisplayed(viewer), 1);
  EXPECT_GT(cubePixels(viewer.grabImage().convertToFormat(QImage::Format_RGB32)), 500);
}

TEST(ViewerImage, RenderingLeavesTheCubeOutAndPutsItBack) {
  Viewer viewer;
  EXPECT_TRUE(viewer.renderImage(640, 480).isNull()) << "before the first frame: the shown frame, none";
  showViewer(viewer);
  test::addBox(viewer, 20);
  viewer.setStandardView(V3d_XposYnegZpos, false);

  const QImage image = viewer.renderImage(1920, 1080);
  EXPECT_EQ(image.size(), QSize(1920, 1080));
  EXPECT_EQ(image.format(), QImage::Format_RGB888);
  EXPECT_EQ(cubePixels(image.convertToFormat(QImage::Format_RGB32)), 0);
  EXPECT_EQ(cubesDisplayed(viewer), 1);
  EXPECT_GT(cubePixels(viewer.grabImage().convertToFormat(QImage::Format_RGB32)), 500);

  const QImage shown = viewer.grabImage();
  EXPECT_EQ(viewer.renderImage(0, 480), shown);
  EXPECT_EQ(viewer.renderImage(640, -1).size(), shown.size());
}

// Where the cube's arrow for the axis ends on the screen: the cube's pixel
// units turned with the camera around the cube's centre, 90 px from the
// upper right corner.
QPoint cubeAxisTip(const Viewer& viewer, const gp_Dir& axis, const QSize& size) {
  const AIS_ViewCube& cube = *viewer.viewCube;
  const double corner = cube.Size() * 0.5 + cube.BoxFacetExtension() + cube.AxesPadding();
  const double shaft = cube.Size() + 2 * cube.BoxFacetExtension() + cube.AxesPadding();
  const gp_Vec tip =
      gp_Vec(-corner, -corner, -corner) + gp_Vec(axis) * shaft * 1.2;  // arrow head: a fifth more
  const Handle(Graphic3d_Camera)& camera = viewer.view->Camera();
  const gp_Vec up(camera->Up());
  const gp_Vec right = gp_Vec(camera->Direction()).Crossed(up);
  return {int(std::lround(size.width() - 90 + tip.Dot(right))), int(std::lround(90 - tip.Dot(up)))};
}

// Pixels around the point whose colour moved by more than the threshold
// (sum over the channels).
int changedAround(const QImage& with, const QImage& without, const QPoint& at, int threshold) {
  int changed = 0;
  for (int y = at.y() - 10; y <= at.y() + 10; ++y)
    for (int x = at.x() - 10; x <= at.x() + 10; ++x) {
      const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >
          threshold)
        ++changed;
    }
  return changed;
}

TEST(ViewerImage, AxisLettersShowBesideTheCubeAndFaintlyBehindIt) {
  Viewer viewer;
  showViewer(viewer);
  viewer.setStandardView(V3d_XposYnegZpos, false);
  const QImage with = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(with.copy(with.width() - 200, 0, 200, 200)
                  .scaled(400, 400)
                  .save(test::screenshotPath(QStringLiteral("viewcube-letters.png"))));
  viewer.context->Erase(viewer.cubeAxisLabels, false);
  viewer.requestRedraw();
  const QImage without = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
  for (const gp_Dir& axis : {gp::DX(), gp::DZ()})
    EXPECT_GE(changedAround(with, without, cubeAxisTip(viewer, axis, with.size()), 300), 6);
  // Y points away from the viewer and its tip lies behind the box: the
  // letter is there, but no brighter than the arrow seen through the box.
  const QPoint y = cubeAxisTip(viewer, gp::DY(), with.size());
  EXPECT_GE(changedAround(with, without, y, 40), 6);
  EXPECT_EQ(changedAround(with, without, y, 300), 0);
}

TEST(ViewCubeLetters, PointsBehindTheCubeAsTheViewerLooks) {
  // A cube of ±30 px with its arrows from the corner (−54, −54, −54), 110 px long.
  const gp_Pnt corner(-54, -54, -54);
  const auto tipOf = [&corner](const gp_Dir& axis) { return corner.Translated(gp_Vec(axis) * 110); };
  struct Case {
    gp_Dir towardViewer;
    bool x, y, z;
  };
  for (const Case& c : {Case{gp_Dir(1, -1, 1), false, true, false},   // isometric: Y goes behind
                        Case{gp_Dir(-1, 1, 1), true, false, false},   // from the back left: X goes behind
                        Case{gp_Dir(0, -1, 0), false, false, false},  // front: Y along the line of sight
                        Case{gp_Dir(0, 0, 1), false, false, false}}) {
    EXPECT_EQ(behindViewCube(tipOf(gp::DX()), 30, c.towardViewer), c.x);
    EXPECT_EQ(behindViewCube(tipOf(gp::DY()), 30, c.towardViewer), c.y);
    EXPECT_EQ(behindViewCube(tipOf(gp::DZ()), 30, c.towardViewer), c.z);
  }
  EXPECT_TRUE(behindViewCube(gp_Pnt(0, 0, 0), 30, gp_Dir(0, 0, 1)));    // inside
  EXPECT_FALSE(behindViewCube(gp_Pnt(0, 0, 40), 30, gp_Dir(0, 0, 1)));  // in front
  EXPECT_TRUE(behindViewCube(gp_Pnt(0, 0, -40), 30, gp_Dir(0, 0, 1)));  // behind
}

TEST(ViewerImage, ScreenshotOfABoxInTheIsometricView) {
  Viewer viewer;
  showViewer(viewer, QSize(900, 640));
  test::addBox(viewer, 40);
  viewer.setStandardView(V3d_XposYnegZpos, false);
  const QImage frame = viewer.grabImage();
  ASSERT_TRUE(frame.save(test::screenshotPath(QStringLiteral("viewer.png"))));
  // The box fills the middle of the frame.
  const QRgb centre = frame.pixel(450, 320);
  EXPECT_GT(test::channelDistance(centre, frame.pixel(450, 5)), 20);
}

}  // namespace
}  // namespace tvk::app
