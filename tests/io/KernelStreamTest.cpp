// The kernel's B-rep readers behind shape blobs and BREP import: every sound
// file of every format version still reads, and hostile ones are refused
// quickly instead of crashing or stalling the program.
#include "tests/io/Fixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"

#include "io/Import.h"
#include "io/ShapeBlob.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <GC_MakeArcOfEllipse.hxx>
#include <GC_MakeArcOfHyperbola.hxx>
#include <GC_MakeArcOfParabola.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Elips.hxx>
#include <gp_Hypr.hxx>
#include <gp_Parab.hxx>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sstream>

using tvk::test::TempDir;

namespace {

// A compound holding every kind of curve, surface, location and mesh the
// readers know, nested in a moved sub-compound.
TopoDS_Shape everyKindOfGeometry() {
  BRep_Builder builder;
  TopoDS_Compound inner, all;
  builder.MakeCompound(inner);
  builder.MakeCompound(all);

  builder.Add(inner, BRepPrimAPI_MakeBox(10, 20, 30).Shape());
  builder.Add(inner, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(40, 0, 0), gp::DZ()), 5, 12).Shape());
  builder.Add(inner, BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(60, 0, 0), gp::DZ()), 6, 2, 8).Shape());
  builder.Add(inner, BRepPrimAPI_MakeSphere(gp_Pnt(80, 0, 0), 4).Shape());
  builder.Add(inner, BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(100, 0, 0), gp::DZ()), 6, 1.5).Shape());

  TColgp_Array1OfPnt poles(1, 4);
  poles(1) = gp_Pnt(0, 40, 0);
  poles(2) = gp_Pnt(5, 45, 0);
  poles(3) = gp_Pnt(10, 38, 0);
  poles(4) = gp_Pnt(15, 42, 0);
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0;
  knots(2) = 1;
  TColStd_Array1OfInteger mults(1, 2);
  mults(1) = 4;
  mults(2) = 4;
  const Handle(Geom_BSplineCurve) bspline = new Geom_BSplineCurve(poles, knots, mults, 3);
  builder.Add(inner, BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeEdge(bspline).Edge(), gp_Vec(0, 0, 7)).Shape());
  TColgp_Array1OfPnt bezierPoles(1, 3);
  bezierPoles(1) = gp_Pnt(30, 40, 0);
  bezierPoles(2) = gp_Pnt(33, 40, 4);
  bezierPoles(3) = gp_Pnt(36, 40, 0);
  const Handle(Geom_BezierCurve) bezier = new Geom_BezierCurve(bezierPoles);
  builder.Add(inner, BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeEdge(bezier).Edge(),
                                           gp_Ax1(gp_Pnt(30, 40, 0), gp::DX()), M_PI)
                         .Shape());

  // Curves kept as they are: trimmed, offset and the conics.
  const Handle(Geom_Line) line = new Geom_Line(gp_Pnt(0, 60, 0), gp::DX());
  TopoDS_Edge trimmed, offset;
  builder.MakeEdge(trimmed, new Geom_TrimmedCurve(line, 0, 10), 1e-7);
  builder.Add(trimmed, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 60, 0), gp_Pnt(10, 60, 0)).Vertex1());
  builder.Add(inner, trimmed);
  builder.Add(inner, BRepBuilderAPI_MakeEdge(new Geom_OffsetCurve(bspline, 2, gp::DZ()), 0, 1).Edge());
  builder.Add(inner,
              BRepBuilderAPI_MakeEdge(
                  GC_MakeArcOfEllipse(gp_Elips(gp_Ax2(gp_Pnt(0, 80, 0), gp::DZ()), 5, 2), 0, 2, true).Value())
                  .Edge());
  builder.Add(
      inner,
      BRepBuilderAPI_MakeEdge(
          GC_MakeArcOfHyperbola(gp_Hypr(gp_Ax2(gp_Pnt(20, 80, 0), gp::DZ()), 5, 2), -1, 1, true).Value())
          .Edge());
  builder.Add(inner,
              BRepBuilderAPI_MakeEdge(
                  GC_MakeArcOfParabola(gp_Parab(gp_Ax2(gp_Pnt(40, 80, 0), gp::DZ()), 2), -3, 3, true).Value())
                  .Edge());

  // Surfaces kept as they are: offset and rectangular trimmed.
  const Handle(Geom_Plane) plane = new Geom_Plane(gp_Ax3(gp_Pnt(0, 100, 0), gp::DZ()));
  builder.Add(inner, BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(plane, 3), 0, 5, 0, 5, 1e-7).Face());
  builder.Add(
      inner,
      BRepBuilderAPI_MakeFace(new Geom_RectangularTrimmedSurface(plane, 10., 15., 0., 5.), 1e-7).Face());

  // A face that is only a triangulation with normals, as mesh files give.
  Handle(Poly_Triangulation) mesh = new Poly_Triangulation(3, 1, Standard_False, Standard_True);
  mesh->SetNode(1, gp_Pnt(0, 120, 0));
  mesh->SetNode(2, gp_Pnt(5, 120, 0));
  mesh->SetNode(3, gp_Pnt(0, 125, 0));
  for (int i = 1; i <= 3; ++i) mesh->SetNormal(i, gp_Dir(0, 0, 1));
  mesh->SetTriangle(1, Poly_Triangle(1, 2, 3));
  TopoDS_Face meshFace;
  builder.MakeFace(meshFace, mesh);
  builder.Add(inner, meshFace);

  gp_Trsf move;
  move.SetTranslation(gp_Vec(0, 0, 50));
  builder.Add(all, inner);
  builder.Add(all, inner.Moved(TopLoc_Location(move)));
  // Triangulations and polygons on them, and polygons of free edges.
  BRepMesh_IncrementalMesh(all, 0.5);
  return all;
}

void expectSameShape(const TopoDS_Shape& back, const TopoDS_Shape& shape, const char* what) {
  ASSERT_FALSE(back.IsNull()) << what;
  const auto a = tvk::test::measure(shape);
  const auto b = tvk::test::measure(back);
  EXPECT_EQ(b.faces, a.faces) << what;
  EXPECT_EQ(b.edges, a.edges) << what;
  EXPECT_EQ(b.vertices, a.vertices) << what;
  EXPECT_NEAR(b.volume, a.volume, 1e-6 * a.volume) << what;
  EXPECT_NEAR(b.area, a.area, 1e-6 * a.area) << what;
  EXPECT_NEAR(b.zmax, a.zmax, 1e-6) << what;
}

QString blobOf(const QByteArray& inner) {
  return QString::fromLatin1(qCompress(inner, 6).toBase64());
}

QByteArray binaryOf(const TopoDS_Shape& shape, BinTools_FormatVersion version) {
  std::ostringstream stream(std::ios::out | std::ios::binary);
  BinTools::Write(shape, stream, Standard_True, Standard_True, version);
  return QByteArray::fromStdString(stream.str());
}

QByteArray textOf(const TopoDS_Shape& shape, TopTools_FormatVersion version) {
  std::ostringstream stream;
  BRepTools::Write(shape, stream, Standard_True, Standard_True, version);
  return QByteArray::fromStdString(stream.str());
}

}  // namespace

TEST(KernelStream, EveryFormatVersionStillReads) {
  const TopoDS_Shape shape = everyKindOfGeometry();
  for (BinTools_FormatVersion version :
       {BinTools_FormatVersion_VERSION_1, BinTools_FormatVersion_VERSION_2, BinTools_FormatVersion_VERSION_3,
        BinTools_FormatVersion_VERSION_4}) {
    const std::string what = "binary version " + std::to_string(int(version));
    expectSameShape(tvk::io::shapeFromBlob(blobOf(binaryOf(shape, version))), shape, what.c_str());
  }
  TempDir dir;
  for (TopTools_FormatVersion version : {TopTools_FormatVersion_VERSION_1, TopTools_FormatVersion_VERSION_2,
                                         TopTools_FormatVersion_VERSION_3}) {
    const std::string what = "text version " + std::to_string(int(version));
    QByteArray text = textOf(shape, version);
    // Also without the closing line feed.
    while (text.endsWith('\n') || text.endsWith(' ')) text.chop(1);
    const auto r = tvk::io::importShapes(dir.write(QStringLiteral("alle.brep"), text));
    ASSERT_TRUE(r.ok) << what << ": " << r.error.toStdString();
    expectSameShape(r.bodies.value(0).shape, shape, what.c_str());
  }
}

// A trimmed curve around a trimmed curve around … is read by recursion, one
// level per record: 17 bytes of a blob (a few hundred after compression for
// a hundred thousand levels) used to overflow the stack.
TEST(KernelStream, DeepNestingIsRefused) {
  const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Edge();
  QByteArray binary = binaryOf(edge, BinTools_FormatVersion_VERSION_4);
  const qsizetype curves = binary.indexOf("Curves 1\n") + 9;
  ASSERT_GT(curves, 9);
  QByteArray trimmedRecord(17, '\0');  // type 8, then the two parameters
  trimmedRecord[0] = 8;
  trimmedRecord[9 + 7] = char(0x3f);  // last parameter 1.0 (0x3ff0000000000000)
  trimmedRecord[9 + 6] = char(0xf0);
  binary.insert(curves, trimmedRecord.repeated(100000));
  EXPECT_THROW(tvk::io::shapeFromBlob(blobOf(binary)), Standard_Failure);

  QByteArray text = textOf(edge, TopTools_FormatVersion_VERSION_3);
  const qsizetype textCurves = text.indexOf("Curves 1\n") + 9;
  ASSERT_GT(textCurves, 9);
  text.insert(textCurves, QByteArray("8 0 1 ").repeated(100000));
  TempDir dir;
  const auto r = tvk::io::importShapes(dir.write(QStringLiteral("tief.brep"), text));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "BREP-Datei konnte nicht gelesen werden");
}

// Counts beyond what the file holds, cut-off data and unexpected text end the
// reading at once instead of after minutes of reading nothing.
TEST(KernelStream, CountsBeyondTheDataAreRefusedQuickly) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
  BRepMesh_IncrementalMesh(box, 0.1);
  const QByteArray text = textOf(box, TopTools_FormatVersion_VERSION_3);
  const QByteArray binary = binaryOf(box, BinTools_FormatVersion_VERSION_4);
  TempDir dir;
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {{"Curves 12", "Curves 2000000000"},
                        {"Locations 0", "Locations 2000000000"},
                        {"TShapes ", "TShapes 9"},  // the count grows by a leading 9
                        {"\nSurfaces 6", "\nSurfaces 6 x"}};
  for (const Case& c : cases) {
    QByteArray hostile = text;
    ASSERT_TRUE(hostile.contains(c.from)) << c.from;
    hostile.replace(c.from, c.to);
    QElapsedTimer timer;
    timer.start();
    const auto r = tvk::io::importShapes(dir.write(QStringLiteral("zaehlt.brep"), hostile));
    EXPECT_FALSE(r.ok) << c.to;
    EXPECT_FALSE(r.error.isEmpty()) << c.to;
    EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs) << c.to;
  }
  const auto cut = tvk::io::importShapes(dir.write(QStringLiteral("halb.brep"), text.left(text.size() / 2)));
  EXPECT_EQ(cut.error, "BREP-Datei konnte nicht gelesen werden");
  EXPECT_THROW(tvk::io::shapeFromBlob(blobOf(binary.left(binary.size() / 2))), Standard_Failure);
}

// The readers take node numbers as they come; a mesh naming nodes it does not
// have would be read out of bounds by whatever walks it later.
TEST(KernelStream, MeshesNamingMissingNodesAreRefused) {
  const auto withMesh = [](bool badTriangle, bool badPolygon) {
    TopoDS_Shape box = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
    BRepMesh_IncrementalMesh(box, 0.5);
    const TopoDS_Face face = TopoDS::Face(TopExp_Explorer(box, TopAbs_FACE).Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (badTriangle) mesh->SetTriangle(1, Poly_Triangle(1, 2, mesh->NbNodes() + 1));
    if (badPolygon) {
      const TopoDS_Edge edge = TopoDS::Edge(TopExp_Explorer(face, TopAbs_EDGE).Current());
      TColStd_Array1OfInteger nodes(1, 2);
      nodes(1) = 1;
      nodes(2) = 99999;
      BRep_Builder().UpdateEdge(edge, new Poly_PolygonOnTriangulation(nodes), mesh, location);
    }
    return box;
  };
  TempDir dir;
  for (const auto& [badTriangle, badPolygon] : {std::pair{false, false}, {true, false}, {false, true}}) {
    const TopoDS_Shape shape = withMesh(badTriangle, badPolygon);
    const bool sound = !badTriangle && !badPolygon;
    const QString blob = blobOf(binaryOf(shape, BinTools_FormatVersion_VERSION_4));
    if (sound) {
      EXPECT_FALSE(tvk::io::shapeFromBlob(blob).IsNull());
    } else {
      EXPECT_THROW(tvk::io::shapeFromBlob(blob), Standard_Failure) << badTriangle << badPolygon;
    }
    const auto r = tvk::io::importShapes(
        dir.write(QStringLiteral("netz.brep"), textOf(shape, TopTools_FormatVersion_VERSION_3)));
    EXPECT_EQ(r.ok, sound) << badTriangle << badPolygon << r.error.toStdString();
  }
}
