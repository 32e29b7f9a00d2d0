#include "tests/support/TestSupport.h"

#include "io/Xcaf.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <Quantity_Color.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

using tvk::io::ImportResult;

namespace {

struct Doc {
  tvk::io::XcafScope scope;
  Handle(TDocStd_Document) document = scope.document();
  Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(document->Main());

  TDF_Label part(const char* name) {
    const TDF_Label label = shapes->AddShape(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), Standard_False);
    // The document names new labels itself ("SOLID", "=>[0:1:1:2]"); files
    // without names are modelled by taking those away.
    label.ForgetAttribute(TDataStd_Name::GetID());
    if (name) TDataStd_Name::Set(label, name);
    return label;
  }
  TDF_Label component(const TDF_Label& assembly, const TDF_Label& part, const gp_Trsf& trsf = {}) {
    const TDF_Label label = shapes->AddComponent(assembly, part, TopLoc_Location(trsf));
    label.ForgetAttribute(TDataStd_Name::GetID());
    return label;
  }
  TDF_Label assembly(const char* name) {
    const TDF_Label label = shapes->NewShape();
    TDataStd_Name::Set(label, name);
    return label;
  }
  ImportResult collect() {
    shapes->UpdateAssemblies();
    ImportResult result;
    tvk::io::collectXcafBodies(document, result);
    return result;
  }
};

gp_Trsf translation(double x, double y, double z) {
  gp_Trsf t;
  t.SetTranslation(gp_Vec(x, y, z));
  return t;
}

}  // namespace

TEST(XcafWalk, EmptyDocumentHasNoGeometry) {
  Doc doc;
  const ImportResult r = doc.collect();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Die Datei enthält keine Geometrie");

  ImportResult keep;
  keep.error = "schon gesetzt";
  tvk::io::collectXcafBodies(doc.document, keep);
  EXPECT_EQ(keep.error, "schon gesetzt");
}

TEST(XcafWalk, NamesPathsLocationsAndColourOrder) {
  Doc doc;
  doc.part("Lose");
  const TDF_Label red = doc.part("Rot");
  doc.colors->SetColor(red, Quantity_Color(1, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  const TDF_Label a = doc.assembly("A");
  doc.component(a, red, translation(5, 0, 0));
  const TDF_Label named = doc.component(a, red, translation(0, 7, 0));
  TDataStd_Name::Set(named, "Rot-2");
  // The instance's own colour counts only when the part has none.
  doc.colors->SetColor(named, Quantity_Color(0, 1, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  const TDF_Label b = doc.assembly("B");
  doc.component(b, a, translation(0, 0, 3));

  const ImportResult r = doc.collect();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.assembly);
  ASSERT_EQ(r.bodies.size(), 3);
  // Free shapes in document order: the loose part first, then assembly B.
  EXPECT_EQ(r.bodies[0].name, "Lose");
  EXPECT_EQ(r.bodies[0].assemblyPath, "");
  EXPECT_FALSE(r.bodies[0].hasColor);
  EXPECT_EQ(r.bodies[1].name, "Rot");
  EXPECT_EQ(r.bodies[1].assemblyPath, "B/A");
  EXPECT_EQ(r.bodies[2].name, "Rot-2");
  for (int i : {1, 2}) {
    EXPECT_TRUE(r.bodies[i].hasColor);
    EXPECT_DOUBLE_EQ(r.bodies[i].r, 1.0);
    EXPECT_DOUBLE_EQ(r.bodies[i].g, 0.0);
  }
  Bnd_Box box;
  BRepBndLib::Add(r.bodies[2].shape, box);
  EXPECT_NEAR(box.CornerMin().X(), 0, 1e-6);
  EXPECT_NEAR(box.CornerMin().Y(), 7, 1e-6);
  EXPECT_NEAR(box.CornerMin().Z(), 3, 1e-6);
}

TEST(XcafWalk, InstanceColourAndFaceColourAreFallbacks) {
  Doc doc;
  const TDF_Label bare = doc.part("Blank");
  const TDF_Label a = doc.assembly("A");
  const TDF_Label instance = doc.component(a, bare);
  doc.colors->SetColor(instance, Quantity_Color(0, 0, 1, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  const TDF_Label faced = doc.part("Flaeche");
  const TopoDS_Shape face = TopExp_Explorer(XCAFDoc_ShapeTool::GetShape(faced), TopAbs_FACE).Current();
  const TDF_Label faceLabel = doc.shapes->AddSubShape(faced, face);
  ASSERT_FALSE(faceLabel.IsNull());
  doc.colors->SetColor(faceLabel, Quantity_Color(0, 0.5, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);

  // The IGES reader gives faces generic colours; those count as well.
  const TDF_Label generic = doc.part("Generisch");
  const TopoDS_Shape genericFace =
      TopExp_Explorer(XCAFDoc_ShapeTool::GetShape(generic), TopAbs_FACE).Current();
  const TDF_Label genericLabel = doc.shapes->AddSubShape(generic, genericFace);
  ASSERT_FALSE(genericLabel.IsNull());
  doc.colors->SetColor(genericLabel, Quantity_Color(0.25, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorGen);

  const ImportResult r = doc.collect();
  ASSERT_EQ(r.bodies.size(), 3);
  EXPECT_EQ(r.bodies[0].name, "Blank");
  EXPECT_TRUE(r.bodies[0].hasColor);
  EXPECT_DOUBLE_EQ(r.bodies[0].b, 1.0);
  EXPECT_EQ(r.bodies[1].name, "Flaeche");
  EXPECT_TRUE(r.bodies[1].hasColor);
  EXPECT_NEAR(r.bodies[1].g, 0.5, 1e-6);
  EXPECT_EQ(r.bodies[2].name, "Generisch");
  EXPECT_TRUE(r.bodies[2].hasColor);
  EXPECT_NEAR(r.bodies[2].r, 0.25, 1e-6);
}

// Every placement of a part finds the colour of the part's faces, each part
// its own, and an instance's own colour stays with that instance.
TEST(XcafWalk, PartsPlacedManyTimesKeepTheirFaceColours) {
  Doc doc;
  const auto faceColored = [&](const char* name, const Quantity_Color& color) {
    const TDF_Label part = doc.part(name);
    const TopoDS_Shape face = TopExp_Explorer(XCAFDoc_ShapeTool::GetShape(part), TopAbs_FACE).Current();
    doc.colors->SetColor(doc.shapes->AddSubShape(part, face), color, XCAFDoc_ColorSurf);
    return part;
  };
  const TDF_Label green = faceColored("Gruen", Quantity_Color(0, 0.5, 0, Quantity_TOC_sRGB));
  const TDF_Label red = faceColored("Rot", Quantity_Color(0.5, 0, 0, Quantity_TOC_sRGB));
  const TDF_Label bare = doc.part("Blank");
  const TDF_Label a = doc.assembly("A");
  for (int i = 0; i < 3; ++i) {
    doc.component(a, green, translation(i, 0, 0));
    doc.component(a, red, translation(i, 2, 0));
    const TDF_Label instance = doc.component(a, bare, translation(i, 4, 0));
    if (i == 1) doc.colors->SetColor(instance, Quantity_Color(0, 0, 1, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  }
  const ImportResult r = doc.collect();
  ASSERT_EQ(r.bodies.size(), 9);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(r.bodies[3 * i].hasColor);
    EXPECT_NEAR(r.bodies[3 * i].g, 0.5, 1e-6);
    EXPECT_TRUE(r.bodies[3 * i + 1].hasColor);
    EXPECT_NEAR(r.bodies[3 * i + 1].r, 0.5, 1e-6);
    EXPECT_EQ(r.bodies[3 * i + 2].hasColor, i == 1);
  }
  EXPECT_DOUBLE_EQ(r.bodies[5].b, 1.0);
}

TEST(XcafWalk, NestingDeeperThan64LevelsIsLeftOut) {
  for (int levels : {64, 65}) {
    Doc doc;
    TDF_Label inner = doc.part("Tief");
    for (int i = 0; i < levels; ++i) {
      const TDF_Label outer = doc.assembly("S");
      doc.component(outer, inner);
      inner = outer;
    }
    // The part sits at depth `levels` below the top assembly.
    const ImportResult r = doc.collect();
    EXPECT_EQ(r.bodies.size(), levels <= 64 ? 1 : 0) << levels;
    EXPECT_TRUE(r.assembly);
  }
}

// Each level places the one below twice: 2^40 instances from 41 labels. The
// walk gives up with a message instead of running out of time and memory.
TEST(XcafWalk, ExponentialProductStructureIsRefused) {
  Doc doc;
  TDF_Label inner = doc.part("Schraube");
  doc.colors->SetColor(inner, Quantity_Color(1, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  for (int i = 0; i < 40; ++i) {
    const TDF_Label outer = doc.assembly("S");
    doc.component(outer, inner);
    doc.component(outer, inner);
    inner = outer;
  }
  const ImportResult r = doc.collect();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Die Produktstruktur der Datei ist zu umfangreich (über 500 000 Einträge)");
  EXPECT_LE(r.bodies.size(), 500000);
}

TEST(XcafWalk, LabelNameIsTheUnicodeNameOrEmpty) {
  Doc doc;
  const TDF_Label label = doc.part(nullptr);
  EXPECT_EQ(tvk::io::xcafLabelName(label), "");
  TCollection_ExtendedString text("Gehäuse", Standard_True);
  TDataStd_Name::Set(label, text);
  EXPECT_EQ(tvk::io::xcafLabelName(label), QStringLiteral("Gehäuse"));
}

// Every import makes a document; none may stay behind in the application.
TEST(XcafWalk, DocumentsAreClosedAfterUse) {
  const Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  const int before = app->NbDocuments();
  {
    tvk::io::XcafScope scope;
    EXPECT_EQ(app->NbDocuments(), before + 1);
  }
  EXPECT_EQ(app->NbDocuments(), before);
}
