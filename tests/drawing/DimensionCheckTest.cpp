// Dimensions set on one model checked against the views of a changed one:
// only the sizes the change moved are outdated.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <cmath>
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

// A rib: the right triangle with legs `base` along x and `height` along z,
// 10 mm deep.
TopoDS_Shape rib(double base, double height) {
  BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(base, 0, 0), gp_Pnt(0, 0, height), true);
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(outline.Wire(), true).Face();
  return BRepPrimAPI_MakePrism(face, gp_Vec(0, 10, 0)).Shape();
}

// The foot of the perpendicular from p on the line through a and b.
P2 foot(P2 p, P2 a, P2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  return {a.x + t * dx, a.y + t * dy};
}

// The rib's right-angle corner in a view and the foot of the perpendicular
// from it on the slanted edge, with that edge's ends.
struct RibView {
  P2 a, b, corner, onEdge;
};

RibView ribView(const ViewProjection& g) {
  RibView r;
  for (const ViewLine& line : g.lines) {
    const P2 a = line.points.front(), b = line.points.back();
    if (!line.arc && std::abs(b.x - a.x) > 1 && std::abs(b.y - a.y) > 1) {
      r.a = a;
      r.b = b;
    }
  }
  EXPECT_GT(std::hypot(r.b.x - r.a.x, r.b.y - r.a.y), 1) << "no slanted edge";
  // The box corner next to neither end of the edge.
  for (const P2 c : {g.min, g.max, P2{g.min.x, g.max.y}, P2{g.max.x, g.min.y}})
    if (std::hypot(c.x - r.a.x, c.y - r.a.y) > 1 && std::hypot(c.x - r.b.x, c.y - r.b.y) > 1) r.corner = c;
  r.onEdge = foot(r.corner, r.a, r.b);
  return r;
}

// A dimension checked against a view, and whether it should be outdated.
struct Case {
  const char* name;
  const ViewProjection* view;
  Dim dim;
  bool outdated;
};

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

TEST(DimensionCheck, DistanceFromASlantedEdgeHoldsUntilTheEdgeMoves) {
  // The distance from the right-angle corner to the hypotenuse of a 60 × 30
  // triangle is 60 · 30 / √(60² + 30²) = 26,833 mm; the dimension tool sets it
  // on the corner and the foot of the perpendicular on the edge's line.
  const ViewProjection set = projectView(rib(60, 30), ViewFront, true, true);
  const ViewProjection taller = projectView(rib(60, 40), ViewFront, true, true);
  ASSERT_FALSE(set.lines.empty());
  ASSERT_FALSE(taller.lines.empty());
  const RibView r = ribView(set);
  const RibView t = ribView(taller);
  ASSERT_NEAR(std::hypot(r.onEdge.x - r.corner.x, r.onEdge.y - r.corner.y), 1800 / std::sqrt(4500.0), 1e-6);
  // Views keep their own coordinates: the old foot stands as far from the
  // taller rib's corner as it stood from the first one's.
  const P2 oldFoot = {t.corner.x + r.onEdge.x - r.corner.x, t.corner.y + r.onEdge.y - r.corner.y};

  const Case cases[] = {
      {"corner to the edge, as set", &set, dim(DimAligned, r.onEdge, r.corner), false},
      {"the same, ends swapped", &set, dim(DimAligned, r.corner, r.onEdge), false},
      {"corner to a point of the edge off the perpendicular", &set,
       dim(DimAligned, {(r.a.x + r.onEdge.x) / 2, (r.a.y + r.onEdge.y) / 2}, r.corner), true},
      {"corner to the old foot on the taller rib", &taller, dim(DimAligned, oldFoot, t.corner), true},
      {"corner to the new foot on the taller rib", &taller, dim(DimAligned, t.onEdge, t.corner), false},
  };
  for (const Case& c : cases) EXPECT_EQ(dimensionOutdated(c.dim, *c.view), c.outdated) << c.name;
}
