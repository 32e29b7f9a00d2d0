// The selection label's text and the section plane the selection asks for.
#include "app/view/SectionPlane.h"
#include "app/view/SelectionSummary.h"
#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Origin.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

// Checks what the program derives from a list of picks: selectionSummary turns it into the label's
// text, and sectionPlaneFor into a cutting plane with a message. The first test runs a table of
// picks against a document with one named body. The second builds a real box and cylinder,
// searches their faces for a flat and a curved one, and picks these in different orders.
TEST(SelectionLabel, NamesWhatIsPicked) {
  model::Document document;
  document.bodyNames[101] = QStringLiteral("Platte");
  struct Case {
    QList<Pick> picks;
    const char* text;
  };
  // A single pick is named by its kind and its body, or by the origin plane it stands for. Kinds 6
  // and 7 get the neutral "1 Element". From several picks only the number is told, even where two
  // share a body, and no pick gives an empty text.
  for (const Case& c : {Case{{}, ""}, Case{{Pick{1, 101}}, "Fläche · Platte"},
                        Case{{Pick{2, 101}}, "Kante · Platte"}, Case{{Pick{3, 101}}, "Punkt · Platte"},
                        Case{{Pick{4, 101}}, "Platte"}, Case{{Pick{5, model::OriginXY}}, "XY-Ebene"},
                        Case{{Pick{6, model::OriginAxisX}}, "1 Element"}, Case{{Pick{7, 5}}, "1 Element"},
                        Case{{Pick{1, 101}, Pick{2, 101}, Pick{6, -11}}, "3 Elemente ausgewählt"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(selectionSummary(c.picks, document), QString::fromUtf8(c.text));
  }
}

TEST(SectionPlaneChoice, FirstFaceDecidesAndCurvedFacesFallBackToTheMiddle) {
  model::SharedMap<int, model::Body> bodies;
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 10, 20, 30).Shape();
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(100, 0, 0), gp::DZ()), 5, 10).Shape();
  bodies[101].shape = box;
  bodies[201].shape = cylinder;
  TopoDS_Shape top, side;
  // The top face is found by its direction and not by its place in the exploration order. IsEqual
  // tells up from down, which a test for parallel directions would not.
  for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next()) {
    const gp_Ax3 plane = model::planeOfFace(it.Current());
    if (plane.Direction().IsEqual(gp::DZ(), 1e-9)) top = it.Current();
  }
  // planeOfFace throws for a face that is not flat, and that is used as the search: the two caps
  // return normally, the lateral face lands in the handler.
  for (TopExp_Explorer it(cylinder, TopAbs_FACE); it.More(); it.Next()) {
    try {
      model::planeOfFace(it.Current());
    } catch (...) {
      side = it.Current();
    }
  }
  // A null face in the picks below would test something else, so the test stops here if either
  // search found nothing.
  ASSERT_FALSE(top.IsNull());
  ASSERT_FALSE(side.IsNull());
  const QString middle =
      QStringLiteral("Schnitt durch die Modellmitte (XZ) – Fläche wählen für eigene Schnittebene");

  // The first pick has kind 2 and carries no shape. It is passed over, so "first face" means the
  // first pick of kind 1. The plane lies at the box's height of 30 and points down, against the
  // face's own direction.
  const SectionPlane atFace = sectionPlaneFor({Pick{2, 101}, Pick{1, 101, 0, top}}, bodies);
  EXPECT_EQ(atFace.message, QStringLiteral("Schnitt an der gewählten Fläche"));
  EXPECT_TRUE(atFace.plane.Axis().Direction().IsEqual(-gp::DZ(), 1e-9));
  EXPECT_NEAR(atFace.plane.Location().Z(), 30, 1e-9);

  // The cylinder comes first: its plane cannot be had, the later face is not tried.
  const SectionPlane curved = sectionPlaneFor({Pick{1, 201, 0, side}, Pick{1, 101, 0, top}}, bodies);
  EXPECT_EQ(curved.message, middle);
  EXPECT_TRUE(curved.plane.Axis().Direction().IsEqual(-gp::DY(), 1e-9));
  // The middle of both bodies together: x runs from 0 to 100 + 5, y from -5 to 20 and z from 0 to
  // 30, which gives 52.5, 7.5 and 15.
  EXPECT_NEAR(curved.plane.Location().X(), 52.5, 1e-3);
  EXPECT_NEAR(curved.plane.Location().Y(), 7.5, 1e-3);
  EXPECT_NEAR(curved.plane.Location().Z(), 15, 1e-3);

  // Without bodies there are no extents to take a middle from; the plane then goes through the
  // origin.
  const SectionPlane empty = sectionPlaneFor({}, {});
  EXPECT_EQ(empty.message, middle);
  EXPECT_LT(empty.plane.Location().Distance(gp::Origin()), 1e-12);
}

}  // namespace
}  // namespace tvk::app
