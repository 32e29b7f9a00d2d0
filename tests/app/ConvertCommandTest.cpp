// tarvik --convert EINGABE:AUSGABE, run as a process without any display.
#include "io/Export.h"
#include "model/Document.h"
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/TestSupport.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <utility>

namespace tvk::test {
namespace {

struct ConvertCase {
  const char* label;
  bool german;                             // run under a German locale, whose decimal point is a comma
  enum { Box, Face, Plane, Shell } shape;  // the closed box, a rectangle, a whole plane, the box's skin
  const char* bodyLine;
  const char* target = "box.stl";
};

class ConvertReport : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertReport, PrintsBodiesAndWritesOutput) {
  const ConvertCase& c = GetParam();
  TempDir dir;
  const TopoDS_Shape box = makeBox(10, 20, 30);
  const TopoDS_Shape shape = c.shape == ConvertCase::Face
                                 ? BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10, 0, 20).Shape()
                             : c.shape == ConvertCase::Plane ? BRepBuilderAPI_MakeFace(gp_Pln()).Shape()
                             : c.shape == ConvertCase::Shell ? TopExp_Explorer(box, TopAbs_SHELL).Current()
                                                             : box;
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), shape));
  TarvikCall call;
  const QString target = QString::fromLatin1(c.target);
  call.args = {QStringLiteral("--convert"), QStringLiteral("box.brep:") + target};
  call.workDir = dir.path();
  if (c.german) {
    const QString locales = compiledGermanLocale();
    ASSERT_FALSE(locales.isEmpty());
    call.env = {QStringLiteral("LOCPATH=") + locales, QStringLiteral("LC_ALL=de_DE.UTF-8"),
                QStringLiteral("LANG=de_DE.UTF-8")};
  }
  const TarvikRun r = runTarvik(call);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.outLines(),
            QStringList({QStringLiteral("BREP: 1 Körper → ") + target, QString::fromUtf8(c.bodyLine)}));
  EXPECT_GT(QFileInfo(dir.file(target)).size(), 84);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConvertReport,
    ::testing::Values(
        ConvertCase{"Box", false, ConvertCase::Box,
                    "  box: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 6000.0 mm³"},
        ConvertCase{"BoxGermanLocale", true, ConvertCase::Box,
                    "  box: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 6000.0 mm³"},
        ConvertCase{"OpenFace", false, ConvertCase::Face,
                    "  box: 1 Flächen, 0 Schalen, 0 Volumen, 4 offene Kanten, Volumen 0.0 mm³"},
        // Without edges nothing is open, yet an unbounded plane encloses nothing.
        ConvertCase{"UnboundedPlane", false, ConvertCase::Plane,
                    "  box: 1 Flächen, 0 Schalen, 0 Volumen, 0 offene Kanten, Volumen 0.0 mm³", "aus.brep"},
        ConvertCase{"ClosedShell", false, ConvertCase::Shell,
                    "  box: 6 Flächen, 1 Schalen, 0 Volumen, 0 offene Kanten, Volumen 6000.0 mm³",
                    "aus.brep"}),
    [](const auto& info) { return std::string(info.param.label); });

// A mesh reports a volume only when its triangles close up: the kernel's
// integral over an open mesh (a tetrahedron missing a side) is no volume.
TEST(ConvertReport, OpenMeshesReportNoVolume) {
  TempDir dir;
  const char* facets[] = {"0 0 0,0 10 0,10 0 0", "0 0 0,10 0 0,0 0 10", "0 0 0,0 0 10,0 10 0",
                          "10 0 0,0 10 0,0 0 10"};
  // The type is named: with string builders, a deduced one would hand back a
  // builder holding the lambda's own text, gone once it returns.
  const auto stl = [&](int count) -> QByteArray {
    QByteArray text = "solid t\n";
    for (int i = 0; i < count; ++i) {
      text += "facet normal 0 0 0\nouter loop\n";
      for (const QByteArray& corner : QByteArray(facets[i]).split(',')) text += "vertex " + corner + "\n";
      text += "endloop\nendfacet\n";
    }
    return text + "endsolid t\n";
  };
  // A tetrahedron with legs of 10 mm holds 1000/6 mm³.
  const std::pair<int, const char*> cases[] = {
      {4, "  tetra: 1 Flächen, 0 Schalen, 0 Volumen, 0 offene Kanten, Volumen 166.7 mm³"},
      {3, "  tetra: 1 Flächen, 0 Schalen, 0 Volumen, 0 offene Kanten, Volumen 0.0 mm³"},
  };
  for (const auto& [count, line] : cases) {
    dir.write(QStringLiteral("tetra.stl"), stl(count));
    const TarvikRun r =
        runTarvik({QStringLiteral("--convert"), QStringLiteral("tetra.stl:tetra.obj")}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
              QStringList({QStringLiteral("STL: 1 Körper → tetra.obj"), QString::fromUtf8(line)}));
  }
}

// A part file converts as a batch conversion reads it: by its bodies.
TEST(ConvertReport, PartFilesConvertLikeInABatch) {
  TempDir dir;
  model::Document document;
  document.addFeature(QStringLiteral("box"), {}, -1);  // 50 × 30 × 20 mm
  ASSERT_TRUE(document.saveDocument(dir.file(QStringLiteral("teil.tvpart"))));
  const TarvikRun r =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("teil.tvpart:teil.stl")}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList lines = r.outLines();
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Tarvik: 1 Körper → teil.stl"));
  EXPECT_TRUE(lines[1].endsWith(
      QStringLiteral(": 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 30000.0 mm³")))
      << lines[1].toStdString();
  EXPECT_GT(QFileInfo(dir.file(QStringLiteral("teil.stl"))).size(), 84);
}

// Bodies are measured side by side; the report still lists them in the
// file's order, each with its own measures.
TEST(ConvertReport, ListsManyBodiesInTheFilesOrder) {
  TempDir dir;
  QList<io::ExportBody> bodies;
  QStringList expected{QStringLiteral("STEP: 12 Körper → teile.stl")};
  for (int i = 1; i <= 12; ++i) {
    io::ExportBody body;
    body.name = QStringLiteral("Teil%1").arg(i);
    body.shape = makeBox(i, 10, 10);
    bodies.append(body);
    expected.append(
        QStringLiteral("  Teil%1: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen %2.0 mm³")
            .arg(i)
            .arg(100 * i));
  }
  ASSERT_TRUE(io::exportShapes(dir.file(QStringLiteral("teile.step")), bodies));
  TarvikCall call;
  call.args = {QStringLiteral("--convert"), QStringLiteral("teile.step:teile.stl")};
  call.workDir = dir.path();
  const TarvikRun r = runTarvik(call);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.outLines(), expected);
}

// Instances of one part, placed apart, are each listed with the part's
// measures, and a different part among them with its own.
TEST(ConvertReport, ListsEveryInstanceWithItsPartsMeasures) {
  TempDir dir;
  const TopoDS_Shape part = makeBox(2, 10, 10);
  const auto at = [&](double x) {
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(x, 0, 0));
    return part.Moved(TopLoc_Location(shift));
  };
  QList<io::ExportBody> bodies;
  for (const auto& [name, shape] : {std::pair{"A1", part}, std::pair{"A2", at(20)},
                                    std::pair{"B", makeBox(3, 10, 10)}, std::pair{"A3", at(40)}}) {
    io::ExportBody body;
    body.name = QString::fromLatin1(name);
    body.shape = shape;
    bodies.append(body);
  }
  ASSERT_TRUE(io::exportShapes(dir.file(QStringLiteral("anlage.step")), bodies));
  const TarvikRun r =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("anlage.step:anlage.stl")}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QString line =
      QStringLiteral("  %1: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen %2.0 mm³");
  EXPECT_EQ(r.outLines(),
            QStringList({QStringLiteral("STEP: 4 Körper → anlage.stl"), line.arg("A1").arg(200),
                         line.arg("A2").arg(200), line.arg("B").arg(300), line.arg("A3").arg(200)}));
}

// A face the mesher cannot mesh is named, with its body, in a note when the
// body is open; a closed body with it is not written at all.
TEST(ConvertReport, NamesFacesTheMesherCannotMesh) {
  TempDir dir;
  const TopoDS_Shape cylinder = cylinderWithBareSide();
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("walze.brep")), cylinder));
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("mantel.brep")), cylinderWithBareSide(true)));
  const TarvikRun closed =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("walze.brep:walze.stl")}, dir.path());
  EXPECT_EQ(closed.code, 1);
  EXPECT_EQ(closed.err, QStringLiteral("Fehler: Fläche 1 von „walze“ ließ sich nicht vernetzen – der "
                                       "geschlossene Körper würde offen geschrieben\n"));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("walze.stl"))));
  const TarvikRun open =
      runTarvik({QStringLiteral("--convert"), QStringLiteral("mantel.brep:mantel.stl")}, dir.path());
  EXPECT_EQ(open.code, 0) << open.err.toStdString();
  const QStringList lines = open.outLines();
  ASSERT_FALSE(lines.isEmpty()) << open.out.toStdString();
  EXPECT_EQ(
      lines.back(),
      QStringLiteral("Hinweis: Fläche 1 von „mantel“ ließ sich nicht vernetzen und fehlt in der Datei"));
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("mantel.stl"))));
}

// A part file written by hand: the features and parameters as JSON text.
QByteArray partFile(const QString& features, const QString& parameters = {}) {
  return QStringLiteral(
             "{\"format\": \"Tarvik-Bauteil\", \"version\": 1, \"features\": [%1], \"parameters\": [%2]}")
      .arg(features, parameters)
      .toUtf8();
}

QString feature(int id, const char* type, const char* name, const char* params) {
  return QStringLiteral("{\"id\": %1, \"type\": \"%2\", \"name\": \"%3\", \"params\": %4}")
      .arg(id)
      .arg(QLatin1String(type), QLatin1String(name), QString::fromUtf8(params));
}

QString parameter(const char* name, const char* expr) {
  return QStringLiteral("{\"name\": \"%1\", \"expr\": \"%2\"}").arg(QLatin1String(name), QLatin1String(expr));
}

// A file whose components or features could not all be built is written
// with the rest, but the run names what is missing with its cause and fails:
// the conversion with status 1 after its report, the batch with a FEHL line.
// A value a feature lacks in the file is its type's default.
TEST(ConvertReport, WhatIsLeftOutIsNamedAndFailsTheRun) {
  TempDir dir;
  const QString cylinder = feature(1, "cylinder", "Zylinder1", R"({"diameter": "10", "height": "20"})");
  // The Solid Edge assembly beside its parts, the cylinder's part replaced by
  // what the row gives (nothing, a link to a device, a pipe).
  const auto assemblyWith = [&](const QString& folder,
                                const std::function<void(const QString&)>& cylinderPart) {
    for (const auto& [name, bytes] : solidEdgeFixtureSet()) {
      if (!name.startsWith(QStringLiteral("baugruppe/"))) continue;
      const QString target = folder + name.mid(name.indexOf(QLatin1Char('/')));
      if (name.endsWith(QStringLiteral("Zylinder.par")))
        cylinderPart(dir.file(target));
      else
        dir.write(target, bytes);
    }
    return QStringLiteral("Getriebe.asm");
  };
  const auto part = [&](const QString& folder, const QByteArray& bytes) {
    dir.write(folder + QStringLiteral("/teil.tvpart"), bytes);
    return QStringLiteral("teil.tvpart");
  };
  const QString missing = QStringLiteral("Fehler: Unvollständig geschrieben, es fehlt: ");
  struct Row {
    const char* label;
    std::function<QString(const QString&)> write;  // into the row's folder; gives the input's name
    int status;
    const char* report;  // the first line of the standard output
    QString error;       // the whole standard error
  };
  const Row rows[] = {
      {"AssemblyPartMissing", [&](const QString& f) { return assemblyWith(f, [](const QString&) {}); }, 1,
       "Solid Edge Baugruppe: 2 Körper",
       missing + "Komponente „Zylinder.par:1“ – Datei nicht gefunden: Zylinder.par\n"},
      {"AssemblyPartIsADevice",
       [&](const QString& f) {
         return assemblyWith(f, [](const QString& at) { QFile::link(QStringLiteral("/dev/zero"), at); });
       },
       1, "Solid Edge Baugruppe: 2 Körper",
       missing +
           "Komponente „Zylinder.par:1“ – „Zylinder.par“ ist keine gewöhnliche Datei, sondern ein Gerät\n"},
      {"AssemblyPartIsAPipe",
       [&](const QString& f) {
         return assemblyWith(f, [](const QString& at) { ::mkfifo(QFile::encodeName(at).constData(), 0600); });
       },
       1, "Solid Edge Baugruppe: 2 Körper",
       missing + "Komponente „Zylinder.par:1“ – „Zylinder.par“ ist keine gewöhnliche Datei, sondern eine "
                 "benannte Pipe\n"},
      {"DeletedParameter",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," + feature(2, "box", "Quader1", R"({"height": "h"})")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Quader1“ – Höhe: Unbekannter Name „h“\n"},
      {"UnknownFeatureType",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," + feature(2, "wurmloch", "Wurm1", "{}")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Wurm1“ – Unbekannter Feature-Typ wurmloch\n"},
      {"CyclicParameters",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," + feature(2, "box", "Quader1", R"({"height": "a"})"),
                                 parameter("a", "b + 1") + "," + parameter("b", "a + 1")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Quader1“ – Maße müssen größer als 0 sein\n"},
      {"TowerOfPowers",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," + feature(2, "box", "Quader1", R"({"height": "10^10^10"})")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Quader1“ – Höhe: Ergebnis ist keine endliche Zahl\n"},
      {"PlaneOnItself",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," +
                                 feature(2, "plane", "Ebene1", R"({"base": {"kind": "feature", "id": 2}})")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Ebene1“ – Bezugsebene existiert nicht mehr\n"},
      // Fields a feature lacks take the defaults its type gives a new feature.
      {"GearWithoutPressureAngle",
       [&](const QString& f) {
         return part(f, partFile(feature(1, "gear", "Zahnrad1", R"({"module": "2 mm", "teeth": "20"})")));
       },
       0, "Tarvik: 1 Körper", ""},
      {"CoilWithoutAxis",
       [&](const QString& f) { return part(f, partFile(feature(1, "coil", "Feder1", "{}"))); }, 0,
       "Tarvik: 1 Körper", ""},
      {"RevolveWithoutSelections",
       [&](const QString& f) {
         return part(f, partFile(cylinder + "," + feature(2, "revolve", "Drehung1", "{}")));
       },
       1, "Tarvik: 1 Körper", missing + "Feature „Drehung1“ – Kein Profil ausgewählt\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const QString folder = QStringLiteral("quelle-") + QLatin1String(row.label);
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    const QString input = row.write(folder);
    const QString output = dir.file(QLatin1String(row.label) + QStringLiteral(".step"));
    const TarvikRun convert =
        runTarvik({QStringLiteral("--convert"), dir.file(folder + QLatin1Char('/') + input) + ':' + output});
    EXPECT_EQ(convert.code, row.status) << convert.err.toStdString();
    EXPECT_EQ(convert.outLines().value(0), QString::fromUtf8(row.report) + QStringLiteral(" → ") + output);
    EXPECT_EQ(convert.err, row.error);
    // What could be read is written all the same.
    EXPECT_TRUE(QFileInfo::exists(output));
    const TarvikRun batch = runTarvik({QStringLiteral("--batch"), dir.file(folder) + QStringLiteral(":") +
                                                                      dir.file(QStringLiteral("ziel")) +
                                                                      QStringLiteral(":step")});
    const QString line = row.status == 0
                             ? QStringLiteral("OK   ") + input
                             : QStringLiteral("FEHL %1 – %2")
                                   .arg(input, row.error.mid(QStringLiteral("Fehler: ").size()).chopped(1));
    EXPECT_TRUE(batch.outLines().contains(line)) << line.toStdString() << "\n" << batch.out.toStdString();
    EXPECT_EQ(batch.code, row.status);
  }
}

struct FailureCase {
  const char* label;
  const char* value;
  const char* error;         // the whole standard error
  const char* mustNotExist;  // a file the failed run must not leave
};

class ConvertFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConvertFailure, ReportsOnStandardErrorAndWritesNothing) {
  const FailureCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), makeBox(10, 20, 30)));
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("netz.stl"))));
  const QByteArray before = readAll(dir.file(QStringLiteral("box.brep")));
  const TarvikRun r = runTarvik({QStringLiteral("--convert"), QString::fromUtf8(c.value)}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, QString::fromUtf8(c.error));
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  if (*c.mustNotExist) {
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromUtf8(c.mustNotExist))));
  }
  EXPECT_EQ(readAll(dir.file(QStringLiteral("box.brep"))), before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConvertFailure,
    ::testing::Values(
        FailureCase{"MissingInput", "nope.step:x.stl", "Fehler: Die Datei existiert nicht\n", "x.stl"},
        FailureCase{"UnknownOutputFormat", "box.brep:box.xyz", "Fehler: Unbekanntes Exportformat .xyz\n",
                    "box.xyz"},
        FailureCase{
            "OutputWithoutSuffix", "box.brep:box",
            "Fehler: „box“ hat keine Dateiendung, die das Format nennt (step, igs, stl, 3mf, obj, glb, "
            "gltf, ply oder brep)\n",
            "box"},
        // A mesh has no surfaces for STEP or IGES to describe.
        FailureCase{"MeshToIges", "netz.stl:netz.igs",
                    "Fehler: IGES kann den Netzkörper „netz“ nicht aufnehmen: er besteht aus Dreiecken ohne "
                    "exakte Flächen. Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY "
                    "exportieren\n",
                    "netz.igs"},
        FailureCase{"MeshToStep", "netz.stl:netz.step",
                    "Fehler: STEP kann den Netzkörper „netz“ nicht aufnehmen: er besteht aus Dreiecken ohne "
                    "exakte Flächen. Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY "
                    "exportieren\n",
                    "netz.step"},
        FailureCase{"OutputIsInput", "box.brep:./box.brep",
                    "Fehler: Die Ausgabe würde die Eingabedatei box.brep überschreiben\n", ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tvk::test
