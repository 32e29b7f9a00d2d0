#include "tests/io/Fixtures.h"
#include "tests/io/GltfFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include "io/Export.h"
#include "io/Import.h"
#include "io/ShapeBlob.h"
#include "io/Xcaf.h"
#include "tests/TestPaths.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <malloc.h>

using tvk::io::ImportResult;
using tvk::io::importShapes;
using tvk::test::TempDir;

namespace {

gp_Pnt centre(const TopoDS_Shape& shape) {
  return tvk::test::meshBounds(shape).centre();
}

double extentX(const TopoDS_Shape& shape) {
  return tvk::test::meshBounds(shape).dx();
}

QString writeBoxStep(const TempDir& dir, const QString& name) {
  const QString path = dir.file(name);
  EXPECT_TRUE(tvk::test::writeStepAssembly(path));
  return path;
}

}  // namespace

TEST(ImportFront, FilterTextIsExact) {
  EXPECT_EQ(tvk::io::importFilter(),
            QStringLiteral(
                "Alle unterstützten Dateien (*.tvpart *.tvasm *.step *.stp *.iges *.igs *.stl *.obj *.gltf "
                "*.glb *.brep *.brp *.x_b *.x_t *.par *.psm *.asm *.f3d *.f3z);;Tarvik (*.tvpart *.tvasm);;"
                "STEP (*.step *.stp);;IGES (*.iges *.igs);;STL (*.stl);;OBJ (*.obj);;glTF (*.gltf *.glb);;"
                "BREP (*.brep *.brp);;Parasolid (*.x_b *.x_t);;Solid Edge (*.par *.psm *.asm);;"
                "Autodesk Fusion (*.f3d *.f3z);;Alle Dateien (*)"));
}

TEST(ImportFront, ImportableSuffixes) {
  struct Case {
    const char* path;
    bool importable;
  };
  const Case cases[] = {
      {"/a/teil.STEP", true}, {"x.stp", true},          {"x.Iges", true}, {"x.igs", true},
      {"x.stl", true},        {"x.obj", true},          {"x.gltf", true}, {"x.GLB", true},
      {"x.brep", true},       {"x.brp", true},          {"x.x_b", true},  {"x.X_T", true},
      {"x.xmt_bin", true},    {"x.xmt_txt", true},      {"x.par", true},  {"x.psm", true},
      {"x.asm", true},        {"x.f3d", true},          {"x.f3z", true},  {"x.tvpart", false},
      {"x.tvasm", false},     {"teil.step.bak", false}, {"step", false},  {"/a.step/datei", false},
      {"x.3mf", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tvk::io::isImportable(QString::fromUtf8(c.path)), c.importable) << c.path;
}

// Unknown, missing and unreadable files end in a result, never an exception,
// and carry the format label and mesh flag of the branch that was tried.
TEST(ImportFront, FailuresReportFormatAndGermanError) {
  TempDir dir;
  struct Case {
    QString path;
    const char* format;
    bool mesh;
    const char* error;
  };
  const Case cases[] = {
      {dir.file("teil.step.bak"), "", false, "Unbekanntes Dateiformat .bak"},
      {dir.file("datei"), "", false, "Unbekanntes Dateiformat ."},
      {dir.file("x.tvpart"), "", false, "Unbekanntes Dateiformat .tvpart"},
      // A missing, empty or folder "file" is said as such before any reader
      // takes it for a damaged file of its format.
      {dir.file("fehlt.step"), "STEP", false, "Die Datei existiert nicht"},
      {dir.file("fehlt.igs"), "IGES", false, "Die Datei existiert nicht"},
      {dir.file("fehlt.stl"), "STL", true, "Die Datei existiert nicht"},
      {dir.file("fehlt.obj"), "OBJ", true, "Die Datei existiert nicht"},
      {dir.file("fehlt.glb"), "glTF", true, "Die Datei existiert nicht"},
      {dir.file("fehlt.brep"), "BREP", false, "Die Datei existiert nicht"},
      {dir.write("leer.x_b", ""), "Parasolid", false, "Die Datei ist leer (0 Byte)"},
      {dir.write("leer.stl", ""), "STL", true, "Die Datei ist leer (0 Byte)"},
      {QDir(dir.path()).mkpath("ordner.step") ? dir.file("ordner.step") : QString(), "STEP", false,
       "Das ist ein Ordner, keine Datei"},
      {dir.write("kaputt.brp", "kein B-rep"), "BREP", false, "BREP-Datei konnte nicht gelesen werden"},
      {dir.write("kaputt.gltf", "{ nicht json"), "glTF", true,
       "Die glTF-Datei ist beschädigt: ihr JSON ist fehlerhaft (Byte 3: ein Objekt ist nicht abgeschlossen)"},
      {dir.write("kaputt.x_t", "**PART1;"), "Parasolid", false,
       "Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b oder STEP speichern"},
      {dir.write("teil.par", "x"), "Solid Edge Bauteil", false,
       "Keine gültige Solid-Edge-Datei: Kein OLE-Verbunddokument"},
      {dir.write("teil.f3d", "x"), "Autodesk Fusion", false,
       "Keine gültige Fusion-Datei (ZIP-Archiv erwartet)"},
  };
  for (const Case& c : cases) {
    const ImportResult r = importShapes(c.path);
    EXPECT_FALSE(r.ok) << c.path.toStdString();
    EXPECT_TRUE(r.bodies.isEmpty()) << c.path.toStdString();
    EXPECT_EQ(r.format, QString::fromUtf8(c.format)) << c.path.toStdString();
    EXPECT_EQ(r.mesh, c.mesh) << c.path.toStdString();
    EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.path.toStdString();
  }
}

TEST(ImportFront, ParasolidFileThatCannotBeOpenedGivesFileSystemMessage) {
  TempDir dir;
  const ImportResult r = importShapes(dir.file("fehlt.x_b"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.format, "Parasolid");
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_FALSE(r.error.contains("Parasolid-Dateien"));
}

// The whole Parasolid file goes to its reader, so its size is bounded first
// (the file here is sparse and costs no disk space).
TEST(ImportFront, OversizedParasolidFileIsRefusedUnread) {
  TempDir dir;
  const QString path = dir.file("riesig.x_b");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize((qint64(1) << 30) + 1));
  file.close();
  const ImportResult r = importShapes(path);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.format, "Parasolid");
  EXPECT_EQ(r.error, "Die Parasolid-Datei ist zu groß (über 1 GB)");
}

TEST(ImportFront, StlWithHeaderButNoFacets) {
  TempDir dir;
  QByteArray stl(80, ' ');
  stl.append(4, '\0');  // facet count 0
  ASSERT_EQ(stl.size(), 84);
  const ImportResult r = importShapes(dir.write("leer.stl", stl));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "STL-Datei enthält keine Dreiecke");
  EXPECT_EQ(r.format, "STL");
  EXPECT_TRUE(r.mesh);
}

TEST(ImportFront, StlBecomesOneNamedMeshBody) {
  TempDir dir;
  const QByteArray stl =
      "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n   vertex 0 10 0\n"
      "  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 10 0 0\n   vertex 10 10 0\n"
      "   vertex 0 10 0\n  endloop\n endfacet\nendsolid t\n";
  const ImportResult r = importShapes(dir.write("platte.v2.stl", stl));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_EQ(r.bodies[0].name, "platte.v2");
  EXPECT_FALSE(r.bodies[0].hasColor);
  EXPECT_DOUBLE_EQ(r.bodies[0].r, 0.72);
  EXPECT_NEAR(extentX(r.bodies[0].shape), 10.0, 1e-6);
  EXPECT_TRUE(r.mesh);
}

TEST(ImportFront, StepAssemblyGivesPathNameAndColour) {
  TempDir dir;
  const QString path = writeBoxStep(dir, "baugruppe.step");
  const int documents = XCAFApp_Application::GetApplication()->NbDocuments();
  std::vector<int> percents;
  const ImportResult r = importShapes(path, [&](int percent, const QString& text) {
    percents.push_back(percent);
    EXPECT_TRUE(text.isEmpty());
  });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.format, "STEP");
  EXPECT_FALSE(r.mesh);
  EXPECT_TRUE(r.assembly);
  ASSERT_EQ(r.bodies.size(), 1);
  const auto& body = r.bodies[0];
  EXPECT_EQ(body.assemblyPath, "B/A");
  EXPECT_EQ(body.name, "Teil");
  ASSERT_TRUE(body.hasColor);
  EXPECT_NEAR(body.r, 0.2, 1e-3);
  EXPECT_NEAR(body.g, 0.4, 1e-3);
  EXPECT_NEAR(body.b, 0.6, 1e-3);
  const gp_Pnt c = centre(body.shape);
  EXPECT_NEAR(c.X(), 105, 1e-3);
  EXPECT_NEAR(c.Y(), 10, 1e-3);
  EXPECT_NEAR(c.Z(), 15, 1e-3);
  EXPECT_NEAR(tvk::test::measure(body.shape).volume, 6000, 1e-6);
  EXPECT_EQ(XCAFApp_Application::GetApplication()->NbDocuments(), documents);

  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GE(percents.front(), 0);
  EXPECT_LE(percents.back(), 100);

  // The suffix is compared lower-cased.
  ASSERT_TRUE(QFile::copy(path, dir.file("X.STEP")));
  const ImportResult upper = importShapes(dir.file("X.STEP"));
  EXPECT_TRUE(upper.ok);
  EXPECT_EQ(upper.format, "STEP");
  EXPECT_EQ(upper.bodies.size(), 1);
}

// An instance the file names keeps its name; only the number the writer gives
// every instance is no name.
TEST(ImportFront, StepInstanceNameOutranksThePartName) {
  TempDir dir;
  const QString path = dir.file("benannt.step");
  ASSERT_TRUE(tvk::test::writeStepAssembly(path, "Teil links"));
  const ImportResult r = importShapes(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_EQ(r.bodies[0].name, "Teil links");
  EXPECT_EQ(r.bodies[0].assemblyPath, "B/A");
}

TEST(ImportFront, IgesWithoutShapesHasNoGeometry) {
  TempDir dir;
  const ImportResult r = importShapes(dir.write("leer.igs", tvk::test::igesWithoutEntities()));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.format, "IGES");
  EXPECT_EQ(r.error, "Die Datei enthält keine Geometrie");
}

// The kernel's IGES parser keeps its current entry in globals between files:
// a damaged file (made by fuzzing) left it pointing into freed memory, and
// the next file was parsed through it (a crash under the sanitizers, a sound
// file read as "keine Geometrie"). After the damaged file, every file gives
// what it gives alone.
TEST(ImportFront, IgesAfterADamagedFileReadsAsAlone) {
  TempDir dir;
  const QString folder = QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/import_iges/");
  const QString damaged = folder + "iges-erste-datei.igs";
  const QString second = folder + "iges-zweite-datei.igs";
  const QString box = dir.file("quader.igs");
  ASSERT_TRUE(tvk::io::exportShapes(box, {{"Quader", BRepPrimAPI_MakeBox(10, 20, 30).Shape()}}, {}, nullptr));
  const auto summary = [](const ImportResult& r) {
    QStringList lines{r.error};
    for (const auto& body : r.bodies)
      lines.append(body.name + QString::number(tvk::test::measure(body.shape).volume, 'f', 3));
    return lines.join('\n').toStdString();
  };
  const std::string secondAlone = summary(importShapes(second));
  const ImportResult boxAlone = importShapes(box);
  ASSERT_TRUE(boxAlone.ok) << boxAlone.error.toStdString();
  EXPECT_EQ(summary(boxAlone), "\nQuader6000.000");
  // Fresh memory filled with a pattern, as the sanitizers' allocator fills
  // it, instead of the zeros of new pages, which hid the stale pointer.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_PERTURB, 0x41);
  for (int round = 0; round < 2; ++round) {
    importShapes(damaged);
    EXPECT_EQ(summary(importShapes(second)), secondAlone);
    importShapes(damaged);
    EXPECT_EQ(summary(importShapes(box)), summary(boxAlone));
  }
  mallopt(M_PERTURB, 0);
}

// Among several bodies, one the file leaves without a name is called by its
// place, as the document calls its bodies; a single one keeps its file's name.
TEST(ImportFront, UnnamedBodiesAmongSeveralAreNamedByTheirPlace) {
  TempDir dir;
  const auto box = [](double x) { return BRepPrimAPI_MakeBox(gp_Pnt(x, 0, 0), 5, 5, 5).Shape(); };
  // (The STEP writer gives a body without a name the name of its translator.)
  for (const char* name : {"drei.igs"}) {
    const QString path = dir.file(name);
    ASSERT_TRUE(tvk::io::exportShapes(path, {{"A", box(0)}, {"", box(10)}, {"C", box(20)}}, {}, nullptr));
    const ImportResult r = importShapes(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.bodies.size(), 3) << name;
    EXPECT_EQ(r.bodies[0].name, "A") << name;
    EXPECT_EQ(r.bodies[1].name, "Körper 2") << name;
    EXPECT_EQ(r.bodies[2].name, "C") << name;
  }
}

TEST(ImportFront, BrepBodyTakesFileName) {
  TempDir dir;
  const QString path = dir.file("quader.brep");
  ASSERT_TRUE(BRepTools::Write(BRepPrimAPI_MakeBox(1, 2, 3).Shape(), QFile::encodeName(path).constData()));
  const ImportResult r = importShapes(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_EQ(r.bodies[0].name, "quader");
  EXPECT_NEAR(tvk::test::measure(r.bodies[0].shape).volume, 6, 1e-9);
  EXPECT_FALSE(r.mesh);
  EXPECT_FALSE(r.assembly);
}

TEST(ImportFront, ObjNumbersAreMillimetres) {
  TempDir dir;
  const ImportResult r = importShapes(dir.write("wuerfel.obj", tvk::test::objCube(10)));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.format, "OBJ");
  EXPECT_TRUE(r.mesh);
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_EQ(r.bodies[0].name, "Wuerfel");
  EXPECT_NEAR(extentX(r.bodies[0].shape), 10.0, 1e-6);
}

// glTF is metres with Y up; bodies come in as millimetres with Z up.
TEST(ImportFront, GltfNodeTranslationBecomesZUpMillimetres) {
  TempDir dir;
  const ImportResult r = importShapes(dir.write("szene.gltf", tvk::test::gltfSquare(0, 1, 0)));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.format, "glTF");
  EXPECT_TRUE(r.mesh);
  ASSERT_EQ(r.bodies.size(), 1);
  const gp_Pnt c = centre(r.bodies[0].shape);
  EXPECT_NEAR(c.X(), 0, 1e-3);
  EXPECT_NEAR(c.Y(), 0, 1e-3);
  EXPECT_NEAR(c.Z(), 1000, 1e-3);
  EXPECT_NEAR(extentX(r.bodies[0].shape), 20, 1e-3);
}

// The kernel's glTF reader allocates what an accessor's count claims before it
// reads, and reads a field of the wrong type as 0: counts beyond the data
// present, offsets beyond it, fields that are no whole numbers from 0,
// references to nothing, repeated keys that the parsers would read
// differently, and meshes that share data beyond measure are refused, each
// by its cause where the file shows one.
TEST(ImportFront, GltfCountsBeyondTheDataAreRefused) {
  TempDir dir;
  const QJsonObject sound = QJsonDocument::fromJson(tvk::test::gltfSquare(0, 0, 0)).object();
  const auto with = [&](const char* list, int index, const char* key, const QJsonValue& value) {
    QJsonObject gltf = sound;
    QJsonArray items = gltf.value(QLatin1String(list)).toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(QLatin1String(key), value);
    items.replace(index, item);
    gltf.insert(QLatin1String(list), items);
    return QJsonDocument(gltf).toJson();
  };
  const auto withMeshes = [&](int meshes) {
    QJsonObject gltf = sound;
    const QJsonValue mesh = gltf.value("meshes").toArray().at(0);
    QJsonArray all;
    for (int i = 0; i < meshes; ++i) all.append(mesh);
    gltf.insert("meshes", all);
    // One mebibyte of positions, which every mesh uses.
    const qint64 bytes = qint64(1) << 20;
    QJsonArray accessors = gltf.value("accessors").toArray();
    QJsonObject position = accessors.at(0).toObject();
    position.insert("count", double(bytes / 12));
    accessors.replace(0, position);
    gltf.insert("accessors", accessors);
    QJsonArray views = gltf.value("bufferViews").toArray();
    views.replace(0, QJsonObject{{"buffer", 1}, {"byteOffset", 0}, {"byteLength", double(bytes)}});
    gltf.insert("bufferViews", views);
    QJsonArray buffers = gltf.value("buffers").toArray();
    buffers.append(QJsonObject{{"byteLength", double(bytes)}, {"uri", "punkte.bin"}});
    gltf.insert("buffers", buffers);
    return QJsonDocument(gltf).toJson();
  };
  dir.write("punkte.bin", QByteArray(1 << 20, '\0'));
  QByteArray repeated = tvk::test::gltfSquare(0, 0, 0);
  repeated.replace("\"count\": 6", "\"count\": 60000000, \"count\": 6");
  ASSERT_TRUE(repeated.contains("60000000"));
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");
  struct Case {
    const char* name;
    QByteArray file;
    QString error;  // none: read
  };
  // The square's positions are 4 × 12 bytes in view 0, its indices 6 × 2 bytes
  // in view 1 from byte 48, of a buffer of 60 bytes.
  const Case cases[] = {
      {"indices beyond their view", with("accessors", 1, "count", 60000000),
       broken + "der Zugriff 1 nennt 60000000 Elemente, sein Pufferausschnitt 1 fasst ab Byte 0 aber nur 6"},
      {"positions beyond their view", with("accessors", 0, "count", 5),
       broken + "der Zugriff 0 nennt 5 Elemente, sein Pufferausschnitt 0 fasst ab Byte 0 aber nur 4"},
      {"huge count", with("accessors", 0, "count", 1e15),
       broken + "der Zugriff 0 nennt 1000000000000000 Elemente, sein Pufferausschnitt 0 fasst ab Byte 0 aber "
                "nur 4"},
      {"count beyond exact numbers", with("accessors", 0, "count", 1e300),
       broken + "„count“ des Zugriffs 0 ist mit 1e+300 zu groß"},
      {"negative count", with("accessors", 1, "count", -6),
       broken + "„count“ des Zugriffs 1 ist -6, keine ganze Zahl ab 0"},
      {"fractional count", with("accessors", 1, "count", 5.5),
       broken + "„count“ des Zugriffs 1 ist 5.5, keine ganze Zahl ab 0"},
      {"count missing",
       [&] {
         QJsonObject gltf = sound;
         QJsonArray accessors = gltf.value("accessors").toArray();
         QJsonObject position = accessors.at(0).toObject();
         position.remove("count");
         accessors.replace(0, position);
         gltf.insert("accessors", accessors);
         return QJsonDocument(gltf).toJson();
       }(),
       broken + "„count“ des Zugriffs 0 fehlt"},
      {"view offset as text", with("bufferViews", 1, "byteOffset", "12"),
       broken + "„byteOffset“ des Pufferausschnitts 1 ist \"12\", keine ganze Zahl ab 0"},
      {"negative view offset", with("bufferViews", 1, "byteOffset", -4),
       broken + "„byteOffset“ des Pufferausschnitts 1 ist -4, keine ganze Zahl ab 0"},
      {"negative accessor offset", with("accessors", 0, "byteOffset", -12),
       broken + "„byteOffset“ des Zugriffs 0 ist -12, keine ganze Zahl ab 0"},
      {"view beyond its buffer", with("bufferViews", 1, "byteOffset", 100),
       broken + "der Pufferausschnitt 1 reicht mit 12 Bytes ab Byte 100 über das Ende seines Puffers hinaus, "
                "der 60 Bytes hat"},
      {"view naming no buffer", with("bufferViews", 1, "buffer", 3),
       broken + "„buffer“ des Pufferausschnitts 1 ist 3 und nennt keinen Puffer der Datei"},
      {"accessor naming no view", with("accessors", 1, "bufferView", 2),
       broken + "„bufferView“ des Zugriffs 1 ist 2 und nennt keinen Pufferausschnitt der Datei"},
      {"indices naming no accessor",
       [&] {
         QJsonObject gltf = sound;
         QJsonArray meshes = gltf.value("meshes").toArray();
         QJsonObject mesh = meshes.at(0).toObject();
         QJsonArray primitives = mesh.value("primitives").toArray();
         QJsonObject primitive = primitives.at(0).toObject();
         primitive.insert("indices", 5);
         primitives.replace(0, primitive);
         mesh.insert("primitives", primitives);
         meshes.replace(0, mesh);
         gltf.insert("meshes", meshes);
         return QJsonDocument(gltf).toJson();
       }(),
       broken + "„indices“ im Netz „Quadrat“ ist 5 und nennt keinen Zugriff der Datei"},
      {"repeated key", repeated,
       QStringLiteral("Die glTF-Datei ist beschädigt: ein Objekt ihres JSON nennt einen Schlüssel mehrfach")},
      {"data shared by 20 meshes", withMeshes(20), {}},
      // 8 times the 60 + 1 MiB bytes present, and 16 MiB more.
      {"data shared by 40 meshes", withMeshes(40),
       QStringLiteral(
           "Die Netze der glTF-Datei lesen ihre Daten zu oft: zusammen mehr als 25166304 Bytes aus "
           "1048636 Bytes Daten")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult r = importShapes(dir.write("netz.gltf", c.file));
    EXPECT_EQ(r.ok, c.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
  }
}

// Strides and offsets outside glTF's layout are refused by name before the
// kernel steps through the data by them; a stride the layout allows reads.
TEST(ImportFront, GltfStridesAndOffsetsFollowTheLayout) {
  TempDir dir;
  const QJsonObject sound = QJsonDocument::fromJson(tvk::test::gltfSquare(0, 0, 0)).object();
  const auto with = [&](const char* list, int index, const char* key, const QJsonValue& value) {
    QJsonObject gltf = sound;
    QJsonArray items = gltf.value(QLatin1String(list)).toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(QLatin1String(key), value);
    items.replace(index, item);
    gltf.insert(QLatin1String(list), items);
    return QJsonDocument(gltf).toJson();
  };
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");
  const QString range = QStringLiteral(" ist ungültig (erlaubt sind Vielfache von 4 von 4 bis 252)");
  struct Case {
    const char* name;
    QByteArray file;
    QString error;  // none: read
  };
  const Case cases[] = {
      {"positions tightly packed, stride given", with("bufferViews", 0, "byteStride", 12), {}},
      {"stride not a multiple of 4", with("bufferViews", 0, "byteStride", 14),
       broken + QStringLiteral("der Elementabstand 14 Bytes des Pufferausschnitts 0") + range},
      {"stride beyond 252", with("bufferViews", 0, "byteStride", 256),
       broken + QStringLiteral("der Elementabstand 256 Bytes des Pufferausschnitts 0") + range},
      {"index stride of 2", with("bufferViews", 1, "byteStride", 2),
       broken + QStringLiteral("der Elementabstand 2 Bytes des Pufferausschnitts 1") + range},
      // glTF 2 lets no index view give a stride.
      {"index stride of 4", with("bufferViews", 1, "byteStride", 4),
       broken + QStringLiteral("die Indizes des Zugriffs 1 stehen 4 Bytes auseinander statt lückenlos")},
      {"stride shorter than the element", with("bufferViews", 0, "byteStride", 8),
       broken + QStringLiteral("die Elemente des Zugriffs 0 sind 12 Bytes lang, stehen aber nur 8 Bytes "
                               "auseinander")},
      {"positions off their four-byte grid", with("accessors", 0, "byteOffset", 2),
       broken + QStringLiteral("der Zugriff 0 beginnt nicht an einer Grenze von 4 Bytes")},
      {"indices off their two-byte grid", with("accessors", 1, "byteOffset", 1),
       broken + QStringLiteral("der Zugriff 1 beginnt nicht an einer Grenze von 2 Bytes")},
      {"sparse positions",
       with("accessors", 0, "sparse",
            QJsonObject{{"count", 1},
                        {"indices", QJsonObject{{"bufferView", 1}, {"componentType", 5123}}},
                        {"values", QJsonObject{{"bufferView", 0}}}}),
       QStringLiteral(
           "Die glTF-Datei enthält dünn besetzte Werte („sparse“, Zugriff 0), die Tarvik nicht lesen kann")},
  };
  for (const Case& c : cases) {
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (GLB)" : ""));
      const ImportResult r = importShapes(
          dir.write(binary ? "netz.glb" : "netz.gltf", binary ? tvk::test::glbOf(c.file) : c.file));
      EXPECT_EQ(r.ok, c.error.isEmpty()) << r.error.toStdString();
      EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
      if (r.ok) {
        ASSERT_EQ(r.bodies.size(), 1);
        EXPECT_NEAR(extentX(r.bodies[0].shape), 20, 1e-3);
      }
    }
  }
}

// A file that names no scene is read from its first; when that one lists no
// nodes, the file is refused by name rather than handed to the kernel's
// reader, which crashed on it.
TEST(ImportFront, GltfSceneWithoutNodesIsRefused) {
  TempDir dir;
  QJsonObject gltf = QJsonDocument::fromJson(tvk::test::gltfSquare(0, 0, 0)).object();
  gltf.remove("scene");
  ImportResult r = importShapes(dir.write("erste.gltf", QJsonDocument(gltf).toJson()));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.bodies.size(), 1);
  gltf.insert("scenes", QJsonArray{QJsonObject{{"name", "leer"}}});
  for (const bool binary : {false, true}) {
    const QByteArray text = QJsonDocument(gltf).toJson();
    r = importShapes(dir.write(binary ? "leer.glb" : "leer.gltf", binary ? tvk::test::glbOf(text) : text));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(), "Die Szene der glTF-Datei nennt keine Knoten");
  }
  r = importShapes(QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/import_glb/szene-ohne-knoten.glb"));
  EXPECT_EQ(r.error.toStdString(), "Die Szene der glTF-Datei nennt keine Knoten");
}

// A node scale must not fail the import; the body is scaled, and so is the
// triangulation it carries (stored in blobs and shown in the view).
TEST(ImportFront, GltfNodeScaleIsAppliedToACopy) {
  TempDir dir;
  const ImportResult r = importShapes(dir.write("skaliert.gltf", tvk::test::gltfSquare(0, 1, 0, 2.0)));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_NEAR(extentX(r.bodies[0].shape), 40, 1e-3);
  const gp_Pnt c = centre(r.bodies[0].shape);
  EXPECT_NEAR(c.Z(), 1000, 1e-3);
  const TopoDS_Shape back = tvk::io::shapeFromBlob(tvk::io::shapeToBlob(r.bodies[0].shape));
  EXPECT_NEAR(extentX(back), 40, 1e-3);
}

namespace {

struct MeshSum {
  double area = 0;
  gp_XYZ normal;  // the triangles' normals weighted by their area
  int triangles = 0;
};

MeshSum meshSum(const TopoDS_Shape& shape) {
  MeshSum sum;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (mesh.IsNull()) continue;
    for (Standard_Integer t = 1; t <= mesh->NbTriangles(); ++t) {
      Standard_Integer a, b, c;
      mesh->Triangle(t).Get(a, b, c);
      const gp_XYZ cross =
          (mesh->Node(b).XYZ() - mesh->Node(a).XYZ()).Crossed(mesh->Node(c).XYZ() - mesh->Node(a).XYZ());
      sum.area += cross.Modulus() / 2;
      sum.normal += cross / 2;
      ++sum.triangles;
    }
  }
  return sum;
}

}  // namespace

// The kernel's reader takes triangle lists only: strips and fans become lists
// (every second strip triangle turned back, as glTF asks), points and lines
// are named as skipped, and a strip naming vertices that do not exist is
// refused like any other out-of-range index.
TEST(ImportFront, GltfStripsAndFansBecomeTriangles) {
  TempDir dir;
  const std::vector<float> square = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  struct Case {
    const char* name;
    int mode;
    std::vector<quint32> indices;
  };
  const Case cases[] = {
      {"list", 4, {0, 1, 2, 2, 1, 3}},
      {"strip", 5, {0, 1, 2, 3}},
      {"strip without indices", 5, {}},
      {"fan", 6, {0, 1, 3, 2}},
  };
  for (const Case& c : cases) {
    for (const bool binary : {false, true}) {
      tvk::test::GltfPart part{"Quadrat", c.mode, square, c.indices, {}};
      QByteArray bytes = tvk::test::gltfText(tvk::test::gltfOf({part}));
      if (binary) bytes = tvk::test::glbOf(bytes);
      const ImportResult r = importShapes(dir.write(binary ? "q.glb" : "q.gltf", bytes));
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error.toStdString();
      ASSERT_EQ(r.bodies.size(), 1) << c.name;
      const MeshSum sum = meshSum(r.bodies[0].shape);
      EXPECT_EQ(sum.triangles, 2) << c.name;
      // 1 m² in mm², facing +Z in glTF's frame (Y up), so −Y after the turn to Z up.
      EXPECT_NEAR(sum.area, 1e6, 1) << c.name;
      EXPECT_NEAR(sum.normal.X(), 0, 1e-6) << c.name;
      EXPECT_NEAR(sum.normal.Y(), -1e6, 1) << c.name;
      EXPECT_NEAR(sum.normal.Z(), 0, 1e-6) << c.name;
      EXPECT_TRUE(r.note.isEmpty()) << c.name;
    }
  }

  // The cube and a strip beside it: two bodies.
  tvk::test::GltfPart strip{"Streifen", 5, square, {0, 1, 2, 3}, {{"translation", QJsonArray{3, 0, 0}}}};
  ImportResult r = importShapes(dir.write(
      "zwei.gltf", tvk::test::gltfText(tvk::test::gltfOf({tvk::test::gltfCube("Wuerfel"), strip}))));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 2);
  EXPECT_EQ(r.bodies[1].name, "Streifen");

  tvk::test::GltfPart points{"Punkte", 0, square, {}, {}};
  r = importShapes(dir.write(
      "punkte.gltf", tvk::test::gltfText(tvk::test::gltfOf({tvk::test::gltfCube("Wuerfel"), points}))));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.bodies.size(), 1);
  EXPECT_EQ(r.note, "Teil „Punkte“ übersprungen: Punkte/Linien werden nicht gelesen");

  strip.indices = {0, 1, 2, 4};
  r = importShapes(dir.write("aus.gltf", tvk::test::gltfText(tvk::test::gltfOf({strip}))));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "Die glTF-Datei ist beschädigt: der Dreiecksstreifen „Streifen“ verweist auf Punkte, die es "
            "nicht gibt");
}
