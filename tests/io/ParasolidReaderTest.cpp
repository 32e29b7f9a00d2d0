// Parasolid streams of the generator read as bodies: checked against what the
// generator meant (volumes, counts, validity), not against the reader.
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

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
