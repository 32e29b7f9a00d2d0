// tarvik --macro DATEI [teil.tvpart], run as a process without any display.
#include "app/automation/DocumentBodies.h"
#include "io/Export.h"
#include "io/Import.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

struct MacroCase {
  const char* label;
  const char* macro;  // written to "makros/m.tvmacro"; null: no macro file
  QStringList extraArgs;
  int code;
  const char* out;
  const char* err;
};

class MacroCommand : public ::testing::TestWithParam<MacroCase> {};

TEST_P(MacroCommand, ExitCodeAndLines) {
  const MacroCase& c = GetParam();
  TempDir dir;
  if (c.macro) dir.write(QStringLiteral("makros/m.tvmacro"), QByteArray(c.macro));
  model::Document part;
  part.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("12.5 mm")});
  ASSERT_TRUE(part.saveDocument(dir.file(QStringLiteral("teil.tvpart"))));
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("teil.step"))));

  const TarvikRun r = runTarvik(
      QStringList{QStringLiteral("--macro"), QStringLiteral("makros/m.tvmacro")} + c.extraArgs, dir.path());
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.out, QString::fromUtf8(c.out));
  if (QByteArray(c.err).endsWith("…")) {
    EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.err).chopped(1))) << r.err.toStdString();
  } else {
    EXPECT_EQ(r.err, QString::fromUtf8(c.err));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MacroCommand,
    ::testing::Values(MacroCase{"MissingMacro", nullptr, {}, 2, "", "Makro nicht lesbar: makros/m.tvmacro\n"},
                      MacroCase{"LogLinesInOrder",
                                "meldung eins\n# Kommentar\necho \"zwei {2*3}\"\n",
                                {},
                                0,
                                "eins\nzwei 6\n",
                                ""},
                      MacroCase{"PlaceholdersWithDecimalComma",
                                "parameter L = 10/3\nmeldung \"Wert {L*2} und {nix}\"\n",
                                {},
                                0,
                                "Wert 6,667 und {nix}\n",
                                ""},
                      MacroCase{"FailsInLineThree",
                                "meldung Hallo\nparameter Breite = 40\ngibtsnicht\nmeldung nie\n",
                                {},
                                3,
                                "Hallo\n",
                                "Makro-Fehler in Zeile 3: Unbekannter Befehl „gibtsnicht“\n"},
                      MacroCase{"RunsOnPositionalPart",
                                "meldung Breite {Breite}\n",
                                {QStringLiteral("teil.tvpart")},
                                0,
                                "Breite 12,5\n",
                                ""},
                      // A foreign file is imported first, as the window imports it.
                      MacroCase{"ForeignFileIsImported",
                                "berechne\nexportiere aus.stl\nmeldung fertig\n",
                                {QStringLiteral("teil.step")},
                                0,
                                "✓ aus.stl\nfertig\n",
                                ""},
                      MacroCase{"DemoModelIsBuiltFirst",
                                "exportiere flansch.stl\nmeldung fertig\n",
                                {QStringLiteral("--demo"), QStringLiteral("flange")},
                                0,
                                "✓ flansch.stl\nfertig\n",
                                ""},
                      MacroCase{
                          "DemoAndPartAreRefused",
                          "meldung nie\n",
                          {QStringLiteral("--demo"), QStringLiteral("flange"), QStringLiteral("teil.tvpart")},
                          2,
                          "",
                          "Fehler: --demo und eine Datei lassen sich nicht zugleich laden\n"},
                      MacroCase{"UnknownDemoIsRefused",
                                "meldung nie\n",
                                {QStringLiteral("--demo"), QStringLiteral("gibtsnicht")},
                                2,
                                "",
                                "Fehler: Beispielmodell „gibtsnicht“ gibt es nicht (bracket, …"},
                      MacroCase{"MacroWinsOverBatch",
                                "meldung nur das Makro\n",
                                {QStringLiteral("--batch"), QStringLiteral("leer:aus:stl")},
                                0,
                                "nur das Makro\n",
                                ""},
                      // A run that no statement stopped but that leaves features
                      // failing ends with a warning naming them.
                      MacroCase{"OneFeatureLeftFailing",
                                "parameter L = 20\nfeature Quader Länge=L Breite=L Höhe=L\nparameter L = 0\n",
                                {},
                                0,
                                "⚠ Fertig, aber 1 Feature mit Fehler: Quader1 – Maße müssen größer als 0 sein\n",
                                ""},
                      MacroCase{"TwoFeaturesLeftFailing",
                                "parameter L = 20\nfeature Quader Länge=L Breite=L Höhe=L\n"
                                "feature Zylinder Durchmesser=L Höhe=L\nparameter L = -1\nmeldung weiter\n",
                                {},
                                0,
                                "weiter\n⚠ Fertig, aber 2 Features mit Fehlern: Quader1 – Maße müssen größer als "
                                "0 sein; Zylinder1 – Maße müssen größer als 0 sein\n",
                                ""},
                      MacroCase{"ExportWithoutBodies",
                                "exportiere leer.step\n",
                                {},
                                3,
                                "",
                                "Makro-Fehler in Zeile 1: leer.step: Keine Körper zum Exportieren\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A part whose feature fails: the recompute names the feature and its
// message, and an export writes what was built but warns on standard error.
TEST(MacroCommand, FailingFeaturesAreNamed) {
  TempDir dir;
  model::Document part;
  part.addFeature(QStringLiteral("box"), {}, -1);
  ASSERT_TRUE(writeFailingPart(dir.file(QStringLiteral("kaputt.tvpart"))));
  model::Document failing;
  ASSERT_TRUE(failing.loadDocument(dir.file(QStringLiteral("kaputt.tvpart"))));
  part.features.push_back(std::move(failing.features.front()));
  part.features.back()->id = 2;
  ASSERT_TRUE(part.saveDocument(dir.file(QStringLiteral("teil.tvpart"))));
  part.recompute();
  const model::Feature& broken = *part.features.back();
  ASSERT_FALSE(broken.error.isEmpty());
  const QString named = QStringLiteral("„%1“: %2").arg(broken.name, broken.error);

  dir.write(QStringLiteral("berechne.tvmacro"), "berechne\n");
  TarvikRun r = runTarvik(
      {QStringLiteral("--macro"), QStringLiteral("berechne.tvmacro"), QStringLiteral("teil.tvpart")},
      dir.path());
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, QStringLiteral("Makro-Fehler in Zeile 1: 1 Feature(s) mit Fehlern – %1\n").arg(named));

  dir.write(QStringLiteral("export.tvmacro"), "exportiere ff.step\n");
  r = runTarvik({QStringLiteral("--macro"), QStringLiteral("export.tvmacro"), QStringLiteral("teil.tvpart")},
                dir.path());
  EXPECT_EQ(r.code, 0);
  const QList<io::ExportBody> bodies = app::visibleBodies(part);
  ASSERT_EQ(bodies.size(), 1);
  EXPECT_EQ(r.err,
            QStringLiteral("Warnung: ff.step mit Features mit Fehlern exportiert (%1); geschrieben: %2\n")
                .arg(named, bodies[0].name));
  EXPECT_EQ(io::importShapes(dir.file(QStringLiteral("ff.step"))).bodies.size(), 1);
}

// File names of a macro are relative to the macro's own folder, and the
// document it saves is the one the run loaded and changed.
TEST(MacroCommand, SavesNextToTheMacro) {
  TempDir dir;
  dir.write(QStringLiteral("makros/m.tvmacro"), "parameter Höhe = 7\nspeichere neu.tvpart\n");
  const TarvikRun r = runTarvik({QStringLiteral("--macro"), QStringLiteral("makros/m.tvmacro")}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("✓ neu.tvpart\n"));
  model::Document saved;
  ASSERT_TRUE(saved.loadDocument(dir.file(QStringLiteral("makros/neu.tvpart"))));
  ASSERT_EQ(saved.parameters.size(), 1u);
  EXPECT_EQ(saved.parameters[0].name, QStringLiteral("Höhe"));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("neu.tvpart"))));
}

// A relative export name lands beside the macro, with its placeholder
// expanded, and holds the body the macro's feature built.
TEST(MacroCommand, ExportsTheBuiltBodyNextToTheMacro) {
  TempDir dir;
  dir.write(QStringLiteral("makros/m.tvmacro"),
            "parameter L = 10/3\nfeature Quader Länge=L Breite=L Höhe=L\nexportiere \"p_{L}.step\"\n");
  const TarvikRun r = runTarvik({QStringLiteral("--macro"), QStringLiteral("makros/m.tvmacro")}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("✓ p_3,333.step\n"));
  const io::ImportResult back = io::importShapes(dir.file(QStringLiteral("makros/p_3,333.step")));
  ASSERT_EQ(back.bodies.size(), 1) << back.error.toStdString();
  EXPECT_NEAR(measure(back.bodies[0].shape).volume, 1000.0 / 27.0, 1e-3);
}

// What the macro export writes: the bodies in id order without the hidden
// ones, under the names the document shows, all in the default body colour.
TEST(MacroCommand, ExportedBodiesSkipHiddenAndTakeDefaultColour) {
  model::Document document;
  for (int id : {300, 100, 200}) {
    model::Body body;
    body.id = id;
    body.name = QStringLiteral("Körper %1").arg(id / 100);
    body.shape = BRepPrimAPI_MakeBox(id / 100.0, 1, 1).Shape();
    document.finalState.bodies[id] = body;
  }
  document.hidden[200] = true;
  document.hidden[300] = false;
  document.bodyNames[300] = QStringLiteral("Deckel");
  document.appearances[100].r = 1.0;
  const QList<io::ExportBody> bodies = app::visibleBodies(document);
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_EQ(bodies[0].name, QStringLiteral("Körper 1"));
  EXPECT_EQ(bodies[1].name, QStringLiteral("Deckel"));
  for (const io::ExportBody& body : bodies) {
    EXPECT_DOUBLE_EQ(body.r, 0.72);
    EXPECT_DOUBLE_EQ(body.g, 0.76);
    EXPECT_DOUBLE_EQ(body.b, 0.82);
  }
  EXPECT_NEAR(measure(bodies[1].shape).volume, 3.0, 1e-9);
}

}  // namespace
}  // namespace tvk::test
