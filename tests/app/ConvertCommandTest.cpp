// tarvik --convert EINGABE:AUSGABE, run as a process without any display.
#include "io/Export.h"
#include "model/Document.h"
#include "tests/app/Fixtures.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>

namespace tvk::test {
namespace {

struct ConvertCase {
  const char* label;
  bool german;  // run under a German locale, whose decimal point is a comma
  bool face;    // a single rectangular face instead of the closed box
  const char* bodyLine;
};

class ConvertReport : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertReport, PrintsBodiesAndWritesOutput) {
  const ConvertCase& c = GetParam();
  TempDir dir;
  const TopoDS_Shape shape =
      c.face ? BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10, 0, 20).Shape() : makeBox(10, 20, 30);
  ASSERT_TRUE(writeBrep(dir.file(QStringLiteral("box.brep")), shape));
  TarvikCall call;
  call.args = {QStringLiteral("--convert"), QStringLiteral("box.brep:box.stl")};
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
            QStringList({QStringLiteral("BREP: 1 Körper → box.stl"), QString::fromUtf8(c.bodyLine)}));
  EXPECT_GT(QFileInfo(dir.file(QStringLiteral("box.stl"))).size(), 84);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConvertReport,
    ::testing::Values(
        ConvertCase{"Box", false, false,
                    "  box: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 6000.0 mm³"},
        ConvertCase{"BoxGermanLocale", true, false,
                    "  box: 6 Flächen, 1 Schalen, 1 Volumen, 0 offene Kanten, Volumen 6000.0 mm³"},
        ConvertCase{"OpenFace", false, true,
                    "  box: 1 Flächen, 0 Schalen, 0 Volumen, 4 offene Kanten, Volumen 0.0 mm³"}),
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
