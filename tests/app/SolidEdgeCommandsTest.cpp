// Solid Edge files through --batch and --convert, run as processes without
// any display; results read back through the kernel's STEP reader.
#include "io/Import.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/TestSupport.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

void writeFixtureSet(const TempDir& dir, const QString& folder) {
  for (const auto& [name, bytes] : solidEdgeFixtureSet()) {
    ASSERT_TRUE(QFileInfo(dir.file(folder + QLatin1Char('/') + name)).dir().mkpath(QStringLiteral(".")));
    dir.write(folder + QLatin1Char('/') + name, bytes);
  }
}

TEST(SolidEdgeCommands, BatchPlacesTheAssemblysOccurrences) {
  TempDir dir;
  writeFixtureSet(dir, QStringLiteral("quelle"));
  const TarvikRun r = runTarvik(
      {QStringLiteral("--batch"), dir.file(QStringLiteral("quelle/baugruppe")) + QStringLiteral(":") +
                                      dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.outLines(), QStringList({QStringLiteral("OK   Getriebe.asm"), QStringLiteral("OK   Kasten.par"),
                                       QStringLiteral("OK   Zylinder.par"),
                                       QStringLiteral("3 von 3 Dateien umgewandelt")}));
  const io::ImportResult back = io::importShapes(dir.file(QStringLiteral("ziel/Getriebe.step")));
  ASSERT_TRUE(back.ok) << back.error.toStdString();
  ASSERT_EQ(back.bodies.size(), 3);
  // Kasten.par:1 unmoved, Kasten.par:2 turned 90° about z and moved 100 mm
  // along x, Zylinder.par:1 moved 100 mm along y.
  struct Expected {
    double volume;
    gp_Pnt centre;
  };
  const Expected expected[] = {
      {24000, gp_Pnt(10, 15, 20)}, {24000, gp_Pnt(85, 10, 20)}, {M_PI * 100 * 25, gp_Pnt(0, 100, 12.5)}};
  for (int i = 0; i < 3; ++i) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(back.bodies[i].shape, props);
    EXPECT_NEAR(props.Mass(), expected[i].volume, expected[i].volume * 1e-6) << i;
    EXPECT_LT(props.CentreOfMass().Distance(expected[i].centre), 1e-6) << i;
  }
}

TEST(SolidEdgeCommands, BadFilesFromOutside) {
  TempDir dir;
  writeFixtureSet(dir, QStringLiteral("quelle"));
  // The batch run loads assemblies through the component loader, which
  // refuses the self-listing one at its first repetition.
  QElapsedTimer clock;
  clock.start();
  const TarvikRun batch =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("quelle")) + QStringLiteral(":") +
                                                dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(batch.code, 1);
  const QStringList lines = batch.outLines();
  for (const QString& line : {
           QStringLiteral("FEHL FAT-ausserhalb.par – Keine gültige Solid-Edge-Datei: Beschädigte FAT"),
           QStringLiteral("FEHL Sektorgroesse.par – Keine gültige Solid-Edge-Datei: Ungültige Sektorgröße"),
           QStringLiteral("FEHL Text.par – Keine gültige Solid-Edge-Datei: Kein OLE-Verbunddokument"),
           QStringLiteral("OK   Getriebe.par"),
           QStringLiteral("FEHL kreis/Kreis.asm – Baugruppe verweist zu tief auf sich selbst"),
       })
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << batch.out.toStdString();
  EXPECT_TRUE(lines
                  .filter(QStringLiteral("FEHL Blech.psm – Diese Solid-Edge-Datei enthält keine lesbaren "
                                         "Parasolid-Geometriedaten"))
                  .size() == 1)
      << batch.out.toStdString();
}

}  // namespace
}  // namespace tvk::test
