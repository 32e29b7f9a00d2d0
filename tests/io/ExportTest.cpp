#include "tests/io/Fixtures.h"
#include "tests/support/ChildRun.h"
#include "tests/support/SameTriangles.h"
#include "tests/support/TestSupport.h"

#include "io/BoundedMesh.h"
#include "io/Export.h"
#include "io/Import.h"
#include "io/MeshFaces.h"
#include "io/StepText.h"
#include "io/ThreeMf.h"
#include "io/ZipReader.h"
#include "tests/TestPaths.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <OSD.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Dir2d.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Trsf.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using tvk::io::ExportBody;
using tvk::io::ExportOptions;
using tvk::io::exportShapes;
using tvk::test::TempDir;

namespace {

ExportBody box(const QString& name, double x, double r = 0.2, double g = 0.4, double b = 0.6) {
  return {name, BRepPrimAPI_MakeBox(gp_Pnt(x, 0, 0), 10, 20, 30).Shape(), r, g, b};
}

QString exported(const TempDir& dir, const QString& name, const QList<ExportBody>& bodies,
                 const ExportOptions& options = {}) {
  const QString path = dir.file(name);
  QString error;
  EXPECT_TRUE(exportShapes(path, bodies, options, &error))
      << name.toStdString() << ": " << error.toStdString();
  return path;
}

QString threeMfModel(const QString& path) {
  tvk::ZipReader zip;
  EXPECT_TRUE(zip.open(path));
  return QString::fromUtf8(zip.read(QStringLiteral("3D/3dmodel.model"), 1 << 26));
}

}  // namespace

TEST(ExportFront, FilterTextIsExact) {
  EXPECT_EQ(
      tvk::io::exportFilter(),
      QStringLiteral("STEP AP242 (*.step *.stp);;IGES (*.iges *.igs);;STL binär (*.stl);;3MF für 3D-Druck "
                     "(*.3mf);;OBJ (*.obj);;glTF binär (*.glb);;glTF (*.gltf);;PLY (*.ply);;"
                     "OpenCASCADE BREP (*.brep)"));
}

TEST(ExportFront, ErrorsAreGermanAndLeaveNoFile) {
  TempDir dir;
  struct Case {
    const char* name;
    bool withBodies;
    const char* error;
  };
  const Case cases[] = {
      {"leer.step", false, "Keine Körper zum Exportieren"},
      {"leer.xyz", false, "Keine Körper zum Exportieren"},
      {"x.xyz", true, "Unbekanntes Exportformat .xyz"},
      {"x.STP.bak", true, "Unbekanntes Exportformat .bak"},
      {"ohne", true,
       "„ohne“ hat keine Dateiendung, die das Format nennt (step, igs, stl, 3mf, obj, glb, gltf, ply oder "
       "brep)"},
      // A target that cannot be written gives the message of its format and the cause.
      {"fehlt/x.brep", true, "BREP-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.brp", true, "BREP-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.3mf", true, "3MF-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.stl", true, "STL-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.step", true, "STEP-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.igs", true, "IGES-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.obj", true, "OBJ-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.glb", true, "glTF-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.gltf", true, "glTF-Datei konnte nicht geschrieben werden"},
      {"fehlt/x.ply", true, "PLY-Datei konnte nicht geschrieben werden"},
  };
  for (const Case& c : cases) {
    QString error = QStringLiteral("unverändert");
    const QList<ExportBody> bodies = c.withBodies ? QList<ExportBody>{box("A", 0)} : QList<ExportBody>{};
    EXPECT_FALSE(exportShapes(dir.file(c.name), bodies, {}, &error)) << c.name;
    if (QByteArray(c.name).startsWith("fehlt/")) {
      const QString folder = QDir::toNativeSeparators(dir.file(QStringLiteral("fehlt")));
      EXPECT_EQ(error,
                QString::fromUtf8(c.error) + QStringLiteral(": der Ordner „%1“ existiert nicht").arg(folder))
          << c.name;
    } else {
      EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }
    EXPECT_FALSE(QFile::exists(dir.file(c.name))) << c.name;
  }
  EXPECT_FALSE(exportShapes(dir.file("x.xyz"), {box("A", 0)}));  // no error text asked for
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  // A folder is named as what is wrong, with a suffix or without.
  for (const char* name : {"ordner", "ordner.stl", "ordner.obj"}) {
    const QString folder = dir.file(name);
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(exportShapes(folder, {box("A", 0)}, {}, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("„%1“ ist ein Ordner").arg(QDir::toNativeSeparators(folder))))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Exportformat"))) << error.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty()) << name;
  }
}

TEST(ExportFront, StepSchemaChoice) {
  TempDir dir;
  struct Case {
    const char* choice;
    const char* schema;
  };
  const Case cases[] = {
      {"AP214", "AUTOMOTIVE_DESIGN"},
      {"AP203", "CONFIG_CONTROL_DESIGN"},
      {"ap214", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF"},
      {nullptr, "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF"},  // the default
  };
  for (const Case& c : cases) {
    ExportOptions options;
    if (c.choice) options.stepSchema = QString::fromLatin1(c.choice);
    const QByteArray text = tvk::test::readAll(exported(dir, "s.step", {box("A", 0)}, options));
    const qsizetype at = text.indexOf("FILE_SCHEMA");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(text.mid(at, text.indexOf(';', at) - at).contains(c.schema))
        << (c.choice ? c.choice : "default");
  }
}

// Names, colours and positions survive the formats that carry them.
TEST(ExportFront, ExactFormatsRoundTripNamesAndColours) {
  TempDir dir;
  const QList<ExportBody> bodies = {box("Grundplatte", 0, 1, 0.5, 0), box("Deckel", 50, 0.2, 0.4, 0.6)};
  for (const char* name : {"t.step", "t.stp", "t.iges", "t.igs"}) {
    const auto r = tvk::io::importShapes(exported(dir, name, bodies));
    ASSERT_TRUE(r.ok) << name << r.error.toStdString();
    ASSERT_EQ(r.bodies.size(), 2) << name;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r.bodies[i].name, bodies[i].name) << name;
      EXPECT_TRUE(r.bodies[i].hasColor) << name;
      EXPECT_NEAR(r.bodies[i].r, bodies[i].r, 0.01) << name;
      EXPECT_NEAR(r.bodies[i].g, bodies[i].g, 0.01) << name;
      EXPECT_NEAR(r.bodies[i].b, bodies[i].b, 0.01) << name;
      EXPECT_NEAR(tvk::test::measure(r.bodies[i].shape).volume, 6000, 1e-3) << name;
      // IGES too gives solids back, not loose faces.
      EXPECT_EQ(tvk::test::measure(r.bodies[i].shape).solids, 1) << name;
    }
    EXPECT_NEAR(tvk::test::measure(r.bodies[1].shape).xmin, 50, 1e-6) << name;
  }
  // BREP keeps geometry only; "brp" is written although the filter offers "*.brep".
  for (const char* name : {"t.brep", "t.brp"}) {
    const auto r = tvk::io::importShapes(exported(dir, name, bodies));
    ASSERT_TRUE(r.ok) << name;
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(tvk::test::measure(r.bodies[0].shape).solids, 2) << name;
  }
}

// Every writer gives the same bytes in every run, past the time stamps of
// STEP and IGES. Each run is a process of its own, whose shapes lie elsewhere
// in memory: the kernel's tables keyed by that listed STEP's colours and
// IGES's names in another order from run to run. Bodies with names and
// colours of their own, as those entries carry them.
TEST(ExportFront, EveryFormatGivesTheSameBytesInEveryRun) {
  const char* const kFolder = "TVK_EXPORT_FOLDER";
  if (tvk::test::inChildRun()) {
    const QDir folder(qEnvironmentVariable(kFolder));
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(0, 30, 0));
    const QList<ExportBody> bodies = {
        box("Grundplatte", 0, 0.8, 0.1, 0.1),
        box("Bügel", 20, 0.1, 0.7, 0.2),
        {QStringLiteral("Welle"), BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(60, 0, 0), gp::DZ()), 5, 40).Shape(),
         0.2, 0.3, 0.9},
        {QStringLiteral("Kugel"),
         BRepPrimAPI_MakeSphere(gp_Pnt(90, 0, 0), 8).Shape().Moved(TopLoc_Location(shift)), 0.9, 0.8, 0.1}};
    for (const char* suffix : {"step", "igs", "stl", "3mf", "obj", "glb", "gltf", "ply", "brep"}) {
      QString error;
      EXPECT_TRUE(
          exportShapes(folder.filePath(QStringLiteral("aus.") + QLatin1String(suffix)), bodies, {}, &error))
          << suffix << " " << error.toStdString();
    }
    return;
  }
  TempDir runs[2];
  for (const TempDir& run : runs) tvk::test::rerunCurrentTest({QLatin1String(kFolder) + '=' + run.path()});
  const QStringList files = QDir(runs[0].path()).entryList(QDir::Files, QDir::Name);
  // The OBJ's materials and the glTF's buffer beside the nine files.
  ASSERT_EQ(files.size(), 11) << files.join(' ').toStdString();
  ASSERT_EQ(QDir(runs[1].path()).entryList(QDir::Files, QDir::Name), files);
  // Digits of dates and times, where the formats keep them.
  const QRegularExpression stamp(QStringLiteral(R"(\d{8}\.\d{6}|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"));
  for (const QString& file : files) {
    const auto bytes = [&](const TempDir& run) {
      return QString::fromLatin1(tvk::test::readAll(run.file(file))).replace(stamp, QStringLiteral("#"));
    };
    EXPECT_TRUE(bytes(runs[0]) == bytes(runs[1])) << file.toStdString();
  }
}

TEST(ExportFront, StlIsBinaryByDefault) {
  TempDir dir;
  const QByteArray binary = tvk::test::readAll(exported(dir, "b.stl", {box("A", 0)}));
  ASSERT_GE(binary.size(), 84);
  const quint32 facets = *reinterpret_cast<const quint32*>(binary.constData() + 80);
  EXPECT_EQ(facets, 12u);
  EXPECT_EQ(binary.size(), 84 + 50 * 12);

  ExportOptions ascii;
  ascii.binaryStl = false;
  const QByteArray text = tvk::test::readAll(exported(dir, "a.stl", {box("A", 0)}, ascii));
  EXPECT_TRUE(text.startsWith("solid"));
  EXPECT_EQ(text.count("facet normal"), 12);
}

// Every mesh format carries "Author" (empty here) and then "Software".
TEST(ExportFront, MeshFormatsCarryAuthorThenSoftware) {
  TempDir dir;
  const QList<ExportBody> bodies = {box("A", 0)};
  const QString obj = QString::fromUtf8(tvk::test::readAll(exported(dir, "m.obj", bodies)));
  EXPECT_TRUE(obj.contains(QRegularExpression(QStringLiteral("Author: *\\n#[^\\n]*Software: Tarvik"))));
  EXPECT_TRUE(QFile::exists(dir.file("m.mtl")));

  const QString ply = QString::fromUtf8(tvk::test::readAll(exported(dir, "m.ply", bodies)));
  EXPECT_TRUE(ply.contains(QStringLiteral("comment Author: \ncomment Software: Tarvik\n")));

  const QJsonObject gltf =
      QJsonDocument::fromJson(tvk::test::readAll(exported(dir, "m.gltf", bodies))).object();
  const QJsonObject extras = gltf.value("asset").toObject().value("extras").toObject();
  EXPECT_EQ(extras.keys(), (QStringList{"Author", "Software"}));
  EXPECT_EQ(extras.value("Author").toString(), "");
  EXPECT_EQ(extras.value("Software").toString(), "Tarvik");
  const QByteArray glb = tvk::test::readAll(exported(dir, "m.glb", bodies));
  EXPECT_TRUE(glb.startsWith("glTF"));
  const qsizetype author = glb.indexOf("\"Author\"");
  EXPECT_GE(author, 0);
  EXPECT_GT(glb.indexOf("\"Software\""), author);
}

// Mesh exports come back as meshes of the same size and place.
TEST(ExportFront, MeshFormatsRoundTrip) {
  TempDir dir;
  const QList<ExportBody> bodies = {box("Klotz", 100)};
  for (const char* name : {"r.stl", "r.obj", "r.glb", "r.gltf"}) {
    const auto r = tvk::io::importShapes(exported(dir, name, bodies));
    ASSERT_TRUE(r.ok) << name << ": " << r.error.toStdString();
    ASSERT_EQ(r.bodies.size(), 1) << name;
    const auto m = tvk::test::meshBounds(r.bodies[0].shape);
    EXPECT_NEAR(m.min.X(), 100, 1e-3) << name;
    EXPECT_NEAR(m.dx(), 10, 1e-3) << name;
    EXPECT_NEAR(m.dz(), 30, 1e-3) << name;
  }
}

namespace {

// The body the coil feature makes: a circle of the wire's section in the
// plane through the axis, swept along a helix on the coil's cylinder with the
// axis as fixed binormal, and closed by its end discs.
TopoDS_Shape spring(double diameter, double section, double pitch, double turns) {
  const gp_Ax3 axes(gp::Origin(), gp::DZ(), gp::DX());
  const Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(axes, diameter / 2);
  const Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(2 * M_PI, pitch));
  TopoDS_Edge helix =
      BRepBuilderAPI_MakeEdge(line, cylinder, 0.0, turns * std::hypot(2 * M_PI, pitch)).Edge();
  BRepLib::BuildCurves3d(helix, 1e-6, GeomAbs_C1, 14, 400);
  const gp_Circ wire(gp_Ax2(gp_Pnt(diameter / 2, 0, 0), gp::DY()), section / 2);
  BRepOffsetAPI_MakePipeShell pipe(BRepBuilderAPI_MakeWire(helix).Wire());
  pipe.SetMode(gp::DZ());
  pipe.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(wire).Edge()).Wire(), Standard_False,
           Standard_False);
  pipe.Build();
  pipe.MakeSolid();
  return pipe.Shape();
}

// The volume a binary STL encloses, by the divergence theorem over its
// facets, read from the file's bytes.
double stlVolume(const QByteArray& stl) {
  quint32 count = 0;
  std::memcpy(&count, stl.constData() + 80, 4);
  double volume = 0;
  for (quint32 i = 0; i < count && 84 + 50 * qsizetype(i + 1) <= stl.size(); ++i) {
    float v[9];
    std::memcpy(v, stl.constData() + 84 + 50 * qsizetype(i) + 12, sizeof v);
    const gp_Vec a(v[0], v[1], v[2]), b(v[3], v[4], v[5]), c(v[6], v[7], v[8]);
    volume += a.Dot(b.Crossed(c)) / 6;
  }
  return volume;
}

// The volume the triangles of a mesh body read back enclose.
double meshVolume(const TopoDS_Shape& shape) {
  double volume = 0;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    const double sign = face.Orientation() == TopAbs_REVERSED ? -1 : 1;
    for (Standard_Integer t = 1; t <= mesh->NbTriangles(); ++t) {
      Standard_Integer n[3];
      mesh->Triangle(t).Get(n[0], n[1], n[2]);
      const gp_Vec a(mesh->Node(n[0]).Transformed(location.Transformation()).XYZ());
      const gp_Vec b(mesh->Node(n[1]).Transformed(location.Transformation()).XYZ());
      const gp_Vec c(mesh->Node(n[2]).Transformed(location.Transformation()).XYZ());
      volume += sign * a.Dot(b.Crossed(c)) / 6;
    }
  }
  return volume;
}

}  // namespace

namespace {

// Writes each body to its own file at the same time, as conversions running
// side by side do, and gives the files' bytes.
std::vector<QByteArray> writtenAtOnce(const TempDir& dir, const std::vector<ExportBody>& bodies,
                                      const char* suffix) {
  std::vector<QString> errors(bodies.size());
  const auto path = [&](std::size_t i) { return dir.file(QStringLiteral("%1.%2").arg(i).arg(suffix)); };
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < bodies.size(); ++i)
    writers.emplace_back([&, i] { exportShapes(path(i), {bodies[i]}, {}, &errors[i]); });
  for (std::thread& writer : writers) writer.join();
  std::vector<QByteArray> files;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_TRUE(errors[i].isEmpty()) << errors[i].toStdString();
    files.push_back(tvk::test::readAll(path(i)));
  }
  return files;
}

}  // namespace

// The mesher, meshing faces in parallel under the meshing budget, failed on
// the long swept face of a spring on some runs and not on others, and still
// called the run done: the file held the two end discs alone. Written several
// times, each time from an unmeshed copy, the spring keeps every face; the
// volume its STL encloses is the wire's section carried round the coil's
// axis (Pappus for a section in the plane through the axis: its area times
// the path of its centre, 2π·D/2 per turn), and so is the GLB's read back.
TEST(ExportFront, SpringRoundTripKeepsEveryFace) {
  TempDir dir;
  const double diameter = 40, section = 3, turns = 20;
  const TopoDS_Shape body = spring(diameter, section, 5, turns);
  ASSERT_FALSE(body.IsNull());
  const double pappus = M_PI * section * section / 4 * 2 * M_PI * (diameter / 2) * turns;
  std::vector<ExportBody> copies;
  for (int write = 0; write < 2; ++write)
    copies.push_back({"Feder", BRepBuilderAPI_Copy(body, Standard_True, Standard_False).Shape()});
  const std::vector<QByteArray> files = writtenAtOnce(dir, copies, "stl");
  for (std::size_t write = 0; write < files.size(); ++write) {
    EXPECT_TRUE(tvk::io::facesWithoutMesh(copies[write].shape).empty()) << write;
    EXPECT_NEAR(stlVolume(files[write]), pappus, 0.01 * pappus) << write;
    EXPECT_TRUE(files[write] == files.front()) << write;
  }
  // The same triangles, already on the shape, go into the other formats.
  const auto r = tvk::io::importShapes(exported(dir, "feder.glb", {copies.front()}));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 1);
  EXPECT_NEAR(meshVolume(r.bodies[0].shape), pappus, 0.01 * pappus);
}

// The kernel's sample hammer lost a different few of its 45 faces on every
// run, so two conversions of one folder wrote different files. Read afresh
// and written twice, it gives the same bytes, with every face meshed, and
// the triangles of the kernel's mesher on one thread: its two large faces
// are meshed one after the other, the rest in parallel. Its 950 000
// triangles take a minute or more: run it on purpose
// (--gtest_also_run_disabled_tests) after a change to the meshing.
TEST(ExportFront, DISABLED_HammerRoundTripGivesTheSameFileTwice) {
  const QString hammer = QStringLiteral("/usr/share/opencascade/data/occ/hammer.brep");
  if (!QFileInfo::exists(hammer)) GTEST_SKIP() << "the kernel's sample data is not installed";
  TempDir dir;
  std::vector<ExportBody> reads;
  for (int read = 0; read < 2; ++read) {
    const auto r = tvk::io::importShapes(hammer);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.bodies.size(), 1);
    ASSERT_EQ(tvk::test::measure(r.bodies[0].shape).faces, 45);
    reads.push_back({"hammer", r.bodies[0].shape});
  }
  const std::vector<QByteArray> files = writtenAtOnce(dir, reads, "stl");
  for (const ExportBody& read : reads) EXPECT_TRUE(tvk::io::facesWithoutMesh(read.shape).empty());
  EXPECT_EQ(files[0].size(), files[1].size());
  EXPECT_TRUE(files[0] == files[1]);
  const TopoDS_Shape alone = BRepBuilderAPI_Copy(reads[0].shape, Standard_True, Standard_False).Shape();
  const tvk::io::ExportOptions options;
  IMeshTools_Parameters parameters;
  parameters.Deflection = options.linearDeflection;
  parameters.Angle = options.angularDeflection;
  parameters.InParallel = Standard_False;
  BRepMesh_IncrementalMesh(alone, parameters);
  EXPECT_EQ(tvk::test::facesMeshedOtherwise(reads[0].shape, alone), 0);
}

// A face the mesher cannot mesh whatever it is given (its edges have lost
// their curves on its surface; the mesher still calls the run done): a closed
// body is not written open, an open one is written without it, and the face
// is named with its body.
TEST(ExportFront, FaceThatCannotBeMeshedIsNamed) {
  TempDir dir;
  const TopoDS_Shape cylinder = tvk::test::cylinderWithBareSide();
  QString error;
  QStringList notes;
  EXPECT_FALSE(exportShapes(dir.file("walze.stl"), {{"Walze", cylinder}}, {}, &error, &notes));
  EXPECT_EQ(error, QStringLiteral(
                       "Fläche 1 von „Walze“ ließ sich nicht vernetzen – der geschlossene Körper würde offen "
                       "geschrieben"));
  EXPECT_FALSE(QFileInfo::exists(dir.file("walze.stl")));
  EXPECT_TRUE(notes.isEmpty());

  const TopoDS_Shape shell = tvk::test::cylinderWithBareSide(true);
  EXPECT_TRUE(exportShapes(dir.file("mantel.stl"), {box("Box", 100), {"Mantel", shell}}, {}, &error, &notes))
      << error.toStdString();
  EXPECT_EQ(notes, QStringList{QStringLiteral("Fläche 1 von „Mantel“ ließ sich nicht vernetzen und fehlt in "
                                              "der Datei")});
  // The box's twelve triangles and the disc's are there.
  const QByteArray stl = tvk::test::readAll(dir.file("mantel.stl"));
  ASSERT_GE(stl.size(), 84);
  EXPECT_GT(*reinterpret_cast<const quint32*>(stl.constData() + 80), 12u + 1u);
}

namespace {

// The glTF file written for the box, its float positions quantized to one
// integer type (KHR_mesh_quantization): the integers span the box's largest
// extent, and the node's scale and translation carry them back to metres.
QByteArray quantized(const QString& path, int componentType, bool normalized, double* step) {
  QJsonObject root = QJsonDocument::fromJson(tvk::test::readAll(path)).object();
  QJsonArray accessors = root.value("accessors").toArray();
  QJsonArray views = root.value("bufferViews").toArray();
  QJsonArray buffers = root.value("buffers").toArray();
  QJsonArray meshes = root.value("meshes").toArray();
  QJsonObject mesh = meshes.at(0).toObject();
  QJsonArray primitives = mesh.value("primitives").toArray();
  // The positions of each primitive (the writer gives each face one).
  std::vector<std::vector<double>> positions;
  for (const QJsonValue& primitive : primitives) {
    const QJsonObject position =
        accessors.at(primitive.toObject().value("attributes").toObject().value("POSITION").toInt())
            .toObject();
    const QJsonObject view = views.at(position.value("bufferView").toInt()).toObject();
    const QString uri = buffers.at(view.value("buffer").toInt()).toObject().value("uri").toString();
    const QByteArray data = uri.startsWith("data:")
                                ? QByteArray::fromBase64(uri.mid(uri.indexOf(',') + 1).toLatin1())
                                : tvk::test::readAll(QFileInfo(path).absolutePath() + '/' + uri);
    const qsizetype start = view.value("byteOffset").toInt() + position.value("byteOffset").toInt();
    const int stride = std::max(view.value("byteStride").toInt(), 12);
    std::vector<double> p;
    for (int i = 0; i < position.value("count").toInt(); ++i) {
      for (int k = 0; k < 3; ++k) {
        float value;
        std::memcpy(&value, data.constData() + start + qsizetype(i) * stride + 4 * k, 4);
        p.push_back(value);
      }
    }
    positions.push_back(p);
  }
  double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30}, span = 0;
  for (const std::vector<double>& p : positions) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      low[i % 3] = std::min(low[i % 3], p[i]);
      high[i % 3] = std::max(high[i % 3], p[i]);
    }
  }
  for (int k = 0; k < 3; ++k) span = std::max(span, high[k] - low[k]);
  // The integer range of the type; the decoded value of integer q is q / unit.
  const bool isSigned = componentType == 5120 || componentType == 5122;
  const int size = componentType <= 5121 ? 1 : 2;
  const double most = size == 1 ? (isSigned ? 127 : 255) : (isSigned ? 32767 : 65535);
  const double least = isSigned ? -most : 0;
  const double unit = normalized ? most : 1;
  const double scale = span * unit / (most - least);
  *step = span / (most - least);
  QByteArray packed;
  for (qsizetype n = 0; n < primitives.size(); ++n) {
    const std::vector<double>& p = positions[std::size_t(n)];
    const qsizetype at = packed.size();
    for (std::size_t i = 0; i < p.size(); i += 3) {
      QByteArray element(8, '\0');  // vertex attributes align to four bytes
      for (int k = 0; k < 3; ++k) {
        const auto q = qint32(std::lround((p[i + std::size_t(k)] - low[k]) / scale * unit + least));
        for (int b = 0; b < size; ++b) element[k * size + b] = char((q >> (8 * b)) & 0xFF);
      }
      packed += element;
    }
    views.append(QJsonObject{{"buffer", buffers.size()},
                             {"byteOffset", at},
                             {"byteLength", packed.size() - at},
                             {"byteStride", 8}});
    QJsonObject replaced{{"bufferView", views.size() - 1},
                         {"componentType", componentType},
                         {"count", qint64(p.size() / 3)},
                         {"type", "VEC3"}};
    if (normalized) replaced.insert("normalized", true);
    accessors.append(replaced);
    QJsonObject primitive = primitives.at(n).toObject();
    QJsonObject attributes = primitive.value("attributes").toObject();
    attributes.insert("POSITION", accessors.size() - 1);
    primitive.insert("attributes", attributes);
    primitives.replace(n, primitive);
  }
  buffers.append(
      QJsonObject{{"byteLength", packed.size()},
                  {"uri", QString::fromLatin1("data:application/octet-stream;base64," + packed.toBase64())}});
  mesh.insert("primitives", primitives);
  meshes.replace(0, mesh);
  // p = translation + scale × q / unit, with q = least at the low corner.
  const double shift = scale * least / unit;
  QJsonArray nodes = root.value("nodes").toArray();
  QJsonObject node = nodes.at(0).toObject();
  node.insert("scale", QJsonArray{scale, scale, scale});
  node.insert("translation", QJsonArray{low[0] - shift, low[1] - shift, low[2] - shift});
  nodes.replace(0, node);
  root.insert("nodes", nodes);
  root.insert("accessors", accessors);
  root.insert("bufferViews", views);
  root.insert("buffers", buffers);
  root.insert("meshes", meshes);
  root.insert("extensionsUsed", QJsonArray{"KHR_mesh_quantization"});
  root.insert("extensionsRequired", QJsonArray{"KHR_mesh_quantization"});
  return QJsonDocument(root).toJson();
}

}  // namespace

// The box written as glTF and quantized to each integer type the extension
// allows for positions reads back as the plain file does: its volume within
// what moving each face by the quantization step can change (the box's area
// times the step).
TEST(ExportFront, QuantizedGltfReadsBackLikeThePlainFile) {
  TempDir dir;
  const QString plainPath = exported(dir, "plain.gltf", {box("Klotz", 100)});
  const auto plain = tvk::io::importShapes(plainPath);
  ASSERT_TRUE(plain.ok) << plain.error.toStdString();
  const double volume = tvk::test::measure(plain.bodies[0].shape).volume;
  EXPECT_NEAR(volume, 6000, 1e-2);
  const double area = 2 * (10 * 20 + 20 * 30 + 10 * 30);
  for (const int type : {5120, 5121, 5122, 5123}) {
    for (const bool normalized : {true, false}) {
      SCOPED_TRACE(type * 10 + normalized);
      double step = 0;
      const QByteArray bytes = quantized(plainPath, type, normalized, &step);
      const auto r = tvk::io::importShapes(dir.write("quantisiert.gltf", bytes));
      ASSERT_TRUE(r.ok) << r.error.toStdString();
      ASSERT_EQ(r.bodies.size(), 1);
      EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
      // The step in millimetres.
      EXPECT_NEAR(tvk::test::measure(r.bodies[0].shape).volume, volume, area * step * 1000 + 1e-2);
      const auto m = tvk::test::meshBounds(r.bodies[0].shape);
      EXPECT_NEAR(m.min.X(), 100, step * 1000);
      EXPECT_NEAR(m.dz(), 30, 2 * step * 1000);
    }
  }
}

namespace {

struct GlbParts {
  QJsonObject json;
  QByteArray bin;
};

GlbParts glbParts(const QByteArray& glb) {
  const auto le32 = [&](qsizetype at) {
    quint32 value;
    std::memcpy(&value, glb.constData() + at, 4);
    return qsizetype(value);
  };
  const qsizetype jsonLength = le32(12);
  const qsizetype binAt = 20 + jsonLength;
  return {QJsonDocument::fromJson(glb.mid(20, jsonLength)).object(), glb.mid(binAt + 8, le32(binAt))};
}

QByteArray glbWithBinary(const QJsonObject& json, QByteArray bin) {
  QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
  while (text.size() % 4 != 0) text.append(' ');
  while (bin.size() % 4 != 0) bin.append('\0');
  const auto le32 = [](qsizetype value) {
    const quint32 v = quint32(value);
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
  };
  return "glTF" + le32(2) + le32(12 + 8 + text.size() + 8 + bin.size()) + le32(text.size()) + "JSON" + text +
         le32(bin.size()) + QByteArray("BIN\0", 4) + bin;
}

// An accessor's values as a glTF 2.0 reader decodes them: each
// element where the view's stride puts it, integers taken as they are or,
// normalized, divided by their type's largest value (at least -1).
std::vector<float> accessorValues(const GlbParts& glb, int accessorIndex, int* components) {
  const QJsonObject accessor = glb.json.value("accessors").toArray().at(accessorIndex).toObject();
  const QJsonObject view =
      glb.json.value("bufferViews").toArray().at(accessor.value("bufferView").toInt()).toObject();
  const int type = accessor.value("componentType").toInt();
  const int size = type == 5126 || type == 5125 ? 4 : type >= 5122 ? 2 : 1;
  *components = accessor.value("type").toString() == "VEC3" ? 3 : 1;
  const int stride = view.value("byteStride").toInt(size * *components);
  const char* base =
      glb.bin.constData() + view.value("byteOffset").toInt() + accessor.value("byteOffset").toInt();
  std::vector<float> values;
  for (int i = 0; i < accessor.value("count").toInt(); ++i) {
    for (int k = 0; k < *components; ++k) {
      const char* at = base + qsizetype(i) * stride + k * size;
      const bool normalized = accessor.value("normalized").toBool();
      double value = 0, most = 1;
      switch (type) {
        case 5120:
          value = qint8(at[0]);
          most = 127;
          break;
        case 5121:
          value = quint8(at[0]);
          most = 255;
          break;
        case 5122:
          value = qFromLittleEndian<qint16>(at);
          most = 32767;
          break;
        case 5123:
          value = qFromLittleEndian<quint16>(at);
          most = 65535;
          break;
        case 5125:
          value = qFromLittleEndian<quint32>(at);
          break;
        default:
          value = qFromLittleEndian<float>(at);
      }
      if (normalized) value = std::max(value / most, -1.0);
      values.push_back(float(value));
    }
  }
  return values;
}

// The file with its integer positions and normals written as floats: the
// same vertices, indices and node, without the quantization extension.
QByteArray floatTwin(const GlbParts& quantized) {
  const QJsonObject primitive = quantized.json.value("meshes")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("primitives")
                                    .toArray()
                                    .at(0)
                                    .toObject();
  const QJsonObject attributes = primitive.value("attributes").toObject();
  QByteArray bin;
  QJsonArray views, accessors;
  QJsonObject twinAttributes;
  const auto add = [&](const std::vector<float>& values, int components, int componentType) {
    const qsizetype at = bin.size();
    for (const float value : values) {
      if (componentType == 5126) {
        bin.append(reinterpret_cast<const char*>(&value), 4);
      } else {
        const quint32 index = quint32(value);
        bin.append(reinterpret_cast<const char*>(&index), 4);
      }
    }
    views.append(QJsonObject{{"buffer", 0}, {"byteOffset", at}, {"byteLength", bin.size() - at}});
    QJsonObject accessor{{"bufferView", views.size() - 1},
                         {"componentType", componentType},
                         {"count", qint64(values.size() / std::size_t(components))},
                         {"type", components == 3 ? "VEC3" : "SCALAR"}};
    if (components == 3) {
      QJsonArray low, high;
      for (int k = 0; k < 3; ++k) {
        float lo = 1e30f, hi = -1e30f;
        for (std::size_t i = std::size_t(k); i < values.size(); i += 3) {
          lo = std::min(lo, values[i]);
          hi = std::max(hi, values[i]);
        }
        low.append(lo);
        high.append(hi);
      }
      accessor.insert("min", low);
      accessor.insert("max", high);
    }
    accessors.append(accessor);
    return accessors.size() - 1;
  };
  int components = 0;
  for (const char* name : {"POSITION", "NORMAL"}) {
    const std::vector<float> values = accessorValues(quantized, attributes.value(name).toInt(), &components);
    twinAttributes.insert(name, add(values, components, 5126));
  }
  const std::vector<float> indices =
      accessorValues(quantized, primitive.value("indices").toInt(), &components);
  const qsizetype indexAccessor = add(indices, 1, 5125);
  QJsonObject json = quantized.json;
  json.remove("extensionsUsed");
  json.remove("extensionsRequired");
  json.insert("meshes",
              QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", twinAttributes},
                                                                           {"indices", indexAccessor}}}}}});
  json.insert("accessors", accessors);
  json.insert("bufferViews", views);
  json.insert("buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}});
  return glbWithBinary(json, bin);
}

}  // namespace

// A screw written by a common glTF optimiser with its defaults: positions as
// unsigned 16-bit integers with a stride of 8, normals as normalized signed
// bytes with a stride of 4, all in the GLB's binary chunk. It reads as its
// float twin does, all 944 triangles the file lists, and goes round every
// mesh format with them.
TEST(ExportFront, QuantizedScrewReadsLikeItsFloatTwinAndRoundTrips) {
  TempDir dir;
  const QString screwPath =
      QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/import_glb/gltf-quantisiert-schraube.glb");
  const GlbParts screw = glbParts(tvk::test::readAll(screwPath));
  ASSERT_EQ(screw.json.value("bufferViews").toArray().at(0).toObject().value("byteStride").toInt(), 8);
  const auto quantized = tvk::io::importShapes(screwPath);
  const auto twin = tvk::io::importShapes(dir.write("zwilling.glb", floatTwin(screw)));
  ASSERT_TRUE(quantized.ok) << quantized.error.toStdString();
  ASSERT_TRUE(twin.ok) << twin.error.toStdString();
  ASSERT_EQ(quantized.bodies.size(), 1);
  ASSERT_EQ(twin.bodies.size(), 1);
  EXPECT_TRUE(quantized.note.isEmpty()) << quantized.note.toStdString();
  // 2832 indices in the file's own index accessor.
  EXPECT_EQ(tvk::test::meshTriangles(quantized.bodies[0].shape), 944);
  EXPECT_EQ(tvk::test::meshTriangles(twin.bodies[0].shape), 944);
  // The positions are integers, which floats hold exactly: the node's scale
  // is all that stands between them, so the twins agree far within the
  // quantization step (the scale, in metres).
  const double volume = tvk::test::measure(twin.bodies[0].shape).volume;
  const double area = tvk::test::measure(twin.bodies[0].shape).area;
  const double step =
      screw.json.value("nodes").toArray().at(0).toObject().value("scale").toArray().at(0).toDouble() * 1000;
  EXPECT_GT(volume, 0);
  // The volume the file's own triangles enclose, as the sum of the signed
  // tetrahedra they span with the origin (divergence theorem), in mm³.
  const QJsonObject node = screw.json.value("nodes").toArray().at(0).toObject();
  int components = 0;
  const std::vector<float> q = accessorValues(screw, 0, &components);
  const std::vector<float> corners = accessorValues(screw, 2, &components);
  const auto point = [&](float index) {
    gp_XYZ p;
    for (int k = 0; k < 3; ++k) {
      const double metres =
          node.value("scale").toArray().at(k).toDouble() * q[std::size_t(index) * 3 + std::size_t(k)] +
          node.value("translation").toArray().at(k).toDouble();
      p.SetCoord(k + 1, metres * 1000);
    }
    return p;
  };
  double enclosed = 0;
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
    enclosed += point(corners[t]).Dot(point(corners[t + 1]).Crossed(point(corners[t + 2]))) / 6;
  EXPECT_NEAR(volume, enclosed, 1e-3 * area * step);
  // Closed once its seams' twin vertices are joined, so a conversion reports its volume.
  EXPECT_TRUE(tvk::io::meshFacesClosed(quantized.bodies[0].shape));
  EXPECT_NEAR(tvk::test::measure(quantized.bodies[0].shape).volume, volume, 1e-3 * area * step);
  for (const char* name : {"s.stl", "s.obj", "s.glb", "s.gltf"}) {
    SCOPED_TRACE(name);
    const auto back = tvk::io::importShapes(
        exported(dir, name, {{QStringLiteral("Schraube"), quantized.bodies[0].shape, 0.5, 0.5, 0.5}}));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    ASSERT_EQ(back.bodies.size(), 1);
    EXPECT_EQ(tvk::test::meshTriangles(back.bodies[0].shape), 944);
    EXPECT_NEAR(tvk::test::measure(back.bodies[0].shape).volume, volume, 1e-3 * area * step);
  }
}

TEST(ExportFront, PlyListsVerticesNormalsColoursAndTriangles) {
  TempDir dir;
  const QByteArray ply = tvk::test::readAll(exported(dir, "p.ply", {box("A", 0, 1, 0.5, 0), box("B", 50)}));
  const qsizetype end = ply.indexOf("end_header\n");
  ASSERT_GT(end, 0);
  const QList<QByteArray> header = ply.left(end).split('\n');
  EXPECT_EQ(header.value(0), "ply");
  EXPECT_EQ(header.value(1), "format ascii 1.0");
  // A box mesh has 4 nodes and 2 triangles on each of its 6 faces.
  EXPECT_TRUE(header.contains("element vertex 48"));
  EXPECT_TRUE(header.contains("element face 24"));
  const QList<QByteArray> lines = ply.mid(end + 11).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 48 + 24);
  const QList<QByteArray> first = lines[0].split(' ');
  ASSERT_EQ(first.size(), 9);
  EXPECT_EQ(first.mid(6), (QList<QByteArray>{"255", "128", "0"}));
  const gp_Vec normal(first[3].toDouble(), first[4].toDouble(), first[5].toDouble());
  EXPECT_NEAR(normal.Magnitude(), 1, 1e-5);
  const QList<QByteArray> last = lines.last().split(' ');
  ASSERT_EQ(last.size(), 5);
  EXPECT_EQ(last[0], "3");
  EXPECT_EQ(last[4], "1");  // the second body
  for (int k = 1; k <= 3; ++k) EXPECT_LT(last[k].toInt(), 48);
}

TEST(ExportFront, ThreeMfPackage) {
  TempDir dir;
  const QString path = exported(dir, "t.3mf", {box("A&B", 0, 1, 0.5, 0), box("C", 50, 1.2, 0, 0)});
  tvk::ZipReader zip;
  ASSERT_TRUE(zip.open(path));
  EXPECT_EQ(zip.names(), (QStringList{"[Content_Types].xml", "_rels/.rels", "3D/3dmodel.model"}));
  const QString model = threeMfModel(path);
  EXPECT_TRUE(model.startsWith(
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
                     "xml:lang=\"de-DE\" xmlns=\"http://schemas.microsoft.com/"
                     "3dmanufacturing/core/2015/02\">\n")));
  EXPECT_TRUE(model.contains(QStringLiteral("<base name=\"A&amp;B\" displaycolor=\"#FF8000\"/>")));
  EXPECT_TRUE(model.contains(QStringLiteral("<base name=\"C\" displaycolor=\"#FF0000\"/>")));
  EXPECT_TRUE(model.contains(
      QStringLiteral("<object id=\"2\" type=\"model\" name=\"A&amp;B\" pid=\"1\" pindex=\"0\">")));
  EXPECT_TRUE(
      model.contains(QStringLiteral("<object id=\"3\" type=\"model\" name=\"C\" pid=\"1\" pindex=\"1\">")));
  EXPECT_TRUE(model.contains(
      QStringLiteral("<build>\n  <item objectid=\"2\"/>\n  <item objectid=\"3\"/>\n </build>")));
  // Corners shared by the faces of one box merge; the two boxes keep their own.
  EXPECT_EQ(model.count(QStringLiteral("<vertex ")), 16);
  EXPECT_EQ(model.count(QStringLiteral("<triangle ")), 24);
  const QRegularExpression coordinate(QStringLiteral(" [xyz]=\"([^\"]*)\""));
  int checked = 0;
  for (const auto& m : coordinate.globalMatch(model)) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{5}$")).match(m.captured(1)).hasMatch())
        << m.captured(1).toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 48);
  EXPECT_TRUE(model.contains(QStringLiteral("<vertex x=\"60.00000\" y=\"20.00000\" z=\"30.00000\"/>")));
}

// A body with no triangulated face keeps its material entry but gets no object;
// names are XML text (control characters, which XML cannot hold, are dropped).
TEST(ExportFront, ThreeMfSkipsBodiesWithoutTriangles) {
  TempDir dir;
  const ExportBody wire{"Kante", BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(5, 0, 0)).Edge(), 0, 0, 0};
  const QString model =
      threeMfModel(exported(dir, "w.3mf", {box("A", 0), wire, box(QStringLiteral("<C>\x01"), 50)}));
  EXPECT_EQ(model.count(QStringLiteral("<base ")), 3);
  EXPECT_TRUE(
      model.contains(QStringLiteral("<object id=\"2\" type=\"model\" name=\"A\" pid=\"1\" pindex=\"0\">")));
  EXPECT_TRUE(model.contains(
      QStringLiteral("<object id=\"3\" type=\"model\" name=\"&lt;C&gt;\" pid=\"1\" pindex=\"2\">")));
  EXPECT_EQ(model.count(QStringLiteral("<item ")), 2);
}

// Coordinates are written in full whatever their size, and triangles that
// name nodes the mesh does not have are left out: a mesh from a foreign file
// or a part file may hold anything.
TEST(ExportFront, ThreeMfWritesFarCoordinatesInFull) {
  Handle(Poly_Triangulation) mesh = new Poly_Triangulation(3, 3, Standard_False);
  mesh->SetNode(1, gp_Pnt(1e70, 0, 0));
  mesh->SetNode(2, gp_Pnt(1e70, 1, 0));
  mesh->SetNode(3, gp_Pnt(-1e70, 0, 1));
  mesh->SetTriangle(1, Poly_Triangle(1, 2, 3));
  mesh->SetTriangle(2, Poly_Triangle(1, 2, 40000));
  mesh->SetTriangle(3, Poly_Triangle(0, 2, 3));
  TopoDS_Face face;
  BRep_Builder().MakeFace(face, mesh);
  const QString model = QString::fromUtf8(tvk::io::threeMfModel({ExportBody{"Fern", face, 0, 0, 0}}));
  EXPECT_EQ(model.count(QStringLiteral("<triangle ")), 1);
  const QRegularExpression vertex(
      QStringLiteral("<vertex x=\"(-?\\d+\\.\\d{5})\" y=\"[^\"]*\" z=\"[^\"]*\"/>"));
  QList<double> xs;
  for (const auto& m : vertex.globalMatch(model)) xs.append(m.captured(1).toDouble());
  EXPECT_EQ(xs, (QList<double>{1e70, 1e70, -1e70}));
}

// A mesh body from an STL file (faces without surfaces) exports to the mesh
// formats as it is; a triangle that collapses on the 0.00001 mm grid is left out.
TEST(ExportFront, MeshBodiesExportAndDegenerateTrianglesDrop) {
  TempDir dir;
  const QByteArray stl =
      "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n   vertex 0 10 0\n"
      "  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 10 0 0\n   vertex 0 10 0\n"
      "   vertex 0 10.000001 0\n  endloop\n endfacet\nendsolid t\n";
  const auto imported = tvk::io::importShapes(dir.write("d.stl", stl));
  ASSERT_TRUE(imported.ok);
  const ExportBody body{"Netz", imported.bodies[0].shape, 0.5, 0.5, 0.5};
  const QString model = threeMfModel(exported(dir, "d.3mf", {body}));
  EXPECT_EQ(model.count(QStringLiteral("<triangle ")), 1);
  EXPECT_EQ(model.count(QStringLiteral("<vertex ")), 3);
  for (const char* name : {"d.obj", "d.ply", "d.glb"}) exported(dir, name, {body});
}

// A mesh body (faces holding only triangles, no surface, as the STL, OBJ and
// glTF imports give) is written by every format that holds triangles. STEP and
// IGES cannot hold it: they refuse before their writer runs and leave no file,
// also when an exact body comes with it.
TEST(ExportFront, MeshBodiesGoOnlyWhereTrianglesFit) {
  TempDir dir;
  QByteArray stl = "solid t\n";
  const char* facets[] = {"100 0 0,100 10 0,110 0 0", "100 0 0,110 0 0,100 0 10", "100 0 0,100 0 10,100 10 0",
                          "110 0 0,100 10 0,100 0 10"};
  for (const char* facet : facets) {
    stl += " facet normal 0 0 0\n  outer loop\n";
    for (const QByteArray& corner : QByteArray(facet).split(',')) stl += "   vertex " + corner + "\n";
    stl += "  endloop\n endfacet\n";
  }
  stl += "endsolid t\n";
  const auto imported = tvk::io::importShapes(dir.write("tetra.stl", stl));
  ASSERT_TRUE(imported.ok && imported.mesh) << imported.error.toStdString();
  const ExportBody mesh{"Netz", imported.bodies[0].shape, 0.5, 0.5, 0.5};

  struct Case {
    const char* name;
    bool withBox;       // an exact body before the mesh body
    const char* error;  // nullptr: written
  };
  const char* kIgesRefusal =
      "IGES kann den Netzkörper „Netz“ nicht aufnehmen: er besteht aus Dreiecken ohne exakte Flächen. "
      "Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY exportieren";
  const char* kStepRefusal =
      "STEP kann den Netzkörper „Netz“ nicht aufnehmen: er besteht aus Dreiecken ohne exakte Flächen. "
      "Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY exportieren";
  const Case cases[] = {
      {"n.stl", false, nullptr},       {"n.obj", false, nullptr},      {"n.glb", false, nullptr},
      {"n.gltf", false, nullptr},      {"n.brep", false, nullptr},     {"n.3mf", false, nullptr},
      {"n.ply", false, nullptr},       {"n.igs", false, kIgesRefusal}, {"n.iges", true, kIgesRefusal},
      {"n.step", false, kStepRefusal}, {"n.stp", true, kStepRefusal},
  };
  for (const Case& c : cases) {
    const QString path = dir.file(c.name);
    const QList<ExportBody> bodies =
        c.withBox ? QList<ExportBody>{box("A", 0), mesh} : QList<ExportBody>{mesh};
    QString error;
    const bool written = exportShapes(path, bodies, {}, &error);
    if (c.error) {
      EXPECT_FALSE(written) << c.name;
      EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
      EXPECT_FALSE(QFile::exists(path)) << c.name;
      continue;
    }
    ASSERT_TRUE(written) << c.name << ": " << error.toStdString();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("3mf")) {
      EXPECT_EQ(threeMfModel(path).count(QStringLiteral("<triangle ")), 4);
    } else if (suffix == QLatin1String("ply")) {
      EXPECT_TRUE(tvk::test::readAll(path).contains("\nelement face 4\n"));
    } else {
      const auto back = tvk::io::importShapes(path);
      ASSERT_TRUE(back.ok && back.bodies.size() == 1) << c.name << ": " << back.error.toStdString();
      const auto m = tvk::test::meshBounds(back.bodies[0].shape);
      EXPECT_NEAR(m.min.X(), 100, 1e-3) << c.name;
      EXPECT_NEAR(m.dx(), 10, 1e-3) << c.name;
      EXPECT_NEAR(m.dz(), 10, 1e-3) << c.name;
    }
  }
}

// A failed export leaves the previous file as it was, and no scratch files.
TEST(ExportFront, FailureKeepsThePreviousFile) {
  TempDir dir;
  const QString path = dir.write("alt.step", "vorher");
  QString error;
  EXPECT_FALSE(exportShapes(path, {ExportBody{"leer", TopoDS_Shape()}}, {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(tvk::test::readAll(path), "vorher");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"alt.step"});

  // Success replaces it; the glTF buffer lands beside the file under the name it refers to.
  exported(dir, "alt.step", {box("A", 0)});
  EXPECT_TRUE(tvk::test::readAll(path).startsWith("ISO-10303-21;"));
  exported(dir, "szene.gltf", {box("A", 0)});
  const QJsonObject gltf = QJsonDocument::fromJson(tvk::test::readAll(dir.file("szene.gltf"))).object();
  const QString uri = gltf.value("buffers").toArray().at(0).toObject().value("uri").toString();
  EXPECT_EQ(uri, "szene.bin");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"alt.step", "szene.bin", "szene.gltf"}));
}

// Two threads exporting STEP with different schemas each get their own.
TEST(ExportFront, ConcurrentStepExportsKeepTheirSchema) {
  TempDir dir;
  auto run = [&](const char* choice, const char* expected, const QString& name, int* wrong) {
    OSD::SetSignal(false);
    ExportOptions options;
    options.stepSchema = QString::fromLatin1(choice);
    for (int i = 0; i < 15; ++i) {
      const QString path = dir.file(name + QString::number(i) + ".step");
      if (!exportShapes(path, {box("A", 0)}, options) || !tvk::test::readAll(path).contains(expected))
        ++*wrong;
    }
  };
  int wrong203 = 0, wrong214 = 0;
  std::thread a(run, "AP203", "CONFIG_CONTROL_DESIGN", QStringLiteral("a"), &wrong203);
  std::thread b(run, "AP214", "AUTOMOTIVE_DESIGN", QStringLiteral("b"), &wrong214);
  a.join();
  b.join();
  EXPECT_EQ(wrong203, 0);
  EXPECT_EQ(wrong214, 0);
}

// IGES and OBJ write each name on a line of their own: a name holding line
// breaks (a STEP file may give a body one) must not break the file apart, nor
// may a backslash ending an OBJ name join the next line to it.
TEST(ExportFront, NamesStayOnTheirLineInIgesAndObj) {
  TempDir dir;
  const struct {
    QString name;
    QString iges;  // the name read back
    QString obj;
  } cases[] = {
      {QStringLiteral("x\nv 1 2 3\r\nf 1 2 3"), QStringLiteral("x v 1 2 3  f 1 2 3"),
       QStringLiteral("x v 1 2 3  f 1 2 3")},
      {QStringLiteral("a\\"), QStringLiteral("a\\"), QStringLiteral("a")},
      {QStringLiteral("a\\ \\\n"), QStringLiteral("a\\ \\"), QStringLiteral("a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    for (const char* file : {"n.iges", "n.obj"}) {
      SCOPED_TRACE(file);
      const bool obj = QLatin1String(file) == QLatin1String("n.obj");
      const QString path = exported(dir, file, {box(c.name, 0, 1, 0, 0)});
      const auto r = tvk::io::importShapes(path);
      ASSERT_TRUE(r.ok) << r.error.toStdString();
      ASSERT_EQ(r.bodies.size(), 1);
      EXPECT_EQ(r.bodies[0].name, obj ? c.obj : c.iges);
      // The colour is the line after the OBJ name.
      if (obj) {
        EXPECT_TRUE(tvk::test::readAll(path).contains("\nusemtl "));
      } else {
        EXPECT_TRUE(r.bodies[0].hasColor);
      }
      const auto m = tvk::test::meshBounds(r.bodies[0].shape);
      EXPECT_NEAR(m.min.X(), 0, 1e-3);
      EXPECT_NEAR(m.dx(), 10, 1e-3);
      EXPECT_NEAR(m.dz(), 30, 1e-3);
    }
  }
}

namespace {

// A box at the origin and two copies of it placed by location, sharing its
// geometry, as the bodies of a component placed twice in an assembly are.
// The second copy is turned a quarter round Z, so that it spans 20 mm in X.
QList<ExportBody> sharedBoxes() {
  const TopoDS_Shape shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(50, 0, 0));
  gp_Trsf turn;
  turn.SetRotation(gp::OZ(), M_PI / 2);
  gp_Trsf place;
  place.SetTranslation(gp_Vec(120, 0, 0));
  return {{"Ursprung", shape, 1, 0, 0},
          {"Verschoben", shape.Moved(TopLoc_Location(shift)), 0, 1, 0},
          {"Gedreht", shape.Moved(TopLoc_Location(place * turn)), 0, 0, 1}};
}

}  // namespace

// Bodies sharing geometry each come back as a body of their own, where they
// were, with their own name and colour where the format holds them, and none
// of them as an assembly of its own (STEP places them all in one assembly
// named after the file).
TEST(ExportFront, BodiesSharingGeometryStaySeparate) {
  TempDir dir;
  const QList<ExportBody> bodies = sharedBoxes();
  const double xmin[] = {0, 50, 100}, dx[] = {10, 10, 20}, dy[] = {20, 20, 10};
  struct Case {
    const char* name;
    bool colours;      // the import gives them back
    const char* path;  // assembly path of every body read back
  };
  // The OBJ reader groups the objects of a file under the file's name.
  const Case cases[] = {{"g.step", true, "g"},
                        {"g.iges", true, ""},
                        {"g.obj", false, "g.obj"},
                        {"g.glb", false, ""},
                        {"g.gltf", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = tvk::io::importShapes(exported(dir, c.name, bodies));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.bodies.size(), 3);
    if (r.bodies.size() != 3) continue;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto& body = r.bodies[i];
      EXPECT_EQ(body.name, bodies[i].name);
      EXPECT_EQ(body.assemblyPath, QString::fromLatin1(c.path));
      if (c.colours) {
        EXPECT_TRUE(body.hasColor);
        EXPECT_NEAR(body.r, bodies[i].r, 0.01);
        EXPECT_NEAR(body.g, bodies[i].g, 0.01);
        EXPECT_NEAR(body.b, bodies[i].b, 0.01);
      }
      const auto m = tvk::test::meshBounds(body.shape);
      EXPECT_NEAR(m.min.X(), xmin[i], 1e-3);
      EXPECT_NEAR(m.dx(), dx[i], 1e-3);
      EXPECT_NEAR(m.dy(), dy[i], 1e-3);
      EXPECT_NEAR(m.dz(), 30, 1e-3);
    }
  }

  // The mesh formats' colours, which their import leaves aside, are in the
  // files: one material per body (pure colours read the same in linear RGB).
  const QJsonObject gltf = QJsonDocument::fromJson(tvk::test::readAll(dir.file("g.gltf"))).object();
  const QJsonArray nodes = gltf.value("nodes").toArray();
  ASSERT_EQ(nodes.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QJsonObject mesh =
        gltf.value("meshes").toArray().at(nodes.at(i).toObject().value("mesh").toInt()).toObject();
    const int index = mesh.value("primitives").toArray().at(0).toObject().value("material").toInt(-1);
    const QJsonObject material = gltf.value("materials").toArray().at(index).toObject();
    const QJsonValue colour = material.value("pbrMetallicRoughness").toObject().value("baseColorFactor");
    EXPECT_EQ(colour.toArray(), (QJsonArray{bodies[i].r, bodies[i].g, bodies[i].b, 1.0})) << i;
  }
  const QByteArray mtl = tvk::test::readAll(dir.file("g.mtl"));
  for (const char* kd :
       {"Kd 1.000000 0.000000 0.000000", "Kd 0.000000 1.000000 0.000000", "Kd 0.000000 0.000000 1.000000"}) {
    EXPECT_TRUE(mtl.contains(kd)) << kd;
  }

  // Formats without bodies of their own hold all three boxes.
  for (const char* name : {"g.stl", "g.brep"}) {
    SCOPED_TRACE(name);
    const auto r = tvk::io::importShapes(exported(dir, name, bodies));
    ASSERT_TRUE(r.ok && r.bodies.size() == 1) << r.error.toStdString();
    const auto m = tvk::test::meshBounds(r.bodies[0].shape);
    EXPECT_EQ(tvk::test::measure(r.bodies[0].shape).solids, std::strcmp(name, "g.brep") ? 0 : 3);
    EXPECT_NEAR(m.min.X(), 0, 1e-3);
    EXPECT_NEAR(m.max.X(), 120, 1e-3);
    EXPECT_NEAR(m.dy(), 20, 1e-3);
  }
  const QByteArray stl = tvk::test::readAll(dir.file("g.stl"));
  EXPECT_EQ(*reinterpret_cast<const quint32*>(stl.constData() + 80), 36u);

  const QString model = threeMfModel(exported(dir, "g.3mf", bodies));
  EXPECT_EQ(model.count(QStringLiteral("<object ")), 3);
  EXPECT_EQ(model.count(QStringLiteral("<vertex ")), 24);
  EXPECT_TRUE(model.contains(QStringLiteral("<vertex x=\"60.00000\" y=\"20.00000\" z=\"30.00000\"/>")));
  EXPECT_TRUE(model.contains(QStringLiteral("<vertex x=\"100.00000\" y=\"10.00000\" z=\"30.00000\"/>")));

  // PLY: twelve triangles on each body's surface number, and the turned copy
  // in its place (its corners are the only ones beyond x = 60).
  const QByteArray ply = tvk::test::readAll(exported(dir, "g.ply", bodies));
  const qsizetype header = ply.indexOf("end_header\n");
  ASSERT_GT(header, 0);
  EXPECT_TRUE(ply.left(header).contains("\nelement vertex 72\n"));
  const QList<QByteArray> lines = ply.mid(header + 11).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 72 + 36);
  int perSurface[3] = {};
  for (qsizetype i = 72; i < lines.size(); ++i) {
    const int surface = lines[i].split(' ').value(4).toInt();
    if (surface >= 0 && surface < 3) ++perSurface[surface];
  }
  EXPECT_EQ(perSurface[0], 12);
  EXPECT_EQ(perSurface[1], 12);
  EXPECT_EQ(perSurface[2], 12);
  int turned = 0;
  for (qsizetype i = 0; i < 72; ++i) {
    const QList<QByteArray> v = lines[i].split(' ');
    if (v.value(0).toDouble() < 61) continue;
    ++turned;
    EXPECT_NEAR(v.value(0).toDouble(), 110, 10 + 1e-3);
    EXPECT_NEAR(v.value(1).toDouble(), 5, 5 + 1e-3);
  }
  EXPECT_EQ(turned, 24);
}

// STEP writes each shared geometry once and places it for every body, in the
// bodies' order, with a body of its own geometry among them, a body turned
// inside out against the others, and colours shared by all instances of a
// part or differing between them.
TEST(ExportFront, StepWritesSharedGeometryOnce) {
  TempDir dir;
  const TopoDS_Shape cube = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  const TopoDS_Shape plate = BRepPrimAPI_MakeBox(40, 40, 2).Shape();
  const auto at = [](const TopoDS_Shape& shape, double x) {
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(x, 0, 0));
    return shape.Moved(TopLoc_Location(shift));
  };
  const QList<ExportBody> bodies = {
      {"Würfel 1", cube, 1, 0, 0},
      {"Platte 1", at(plate, 100), 0, 0.5, 1},
      {"Einzeln", BRepPrimAPI_MakeBox(gp_Pnt(0, 50, 0), 5, 5, 5).Shape(), 1, 1, 0},
      {"Würfel 2", at(cube, 20), 1, 0, 0},
      {"Platte 2", at(plate, 200), 0, 1, 0},
      {"Würfel innen", at(cube, 40).Reversed(), 1, 0, 0},
      {"Würfel 3", at(cube, 60), 1, 0, 0}};
  const QString path = exported(dir, "anlage.step", bodies);
  // Cube, plate, the single box and the copy of the reversed cube.
  EXPECT_EQ(QString::fromLatin1(tvk::test::readAll(path)).count(QStringLiteral("MANIFOLD_SOLID_BREP(")), 4);
  const auto r = tvk::io::importShapes(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), bodies.size());
  const double xmin[] = {0, 100, 0, 20, 200, 40, 60};
  for (qsizetype i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& body = r.bodies[i];
    EXPECT_EQ(body.name, bodies[i].name);
    EXPECT_EQ(body.assemblyPath, QStringLiteral("anlage"));
    EXPECT_TRUE(body.hasColor);
    EXPECT_NEAR(body.r, bodies[i].r, 0.01);
    EXPECT_NEAR(body.g, bodies[i].g, 0.01);
    EXPECT_NEAR(body.b, bodies[i].b, 0.01);
    const auto m = tvk::test::measure(body.shape);
    EXPECT_NEAR(m.xmin, xmin[i], 1e-6);
    EXPECT_NEAR(std::abs(m.volume), std::abs(tvk::test::measure(bodies[i].shape).volume), 1e-6);
  }
  // A document without placed or shared bodies keeps one part per body.
  const auto plain = tvk::io::importShapes(exported(dir, "teile.step", {bodies[0], bodies[2]}));
  ASSERT_TRUE(plain.ok && plain.bodies.size() == 2);
  EXPECT_FALSE(plain.assembly);
  EXPECT_EQ(plain.bodies[1].name, QStringLiteral("Einzeln"));
}

// A mesh body placed twice: the copy's triangles go to its place.
TEST(ExportFront, MeshBodiesSharingGeometryStaySeparate) {
  TempDir dir;
  const auto imported = tvk::io::importShapes(dir.write("w.obj", tvk::test::objCube(10)));
  ASSERT_TRUE(imported.ok && imported.mesh && imported.bodies.size() == 1) << imported.error.toStdString();
  const TopoDS_Shape mesh = imported.bodies[0].shape;
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(50, 0, 0));
  const QList<ExportBody> bodies = {{"A", mesh, 1, 0, 0}, {"B", mesh.Moved(TopLoc_Location(shift)), 0, 1, 0}};
  for (const char* name : {"m.glb", "m.obj"}) {
    SCOPED_TRACE(name);
    const auto r = tvk::io::importShapes(exported(dir, name, bodies));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.bodies.size(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r.bodies[i].name, bodies[i].name);
      const auto m = tvk::test::meshBounds(r.bodies[i].shape);
      EXPECT_NEAR(m.min.X(), 50 * i, 1e-3) << i;
      EXPECT_NEAR(m.dx(), 10, 1e-3) << i;
    }
  }
  const QByteArray ply = tvk::test::readAll(exported(dir, "m.ply", bodies));
  EXPECT_TRUE(ply.contains("\nelement face 24\n"));
  EXPECT_TRUE(ply.contains("\n60 10 10 "));
}

// A mesh body has no surface to take normals from: each vertex gets the
// normal of the triangles around it, which on a closed cube points out of it,
// away from its centre (and not along +Z for all).
TEST(ExportFront, PlyOfAMeshBodyGivesEachVertexItsOwnNormal) {
  TempDir dir;
  const auto imported = tvk::io::importShapes(dir.write("w.obj", tvk::test::objCube(10)));
  ASSERT_TRUE(imported.ok && imported.mesh && imported.bodies.size() == 1) << imported.error.toStdString();
  const QByteArray ply = tvk::test::readAll(exported(dir, "w.ply", {{"W", imported.bodies[0].shape}}));
  const qsizetype end = ply.indexOf("end_header\n");
  ASSERT_GT(end, 0);
  const qsizetype count = ply.indexOf("element vertex ");
  ASSERT_GT(count, 0);
  const int vertices = ply.mid(count + 15, ply.indexOf('\n', count) - count - 15).toInt();
  ASSERT_GT(vertices, 0);
  const QList<QByteArray> lines = ply.mid(end + 11).trimmed().split('\n');
  ASSERT_GE(lines.size(), vertices);
  const auto bounds = tvk::test::meshBounds(imported.bodies[0].shape);
  const gp_Pnt centre = bounds.centre();
  for (int i = 0; i < vertices; ++i) {
    const QList<QByteArray> v = lines[i].split(' ');
    ASSERT_EQ(v.size(), 9) << i;
    const gp_Pnt p(v[0].toDouble(), v[1].toDouble(), v[2].toDouble());
    const gp_Vec n(v[3].toDouble(), v[4].toDouble(), v[5].toDouble());
    EXPECT_NEAR(n.Magnitude(), 1, 1e-5) << i;
    EXPECT_GT(n.Dot(gp_Vec(centre, p)), 0.5 * gp_Vec(centre, p).Magnitude()) << lines[i].toStdString();
  }
}

// What no writer can carry is refused before one runs: a model of edges alone
// gives the mesh formats no triangles, and a point that is no finite number
// would be written as "nan".
TEST(ExportFront, ModelsWithoutFacesOrWithNonFinitePointsAreRefused) {
  TempDir dir;
  const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Shape();
  TopoDS_Vertex lost;
  BRep_Builder().MakeVertex(lost, gp_Pnt(std::nan(""), 0, 0), 1e-7);
  // A mesh body whose triangles all fell away (a glTF of indices beyond its points).
  TopoDS_Face bare;
  BRep_Builder().MakeFace(bare, new Poly_Triangulation());
  const QString noFaces = QStringLiteral("Das Modell enthält keine Flächen");
  const QString notFinite = QStringLiteral("Das Modell enthält Koordinaten, die keine endlichen Zahlen sind");
  const struct {
    const char* name;
    TopoDS_Shape shape;
    const QString& error;
  } cases[] = {
      {"kante.stl", edge, noFaces},    {"kante.obj", edge, noFaces},   {"kante.3mf", edge, noFaces},
      {"kante.glb", edge, noFaces},    {"kante.ply", edge, noFaces},   {"punkt.step", lost, notFinite},
      {"punkt.brep", lost, notFinite}, {"punkt.igs", lost, notFinite}, {"leer.stl", bare, noFaces},
      {"leer.glb", bare, noFaces},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(exportShapes(dir.file(c.name), {{"Teil", c.shape}}, {}, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_FALSE(QFile::exists(dir.file(c.name))) << c.name;
  }
  // Edges alone still go where edges fit.
  EXPECT_TRUE(exportShapes(dir.file("kante.brep"), {{"Teil", edge}}, {}, nullptr));
}

// ISO 10303-21 carries characters beyond ASCII inside strings as \X2\
// (UTF-16 code units, four hex digits each) or \X4\ (code points, eight)
// directives closed by \X0\.
TEST(ExportFront, StepStringsCarryOtherCharactersAsDirectives) {
  struct Case {
    const char* line;
    const char* escaped;
  };
  for (const Case& c : {
           Case{"#7 = PRODUCT('Körper 1','Körper 1','',(#8));",
                "#7 = PRODUCT('K\\X2\\00F6\\X0\\rper 1','K\\X2\\00F6\\X0\\rper 1','',(#8));"},
           Case{"#1 = X('Maß ⌀8');", "#1 = X('Ma\\X2\\00DF\\X0\\ \\X2\\2300\\X0\\8');"},
           Case{"#1 = X('äöü');", "#1 = X('\\X2\\00E400F600FC\\X0\\');"},
           Case{"#1 = X('Zahn 😀');", "#1 = X('Zahn \\X4\\0001F600\\X0\\');"},
           Case{"#1 = X('it''s ä');", "#1 = X('it''s \\X2\\00E4\\X0\\');"},
           Case{"#1 = X('plain',1.5);", "#1 = X('plain',1.5);"},
           // Bytes that are no UTF-8 stay; nothing outside strings is touched.
           Case{"#1 = X('\xE4');", "#1 = X('\xE4');"},
           Case{"/* ä */ #1 = X('a');", "/* ä */ #1 = X('a');"},
       }) {
    bool inString = false;
    EXPECT_EQ(tvk::io::escapeStepLine(QByteArray(c.line), inString).toStdString(), c.escaped) << c.line;
    EXPECT_FALSE(inString) << c.line;
  }
  // A string that runs on over a line break keeps its state.
  bool inString = false;
  EXPECT_EQ(tvk::io::escapeStepLine("#1 = X('ab", inString), QByteArray("#1 = X('ab"));
  EXPECT_TRUE(inString);
  EXPECT_EQ(tvk::io::escapeStepLine("ö');", inString), QByteArray("\\X2\\00F6\\X0\\');"));
  EXPECT_FALSE(inString);
}

TEST(ExportFront, StepNamesBeyondAsciiRoundTrip) {
  TempDir dir;
  const QList<ExportBody> bodies = {box("Körper 1", 0, 1, 0.5, 0), box("Maß ⌀8 – Lager", 50, 0.2, 0.4, 0.6)};
  const QString path = exported(dir, "t.step", bodies);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // Read by hand: the directive's hex digits are the UTF-16 code units.
  const QRegularExpression product(QStringLiteral("PRODUCT\\('([^']*)'"));
  QStringList names;
  for (auto it = product.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
    QString name = it.next().captured(1);
    const QRegularExpression directive(QStringLiteral("\\\\X2\\\\((?:[0-9A-F]{4})+)\\\\X0\\\\"));
    for (QRegularExpressionMatch m = directive.match(name); m.hasMatch(); m = directive.match(name)) {
      std::u16string units;
      for (int k = 0; k < m.captured(1).size(); k += 4)
        units += char16_t(m.captured(1).mid(k, 4).toUShort(nullptr, 16));
      name.replace(m.capturedStart(), m.capturedLength(), QString::fromStdU16String(units));
    }
    names << name;
  }
  EXPECT_TRUE(names.contains(QStringLiteral("Körper 1"))) << names.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Maß ⌀8 – Lager")))
      << names.join(QStringLiteral(" | ")).toStdString();
  // And the kernel's reader gives the names back.
  const auto r = tvk::io::importShapes(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.bodies.size(), 2);
  EXPECT_EQ(r.bodies[0].name, bodies[0].name);
  EXPECT_EQ(r.bodies[1].name, bodies[1].name);
  EXPECT_NEAR(tvk::test::measure(r.bodies[1].shape).volume, 6000, 1e-3);
}
