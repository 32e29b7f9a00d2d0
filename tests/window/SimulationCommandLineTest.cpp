// The simulate action from outside: the program started as a user would, on
// a holder part (a block with a flat underside and a hole along Y), meshed by
// Gmsh and solved for real; the picture it leaves is read back by Qt's own
// image reader and must show the false colours of the result.
#include "app/shell/DocumentController.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/ModalAnswer.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// 60 × 20 × 30 mm with a ⌀10 hole along Y through its upper half.
QString writeHolder(const QString& folder) {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(60, 20, 30).Shape();
  const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, -1, 20), gp::DY()), 5, 22).Shape();
  app::DocumentController controller;
  controller.document().addFeature(
      QStringLiteral("import"),
      QJsonObject{{"file", "halter"},
                  {"brep", io::shapeToBlob(BRepAlgoAPI_Cut(block, hole).Shape())},
                  {"names", QJsonArray{"Halter"}}},
      -1);
  controller.commit(QStringLiteral("Import"));
  const QString path = QDir(folder).filePath(QStringLiteral("halter.tvpart"));
  EXPECT_TRUE(controller.saveFile(path));
  return path;
}

// Pixels of a saturated hue, as the ramp paints them and the dark theme,
// the grey model and the blue-grey panels never do: reds and greens.
int rampPixels(const QImage& picture, int hueFrom, int hueTo) {
  int count = 0;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) {
      const QColor c = picture.pixelColor(x, y);
      if (c.hsvSaturation() > 150 && c.value() > 120 && c.hsvHue() >= hueFrom && c.hsvHue() <= hueTo) ++count;
    }
  return count;
}

// `tarvik halter.tvpart --simulate <kind>:s.png` in a fresh home: the run
// must end with "Simulation: ok" and status 0; the picture is kept as
// build/screens/sim-<kind>.png and returned (null when there is none).
QImage simulatedPicture(const QString& kind) {
  QTemporaryDir home;
  writeHolder(home.path());
  const TarvikRun run = runWithWindow(
      home.path(), {QStringLiteral("halter.tvpart"), QStringLiteral("--simulate"), kind + ":s.png"},
      {QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache"))});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Simulation: ok\n"))) << run.err.toStdString();
  const QImage picture(home.filePath(QStringLiteral("s.png")));
  if (!picture.isNull()) picture.save(screenshotPath(QStringLiteral("sim-%1.png").arg(kind)));
  return picture;
}

TEST(SimulationCommandLine, StaticStudyOfTheHolderEndsWithAColouredPicture) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  const QImage picture = simulatedPicture(QStringLiteral("static"));
  ASSERT_FALSE(picture.isNull());
  // The stress field runs from blue to red across the part.
  EXPECT_GT(rampPixels(picture, 0, 15), 20) << "red";
  EXPECT_GT(rampPixels(picture, 90, 150), 20) << "green";
}

// Thermal: the hole held at 120 °C, the underside cooled by air of 20 °C;
// the picture shows the temperature field from red at the hole to blue
// below.
TEST(SimulationCommandLine, ThermalStudyOfTheHolderEndsWithAColouredPicture) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  const QImage picture = simulatedPicture(QStringLiteral("thermal"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(rampPixels(picture, 0, 15), 20) << "red";
  EXPECT_GT(rampPixels(picture, 90, 150), 20) << "green";
  EXPECT_GT(rampPixels(picture, 200, 240), 20) << "blue";
}

}  // namespace
}  // namespace tvk::test
