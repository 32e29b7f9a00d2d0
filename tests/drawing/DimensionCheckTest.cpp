// Dimensions set on one model checked against the views of a changed one:
// only the sizes the change moved are outdated.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include "drawing/DimensionCheck.h"
#include "drawing/Projection.h"

using namespace tvk::drawing;

namespace {

// A 100 × 60 plate of the thickness with a 10 mm hole whose centre is at x.
TopoDS_Shape plate(double thickness, double holeX) {
  const TopoDS_Shape body = BRepPrimAPI_MakeBox(100, 60, thickness).Shape();
  const TopoDS_Shape hole =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(holeX, 30, -1), gp_Dir(0, 0, 1)), 5, thickness + 2).Shape();
  return BRepAlgoAPI_Cut(body, hole).Shape();
}

Dim dim(int kind, P2 a, P2 b) {
  Dim d;
  d.kind = kind;
  d.a = a;
  d.b = b;
  return d;
}

}  // namespace

TEST(DimensionCheck, OnlyTheSizesTheModelLeftAreOutdated) {
  // Set on the 20 mm plate with its hole at x = 30; the model is now 30 mm
  // thick with the hole at x = 40. Coordinates are the views' own, as the
  // dimension tool and the automatic dimensions store them.
  const ViewProjection front = projectView(plate(30, 40), ViewFront, true, true);
  const ViewProjection top = projectView(plate(30, 40), ViewTop, true, true);
  ASSERT_FALSE(front.lines.empty());
  ASSERT_FALSE(top.lines.empty());
  const P2 lo = front.min;
  ASSERT_NEAR(front.max.y - lo.y, 30, 1e-6);
  ASSERT_NEAR(front.max.x - lo.x, 100, 1e-6);
  const P2 tlo = top.min;
  ASSERT_NEAR(top.max.x - tlo.x, 100, 1e-6);

  Dim pitch = dim(DimDiameter, {tlo.x + 40, tlo.y + 40}, {10, 0});
  pitch.pitch = true;
  struct Case {
    const char* name;
    const ViewProjection* view;
    Dim dim;
    bool outdated;
  };
  const Case cases[] = {
      {"overall length, unchanged", &front, dim(DimHorizontal, lo, {lo.x + 100, lo.y}), false},
      {"old thickness 20", &front, dim(DimVertical, lo, {lo.x, lo.y + 20}), true},
      {"new thickness 30", &front, dim(DimVertical, lo, {lo.x, lo.y + 30}), false},
      {"diagonal to the old top corner", &front, dim(DimAligned, lo, {lo.x + 100, lo.y + 20}), true},
      {"diagonal to the new top corner", &front, dim(DimAligned, lo, {lo.x + 100, lo.y + 30}), false},
      {"hole position from the old place", &top, dim(DimHorizontal, tlo, {tlo.x + 30, tlo.y}), true},
      {"hole position at the new place", &top, dim(DimHorizontal, tlo, {tlo.x + 40, tlo.y}), false},
      {"hole diameter at the old centre", &top, dim(DimDiameter, {tlo.x + 30, tlo.y + 30}, {5, 0}), true},
      {"hole diameter at the new centre", &top, dim(DimDiameter, {tlo.x + 40, tlo.y + 30}, {5, 0}), false},
      {"other diameter at the new centre", &top, dim(DimRadius, {tlo.x + 40, tlo.y + 30}, {6, 0}), true},
      {"pitch circle through the hole", &top, pitch, false},
      {"anything on an empty view", nullptr, dim(DimVertical, lo, {lo.x, lo.y + 20}), false},
  };
  const ViewProjection empty;
  for (const Case& c : cases)
    EXPECT_EQ(dimensionOutdated(c.dim, c.view ? *c.view : empty), c.outdated) << c.name;
}
