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
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// The shape as the only body of a part file "<name>.tvpart" in the folder.
void writePart(const QString& folder, const QString& name, const TopoDS_Shape& shape) {
  app::DocumentController controller;
  controller.document().addFeature(
      QStringLiteral("import"),
      QJsonObject{{"file", name}, {"brep", io::shapeToBlob(shape)}, {"names", QJsonArray{name}}}, -1);
  controller.commit(QStringLiteral("Import"));
  EXPECT_TRUE(controller.saveFile(QDir(folder).filePath(name + QStringLiteral(".tvpart"))));
}

// 60 × 20 × 30 mm with a ⌀10 hole along Y through its upper half.
void writeHolder(const QString& folder) {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(60, 20, 30).Shape();
  const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, -1, 20), gp::DY()), 5, 22).Shape();
  writePart(folder, QStringLiteral("halter"), BRepAlgoAPI_Cut(block, hole).Shape());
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

// The frequencies (Hz) in CalculiX's eigenvalue table of its .dat file.
std::vector<double> calculixFrequencies(const QString& datFile) {
  QFile file(datFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
  std::vector<double> frequencies;
  bool table = false;
  for (const QString& line : lines) {
    if (line.contains(QLatin1String("E I G E N V A L U E   O U T P U T"))) table = true;
    const QStringList fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool mode = false;
    if (table && fields.size() == 5) fields[0].toInt(&mode);
    if (mode) frequencies.push_back(fields[3].toDouble());
    if (table && mode == false && !frequencies.empty()) break;
  }
  return frequencies;
}

// Modal: a steel column of 10 × 10 × 200 mm standing on its underside, the
// support face. The step meshes it at its automatic size (a thirteenth of
// the holder's nodes), so the whole run stays short. Its bending modes come
// in pairs (square section) at the Euler–Bernoulli cantilever's
// f = (βL)² / (2π L²) · √(EI / ρA) with βL = 1.8751, 4.6941 (Blevins,
// Formulas for Natural Frequency and Mode Shape, table 8-1); CalculiX's own
// result file of the run holds them.
TEST(SimulationCommandLine, ModalStudyOfAColumnGivesTheCantileversFrequencies) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  QTemporaryDir home;
  writePart(home.path(), QStringLiteral("saeule"), BRepPrimAPI_MakeBox(10, 10, 200).Shape());
  const QString cache = home.filePath(QStringLiteral("cache"));
  const TarvikRun run = runWithWindow(
      home.path(),
      {QStringLiteral("saeule.tvpart"), QStringLiteral("--simulate"), QStringLiteral("modal:s.png")},
      {QStringLiteral("XDG_CACHE_HOME=") + cache});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Simulation: ok\n"))) << run.err.toStdString();
  const QImage picture(home.filePath(QStringLiteral("s.png")));
  ASSERT_FALSE(picture.isNull());
  picture.save(screenshotPath(QStringLiteral("sim-modal.png")));

  QStringList dats;
  QDirIterator found(cache, {QStringLiteral("job.dat")}, QDir::Files, QDirIterator::Subdirectories);
  while (found.hasNext()) dats.append(found.next());
  ASSERT_EQ(dats.size(), 1);
  const std::vector<double> f = calculixFrequencies(dats.front());
  ASSERT_EQ(f.size(), 6u);
  constexpr double kE = 210e9, kDensity = 7850, kSide = 0.01, kLength = 0.2;  // SI
  const double stiffness = std::sqrt(kE * std::pow(kSide, 4) / 12 / (kDensity * kSide * kSide));
  const auto cantilever = [&](double betaL) {
    return betaL * betaL / (2 * M_PI * kLength * kLength) * stiffness;
  };
  // Shear and rotary inertia, which the beam formula leaves out, lower the
  // second pair by about 1 % at this slenderness.
  for (const int i : {0, 1}) EXPECT_NEAR(f[std::size_t(i)], cantilever(1.8751), 0.02 * cantilever(1.8751));
  for (const int i : {2, 3}) EXPECT_NEAR(f[std::size_t(i)], cantilever(4.6941), 0.03 * cantilever(4.6941));
}

// Two runs at once in two processes of one user, sharing the scratch
// folder: each run's folder belongs to its process while it works, so the
// start of the other leaves it alone, and both end with their pictures.
TEST(SimulationCommandLine, TwoRunsAtOnceBothEndWithTheirPictures) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  QTemporaryDir shared;
  const QString cache = QStringLiteral("XDG_CACHE_HOME=") + shared.filePath(QStringLiteral("cache"));
  std::array<QTemporaryDir, 2> homes;
  for (const QTemporaryDir& home : homes)
    writePart(home.path(), QStringLiteral("saeule"), BRepPrimAPI_MakeBox(10, 10, 200).Shape());
  std::array<TarvikRun, 2> runs;
  std::vector<std::thread> started;
  for (std::size_t i = 0; i < 2; ++i)
    started.emplace_back([&, i] {
      runs[i] = runWithWindow(
          homes[i].path(),
          {QStringLiteral("saeule.tvpart"), QStringLiteral("--simulate"), QStringLiteral("modal:s.png")},
          {cache});
    });
  for (std::thread& t : started) t.join();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].code, 0) << runs[i].err.toStdString();
    EXPECT_TRUE(runs[i].err.contains(QStringLiteral("Simulation: ok\n"))) << runs[i].err.toStdString();
    EXPECT_FALSE(QImage(QDir(homes[i].path()).filePath(QStringLiteral("s.png"))).isNull());
  }
}

}  // namespace
}  // namespace tvk::test
