// The cheap test that lets a swept or lofted tool skip the kernel's full shape
// check: it may vouch only for shapes that check passes, and must leave every
// fault that check finds to it, on real sweeps and lofts and on valid ones
// broken on purpose.
#include "model/builders/SkinCheck.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Plane.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using tvk::model::evidentlyValidSkin;

namespace {

TopoDS_Wire polyline(const std::vector<gp_Pnt>& points, bool closed = false) {
  BRepBuilderAPI_MakePolygon p;
  for (const gp_Pnt& q : points) p.Add(q);
  if (closed) p.Close();
  return p.Wire();
}

TopoDS_Wire polygon(const std::vector<gp_Pnt>& points) {
  return polyline(points, true);
}

TopoDS_Wire circle(const gp_Pnt& centre, double r) {
  return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, gp::DZ()), r))).Wire();
}

// A w × h rectangle centred on the Z axis at height z, turned by `turn`.
TopoDS_Wire rectangle(double w, double h, double z = 0, double turn = 0) {
  std::vector<gp_Pnt> p;
  for (const auto& [x, y] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
    p.emplace_back(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn), z);
  return polygon(p);
}

TopoDS_Wire regularPolygon(int n, double r, double z) {
  std::vector<gp_Pnt> p;
  for (int i = 0; i < n; ++i)
    p.emplace_back(r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n), z);
  return polygon(p);
}

TopoDS_Wire spline(const std::vector<gp_Pnt>& points) {
  TColgp_Array1OfPnt a(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) a(static_cast<int>(i) + 1) = points[i];
  return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(a).Curve())).Wire();
}

// A closed B-spline blob in the XY plane.
TopoDS_Wire blob() {
  const double r[] = {10, 6, 11, 5, 9, 7};
  TColgp_Array1OfPnt a(1, 7);
  for (int i = 0; i < 6; ++i)
    a(i + 1) = gp_Pnt(r[i] * std::cos(M_PI * i / 3), r[i] * std::sin(M_PI * i / 3), 0);
  a(7) = a(1);
  return BRepBuilderAPI_MakeWire(
             BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(a, 3, 8, GeomAbs_C2, 1e-6).Curve()))
      .Wire();
}

TopoDS_Wire line(const gp_Pnt& a, const gp_Pnt& b) {
  return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(a, b)).Wire();
}

// A quarter arc of radius r from the origin, starting along +Z, bending to +X.
TopoDS_Wire quarterArc(double r) {
  const double s = std::sqrt(0.5);
  return BRepBuilderAPI_MakeWire(
             BRepBuilderAPI_MakeEdge(
                 GC_MakeArcOfCircle(gp_Pnt(0, 0, 0), gp_Pnt(r - r * s, 0, r * s), gp_Pnt(r, 0, r)).Value()))
      .Wire();
}

// The profile's boundary as a face made from it gives it, then swept as the
// sweep feature does.
TopoDS_Shape sweep(const TopoDS_Wire& profile, const TopoDS_Wire& path, bool frenet = false) {
  BRepOffsetAPI_MakePipeShell pipe(path);
  pipe.SetMode(frenet ? Standard_True : Standard_False);
  pipe.Add(BRepTools::OuterWire(BRepBuilderAPI_MakeFace(profile, Standard_True).Face()), Standard_False,
           Standard_True);
  pipe.Build();
  if (!pipe.IsDone()) return {};
  pipe.MakeSolid();
  return pipe.Shape();
}

// Lofted as the loft feature does.
TopoDS_Shape loft(const std::vector<TopoDS_Wire>& sections, bool ruled) {
  BRepOffsetAPI_ThruSections maker(Standard_True, ruled, 1e-6);
  maker.CheckCompatibility(Standard_True);
  for (const TopoDS_Wire& w : sections)
    maker.AddWire(TopoDS::Wire(
        BRepBuilderAPI_Copy(BRepTools::OuterWire(BRepBuilderAPI_MakeFace(w, Standard_True).Face()),
                            Standard_False)
            .Shape()));
  maker.Build();
  return maker.IsDone() ? maker.Shape() : TopoDS_Shape();
}

enum class Expect { Vouched, Faulty, Either };

struct Case {
  const char* name;
  std::function<TopoDS_Shape()> make;
  Expect expect;
};

const gp_Pnt origin(0, 0, 0);

std::vector<Case> cases() {
  return {
      // What sketches of circles, rectangles and polygons swept or lofted give.
      {"disc along a line",
       [] {
         return sweep(circle(origin, 10), line(origin, {0, 0, 100}));
       },
       Expect::Vouched},
      {"rectangle along a line",
       [] {
         return sweep(rectangle(20, 10), line(origin, {0, 0, 100}));
       },
       Expect::Vouched},
      {"disc along a wide arc", [] { return sweep(circle(origin, 10), quarterArc(50)); }, Expect::Vouched},
      {"disc along an arc tighter than itself", [] { return sweep(circle(origin, 10), quarterArc(5)); },
       Expect::Vouched},
      {"hexagon around a whole circle",
       [] {
         return sweep(
             regularPolygon(6, 5, 0),
             BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2({30, 0, 0}, gp::DY()), 30)))
                 .Wire());
       },
       Expect::Vouched},
      {"squares 20 to 10 ruled",
       [] {
         return loft({rectangle(20, 20), rectangle(10, 10, 50)}, true);
       },
       Expect::Vouched},
      {"squares 20 to 10 smooth",
       [] {
         return loft({rectangle(20, 20), rectangle(10, 10, 50)}, false);
       },
       Expect::Vouched},
      {"square twisted by 170° ruled",
       [] {
         return loft({rectangle(20, 20), rectangle(20, 20, 5, 170 * M_PI / 180)}, true);
       },
       Expect::Vouched},
      {"triangle to hexagon smooth",
       [] {
         return loft({regularPolygon(3, 10, 0), regularPolygon(6, 10, 30)}, false);
       },
       Expect::Vouched},
      {"disc to a disc far aside",
       [] {
         return loft({circle(origin, 10), circle({80, 0, 5}, 10)}, false);
       },
       Expect::Vouched},
      // Real faults of the builders: a side or a cap whose boundary crosses
      // itself, and a shell folded over at a corner of the path.
      {"rectangle along an arc tighter than itself", [] { return sweep(rectangle(20, 10), quarterArc(3)); },
       Expect::Faulty},
      {"the same with the Frenet trihedron", [] { return sweep(rectangle(20, 10), quarterArc(3), true); },
       Expect::Faulty},
      {"rectangle around a right-angled corner",
       [] {
         return sweep(rectangle(20, 10), polyline({origin, {0, 0, 50}, {50, 0, 50}}));
       },
       Expect::Faulty},
      {"disc around a right-angled corner",
       [] {
         return sweep(circle(origin, 10), polyline({origin, {0, 0, 50}, {50, 0, 50}}));
       },
       Expect::Either},
      {"rectangle along a tight spline",
       [] {
         return sweep(rectangle(20, 10), spline({origin, {0, 0, 10}, {8, 0, 12}, {8, 0, 2}, {20, 0, 0}}));
       },
       Expect::Faulty},
      {"profile touching itself",
       [] {
         return sweep(polygon({origin, {20, 0, 0}, {20, 20, 0}, {10, 0, 0}, {0, 20, 0}}),
                      line(origin, {0, 0, 50}));
       },
       Expect::Faulty},
      {"spline blob to a square smooth",
       [] {
         return loft({blob(), rectangle(10, 10, 30)}, false);
       },
       Expect::Faulty},
      // Valid, left to the full check or vouched for: either way no fault
      // may be vouched for.
      {"disc along a spline",
       [] {
         return sweep(blob(), spline({origin, {5, 0, 30}, {-10, 0, 60}, {0, 0, 100}}));
       },
       Expect::Either},
      {"square to disc smooth",
       [] {
         return loft({rectangle(20, 20), circle({0, 0, 40}, 8)}, false);
       },
       Expect::Either},
      {"square to disc ruled",
       [] {
         return loft({rectangle(20, 20), circle({0, 0, 40}, 8)}, true);
       },
       Expect::Either},
      {"sections in one plane",
       [] {
         return loft({rectangle(20, 20), rectangle(10, 10)}, true);
       },
       Expect::Either},
  };
}

TEST(SkinCheck, VouchesOnlyForShapesTheKernelsCheckPasses) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const TopoDS_Shape shape = c.make();
    if (shape.IsNull()) {
      EXPECT_EQ(c.expect, Expect::Either) << "the builder gave nothing";
      continue;
    }
    const bool valid = BRepCheck_Analyzer(shape).IsValid();
    const bool vouched = evidentlyValidSkin(shape);
    if (vouched) {
      EXPECT_TRUE(valid);
    }
    if (c.expect == Expect::Vouched) {
      EXPECT_TRUE(vouched);
    }
    if (c.expect == Expect::Faulty) {
      EXPECT_FALSE(valid);
      EXPECT_FALSE(vouched);
    }
  }
}

// A deep copy of the solid, its faces put back into a new shell: one of them
// left out or turned over where asked, and `change` applied to the copy first.
TopoDS_Shape rebuilt(const TopoDS_Shape& solid, const std::function<void(const TopoDS_Shape&)>& change,
                     int leftOut = -1, int turned = -1) {
  const TopoDS_Shape copy = BRepBuilderAPI_Copy(solid).Shape();
  if (change) change(copy);
  BRep_Builder b;
  TopoDS_Shell shell;
  b.MakeShell(shell);
  int i = 0;
  for (TopExp_Explorer f(copy, TopAbs_FACE); f.More(); f.Next(), ++i)
    if (i != leftOut) b.Add(shell, i == turned ? f.Current().Reversed() : f.Current());
  shell.Closed(BRep_Tool::IsClosed(shell));
  TopoDS_Solid out;
  b.MakeSolid(out);
  b.Add(out, shell);
  return out;
}

// The first edge of the shape on a face that is no plane, with that face.
std::pair<TopoDS_Edge, TopoDS_Face> edgeOnASide(const TopoDS_Shape& shape) {
  for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face& face = TopoDS::Face(f.Current());
    if (!Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face)).IsNull()) continue;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
      if (!BRep_Tool::IsClosed(edge, face)) return {edge, face};
    }
  }
  return {};
}

TEST(SkinCheck, LeavesFaultsMadeOnPurposeToTheFullCheck) {
  const std::pair<const char*, TopoDS_Shape> shapes[] = {
      {"disc along a line", sweep(circle(origin, 10), line(origin, {0, 0, 100}))},
      {"squares ruled", loft({rectangle(20, 20), rectangle(10, 10, 50)}, true)},
  };
  BRep_Builder b;
  struct Fault {
    const char* name;
    std::function<void(const TopoDS_Shape&)> change;
    int leftOut = -1, turned = -1;
  };
  const Fault faults[] = {
      {"a face turned over", nullptr, -1, 1},
      {"a face left out", nullptr, 0, -1},
      {"a vertex moved off its edges",
       [&](const TopoDS_Shape& s) {
         const TopoDS_Vertex v = TopoDS::Vertex(TopExp_Explorer(s, TopAbs_VERTEX).Current());
         b.UpdateVertex(v, BRep_Tool::Pnt(v).Translated(gp_Vec(0.05, 0.05, 0)), BRep_Tool::Tolerance(v));
       }},
      {"an edge no longer same-parameter",
       [&](const TopoDS_Shape& s) {
         b.SameParameter(TopoDS::Edge(TopExp_Explorer(s, TopAbs_EDGE).Current()), false);
       }},
      {"a side's curve moved off its edge",
       [&](const TopoDS_Shape& s) {
         const auto [edge, face] = edgeOnASide(s);
         double first, last;
         const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, first, last);
         const Handle(Geom2d_Curve) moved =
             Handle(Geom2d_Curve)::DownCast(pc->Translated(gp_Vec2d(0.01, 0.01)));
         b.UpdateEdge(edge, moved, face, BRep_Tool::Tolerance(edge));
       }},
      // Curves that keep the forms the check bounds in closed form (lines,
      // circles, parameter lines), but apart by far more than the tolerance.
      {"a side's curve slid along itself",
       [&](const TopoDS_Shape& s) {
         const auto [edge, face] = edgeOnASide(s);
         double first, last;
         const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, first, last);
         gp_Pnt2d start;
         gp_Vec2d along;
         pc->D1(first, start, along);
         const Handle(Geom2d_Curve) slid =
             Handle(Geom2d_Curve)::DownCast(pc->Translated(along.Normalized() * 1e-4));
         b.UpdateEdge(edge, slid, face, BRep_Tool::Tolerance(edge));
       }},
      {"an edge's own curve moved off its faces",
       [&](const TopoDS_Shape& s) {
         const TopoDS_Edge edge = edgeOnASide(s).first;
         double first, last;
         const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
         b.UpdateEdge(edge, Handle(Geom_Curve)::DownCast(curve->Translated(gp_Vec(1e-4, 1e-4, 0))),
                      BRep_Tool::Tolerance(edge));
       }},
  };
  for (const auto& [shapeName, shape] : shapes) {
    SCOPED_TRACE(shapeName);
    ASSERT_FALSE(shape.IsNull());
    // Copied and put together again unchanged, it is still vouched for.
    EXPECT_TRUE(evidentlyValidSkin(rebuilt(shape, nullptr)));
    for (const Fault& f : faults) {
      SCOPED_TRACE(f.name);
      const TopoDS_Shape broken = rebuilt(shape, f.change, f.leftOut, f.turned);
      EXPECT_FALSE(BRepCheck_Analyzer(broken).IsValid());
      EXPECT_FALSE(evidentlyValidSkin(broken));
    }
  }
}

}  // namespace
