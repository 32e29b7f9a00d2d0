// Parasolid geometry nodes as kernel geometry, each from one generated node
// (with its helper nodes), checked against closed-form values and the
// kernel's own evaluation.
#include "io/XtGeometry.h"
#include "tests/support/HangGuard.h"
#include "tests/support/XtWriter.h"

#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

using namespace tvk::io;
using namespace tvk::test;

namespace {

// One parsed stream and the build context of one import over it.
struct Built {
  explicit Built(const XtWriter& writer) : stream(parseXtStream(writer.finish())) { ctx.stream = &stream; }
  const XtNode* node(int index) const { return &stream.nodes.at(index); }
  Handle(Geom_Surface) surface(int index) { return xtSurface(ctx, node(index)); }
  Handle(Geom_Curve) curve(int index, bool* forward = nullptr) {
    bool f = true;
    bool approximated = false;
    Handle(Geom_Curve) c = xtCurve(ctx, node(index), f, approximated);
    if (forward) *forward = f;
    return c;
  }
  XtStream stream;
  XtBuildContext ctx;
};

std::string failure(const std::function<void()>& build) {
  try {
    build();
  } catch (const Standard_Failure& e) {
    return std::string("OCCT: ") + e.GetMessageString();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(kein Fehler)";
}

// A straight B_CURVE of degree 1 from a to b.
void segment(XtWriter& w, int index, gp_Pnt a, gp_Pnt b) {
  w.bCurve(index, 1, 3, false, {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()}, {0, 1}, {2, 2});
}

void plane(XtWriter& w, int index, gp_Pnt origin, gp_Vec normal, char sense = '+') {
  w.node(50, index,
         {{"pvec", xtReals({origin.X(), origin.Y(), origin.Z()})},
          {"normal", xtReals({normal.X(), normal.Y(), normal.Z()})},
          {"sense", xtText(std::string(1, sense))}});
}

double distanceTo(const Handle(Geom_Surface) & surface, const gp_Pnt& p) {
  GeomAPI_ProjectPointOnSurf projection(p, surface);
  return projection.NbPoints() > 0 ? projection.LowerDistance() : 1e9;
}

}  // namespace

TEST(XtGeometry, AnalyticSurfaces) {
  XtWriter w;
  w.node(50, 1, {{"pvec", xtReals({1, 2, 3})}});
  w.node(51, 2, {{"axis", xtReals({0, 0, 1})}, {"x_axis", xtReals({0, 0, 5})}, {"radius", xtReals({2})}});
  w.node(52, 3,
         {{"axis", xtReals({0, 1, 0})},
          {"radius", xtReals({3})},
          {"sin_half_angle", xtReals({1e-13})},
          {"cos_half_angle", xtReals({1})}});
  w.node(52, 4,
         {{"axis", xtReals({0, 0, 1})},
          {"radius", xtReals({3})},
          {"sin_half_angle", xtReals({0.5})},
          {"cos_half_angle", xtReals({std::sqrt(0.75)})}});
  Built b(w);
  const auto xy = Handle(Geom_Plane)::DownCast(b.surface(1));
  ASSERT_FALSE(xy.IsNull());
  EXPECT_TRUE(xy->Position().Direction().IsEqual(gp::DZ(), 1e-15));
  EXPECT_LT(xy->Location().Distance(gp_Pnt(1, 2, 3)), 1e-15);
  const auto cylinder = Handle(Geom_CylindricalSurface)::DownCast(b.surface(2));
  ASSERT_FALSE(cylinder.IsNull());
  EXPECT_DOUBLE_EQ(cylinder->Radius(), 2);
  const auto flatCone = Handle(Geom_CylindricalSurface)::DownCast(b.surface(3));
  ASSERT_FALSE(flatCone.IsNull());
  EXPECT_DOUBLE_EQ(flatCone->Radius(), 3);
  EXPECT_TRUE(flatCone->Axis().Direction().IsEqual(gp::DY(), 1e-15));
  // A 30° half angle: at height 1 the radius has grown by tan 30°.
  const Handle(Geom_Surface) cone = b.surface(4);
  EXPECT_LT(distanceTo(cone, gp_Pnt(3 + std::tan(M_PI / 6), 0, 1)), 1e-12);
  EXPECT_TRUE(b.ctx.notes.isEmpty());
}

TEST(XtGeometry, LemonTorusBecomesOrdinaryWithOneNote) {
  XtWriter w;
  for (int index : {1, 2})
    w.node(54, index,
           {{"axis", xtReals({0, 0, 1})}, {"major_radius", xtReals({-2})}, {"minor_radius", xtReals({5})}});
  Built b(w);
  for (int index : {1, 2}) {
    const auto torus = Handle(Geom_ToroidalSurface)::DownCast(b.surface(index));
    ASSERT_FALSE(torus.IsNull());
    EXPECT_DOUBLE_EQ(torus->MajorRadius(), 2);
    EXPECT_DOUBLE_EQ(torus->MinorRadius(), 5);
  }
  EXPECT_EQ(b.ctx.notes, QStringList{"Zitronen-Torus angenähert"});
}

TEST(XtGeometry, OffsetFollowsTheBasisSense) {
  for (char sense : {'+', '-'}) {
    XtWriter w;
    plane(w, 1, gp_Pnt(0, 0, 0), gp_Vec(0, 0, 1), sense);
    // The offset node's own sense does not enter.
    w.node(60, 2, {{"surface", xtInts({1})}, {"offset", xtReals({0.5})}, {"sense", xtText("-")}});
    Built b(w);
    const auto offset = Handle(Geom_OffsetSurface)::DownCast(b.surface(2));
    ASSERT_FALSE(offset.IsNull());
    EXPECT_DOUBLE_EQ(offset->Offset(), sense == '+' ? 0.5 : -0.5);
    EXPECT_NEAR(offset->Value(0, 0).Z(), sense == '+' ? 0.5 : -0.5, 1e-15);
  }
}

TEST(XtGeometry, SurfacesAreSharedPerNode) {
  XtWriter w;
  plane(w, 1, gp_Pnt(0, 0, 0), gp_Vec(0, 0, 1));
  Built b(w);
  EXPECT_EQ(b.surface(1), b.surface(1));
  EXPECT_EQ(b.ctx.surfaceCache.size(), 1u);
}

TEST(XtGeometry, RationalBSurfaceDividesPolesByWeight) {
  XtWriter w;
  // A bilinear patch over the unit square, z = x * y, every weight 2.
  std::vector<double> vertices;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) vertices.insert(vertices.end(), {2.0 * i, 2.0 * j, 2.0 * i * j, 2});
  w.bSurface(1, 1, 1, 2, 2, true, vertices, {0, 1}, {2, 2}, {0, 1}, {2, 2});
  Built b(w);
  const auto patch = Handle(Geom_BSplineSurface)::DownCast(b.surface(1));
  ASSERT_FALSE(patch.IsNull());
  EXPECT_LT(patch->Pole(2, 2).Distance(gp_Pnt(1, 1, 1)), 1e-15);
  EXPECT_LT(patch->Pole(1, 2).Distance(gp_Pnt(0, 1, 0)), 1e-15);
  EXPECT_DOUBLE_EQ(patch->Weight(2, 2), 2);
  EXPECT_LT(patch->Value(0.5, 0.5).Distance(gp_Pnt(0.5, 0.5, 0.25)), 1e-15);
}

TEST(XtGeometry, UnbuildableSurfacesNameTheirReason) {
  XtWriter w;
  w.node(120, 1);
  w.describeType(250, {{"sense", 'c', 1}});
  w.node(250, 2);
  w.node(124, 3);
  w.node(60, 4);
  w.node(67, 5);
  w.node(68, 6);
  w.node(124, 7, {{"nurbs", xtInts({8})}});
  w.node(126, 8);
  std::vector<double> grid(12, 0.0);
  const std::vector<double> knots{0, 1};
  const std::vector<std::int64_t> mults{2, 2};
  w.bSurface(10, 1, 1, 2, 2, false, grid, knots, mults, knots, mults, '+', 2);
  w.bSurface(11, 1, 1, -2, 2, false, grid, knots, mults, knots, mults);
  w.bSurface(12, 40, 1, 2, 2, false, grid, knots, mults, knots, mults);
  w.bSurface(13, 1, 1, 2, 3, false, grid, knots, mults, knots, mults);
  w.bSurface(18, 1, 1, 2000000000, 2000000000, false, grid, knots, mults, knots, mults);
  w.bSurface(14, 1, 1, 2, 2, false, grid, knots, mults, knots, {2});
  w.bSurface(15, 1, 1, 2, 2, false, grid, knots, {2, 1}, knots, mults);
  w.bSurface(16, 1, 1, 2, 2, false, grid, {1, 0}, mults, knots, mults);
  w.bSurface(17, 1, 1, 2, 2, true, std::vector<double>(16, 0.0), knots, mults, knots, mults);
  Built b(w);
  const std::pair<int, const char*> cases[] = {
      {1, "Flächentyp PE_SURF nicht unterstützt"},
      {2, "Flächentyp 250 nicht unterstützt"},
      {3, "B-Fläche ohne NURBS-Daten"},
      {4, "Versatzfläche ohne Grundfläche"},
      {5, "Extrusionsfläche ohne Querschnitt"},
      {6, "Rotationsfläche ohne Profil"},
      {7, "B-Fläche unvollständig"},
      {10, "B-Fläche: ungültige Punktdimension"},
      {11, "B-Fläche: ungültige Zahl von Kontrollpunkten"},
      {12, "B-Fläche: ungültiger Grad"},
      {13, "B-Fläche: zu wenige Kontrollpunkte"},
      {18, "B-Fläche: zu wenige Kontrollpunkte"},  // counts whose product overflows
      {14, "B-Fläche: Knotenvektor passt nicht"},  // a knot without multiplicity
      {15, "B-Fläche: Knotenvektor passt nicht"},
      {16, "B-Fläche: Knotenvektor passt nicht"},  // descending knots
      {17, "B-Fläche: ungültiges Gewicht"},
  };
  for (const auto& [index, expected] : cases) {
    EXPECT_EQ(failure([&] { b.surface(index); }), expected) << index;
    EXPECT_FALSE(b.ctx.surfaceCache.count(index)) << index;
  }
}

TEST(XtGeometry, EllipseWithSwappedSemiAxesIsTurned) {
  XtWriter w;
  w.node(32, 1,
         {{"centre", xtReals({1, 0, 0})},
          {"normal", xtReals({0, 0, 1})},
          {"x_axis", xtReals({1, 0, 0})},
          {"major_radius", xtReals({1})},
          {"minor_radius", xtReals({3})}});
  Built b(w);
  const auto ellipse = Handle(Geom_Ellipse)::DownCast(b.curve(1));
  ASSERT_FALSE(ellipse.IsNull());
  EXPECT_DOUBLE_EQ(ellipse->MajorRadius(), 3);
  EXPECT_DOUBLE_EQ(ellipse->MinorRadius(), 1);
  // The long axis stays where the stream had it: along normal × x_axis.
  EXPECT_TRUE(ellipse->XAxis().Direction().IsParallel(gp::DY(), 1e-15));
  EXPECT_LT(ellipse->Value(0).Distance(gp_Pnt(1, 3, 0)), 1e-12);
  EXPECT_EQ(b.ctx.notes, QStringList{"Ellipse mit vertauschten Halbachsen gedreht"});
}

TEST(XtGeometry, BCurves) {
  XtWriter w;
  w.bCurve(1, 1, 4, true, {2, 4, 6, 2, 0, 0, 1, 1}, {0, 1}, {2, 2});
  w.bCurve(2, 3, 3, false, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}, {0, 1}, {4, 4});
  w.bCurve(3, 3, 3, false, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}, {0, 1}, {4, 3});
  w.bCurve(4, 1, 2, false, {0.5, 0.25, 1, 0.75}, {0, 1}, {2, 2});
  w.bCurve(5, 40, 3, false, {0, 0, 0, 1, 1, 1}, {0, 1}, {2, 2});
  w.bCurve(6, 1, 3, false, {0, 0, 0, 1, 1, 1}, {0, 1}, {2});
  // Two vertices announced, one stored.
  w.node(134, 7, {{"nurbs", xtInts({70})}});
  w.node(136, 70,
         {{"degree", xtInts({1})},
          {"n_vertices", xtInts({2})},
          {"vertex_dim", xtInts({3})},
          {"bspline_vertices", xtInts({71})},
          {"knot_mult", xtInts({72})},
          {"knots", xtInts({73})}});
  w.node(45, 71, {{"vertices", xtReals({0, 0, 0})}});
  w.node(127, 72, {{"mult", xtInts({2, 2})}});
  w.node(128, 73, {{"knots", xtReals({0, 1})}});
  w.node(134, 8, {{"nurbs", xtInts({9})}});
  w.node(136, 9, {{"degree", xtInts({1})}});
  w.node(130, 10);
  Built b(w);
  const auto rational = Handle(Geom_BSplineCurve)::DownCast(b.curve(1));
  ASSERT_FALSE(rational.IsNull());
  EXPECT_LT(rational->Pole(1).Distance(gp_Pnt(1, 2, 3)), 1e-15);
  EXPECT_DOUBLE_EQ(rational->Weight(1), 2);
  EXPECT_FALSE(b.curve(2).IsNull());
  int dimension = 0;
  const auto planar = xtBCurve(b.ctx, b.node(4), &dimension);
  EXPECT_EQ(dimension, 2);
  EXPECT_LT(planar->Pole(2).Distance(gp_Pnt(1, 0.75, 0)), 1e-15);
  const std::pair<int, const char*> cases[] = {
      {3, "B-Kurve: Knotenvektor passt nicht"},
      {4, "2D-B-Kurve direkt an einer Kante"},
      {5, "B-Kurve: ungültiger Grad"},
      {6, "B-Kurve: Knotenvektor passt nicht"},
      {7, "B-Kurve: zu wenige Kontrollpunkte"},
      {8, "B-Kurve unvollständig"},
      {10, "Kurventyp PE_CURVE nicht unterstützt"},
  };
  for (const auto& [index, expected] : cases) EXPECT_EQ(failure([&] { b.curve(index); }), expected) << index;
}

TEST(XtGeometry, TrimmedCurveDirection) {
  struct Case {
    char sense;
    double parm1;
    double parm2;
    char basisSense;
    bool forward;
  };
  const Case cases[] = {
      {'+', 2, 1, '+', false}, {'+', 1, 2, '+', true}, {'-', 2, 1, '+', true},
      {'+', 2, 1, '-', true},  {'-', 1, 2, '-', true}, {'+', 1, 2, '-', false},
  };
  for (const Case& c : cases) {
    XtWriter w;
    w.node(30, 1, {{"direction", xtReals({1, 0, 0})}, {"sense", xtText(std::string(1, c.basisSense))}});
    w.node(133, 2,
           {{"basis_curve", xtInts({1})},
            {"parm_1", xtReals({c.parm1})},
            {"parm_2", xtReals({c.parm2})},
            {"sense", xtText(std::string(1, c.sense))}});
    Built b(w);
    bool forward = !c.forward;
    const Handle(Geom_Curve) curve = b.curve(2, &forward);
    EXPECT_FALSE(Handle(Geom_Line)::DownCast(curve).IsNull());
    EXPECT_EQ(forward, c.forward) << c.sense << c.parm1 << c.parm2 << c.basisSense;
  }
}

TEST(XtGeometry, VertexNeedsItsPoint) {
  XtWriter w;
  w.node(29, 1, {{"pvec", xtReals({0.01, 0.02, 0.03})}});
  w.node(18, 2, {{"point", xtInts({1})}});
  w.node(18, 3);
  Built b(w);
  const TopoDS_Vertex vertex = xtPoint(b.ctx, b.node(2));
  EXPECT_TRUE(vertex.IsSame(xtPoint(b.ctx, b.node(2))));
  EXPECT_LT(BRep_Tool::Pnt(vertex).Distance(gp_Pnt(0.01, 0.02, 0.03)), 1e-15);
  EXPECT_EQ(failure([&] { xtPoint(b.ctx, b.node(3)); }), "Ecke ohne Punkt");
}

TEST(XtGeometry, IntersectionCurvesThroughChartPoints) {
  XtWriter w;
  auto intersection = [&w](int index, std::vector<double> hvec, char startType, char endType) {
    const int chart = w.freshIndex();
    const int start = w.freshIndex();
    const int end = w.freshIndex();
    w.node(38, index, {{"chart", xtInts({chart})}, {"start", xtInts({start})}, {"end", xtInts({end})}});
    w.node(40, chart, {{"hvec", xtReals(std::move(hvec))}});
    w.node(41, start, {{"type", xtText(std::string(1, startType))}, {"hvec", xtReals({0, 0, 5})}});
    w.node(41, end, {{"type", xtText(std::string(1, endType))}, {"hvec", xtReals({0, 0, 5})}});
  };
  intersection(1, {0, 0, 0, 3, 4, 0}, 'X', 'X');
  intersection(2, {1, 1, 1}, 'X', 'X');
  intersection(3, {0, 0, 0, 1e-11, 0, 0, 3, 4, 0, 9}, 'X', 'X');  // near-duplicate and a broken triple
  intersection(4, {1, 0, 0, 2, 1, 0, 3, 0, 0}, 'X', 'X');
  intersection(5, {1, 1, 1}, 'T', 'X');  // the start limit adds the second point
  w.node(38, 6);
  Built b(w);
  for (int index : {1, 3}) {
    const auto segment = Handle(Geom_TrimmedCurve)::DownCast(b.curve(index));
    ASSERT_FALSE(segment.IsNull()) << index;
    EXPECT_NEAR(segment->LastParameter() - segment->FirstParameter(), 5, 1e-12);
    EXPECT_LT(segment->EndPoint().Distance(gp_Pnt(3, 4, 0)), 1e-12);
  }
  const Handle(Geom_Curve) spline = b.curve(4);
  EXPECT_LT(spline->Value(spline->FirstParameter()).Distance(gp_Pnt(1, 0, 0)), 1e-12);
  EXPECT_LT(spline->Value(spline->LastParameter()).Distance(gp_Pnt(3, 0, 0)), 1e-12);
  const auto withLimit = Handle(Geom_TrimmedCurve)::DownCast(b.curve(5));
  ASSERT_FALSE(withLimit.IsNull());
  EXPECT_LT(withLimit->StartPoint().Distance(gp_Pnt(0, 0, 5)), 1e-12);
  EXPECT_EQ(failure([&] { b.curve(2); }), "Schnittkurve mit zu wenigen Punkten");
  EXPECT_EQ(failure([&] { b.curve(6); }), "Schnittkurve ohne Stützpunkte");
  EXPECT_EQ(b.ctx.notes, QStringList{"Schnittkurven über Stützpunkte angenähert"});
}

TEST(XtGeometry, SurfaceParameterCurveSamples) {
  // 3 poles give 12 intervals, raised to 16; 5 poles give 20. The
  // interpolation puts one knot at each sample point.
  struct Case {
    int poles;
    std::vector<double> knots;
    std::vector<std::int64_t> mults;
    int samples;
  };
  const Case cases[] = {{3, {0, 1}, {3, 3}, 17}, {5, {0, 1.0 / 3, 2.0 / 3, 1}, {3, 1, 1, 3}, 21}};
  for (const auto& [poles, knots, mults, samples] : cases) {
    XtWriter w;
    w.node(50, 1,
           {{"pvec", xtReals({0, 0, 1})}, {"normal", xtReals({0, 0, 1})}, {"x_axis", xtReals({1, 0, 0})}});
    std::vector<double> uv;
    for (int i = 0; i < poles; ++i) uv.insert(uv.end(), {0.1 * i, 0.05 * i * i});
    w.bCurve(2, 2, 2, false, uv, knots, mults);
    w.node(137, 3, {{"surface", xtInts({1})}, {"b_curve", xtInts({2})}});
    Built b(w);
    bool forward = false;
    bool approximated = false;
    const auto curve = Handle(Geom_BSplineCurve)::DownCast(xtCurve(b.ctx, b.node(3), forward, approximated));
    ASSERT_FALSE(curve.IsNull());
    EXPECT_TRUE(approximated);
    EXPECT_EQ(curve->NbKnots(), samples);
    // A clamped spline ends in its last pole, mapped onto the plane z = 1.
    EXPECT_LT(curve->EndPoint().Distance(gp_Pnt(0.1 * (poles - 1), 0.05 * (poles - 1) * (poles - 1), 1)),
              1e-12);
    EXPECT_EQ(b.ctx.notes, QStringList{"Flächenparameter-Kurven angenähert"});
  }
}

TEST(XtGeometry, RollingBallBlend) {
  // A spine along x between the floor z = 0 and the wall y = 0.
  struct Case {
    gp_Pnt spineStart;
    double r0, r1;
    double radius;
  };
  const Case cases[] = {
      {gp_Pnt(0, 1, 3), 0, 0, 2},         // mean of the foot distances 3 and 1
      {gp_Pnt(0, 1, 1), 0.5, -0.5, 0.5},  // the range's mean magnitude
  };
  for (const Case& c : cases) {
    XtWriter w;
    plane(w, 1, gp_Pnt(0, 0, 0), gp_Vec(0, 0, 1));
    plane(w, 2, gp_Pnt(0, 0, 0), gp_Vec(0, 1, 0));
    segment(w, 3, c.spineStart, c.spineStart.Translated(gp_Vec(2, 0, 0)));
    w.node(56, 4, {{"spine", xtInts({3})}, {"surface", xtInts({1, 2})}, {"range", xtReals({c.r0, c.r1})}});
    Built b(w);
    const Handle(Geom_Surface) blend = b.surface(4);
    for (double x : {0.0, 1.0, 2.0}) {
      const gp_Pnt p = c.spineStart.Translated(gp_Vec(x, 0, 0));
      // Section arc from the floor's direction to the wall's, radius as ruled.
      EXPECT_LT(distanceTo(blend, p.Translated(gp_Vec(0, 0, -c.radius))), 1e-6) << x;
      EXPECT_LT(distanceTo(blend, p.Translated(gp_Vec(0, -c.radius, 0))), 1e-6) << x;
      const double d = c.radius / std::sqrt(2.0);
      EXPECT_LT(distanceTo(blend, p.Translated(gp_Vec(0, -d, -d))), 1e-6) << x;
    }
    EXPECT_EQ(b.ctx.notes, QStringList{"Rollkugel-Verrundungen über Kreisquerschnitte angenähert"});
  }
}

TEST(XtGeometry, BlendFailures) {
  XtWriter w;
  plane(w, 1, gp_Pnt(0, 0, 0), gp_Vec(0, 0, 1));
  plane(w, 2, gp_Pnt(0, 0, 2), gp_Vec(0, 0, 1));
  segment(w, 3, gp_Pnt(0, 0, 1), gp_Pnt(1, 0, 1));
  w.node(30, 4, {{"direction", xtReals({1, 0, 0})}});
  w.node(56, 5, {{"spine", xtInts({3})}, {"surface", xtInts({1, 2})}});
  w.node(56, 6, {{"spine", xtInts({4})}, {"surface", xtInts({1, 2})}});
  w.node(56, 7, {{"spine", xtInts({3})}, {"surface", xtInts({1})}});
  segment(w, 8, gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0));
  w.node(56, 9, {{"spine", xtInts({8})}, {"surface", xtInts({1, 2})}});
  Built b(w);
  EXPECT_EQ(failure([&] { b.surface(5); }), "Verrundung: Fußpunkte gegenüber");
  EXPECT_EQ(failure([&] { b.surface(6); }), "Verrundung mit unbegrenzter Leitkurve");
  EXPECT_EQ(failure([&] { b.surface(7); }), "Verrundungsfläche unvollständig");
  EXPECT_EQ(failure([&] { b.surface(9); }), "Verrundung entartet");
}

TEST(XtGeometry, HostileReferencesFailTheirFaceQuickly) {
  XtWriter w;
  w.node(60, 1, {{"surface", xtInts({1})}});
  w.node(133, 2, {{"basis_curve", xtInts({2})}});
  w.node(137, 3, {{"surface", xtInts({4})}, {"b_curve", xtInts({5})}});
  w.node(67, 4, {{"section", xtInts({3})}});
  w.bCurve(5, 1, 2, false, {0, 0, 1, 1}, {0, 1}, {2, 2});
  constexpr int kDeep = 100000;
  for (int i = 0; i < kDeep; ++i)
    w.node(60, 100 + i, {{"surface", xtInts({101 + i})}, {"offset", xtReals({1})}});
  plane(w, 100 + kDeep, gp_Pnt(0, 0, 0), gp_Vec(0, 0, 1));
  Built b(w);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure([&] { b.surface(1); }), "Geometrie verweist auf sich selbst");
  EXPECT_EQ(failure([&] { b.curve(2); }), "Geometrie verweist auf sich selbst");
  EXPECT_EQ(failure([&] { b.curve(3); }), "Geometrie verweist auf sich selbst");
  EXPECT_EQ(failure([&] { b.surface(100); }), "Geometrie zu tief verschachtelt");
  EXPECT_LT(std::chrono::steady_clock::now() - started, tvk::test::kHangGuard);
  EXPECT_TRUE(b.ctx.building.empty());
  // A chain within the bound builds.
  EXPECT_FALSE(b.surface(100 + kDeep - 10).IsNull());
}

TEST(XtGeometry, NonFiniteNumbersFailTheNode) {
  XtWriter w;
  w.node(51, 1, {{"axis", xtReals({0, 0, 1})}, {"radius", xtReals({std::nan("")})}});
  w.node(31, 2, {{"centre", xtReals({INFINITY, 0, 0})}, {"radius", xtReals({1})}});
  Built b(w);
  EXPECT_EQ(failure([&] { b.surface(1); }), "Geometrie mit ungültiger Zahl");
  EXPECT_EQ(failure([&] { b.curve(2); }), "Geometrie mit ungültiger Zahl");
}

TEST(XtGeometry, FixtureVariantsGiveTheSameGeometry) {
  XtWriter plainWriter;
  const std::vector<XtSample> samples = writeXtGeometrySamples(plainWriter);
  Built plain(plainWriter);
  int variants = 0;
  for (const auto& [name, bytes] : xtFixtureSet()) {
    const QStringList sampleFiles = {"geometrie.x_b", "textkopf.x_b", "bearbeitet.x_b",
                                     "selbstbeschrieben.x_b"};
    if (!sampleFiles.contains(name)) continue;
    ++variants;
    XtStream stream = parseXtStream(bytes);
    XtBuildContext ctx;
    ctx.stream = &stream;
    for (const XtSample& sample : samples) {
      SCOPED_TRACE(name.toStdString() + " " + sample.label);
      if (sample.surface) {
        const Handle(Geom_Surface) mine = xtSurface(ctx, &stream.nodes.at(sample.index));
        const Handle(Geom_Surface) reference = plain.surface(sample.index);
        EXPECT_LT(mine->Value(0.3, 0.4).Distance(reference->Value(0.3, 0.4)), 1e-12);
      } else {
        bool forward = true;
        bool approximated = false;
        const Handle(Geom_Curve) mine = xtCurve(ctx, &stream.nodes.at(sample.index), forward, approximated);
        const double t = std::max(mine->FirstParameter(), std::min(0.3, mine->LastParameter()));
        EXPECT_LT(mine->Value(t).Distance(plain.curve(sample.index)->Value(t)), 1e-12);
      }
    }
    EXPECT_EQ(ctx.notes.size(), 5) << ctx.notes.join("; ").toStdString();
  }
  EXPECT_EQ(variants, 4);
  // The edited PLANE carries its extra field, the edited CYLINDER lacks x_axis.
  XtStream edited;
  for (const auto& [name, bytes] : xtFixtureSet())
    if (name == QLatin1String("bearbeitet.x_b")) edited = parseXtStream(bytes);
  ASSERT_FALSE(edited.nodes.empty());
  EXPECT_NE(edited.nodes.at(1).field("tag"), nullptr);
  EXPECT_EQ(edited.nodes.at(2).field("x_axis"), nullptr);
}
