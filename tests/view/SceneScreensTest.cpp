// The scene as a user sees it: a box, a sketch beside it and the origin,
// shaded with edges and as wireframe.
#include "app/theme/Theme.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/view/SceneFixtures.h"

namespace tvk::test {
namespace {

TEST_F(SceneTest, ScreenshotsOfBoxSketchAndOriginInDisplayModesZeroAndTwo) {
  viewer.resize(900, 640);
  add(QStringLiteral("box"));
  sketch::Sketch& sketch = *document.addSketch(model::datumRef(model::OriginXY), -1)->sketch;
  addRectangle(sketch, {35, -10}, {65, 15});
  sketch.addCircle(sketch::Vec2{50, 2.5}, 6);
  build();
  scene.setOriginVisible(true);
  scene.flush();
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  flush(viewer);

  const QPoint topFace = viewer.projectToWidget(gp_Pnt(-5, 0, 20));
  const QRgb accent = app::Theme::instance().accent.rgb();
  std::map<int, QImage> frames;
  for (const int mode : {0, 2}) {
    scene.setDisplayMode(mode);
    scene.flush();
    frames[mode] = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(frames[mode].save(screenshotPath(QStringLiteral("scene-mode%1.png").arg(mode))));
    // The sketch's curves are drawn in the accent colour in both modes.
    EXPECT_GT(countNear(frames[mode], frames[mode].rect(), accent, 40), 100) << mode;
  }
  // Shaded, the box hides what lies behind its top face; as wireframe it does not.
  EXPECT_GT(channelDistance(frames[0].pixel(topFace), frames[2].pixel(topFace)), 30);
}

}  // namespace
}  // namespace tvk::test
