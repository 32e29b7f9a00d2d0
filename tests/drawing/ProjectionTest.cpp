// Projection of shapes into standard views, checked against closed-form
// line work of boxes and cylinders.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <HLRBRep_PolyHLRToShape.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_DivideByZero.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "drawing/Projection.h"
#include "drawing/ProjectionDetail.h"
#include "tests/support/DrawingShapes.h"
#include "tests/support/HostileFiles.h"

using namespace tvk::drawing;
using namespace tvk::test;

namespace {

TopoDS_Shape box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

int count(const ViewProjection& p, int lineClass) {
  return static_cast<int>(std::count_if(p.lines.begin(), p.lines.end(),
                                        [&](const ViewLine& l) { return l.lineClass == lineClass; }));
}

std::vector<ViewLine> ofClass(const ViewProjection& p, int lineClass) {
  std::vector<ViewLine> out;
  for (const ViewLine& l : p.lines)
    if (l.lineClass == lineClass) out.push_back(l);
  return out;
}

bool near(P2 a, P2 b, double tol = 1e-6) {
  return std::hypot(a.x - b.x, a.y - b.y) < tol;
}

// The edge of a 40 × 30 × 20 box from (0, 0, 20) to (40, 0, 20) rounded.
TopoDS_Shape frontTopEdgeRounded(const TopoDS_Shape& shape, double radius) {
  BRepFilletAPI_MakeFillet fillet(shape);
  for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(e)), b = BRep_Tool::Pnt(TopExp::LastVertex(e));
    if (std::abs(a.Y()) < 1e-9 && std::abs(b.Y()) < 1e-9 && std::abs(a.Z() - 20) < 1e-9 &&
        std::abs(b.Z() - 20) < 1e-9)
      fillet.Add(radius, e);
  }
  return fillet.Shape();
}

// A box with a bore and its front top edge rounded: a seam, curved faces and
// a smooth edge the polygonal removal leaves out.
TopoDS_Shape holedRoundedBox() {
  return frontTopEdgeRounded(
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 30, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
          .Shape(),
      4);
}

// A regular polygon of n corners around the z axis at height z.
TopoDS_Wire polygonWire(int n, double r, double z, double turn) {
  BRepBuilderAPI_MakePolygon p;
  for (int k = 0; k < n; ++k)
    p.Add(gp_Pnt(r * std::cos(turn + 2 * M_PI * k / n), r * std::sin(turn + 2 * M_PI * k / n), z));
  p.Close();
  return p.Wire();
}

}  // namespace

TEST(Projection, ViewNamesAndFrames) {
  EXPECT_EQ(viewTypeName(0), QStringLiteral("Vorderansicht"));
  EXPECT_EQ(viewTypeName(3), QStringLiteral("Seitenansicht von links"));
  EXPECT_EQ(viewTypeName(5), QStringLiteral("Rückansicht"));
  EXPECT_EQ(viewTypeName(6), QStringLiteral("Isometrie"));
  EXPECT_TRUE(viewTypeName(7).isNull());
  EXPECT_TRUE(viewTypeName(-1).isNull());
  // Each frame is right-handed with up = N × X, as a drafter's first-angle
  // views demand: the front view looks along +y with z up, the left side view
  // shows -y to the right.
  struct Case {
    int type;
    gp_Dir up;
  };
  for (const Case& c : {Case{0, gp_Dir(0, 0, 1)}, Case{1, gp_Dir(0, 1, 0)}, Case{2, gp_Dir(0, -1, 0)},
                        Case{3, gp_Dir(0, 0, 1)}, Case{4, gp_Dir(0, 0, 1)}, Case{5, gp_Dir(0, 0, 1)},
                        Case{6, gp_Dir(-1, 1, 2)}}) {
    EXPECT_TRUE(viewAxes(c.type).YDirection().IsEqual(c.up, 1e-12)) << c.type;
  }
}

TEST(Projection, BoxFrontViewIsItsOutline) {
  const TopoDS_Shape shape = box(0, 0, 0, 100, 50, 20);
  const ViewProjection p = projectView(shape, ViewFront, false, true);
  ASSERT_EQ(p.lines.size(), 4u);
  for (const ViewLine& l : p.lines) {
    EXPECT_EQ(l.lineClass, LineVisible);
    EXPECT_EQ(l.points.size(), 2u);
    EXPECT_FALSE(l.arc);
  }
  EXPECT_EQ(p.vertices.size(), 8u);
  EXPECT_EQ(p.midpoints.size(), 4u);
  EXPECT_NEAR(p.min.x, 0, 1e-9);
  EXPECT_NEAR(p.min.y, 0, 1e-9);
  EXPECT_NEAR(p.max.x, 100, 1e-9);
  EXPECT_NEAR(p.max.y, 20, 1e-9);

  // The polygonal path draws the same rectangle.
  const ViewProjection poly = projectView(shape, ViewFront, false, false);
  EXPECT_EQ(count(poly, LineVisible), static_cast<int>(poly.lines.size()));
  EXPECT_NEAR(poly.max.x - poly.min.x, 100, 1e-6);
  EXPECT_NEAR(poly.max.y - poly.min.y, 20, 1e-6);

  const ViewProjection none = projectView(TopoDS_Shape(), ViewFront, true, true);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.min.x, 1e18);
  EXPECT_EQ(none.max.y, -1e18);

  TopoDS_Compound empty;
  BRep_Builder().MakeCompound(empty);
  const ViewProjection noEdges = projectView(empty, ViewFront, true, true);
  EXPECT_TRUE(noEdges.lines.empty());
  EXPECT_EQ(noEdges.min.x, 0);
  EXPECT_EQ(noEdges.max.x, 0);
  EXPECT_EQ(noEdges.min.y, 0);
  EXPECT_EQ(noEdges.max.y, 0);

  const ViewProjection top = projectView(shape, ViewTop, true, true);
  for (int type : {7, -1}) {
    const ViewProjection other = projectView(shape, type, true, true);
    ASSERT_EQ(other.lines.size(), top.lines.size()) << type;
    EXPECT_NEAR(other.max.y, 50, 1e-9) << type;
  }
}

TEST(Projection, CylinderCircleCrossAndAxis) {
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(4, 10).Shape();

  const ViewProjection top = projectView(cylinder, ViewTop, false, true);
  ASSERT_EQ(top.circles.size(), 1u);
  EXPECT_NEAR(top.circles[0].radius, 4, 1e-9);
  const std::vector<ViewLine> circles = ofClass(top, LineVisible);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(circles[0].arc);
  EXPECT_EQ(circles[0].startAngle, 0);
  EXPECT_EQ(circles[0].endAngle, 360);
  // Half length r + min(0.3 r + 1, 3) = 4 + 2.2.
  const std::vector<ViewLine> cross = ofClass(top, LineCentre);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_TRUE(near(cross[0].points[0], {-6.2, 0}) && near(cross[0].points[1], {6.2, 0}));
  EXPECT_TRUE(near(cross[1].points[0], {0, -6.2}) && near(cross[1].points[1], {0, 6.2}));
  EXPECT_NEAR(top.min.x, -4, 1e-9);
  EXPECT_NEAR(top.max.y, 4, 1e-9);

  // The kernel draws a seam lying on an outline as a sharp edge; turned by
  // 45°, the seam stays off both outlines.
  const TopoDS_Shape turned =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 1, 0)), 4, 10).Shape();
  const ViewProjection front = projectView(turned, ViewFront, true, true);
  EXPECT_EQ(count(front, LineSilhouette), 2);
  EXPECT_TRUE(front.circles.empty());
  // The axis overshoots by min(0.15 h, 3) = 1.5 at both ends.
  const std::vector<ViewLine> axis = ofClass(front, LineCentre);
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_TRUE(near(axis[0].points[0], {0, -1.5}));
  EXPECT_TRUE(near(axis[0].points[1], {0, 11.5}));

  // Concentric circles share one cross sized by the larger.
  const TopoDS_Shape ring =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeCylinder(10, 2).Shape(), BRepPrimAPI_MakeCylinder(5, 2).Shape())
          .Shape();
  const std::vector<ViewLine> ringCross = ofClass(projectView(ring, ViewTop, false, true), LineCentre);
  ASSERT_EQ(ringCross.size(), 2u);
  EXPECT_TRUE(near(ringCross[0].points[0], {-13, 0}));
  EXPECT_TRUE(near(ringCross[1].points[1], {0, 13}));

  // A blind hole from below is hidden in the top view: no cross, but its
  // centre stays a snap point.
  const TopoDS_Shape blind =
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 40, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 20, 0), gp_Dir(0, 0, 1)), 5, 10).Shape())
          .Shape();
  const ViewProjection hiddenHole = projectView(blind, ViewTop, true, true);
  EXPECT_EQ(count(hiddenHole, LineCentre), 0);
  EXPECT_GT(count(hiddenHole, LineHidden), 0);
  EXPECT_TRUE(std::any_of(hiddenHole.vertices.begin(), hiddenHole.vertices.end(), [](P2 v) {
    return near(v, {20, 20});
  }));
}

// A chamfer's edge seen along its axis is marked, the diameter it bevels is
// not; a countersink, a cone between the same faces reaching as far again as
// its hole's radius, is a diameter of its own.
TEST(Projection, ChamferEdgesSeenEndOnAreMarked) {
  TopoDS_Shape countersunk = plateShape(40, 40, {{20, 20, 4.5}});
  countersunk = BRepAlgoAPI_Cut(countersunk,
                                BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(20, 20, 1), gp::DZ()), 0, 10, 10).Shape())
                    .Shape();
  struct Case {
    const char* what;
    TopoDS_Shape shape;
    std::vector<std::pair<double, bool>> radii;  // radius, marked
  };
  const Case cases[] = {
      {"flange, outer edge", flangeShape(), {{60, false}, {59, true}, {20, false}, {4.5, false}}},
      {"bore",
       chamferCircles(cutHole(BRepPrimAPI_MakeCylinder(60, 15).Shape(), 0, 0, 20, 0, 15), 20, 15, 1),
       {{60, false}, {21, true}, {20, false}}},
      {"countersink", countersunk, {{9, false}, {4.5, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ViewProjection top = projectView(c.shape, ViewTop, true, true);
    for (const auto& [radius, marked] : c.radii) {
      int found = 0;
      for (const ViewCircle& circle : top.circles)
        if (std::abs(circle.radius - radius) < 1e-6) {
          EXPECT_EQ(circle.chamferEdge, marked) << radius;
          ++found;
        }
      EXPECT_GE(found, 1) << radius;
    }
    // Seen from the side the chamfer is a line: nothing to mark.
    for (const ViewCircle& circle : projectView(c.shape, ViewFront, true, true).circles)
      EXPECT_FALSE(circle.chamferEdge);
  }
}

TEST(Projection, ArcAngleRunsCounterClockwise) {
  // A quarter arc on a circle whose axis points away from the viewer runs
  // clockwise in its parameter, from 0° to -90°.
  const gp_Circ circle(gp_Ax2(gp_Pnt(1, 2, 0), gp_Dir(0, 0, -1), gp_Dir(1, 0, 0)), 3);
  TopoDS_Compound edges;
  BRep_Builder builder;
  builder.MakeCompound(edges);
  builder.Add(edges, BRepBuilderAPI_MakeEdge(circle, 0, M_PI / 2).Edge());
  builder.Add(edges, BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2)).Edge());
  ViewProjection p;
  edgesToPolylines(edges, LineVisible, p);
  ASSERT_EQ(p.lines.size(), 2u);
  const ViewLine& arc = p.lines[0];
  EXPECT_TRUE(arc.arc);
  EXPECT_NEAR(arc.startAngle, -90, 1e-9);
  EXPECT_NEAR(arc.endAngle, 0, 1e-9);
  EXPECT_TRUE(near(arc.points.front(), {4, 2}));  // parameter order kept
  EXPECT_TRUE(near(arc.points.back(), {1, -1}));
  for (const P2& q : arc.points) EXPECT_NEAR(std::hypot(q.x - 1, q.y - 2), 3, 0.05);
  // Only the full circle is a ViewCircle; both centres are snap points.
  ASSERT_EQ(p.circles.size(), 1u);
  EXPECT_NEAR(p.circles[0].radius, 2, 1e-12);
  EXPECT_EQ(p.vertices.size(), 6u);
  EXPECT_TRUE(near(p.vertices[0], {1, 2}));
  EXPECT_NEAR(p.min.x, -2, 1e-9);
}

TEST(Projection, IsometricViewsAndTangentEdges) {
  const TopoDS_Shape holed =
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 30, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
          .Shape();
  for (bool exact : {true, false}) {
    const ViewProjection iso = projectView(holed, ViewIso, true, exact);
    EXPECT_GT(iso.lines.size(), 0u);
    EXPECT_EQ(count(iso, LineHidden), 0) << exact;
    EXPECT_EQ(count(iso, LineCentre), 0) << exact;
  }

  // A box with its front top edge filleted: the fillet's tangent edge on the
  // front face runs from (0, 0, 15) to (40, 0, 15).
  const TopoDS_Shape rounded = frontTopEdgeRounded(box(0, 0, 0, 40, 30, 20), 5);
  const gp_Ax2 frame = viewAxes(ViewIso);
  const auto view = [&](gp_Pnt p) {
    return P2{p.XYZ().Dot(frame.XDirection().XYZ()), p.XYZ().Dot(frame.YDirection().XYZ())};
  };
  const P2 a = view(gp_Pnt(0, 0, 15)), b = view(gp_Pnt(40, 0, 15));
  const auto onTangentEdge = [&](const ViewProjection& p) {
    return std::any_of(p.lines.begin(), p.lines.end(), [&](const ViewLine& l) {
      if (l.lineClass != LineVisible) return false;
      const P2 m{(l.points.front().x + l.points.back().x) / 2, (l.points.front().y + l.points.back().y) / 2};
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const double t = ((m.x - a.x) * (b.x - a.x) + (m.y - a.y) * (b.y - a.y)) / (len * len);
      const double off = std::abs((m.x - a.x) * (b.y - a.y) - (m.y - a.y) * (b.x - a.x)) / len;
      return off < 1e-3 && t > 0.01 && t < 0.99;
    });
  };
  EXPECT_TRUE(onTangentEdge(projectView(rounded, ViewIso, true, true)));
  EXPECT_FALSE(onTangentEdge(projectView(rounded, ViewIso, true, false)));
}

TEST(Projection, PolygonalPathLeavesTheModelUnmeshed) {
  const TopoDS_Shape shape =
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 30, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
          .Shape();
  const ViewProjection p = projectView(shape, ViewFront, true, false);
  EXPECT_GT(count(p, LineHidden), 0);
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    TopLoc_Location loc;
    EXPECT_TRUE(BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc).IsNull());
  }
}

TEST(Projection, TopologyCopyMeshesLikeTheModelItself) {
  // Shared sub-shapes placed twice, one instance reversed, a seam on the
  // bore, and a fillet whose smooth edge the polygonal removal must leave out:
  // the copy's mesh must give exactly what meshing the model in place gives.
  const TopoDS_Shape rounded = holedRoundedBox();
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(60, 10, 5));
  TopoDS_Compound model;
  BRep_Builder builder;
  builder.MakeCompound(model);
  builder.Add(model, rounded);
  builder.Add(model, rounded.Moved(TopLoc_Location(shift)).Reversed());

  const TopoDS_Shape copy = detail::copyTopology(model);
  EXPECT_FALSE(copy.IsPartner(model));
  // As much sharing as in the model: each edge between two faces once.
  for (const TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
    TopTools_IndexedMapOfShape ofModel, ofCopy;
    TopExp::MapShapes(model, kind, ofModel);
    TopExp::MapShapes(copy, kind, ofCopy);
    EXPECT_EQ(ofModel.Extent(), ofCopy.Extent()) << kind;
  }
  const std::vector<int> types{ViewFront, ViewIso, ViewTop};
  std::vector<ViewProjection> viaCopy;
  for (int type : types) viaCopy.push_back(projectView(model, type, true, false));
  // Neither the faces nor the edges of the model got a mesh.
  for (TopExp_Explorer ex(model, TopAbs_FACE); ex.More(); ex.Next()) {
    TopLoc_Location loc;
    EXPECT_TRUE(BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc).IsNull());
  }
  for (TopExp_Explorer ex(model, TopAbs_EDGE); ex.More(); ex.Next()) {
    TopLoc_Location loc;
    Handle(Poly_PolygonOnTriangulation) polygon;
    Handle(Poly_Triangulation) triangulation;
    BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(ex.Current()), polygon, triangulation, loc);
    EXPECT_TRUE(polygon.IsNull());
    EXPECT_TRUE(BRep_Tool::Polygon3D(TopoDS::Edge(ex.Current()), loc).IsNull());
  }
  detail::ProjectOptions inPlace;
  inPlace.inPlace = true;
  for (std::size_t v = 0; v < types.size(); ++v) {
    const ViewProjection ofModel = detail::projectView(model, types[v], true, false, inPlace);
    const ViewProjection& p = viaCopy[v];
    ASSERT_EQ(p.lines.size(), ofModel.lines.size()) << types[v];
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
      EXPECT_EQ(p.lines[i].lineClass, ofModel.lines[i].lineClass);
      ASSERT_EQ(p.lines[i].points.size(), ofModel.lines[i].points.size());
      for (std::size_t k = 0; k < p.lines[i].points.size(); ++k)
        EXPECT_TRUE(near(p.lines[i].points[k], ofModel.lines[i].points[k], 1e-12));
    }
  }
}

namespace {

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool samePoints(const std::vector<P2>& a, const std::vector<P2>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](P2 p, P2 q) {
           return sameBits(p.x, q.x) && sameBits(p.y, q.y);
         });
}

// Everything the hidden-line step puts into a view, to the last bit; the
// centre lines that follow it are left out.
void expectSameLines(const ViewProjection& expected, const ViewProjection& actual, const std::string& what) {
  const auto edgeLines = [](const ViewProjection& p) {
    std::vector<const ViewLine*> lines;
    for (const ViewLine& l : p.lines)
      if (l.lineClass != LineCentre) lines.push_back(&l);
    return lines;
  };
  const std::vector<const ViewLine*> want = edgeLines(expected), got = edgeLines(actual);
  ASSERT_EQ(want.size(), got.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(want[i]->lineClass, got[i]->lineClass) << what << " line " << i;
    ASSERT_TRUE(samePoints(want[i]->points, got[i]->points)) << what << " line " << i;
  }
  EXPECT_TRUE(samePoints(expected.vertices, actual.vertices)) << what;
  EXPECT_TRUE(samePoints(expected.midpoints, actual.midpoints)) << what;
  EXPECT_TRUE(samePoints({expected.min, expected.max}, {actual.min, actual.max})) << what;
  EXPECT_EQ(expected.circles.size(), actual.circles.size()) << what;
}

// The kernel's own polygonal result, its compounds converted edge by edge:
// a copy meshed as the polygonal path meshes, removal, visible, outline,
// hidden and hidden outline compounds.
ViewProjection kernelCompounds(const TopoDS_Shape& shape, int type, bool hidden) {
  const TopoDS_Shape copy = detail::copyTopology(shape);
  IMeshTools_Parameters params;
  params.Deflection = detail::meshDeflection(shape, 0.05);
  params.Angle = 0.3;
  params.InParallel = true;
  BRepMesh_IncrementalMesh(copy, params);
  Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
  algo->Load(copy);
  algo->Projector(HLRAlgo_Projector(viewAxes(type)));
  algo->Update();
  HLRBRep_PolyHLRToShape result;
  result.Update(algo);
  ViewProjection out;
  edgesToPolylines(result.VCompound(), LineVisible, out);
  edgesToPolylines(result.OutLineVCompound(), LineSilhouette, out);
  if (hidden && type != ViewIso) {
    edgesToPolylines(result.HCompound(), LineHidden, out);
    edgesToPolylines(result.OutLineHCompound(), LineHidden, out);
  }
  return out;
}

}  // namespace

TEST(Projection, PolygonalLinesAreTheKernelsResultCompoundsConverted) {
  // The polygonal path reads the removal's segments without the edges the
  // kernel would make of them: its lines, snap points and box must be those
  // of the kernel's compounds, converted edge by edge, to the last bit, in
  // the same order. Plane and curved faces, bores seen from the side and
  // end-on, a fillet's smooth edge, silhouettes across curved faces (the
  // outline compounds), spline faces.
  TopoDS_Shape ring = BRepPrimAPI_MakeCylinder(20, 10).Shape();
  for (const double x : {-10.0, 10.0})
    ring = BRepAlgoAPI_Cut(ring,
                           BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 0, -1), gp_Dir(0, 0, 1)), 4, 12).Shape())
               .Shape();
  BRepOffsetAPI_ThruSections loft(true, false);
  loft.AddWire(polygonWire(6, 5, 0, 0));
  loft.AddWire(polygonWire(6, 3, 8, 0.3));
  loft.AddWire(polygonWire(6, 4.5, 16, 0.6));
  const std::vector<std::pair<const char*, TopoDS_Shape>> shapes{
      {"box", box(0, 0, 0, 40, 30, 20)},
      {"ring with bores", ring},
      {"holed rounded box", holedRoundedBox()},
      {"sphere", BRepPrimAPI_MakeSphere(gp_Pnt(5, 5, 5), 10).Shape()},
      {"loft", loft.Shape()}};
  for (const auto& [name, shape] : shapes)
    for (const int type : {int(ViewFront), int(ViewTop), int(ViewIso)})
      for (const bool hidden : {true, false}) {
        const std::string what =
            std::string(name) + " view " + std::to_string(type) + (hidden ? " hidden" : "");
        const ViewProjection expected = kernelCompounds(shape, type, hidden);
        ASSERT_GT(expected.lines.size(), 3u) << what;
        expectSameLines(expected, projectView(shape, type, hidden, false), what);
      }
}

TEST(Projection, PolygonalPathKeepsTheModelsOwnMesh) {
  // The 3D view's mesh, coarser or finer than the drawing's: the view's lines
  // are those of the unmeshed part, and every face and edge keeps the very
  // mesh it had.
  const TopoDS_Shape unmeshed = holedRoundedBox();
  const ViewProjection expected = projectView(unmeshed, ViewFront, true, false);
  ASSERT_GT(count(expected, LineHidden), 0);
  for (const double deflection : {2.0, 0.01}) {
    const TopoDS_Shape shape = holedRoundedBox();
    BRepMesh_IncrementalMesh(shape, deflection, false, 0.5, false);
    std::vector<const Poly_Triangulation*> faces;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
      TopLoc_Location loc;
      faces.push_back(BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc).get());
      ASSERT_NE(faces.back(), nullptr);
    }
    std::vector<const Poly_PolygonOnTriangulation*> edges;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
      for (TopExp_Explorer ex(face.Current(), TopAbs_EDGE); ex.More(); ex.Next()) {
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) triangulation =
            BRep_Tool::Triangulation(TopoDS::Face(face.Current()), loc);
        edges.push_back(
            BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(ex.Current()), triangulation, loc).get());
        ASSERT_NE(edges.back(), nullptr);
      }
    const ViewProjection p = projectView(shape, ViewFront, true, false);
    expectSameLines(expected, p, "mesh " + std::to_string(deflection));
    std::size_t i = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
      TopLoc_Location loc;
      EXPECT_EQ(BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc).get(), faces[i++]) << deflection;
    }
    i = 0;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
      for (TopExp_Explorer ex(face.Current(), TopAbs_EDGE); ex.More(); ex.Next()) {
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) triangulation =
            BRep_Tool::Triangulation(TopoDS::Face(face.Current()), loc);
        EXPECT_EQ(BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(ex.Current()), triangulation, loc).get(),
                  edges[i++])
            << deflection;
      }
  }
}

TEST(Projection, StraightEdgesConvertAsTheirCurveAdaptorEvaluates) {
  // Straight result edges are converted without a curve adaptor: their end
  // points must be the adaptor's to the last bit, for the exact removal's 3D
  // lines and the polygonal removal's lines on the plane, located or not.
  const TopoDS_Shape holed =
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 30, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
          .Shape();
  BRepMesh_IncrementalMesh(holed, 0.05, false, 0.3, false);
  const HLRAlgo_Projector projector(viewAxes(ViewIso));
  Handle(HLRBRep_PolyAlgo) poly = new HLRBRep_PolyAlgo();
  poly->Load(holed);
  poly->Projector(projector);
  poly->Update();
  HLRBRep_PolyHLRToShape polyResult;
  polyResult.Update(poly);
  Handle(HLRBRep_Algo) exact = new HLRBRep_Algo();
  exact->Add(holed, 0);
  exact->Projector(projector);
  exact->Update();
  exact->Hide();
  HLRBRep_HLRToShape exactResult(exact);
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(3, -2, 0));
  const TopoDS_Shape polyEdges = polyResult.VCompound();
  for (const TopoDS_Shape& edges :
       {polyEdges, polyEdges.Moved(TopLoc_Location(shift)), exactResult.VCompound()}) {
    ViewProjection p;
    edgesToPolylines(edges, LineVisible, p);
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(edges, TopAbs_EDGE, map);
    ASSERT_EQ(p.lines.size(), static_cast<std::size_t>(map.Extent()));
    int straight = 0;
    for (int i = 1; i <= map.Extent(); ++i) {
      const BRepAdaptor_Curve curve(TopoDS::Edge(map(i)));
      if (curve.GetType() != GeomAbs_Line) continue;
      ++straight;
      const gp_Pnt a = curve.Value(curve.FirstParameter()), b = curve.Value(curve.LastParameter());
      const ViewLine& line = p.lines[i - 1];
      ASSERT_EQ(line.points.size(), 2u);
      EXPECT_EQ(line.points[0].x, a.X());
      EXPECT_EQ(line.points[0].y, a.Y());
      EXPECT_EQ(line.points[1].x, b.X());
      EXPECT_EQ(line.points[1].y, b.Y());
    }
    EXPECT_GT(straight, 8);
  }
}

namespace {

detail::Stage failingStage;

void failAt(detail::Stage stage) {
  if (stage == failingStage) throw Standard_Failure("injected");
}

struct HookGuard {
  explicit HookGuard(detail::StageHook hook) { detail::setStageHook(hook); }
  ~HookGuard() { detail::setStageHook(nullptr); }
};

}  // namespace

TEST(Projection, KernelFailuresStayInside) {
  const HookGuard guard(failAt);
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(4, 10).Shape();
  const TopoDS_Shape cube = box(-10, -10, -10, 10, 10, 10);
  for (bool exact : {true, false}) {
    failingStage = detail::Stage::HiddenLines;
    const ViewProjection noHlr = projectView(cylinder, ViewFront, true, exact);
    ASSERT_EQ(noHlr.lines.size(), 1u);
    EXPECT_EQ(noHlr.lines[0].lineClass, LineCentre);

    failingStage = detail::Stage::CentreLines;
    const ViewProjection noCentre = projectView(cylinder, ViewTop, true, exact);
    EXPECT_EQ(count(noCentre, LineCentre), 0);
    EXPECT_GT(noCentre.lines.size(), 0u);
  }

  failingStage = detail::Stage::Cut;
  EXPECT_TRUE(sectionCut(cube, ViewFront).IsSame(cube));

  failingStage = detail::Stage::Hatch;
  ViewProjection p = projectView(cube, ViewFront, false, true);
  const std::size_t before = p.lines.size();
  hatchSection(p, cube, ViewFront, 3);
  EXPECT_EQ(p.lines.size(), before);
}

void divideByZeroAt(detail::Stage stage) {
  if (stage == failingStage) throw Standard_DivideByZero("injected");
}

TEST(Projection, KernelFailuresAreToldWithTheirGermanText) {
  // The kernel's own cause in German ("Division durch null" for its
  // Standard_DivideByZero), behind what the view lacks; the passes that ran
  // keep their lines.
  const HookGuard guard(divideByZeroAt);
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(4, 10).Shape();
  const TopoDS_Shape cube = box(-10, -10, -10, 10, 10, 10);
  const QString cause = QStringLiteral("Geometriefehler: Division durch null");
  failingStage = detail::Stage::Preview;  // a stage plain projections never reach
  for (bool exact : {true, false})
    EXPECT_TRUE(projectView(cylinder, ViewTop, true, exact).failures.isEmpty());

  struct Case {
    detail::Stage stage;
    bool exact;
    int view;  // one where the other passes leave lines
    const char* told;
  };
  for (const Case& c : {Case{detail::Stage::HiddenLines, true, ViewFront, "Kanten der Ansicht fehlen: "},
                        Case{detail::Stage::HiddenLines, false, ViewFront, "Kanten der Ansicht fehlen: "},
                        Case{detail::Stage::CentreLines, true, ViewTop, "Mittellinien fehlen: "}}) {
    failingStage = c.stage;
    const ViewProjection p = projectView(cylinder, c.view, true, c.exact);
    EXPECT_EQ(p.failures, QStringList{QString::fromUtf8(c.told) + cause}) << int(c.stage) << c.exact;
    EXPECT_GT(p.lines.size(), 0u);
  }

  failingStage = detail::Stage::Cut;
  QString message;
  EXPECT_TRUE(sectionCut(cube, ViewFront, &message).IsSame(cube));
  EXPECT_EQ(message, QStringLiteral("Schnitt nicht möglich, die Ansicht zeigt den ganzen Körper: ") + cause);

  failingStage = detail::Stage::Hatch;
  ViewProjection p = projectView(cube, ViewFront, false, true);
  ASSERT_TRUE(p.failures.isEmpty());
  const std::size_t before = p.lines.size();
  hatchSection(p, cube, ViewFront, 3);
  EXPECT_EQ(p.lines.size(), before);
  EXPECT_EQ(p.failures, QStringList{QStringLiteral("Schraffur fehlt: ") + cause});
}

TEST(Projection, MeshDeflectionFollowsTheBoxAtEveryScale) {
  // The polygonal path meshes with max(0.05, 1e-5 · box diagonal); the quick
  // bound that spares measuring most bodies must never be below the box, or
  // a body of some metres would be meshed finer than the rule allows.
  BRepOffsetAPI_ThruSections loft(true, false);
  loft.AddWire(polygonWire(6, 5, 0, 0));
  loft.AddWire(polygonWire(6, 3, 8, 0.3));
  loft.AddWire(polygonWire(6, 4.5, 16, 0.6));
  // Spline sides bulging past their edges, located twice.
  BRepOffsetAPI_ThruSections bulge(true, false);
  bulge.AddWire(polygonWire(4, 5, 0, 0));
  bulge.AddWire(polygonWire(4, 12, 10, 0.4));
  bulge.AddWire(polygonWire(4, 5, 20, 0.8));
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp_Pnt(40, 0, 0), gp_Dir(1, 1, 1)), 0.7);
  turn.SetTranslationPart(gp_Vec(40, -30, 12));
  TopoDS_Compound placed;
  BRep_Builder builder;
  builder.MakeCompound(placed);
  builder.Add(placed, bulge.Shape());
  builder.Add(placed, bulge.Shape().Moved(TopLoc_Location(turn)));
  // A Bezier patch cut to part of its range, a free spline edge and a free
  // vertex far from it.
  TColgp_Array2OfPnt net(1, 3, 1, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) net(i, j) = gp_Pnt(10 * i, 10 * j, i == 2 && j == 2 ? 25 : 0);
  const Handle(Geom_Surface) patch =
      new Geom_RectangularTrimmedSurface(new Geom_BezierSurface(net), 0.2, 0.7, 0.1, 0.9);
  TColgp_Array1OfPnt poles(1, 4);
  poles(1) = gp_Pnt(0, 0, 0);
  poles(2) = gp_Pnt(10, 30, 5);
  poles(3) = gp_Pnt(20, -30, 5);
  poles(4) = gp_Pnt(30, 0, 0);
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0;
  knots(2) = 1;
  TColStd_Array1OfInteger mults(1, 2);
  mults(1) = mults(2) = 4;
  const Handle(Geom_Curve) wave = new Geom_BSplineCurve(poles, knots, mults, 3);
  TopoDS_Compound loose;
  builder.MakeCompound(loose);
  builder.Add(loose, BRepBuilderAPI_MakeFace(patch, 1e-7).Shape());
  builder.Add(loose, BRepBuilderAPI_MakeEdge(wave).Shape());
  builder.Add(loose, BRepBuilderAPI_MakeVertex(gp_Pnt(-40, 25, 60)).Shape());
  const std::vector<TopoDS_Shape> shapes{
      loft.Shape(), placed, loose, BRepPrimAPI_MakeSphere(gp_Pnt(5, 5, 5), 10).Shape(),
      BRepAlgoAPI_Cut(box(0, 0, 0, 40, 30, 20),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5, 20).Shape())
          .Shape()};
  for (std::size_t i = 0; i < shapes.size(); ++i)
    for (const double scale : {1.0, 60.0, 150.0, 250.0, 400.0, 5000.0}) {
      gp_Trsf grow;
      grow.SetScale(gp_Pnt(0, 0, 0), scale);
      const TopoDS_Shape shape = BRepBuilderAPI_Transform(shapes[i], grow, true).Shape();
      const double diagonal = detail::diagonal(shape);
      EXPECT_GE(detail::diagonalBound(shape), diagonal) << i << " " << scale;
      EXPECT_EQ(detail::meshDeflection(shape, 0.05), std::max(0.05, 1e-5 * diagonal)) << i << " " << scale;
    }
}

TEST(Projection, SplineFacesOfTooManyKnotSpansAreRefused) {
  // 141² = 19 881 spans are projected, 142² = 20 164 are not.
  EXPECT_TRUE(projectionRefusal(tvk::test::wavyFace(144)).isEmpty());
  BRep_Builder builder;
  TopoDS_Compound two;
  builder.MakeCompound(two);
  builder.Add(two, BRepPrimAPI_MakeBox(10, 10, 10).Shape());
  builder.Add(two, tvk::test::wavyFace(145));
  EXPECT_EQ(projectionRefusal(two),
            QStringLiteral("Spline-Fläche mit 20.164 Feldern (höchstens 20.000) – zu aufwendig für eine "
                           "Zeichnungsansicht"));
  EXPECT_TRUE(projectionRefusal(BRepPrimAPI_MakeBox(10, 10, 10).Shape()).isEmpty());
}

TEST(Projection, HugeBodiesStayBounded) {
  // A body of 200 km from a file: the fixed tolerances of millimetre parts
  // would ask for millions of points per circle and a mesh beyond memory.
  const TopoDS_Shape huge = BRepPrimAPI_MakeCylinder(1e8, 1e8).Shape();
  for (bool exact : {true, false}) {
    const ViewProjection top = projectView(huge, ViewTop, true, exact);
    ASSERT_FALSE(top.lines.empty());
    for (const ViewLine& l : top.lines) EXPECT_LT(l.points.size(), 20000u);
    EXPECT_NEAR(top.max.x, 1e8, 1e8 * 1e-3);
  }
  ViewProjection hatched;
  hatchSection(hatched, sectionCut(huge, ViewTop), ViewTop, 3);
  EXPECT_LE(hatched.lines.size(), 10000u);
  EXPECT_GT(hatched.lines.size(), 0u);
}
