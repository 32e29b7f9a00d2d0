// Parasolid files through --convert and --batch, run as processes without any
// display: the lines the user reads, the status, and what is left on disk.
#include "io/Import.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

QByteArray boxStream() {
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  return w.finish();
}

TEST(ParasolidCommands, ConvertReportsTheBoxAndWritesStep) {
  TempDir dir;
  dir.write(QStringLiteral("kasten.x_b"), boxStream());
  const TarvikRun r =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("kasten.x_b:kasten.step")}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(
      r.outLines(),
      QStringList({QStringLiteral("Parasolid: 1 Körper → kasten.step"),
                   QStringLiteral(
                       "  kasten: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 24000.0 mm³")}));
  // Read back by the kernel's STEP reader, which shares nothing with ours.
  const io::ImportResult back = io::importShapes(dir.file(QStringLiteral("kasten.step")));
  ASSERT_TRUE(back.ok) << back.error.toStdString();
  ASSERT_EQ(back.bodies.size(), 1);
  GProp_GProps props;
  BRepGProp::VolumeProperties(back.bodies[0].shape, props);
  EXPECT_NEAR(props.Mass(), 24000, 1e-3);
}

TEST(ParasolidCommands, ConvertOfTheTextFormFailsAndWritesNothing) {
  TempDir dir;
  dir.write(QStringLiteral("text.x_t"), xtTextTransmitFile());
  const TarvikRun r =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("text.x_t:text.step")}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            QStringLiteral("Fehler: Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b "
                           "oder STEP speichern\n"));
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("text.step"))));
}

// The whole fixture set in one batch: one line per file, each failure with
// the reader's own reason.
TEST(ParasolidCommands, BatchOfTheFixtureSet) {
  TempDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("quelle")));
  for (const auto& [name, bytes] : xtFixtureSet()) dir.write(QStringLiteral("quelle/") + name, bytes);
  const TarvikRun r =
      runTarvik({QStringLiteral("--batch"), dir.file(QStringLiteral("quelle")) + QStringLiteral(":") +
                                                dir.file(QStringLiteral("ziel")) + QStringLiteral(":step")});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  const QString noBody = QStringLiteral("Die Parasolid-Daten enthalten keinen Volumen- oder Flächenkörper");
  EXPECT_EQ(
      r.outLines(),
      QStringList({
          QStringLiteral("FEHL bearbeitet.x_b – ") + noBody,
          QStringLiteral("OK   bspline-flaeche.x_b"),
          QStringLiteral("FEHL geometrie.x_b – ") + noBody,
          QStringLiteral("OK   kasten-bspline-deckel.x_b"),
          QStringLiteral("OK   kasten.x_b"),
          QStringLiteral("FEHL selbstbeschrieben.x_b – ") + noBody,
          QStringLiteral("FEHL selbstbezug.x_b – ") + noBody,
          QStringLiteral("FEHL textform.x_t – Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte "
                         "als .x_b oder STEP speichern"),
          QStringLiteral("FEHL textkopf.x_b – ") + noBody,
          QStringLiteral("FEHL tiefe-versatzkette.x_b – ") + noBody,
          QStringLiteral("FEHL zu-viele-elemente.x_b – Ungültige Feldlänge"),
          QStringLiteral("OK   zwei-koerper.x_b"),
          QStringLiteral("OK   zylinder.x_b"),
          QStringLiteral("5 von 13 Dateien umgewandelt"),
      }));
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// A stream that decodes into far more memory than its bytes: with the room it
// needs it is read (and holds no body); under a small address space the read
// ends with the over-budget line instead of a crash.
TEST(ParasolidCommands, BloatedStreamUnderALowAddressSpace) {
  TempDir dir;
  dir.write(QStringLiteral("aufgeblaeht.x_b"), xtBloatedStream(600000));
  const auto convert = [&](qint64 addressSpace) {
    TarvikCall call;
    call.args = {QStringLiteral("--convert"), QStringLiteral("aufgeblaeht.x_b:aus.step")};
    call.workDir = dir.path();
    call.addressSpaceLimit = addressSpace;
    call.env = {QStringLiteral("XDG_RUNTIME_DIR=")};
    return runTarvik(call);
  };
  const TarvikRun roomy = convert(0);
  EXPECT_EQ(roomy.code, 1) << roomy.err.toStdString();
  EXPECT_EQ(roomy.err,
            QStringLiteral("Fehler: Die Parasolid-Daten enthalten keinen Volumen- oder Flächenkörper\n"));
  const TarvikRun tight = convert(qint64(600) << 20);
  EXPECT_EQ(tight.code, 1) << tight.err.toStdString();
  EXPECT_EQ(tight.err.toStdString(),
            QStringLiteral("Fehler: Die Parasolid-Datei verlangt mehr Speicher, als ihre Größe zulässt; "
                           "sie ist beschädigt\n")
                .toStdString());
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("aus.step"))));
}

}  // namespace
}  // namespace tvk::test
