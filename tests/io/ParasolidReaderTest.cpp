// Parasolid streams of the generator read as bodies: checked against what the
// generator meant (volumes, counts, validity), not against the reader.
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "io/XtStream.h"
#include "io/XtTopology.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <gtest/gtest.h>

#include <cmath>

using namespace tvk::io;
using namespace tvk::test;

namespace {

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

int countOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum type) {
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(shape, type, map);
  return map.Extent();
}

double areaOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  return props.Mass();
}

// The one FACE node of a stream, built on its own.
TopoDS_Face buildOnlyFace(const QByteArray& bytes, bool front, QStringList* notes = nullptr) {
  const XtStream stream = parseXtStream(bytes);
  XtBuildContext ctx;
  ctx.stream = &stream;
  for (const auto& [index, node] : stream.nodes) {
    if (node.type != 14) continue;
    const TopoDS_Face face = buildXtTopology(ctx, &node, front);
    if (notes) *notes = ctx.notes;
    return face;
  }
  ADD_FAILURE() << "keine Fläche im Datenstrom";
  return {};
}

// A square face on the plane z = 0 whose normal points along +z when sense
// and surface agree.
QByteArray squareFace(char faceSense, char surfaceSense) {
  XtWriter w;
  XtBodyWriter body(w);
  int corners[4];
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) corners[k] = body.vertex(xy[k][0], xy[k][1], 0);
  std::vector<std::pair<int, bool>> loop;
  for (int k = 0; k < 4; ++k) {
    const int line = w.freshIndex();
    const double* a = xy[k];
    const double* b = xy[(k + 1) % 4];
    w.node(30, line,
           {{"pvec", xtReals({a[0], a[1], 0})}, {"direction", xtReals({b[0] - a[0], b[1] - a[1], 0})}});
    loop.emplace_back(body.edge(line, corners[k], corners[(k + 1) % 4]), true);
  }
  const int plane = w.freshIndex();
  w.node(50, plane,
         {{"pvec", xtReals({0, 0, 0})},
          {"normal", xtReals({0, 0, 1})},
          {"sense", xtText(std::string(1, surfaceSense))}});
  body.face(plane, faceSense, {loop});
  body.finish(3);
  return w.finish();
}

}  // namespace

TEST(ParasolidReader, BoxInEveryStreamForm) {
  auto box = [](XtWriter w) {
    writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
    return w.finish();
  };
  XtWriter edited("SCH_1300000_13006_13006");
  edited.editType(50, "CCCCCCCCCCAZ", {{"tag", 'd', 1}});
  XtWriter described("SCH_1300000_13006_13006");
  described.describeBaseTypes();
  const QByteArray forms[] = {box(XtWriter()),
                              box(XtWriter("SCH_1300000_13006", "**PART1;\n**END_OF_HEADER\n")), box(edited),
                              box(described)};
  for (const QByteArray& bytes : forms) {
    QString message = "unberührt";
    const QList<ImportedBody> bodies = readParasolid(bytes, &message);
    ASSERT_EQ(bodies.size(), 1) << message.toStdString();
    EXPECT_EQ(message, "unberührt");
    const TopoDS_Shape& shape = bodies[0].shape;
    EXPECT_TRUE(bodies[0].name.isEmpty());
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
    EXPECT_EQ(countOf(shape, TopAbs_SOLID), 1);
    EXPECT_EQ(countOf(shape, TopAbs_FACE), 6);
    EXPECT_EQ(countOf(shape, TopAbs_EDGE), 12);
    EXPECT_EQ(countOf(shape, TopAbs_VERTEX), 8);
    EXPECT_NEAR(volumeOf(shape), 24000, 24000 * 1e-9);
  }
}

TEST(ParasolidReader, CylinderWithRingEdges) {
  XtWriter w;
  writeXtCylinder(w, 0, 0, 0, 0.01, 0.025);
  QString message;
  const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
  ASSERT_EQ(bodies.size(), 1) << message.toStdString();
  EXPECT_TRUE(BRepCheck_Analyzer(bodies[0].shape).IsValid());
  EXPECT_NEAR(volumeOf(bodies[0].shape), M_PI * 100 * 25, M_PI * 100 * 25 * 1e-6);
}

TEST(ParasolidReader, TwoBodiesKeepTheirOrder) {
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  writeXtBox(w, 0.05, 0, 0, 0.06, 0.01, 0.01);
  const QByteArray bytes = w.finish();
  for (int run = 0; run < 10; ++run) {
    const QList<ImportedBody> bodies = readParasolid(bytes, nullptr);
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[0].name.isEmpty());
    EXPECT_EQ(bodies[1].name, "Körper 2");
    EXPECT_NEAR(volumeOf(bodies[0].shape), 24000, 1e-3);
    EXPECT_NEAR(volumeOf(bodies[1].shape), 1000, 1e-3);
  }
}

TEST(ParasolidReader, FailuresAsMessages) {
  XtWriter selfReference;
  selfReference.node(60, 1, {{"surface", xtInts({1})}});
  struct Case {
    QByteArray bytes;
    const char* expected;
  };
  const Case cases[] = {
      {xtTextTransmitFile(),
       "Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b oder STEP speichern"},
      {XtWriter().bytes(), "Datenstrom endet vorzeitig"},
      {selfReference.finish(), "Die Parasolid-Daten enthalten keinen Volumen- oder Flächenkörper"},
  };
  for (const Case& c : cases) {
    QString message;
    EXPECT_TRUE(readParasolid(c.bytes, &message).isEmpty());
    EXPECT_EQ(message, QString::fromUtf8(c.expected));
  }
}

TEST(ParasolidReader, ImportNamesTheBodyAfterTheFile) {
  TempDir dir;
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  const ImportResult result = importShapes(dir.write("kasten.x_b", w.finish()));
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.format, "Parasolid");
  ASSERT_EQ(result.bodies.size(), 1);
  EXPECT_EQ(result.bodies[0].name, "kasten");
}

TEST(ParasolidReader, NeighbouringFacesShareTheirEdge) {
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  const QList<ImportedBody> bodies = readParasolid(w.finish(), nullptr);
  ASSERT_EQ(bodies.size(), 1);
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
  TopExp::MapShapesAndUniqueAncestors(bodies[0].shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
  ASSERT_EQ(facesOfEdge.Extent(), 12);
  for (int i = 1; i <= facesOfEdge.Extent(); ++i) {
    const TopTools_ListOfShape& faces = facesOfEdge(i);
    ASSERT_EQ(faces.Extent(), 2);
    // The edge as each face holds it, oriented within the face.
    std::vector<TopAbs_Orientation> orientations;
    for (const TopoDS_Shape& face : faces) {
      for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
        if (it.Current().IsSame(facesOfEdge.FindKey(i))) orientations.push_back(it.Current().Orientation());
    }
    ASSERT_EQ(orientations.size(), 2u);
    EXPECT_NE(orientations[0], orientations[1]);
  }
}

TEST(ParasolidReader, SkippedFacesAreCountedByReason) {
  struct Case {
    XtBoxFaults faults;
    const char* message;
  };
  const Case cases[] = {
      {{1, 0}, "1 von 6 Flächen ausgelassen (1× Flächentyp PE_SURF nicht unterstützt)"},
      // Half a metre off its lines the corner takes its two other faces along.
      {{1, 0.5},
       "3 von 6 Flächen ausgelassen (1× Flächentyp PE_SURF nicht unterstützt, 2× Kante: Ecken nicht auf der "
       "Kurve)"},
  };
  for (const Case& c : cases) {
    XtWriter w;
    writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04, c.faults);
    QString message;
    const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(message, QString::fromUtf8(c.message));
    EXPECT_FALSE(bodies[0].shape.IsNull());
  }
}

TEST(ParasolidReader, LaterBodiesAreSewnOnceAFaceWasLeftOut) {
  XtBoxFaults loose;
  loose.ownEdges = true;
  for (const bool skipFirst : {true, false}) {
    SCOPED_TRACE(skipFirst ? "first body lost a face" : "first body whole");
    XtWriter w;
    writeXtBox(w, 0.1, 0, 0, 0.11, 0.01, 0.01, {skipFirst ? 1 : 0, 0});
    writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04, loose);
    QString message;
    const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
    ASSERT_EQ(bodies.size(), 2) << message.toStdString();
    const TopoDS_Shape& second = bodies[1].shape;
    EXPECT_NEAR(volumeOf(second), 24000.0, 1e-6 * 24000.0);
    // Sewn, the box's twelve edges are shared by its faces; unsewn, each face
    // keeps its own four.
    EXPECT_EQ(countOf(second, TopAbs_EDGE), skipFirst ? 12 : 24);
    if (skipFirst) {
      EXPECT_TRUE(BRepCheck_Analyzer(second).IsValid());
      TopExp_Explorer shell(second, TopAbs_SHELL);
      ASSERT_TRUE(shell.More());
      EXPECT_TRUE(BRep_Tool::IsClosed(shell.Current()));
    }
  }
}

TEST(ParasolidReader, BodyTheHealingThrowsOnComesBackAsBuilt) {
  // A face without a surface makes the kernel's healing throw (a null
  // object); the body is kept as it was built rather than lost.
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04);
  const QList<ImportedBody> sound = readParasolid(w.finish(), nullptr);
  ASSERT_EQ(sound.size(), 1);
  const BRep_Builder builder;
  TopoDS_Face bare;
  builder.MakeFace(bare);
  TopoDS_Edge edge;
  builder.MakeEdge(edge);
  builder.Add(edge, BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 0)).Vertex());
  builder.Add(edge, BRepBuilderAPI_MakeVertex(gp_Pnt(1, 0, 0)).Vertex().Reversed());
  TopoDS_Wire wire;
  builder.MakeWire(wire);
  builder.Add(wire, edge);
  builder.Add(bare, wire);
  TopoDS_Compound body;
  builder.MakeCompound(body);
  builder.Add(body, sound[0].shape);
  builder.Add(body, bare);
  for (const bool sew : {false, true}) {
    const TopoDS_Shape healed = healXtBody(body, sew);
    EXPECT_TRUE(healed.IsSame(body));
    EXPECT_EQ(countOf(healed, TopAbs_FACE), 7);
  }
  // The sound box alone is healed and sewn into a new shape of its six faces.
  const TopoDS_Shape healed = healXtBody(sound[0].shape, true);
  EXPECT_FALSE(healed.IsSame(sound[0].shape));
  EXPECT_NEAR(volumeOf(healed), 24000.0, 1e-6 * 24000.0);
}

TEST(ParasolidReader, CornerSlightlyOffItsLinesRaisesItsTolerance) {
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04, {0, 1e-5});
  QString message;
  const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
  ASSERT_EQ(bodies.size(), 1);
  // Two edges met the corner off their line: one note for both.
  EXPECT_EQ(message, "Einzelne Kanten mit erhöhter Toleranz");
  EXPECT_TRUE(BRepCheck_Analyzer(bodies[0].shape).IsValid());
  double tolerance = 0;
  for (TopExp_Explorer it(bodies[0].shape, TopAbs_VERTEX); it.More(); it.Next()) {
    const TopoDS_Vertex& vertex = TopoDS::Vertex(it.Current());
    if (BRep_Tool::Pnt(vertex).Distance(gp_Pnt(0, 0, -0.01)) < 1e-6) tolerance = BRep_Tool::Tolerance(vertex);
  }
  // 1.5 times the gap of 1e-5 m, in millimetres.
  EXPECT_NEAR(tolerance, 0.015, 1e-4);
  EXPECT_NEAR(volumeOf(bodies[0].shape), 24000, 1);
}

TEST(ParasolidReader, BSplineFaces) {
  // The sheet's area against the kernel's own face on the same patch.
  const std::vector<double> poles = xtSheetPoles();
  TColgp_Array2OfPnt grid(1, 4, 1, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const std::size_t at = static_cast<std::size_t>(3 * (4 * i + j));
      grid.SetValue(i + 1, j + 1, gp_Pnt(poles[at], poles[at + 1], poles[at + 2]));
    }
  }
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0;
  knots(2) = 1;
  TColStd_Array1OfInteger mults(1, 2);
  mults.Init(4);
  const Handle(Geom_BSplineSurface) patch = new Geom_BSplineSurface(grid, knots, knots, mults, mults, 3, 3);
  const double expectedArea = areaOf(BRepBuilderAPI_MakeFace(patch, 1e-7).Face()) * 1e6;

  XtWriter sheet;
  writeXtBSplineSheet(sheet, poles);
  QString message;
  const QList<ImportedBody> sheets = readParasolid(sheet.finish(), &message);
  ASSERT_EQ(sheets.size(), 1) << message.toStdString();
  EXPECT_EQ(countOf(sheets[0].shape, TopAbs_FACE), 1);
  EXPECT_EQ(countOf(sheets[0].shape, TopAbs_EDGE), 4);
  EXPECT_EQ(countOf(sheets[0].shape, TopAbs_VERTEX), 4);
  EXPECT_TRUE(BRepCheck_Analyzer(sheets[0].shape).IsValid());
  EXPECT_NEAR(areaOf(sheets[0].shape), expectedArea, expectedArea * 1e-6);

  // A bicubic Bezier patch over a rectangle rises by the mean of its control
  // heights: four of sixteen at 8 mm add a quarter of 20 x 30 x 8 mm³.
  XtWriter box;
  writeXtBox(box, 0, 0, 0, 0.02, 0.03, 0.04, {}, 0.008);
  const QList<ImportedBody> boxes = readParasolid(box.finish(), &message);
  ASSERT_EQ(boxes.size(), 1) << message.toStdString();
  EXPECT_TRUE(BRepCheck_Analyzer(boxes[0].shape).IsValid());
  EXPECT_EQ(countOf(boxes[0].shape, TopAbs_FACE), 6);
  EXPECT_EQ(countOf(boxes[0].shape, TopAbs_EDGE), 12);
  EXPECT_NEAR(volumeOf(boxes[0].shape), 24000 + 1200, 25200 * 1e-6);
}

// One fixture for both body types: a box in a solid region, a second box in
// a void region.
TEST(ParasolidReader, RegionKindsAndSheetShells) {
  for (const int bodyType : {1, 3}) {
    XtWriter w;
    XtBodyWriter body(w);
    addXtBoxFaces(body, w, 0, 0, 0, 0.02, 0.03, 0.04);
    body.newShell('V');
    addXtBoxFaces(body, w, 0.1, 0, 0, 0.11, 0.01, 0.01);
    body.finish(bodyType);
    QString message;
    const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
    ASSERT_EQ(bodies.size(), 1) << message.toStdString();
    const TopoDS_Shape& shape = bodies[0].shape;
    if (bodyType == 1) {
      // The void region's shell is not part of the solid.
      EXPECT_EQ(countOf(shape, TopAbs_SOLID), 1);
      EXPECT_EQ(countOf(shape, TopAbs_FACE), 6);
      EXPECT_NEAR(volumeOf(shape), 24000, 1e-3);
    } else {
      // A sheet body: each shell a shape of its own, whatever its region.
      EXPECT_EQ(countOf(shape, TopAbs_SOLID), 0);
      EXPECT_EQ(countOf(shape, TopAbs_SHELL), 2);
      int children = 0;
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        EXPECT_EQ(it.Value().ShapeType(), TopAbs_SHELL);
        ++children;
      }
      EXPECT_EQ(children, 2);
      EXPECT_NEAR(areaOf(shape), 2 * (600 + 800 + 1200) + 2 * (100 + 100 + 100), 1e-3);
    }
  }
}

TEST(ParasolidReader, OnlyWireBodies) {
  XtWriter w;
  XtBodyWriter body(w);
  body.finish(2);
  QString message;
  EXPECT_TRUE(readParasolid(w.finish(), &message).isEmpty());
  EXPECT_EQ(message, "Die Datei enthält nur Kurven (Drahtkörper), keinen Volumen- oder Flächenkörper");
}

// Built from the front-face chain the faces would turn inside out.
TEST(ParasolidReader, FaceInBothChainsIsBuiltOnceFromTheFaceChain) {
  XtWriter w;
  XtBodyWriter body(w);
  for (const int face : addXtBoxFaces(body, w, 0, 0, 0, 0.02, 0.03, 0.04)) body.listIn(face, XtChain::Both);
  body.finish();
  QString message;
  const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
  ASSERT_EQ(bodies.size(), 1) << message.toStdString();
  EXPECT_TRUE(message.isEmpty()) << message.toStdString();
  EXPECT_EQ(countOf(bodies[0].shape, TopAbs_FACE), 6);
  EXPECT_TRUE(BRepCheck_Analyzer(bodies[0].shape).IsValid());
  EXPECT_NEAR(volumeOf(bodies[0].shape), 24000, 1e-3);
}

TEST(ParasolidReader, FaceOrientationFromSensesAndChain) {
  struct Case {
    char faceSense, surfaceSense;
    bool front;
    TopAbs_Orientation expected;
  };
  const Case cases[] = {
      {'+', '+', false, TopAbs_FORWARD}, {'-', '+', false, TopAbs_REVERSED}, {'-', '+', true, TopAbs_FORWARD},
      {'+', '+', true, TopAbs_REVERSED}, {'-', '-', false, TopAbs_FORWARD},
  };
  for (const Case& c : cases) {
    const TopoDS_Face face = buildOnlyFace(squareFace(c.faceSense, c.surfaceSense), c.front);
    EXPECT_EQ(face.Orientation(), c.expected) << c.faceSense << c.surfaceSense << c.front;
    EXPECT_NEAR(areaOf(face), 1, 1e-9);
  }
}

TEST(ParasolidReader, EdgesFromTheirHalfedgesSurfaceCurves) {
  XtBoxFaults faults;
  faults.bottomOnSpCurves = true;
  XtWriter w;
  writeXtBox(w, 0, 0, 0, 0.02, 0.03, 0.04, faults);
  QString message;
  const QList<ImportedBody> bodies = readParasolid(w.finish(), &message);
  ASSERT_EQ(bodies.size(), 1) << message.toStdString();
  EXPECT_TRUE(message.split("; ").contains("Tolerante Kanten aus Flächenkurven aufgebaut"))
      << message.toStdString();
  EXPECT_FALSE(message.contains("ausgelassen")) << message.toStdString();
  EXPECT_TRUE(BRepCheck_Analyzer(bodies[0].shape).IsValid());
  EXPECT_EQ(countOf(bodies[0].shape, TopAbs_EDGE), 12);
  EXPECT_NEAR(volumeOf(bodies[0].shape), 24000, 24000 * 1e-6);
}

// An arc from 5 rad round past zero to 1 rad whose corners lie 1e-5 outside
// the circle, closed by its chord.
TEST(ParasolidReader, PeriodicCurveRangeRunsPastItsSeam) {
  XtWriter w;
  XtBodyWriter body(w);
  const double r = 1.0;
  const double out = r + 1e-5;
  const int a = body.vertex(out * std::cos(5.0), out * std::sin(5.0), 0);
  const int b = body.vertex(out * std::cos(1.0), out * std::sin(1.0), 0);
  const int circle = w.freshIndex();
  w.node(31, circle,
         {{"centre", xtReals({0, 0, 0})},
          {"normal", xtReals({0, 0, 1})},
          {"x_axis", xtReals({1, 0, 0})},
          {"radius", xtReals({r})}});
  const int chord = w.freshIndex();
  w.node(30, chord,
         {{"pvec", xtReals({out * std::cos(1.0), out * std::sin(1.0), 0})},
          {"direction", xtReals({std::cos(5.0) - std::cos(1.0), std::sin(5.0) - std::sin(1.0), 0})}});
  const int arc = body.edge(circle, a, b);
  const int back = body.edge(chord, b, a);
  const int plane = w.freshIndex();
  w.node(50, plane, {{"pvec", xtReals({0, 0, 0})}, {"normal", xtReals({0, 0, 1})}});
  body.face(plane, '+', {{{arc, true}, {back, true}}});
  body.finish(3);
  QStringList notes;
  const TopoDS_Face face = buildOnlyFace(w.finish(), false, &notes);
  EXPECT_EQ(notes, QStringList{"Einzelne Kanten mit erhöhter Toleranz"});
  int arcs = 0;
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
    double first = 0;
    double last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(it.Current()), first, last);
    if (curve.IsNull() || !curve->IsKind(STANDARD_TYPE(Geom_Circle))) continue;
    ++arcs;
    EXPECT_NEAR(first, 5.0, 1e-9);
    EXPECT_NEAR(last, 1.0 + 2 * M_PI, 1e-9);
  }
  EXPECT_EQ(arcs, 1);
  EXPECT_TRUE(BRepCheck_Analyzer(face).IsValid());
}
