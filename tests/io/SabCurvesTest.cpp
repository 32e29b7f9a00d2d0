// Edges, their curves and vertices from SAB records written by our own
// generator, checked against closed-form geometry and the kernel's checker.
#include "io/SabCurves.h"
#include "tests/support/SabFixtures.h"
#include "tests/support/SabWriter.h"

#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>

#include <functional>
#include <memory>
#include <string>

namespace tvk::io {
namespace {

using test::SabWriter;

// A parsed blob with its context, the bytes kept alive beside them.
struct Blob {
  explicit Blob(const QByteArray& bytes) : data(bytes) {
    stream.data = QByteArrayView(data);
    parseSab(stream);
    context = std::make_unique<SabContext>(stream);
  }
  const SabRecord& record(std::int64_t index) const { return *context->recordsByIndex.at(index); }
  TopoDS_Edge edge(std::int64_t index) { return sabCurve(*context, record(index)); }

  QByteArray data;
  SabStream stream;
  std::unique_ptr<SabContext> context;
};

std::string errorOf(const std::function<void()>& build) {
  try {
    build();
  } catch (const SabError& error) {
    return error.what();
  } catch (const Standard_Failure& failure) {
    return std::string("Kernel: ") + failure.GetMessageString();
  }
  return "(kein Fehler)";
}

Handle(Geom_Curve) curveOf(const TopoDS_Edge& edge, double* first = nullptr, double* last = nullptr) {
  double f = 0.0, l = 0.0;
  Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, f, l);
  if (first) *first = f;
  if (last) *last = l;
  return curve;
}

const double kOrigin[3] = {0, 0, 0};
const double kX[3] = {1, 0, 0};
const double kZ[3] = {0, 0, 1};

TEST(SabCurves, EllipseRatioDecidesCircleAndAxes) {
  const double major[3] = {4, 0, 0};
  const struct {
    const char* what;
    std::function<void(SabWriter&)> ratio;
    double majorRadius, minorRadius;
    gp_Dir majorAxis;
  } cases[] = {
      {"ratio 1", [](SabWriter& w) { w.number(1.0); }, 4, 4, gp::DX()},
      {"ratio 1 + 1e-13", [](SabWriter& w) { w.number(1.0 + 1e-13); }, 4, 4, gp::DX()},
      {"integer 1", [](SabWriter& w) { w.integer(1); }, 4, 4, gp::DX()},
      {"ratio 0.5", [](SabWriter& w) { w.number(0.5); }, 4, 2, gp::DX()},
      // Normal z × major axis x is y.
      {"ratio 2", [](SabWriter& w) { w.number(2.0); }, 8, 4, gp::DY()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SabWriter w;
    const std::int64_t curve = w.begin("ellipse-curve");
    w.entityHeader().position(0, 0, 0).direction(0, 0, 1).direction(major[0], major[1], major[2]);
    c.ratio(w);
    w.recordEnd();
    const std::int64_t edge = w.edge(-1, -1, curve);
    Blob blob(w.finish());
    const Handle(Geom_Curve) built = curveOf(blob.edge(edge));
    if (c.majorRadius == c.minorRadius) {
      const auto circle = Handle(Geom_Circle)::DownCast(built);
      ASSERT_FALSE(circle.IsNull());
      EXPECT_DOUBLE_EQ(circle->Radius(), 4.0);
      continue;
    }
    const auto ellipse = Handle(Geom_Ellipse)::DownCast(built);
    ASSERT_FALSE(ellipse.IsNull());
    EXPECT_DOUBLE_EQ(ellipse->MajorRadius(), c.majorRadius);
    EXPECT_DOUBLE_EQ(ellipse->MinorRadius(), c.minorRadius);
    EXPECT_TRUE(ellipse->XAxis().Direction().IsEqual(c.majorAxis, 1e-12));
    EXPECT_TRUE(ellipse->Axis().Direction().IsEqual(gp::DZ(), 1e-12));
  }
}

TEST(SabCurves, NubsBlockGetsTheKernelsClampedEnds) {
  SabWriter w;
  const std::int64_t curve = w.intcurve(false, 3, {0, 1}, {3, 3}, {0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0});
  const std::int64_t edge = w.edge(-1, -1, curve);
  Blob blob(w.finish());
  const auto spline = Handle(Geom_BSplineCurve)::DownCast(curveOf(blob.edge(edge)));
  ASSERT_FALSE(spline.IsNull());
  EXPECT_EQ(spline->Degree(), 3);
  EXPECT_EQ(spline->NbPoles(), 4);
  EXPECT_EQ(spline->Multiplicity(1), 4);
  EXPECT_EQ(spline->Multiplicity(2), 4);
  EXPECT_FALSE(spline->IsRational());
  // A cubic Bézier's midpoint is (P0 + 3 P1 + 3 P2 + P3) / 8.
  EXPECT_TRUE(spline->Value(0.5).IsEqual(gp_Pnt(2, 1.5, 0), 1e-12));
}

TEST(SabCurves, NurbsQuarterCircleIsRationalAndReversedByOwnSense) {
  // The rational quadratic with middle weight √2/2 is an exact quarter circle
  // (Piegl and Tiller, The NURBS Book, example 7.1).
  const double s = std::sqrt(0.5);
  for (bool reversed : {false, true}) {
    SabWriter w;
    const std::int64_t curve =
        w.intcurve(reversed, 2, {0, 1}, {2, 2}, {4, 0, 0, 4, 4, 0, 0, 4, 0}, {1, s, 1});
    const std::int64_t edge = w.edge(-1, -1, curve);
    Blob blob(w.finish());
    double first = 0.0, last = 0.0;
    const Handle(Geom_Curve) built = curveOf(blob.edge(edge), &first, &last);
    ASSERT_TRUE(Handle(Geom_BSplineCurve)::DownCast(built)->IsRational());
    for (double t : {0.1, 0.37, 0.8})
      EXPECT_NEAR(built->Value(first + t * (last - first)).Distance(gp::Origin()), 4.0, 1e-12);
    EXPECT_TRUE(built->Value(first).IsEqual(reversed ? gp_Pnt(0, 4, 0) : gp_Pnt(4, 0, 0), 1e-12));
  }
}

// Writes an intcurve record from its raw values after the common header.
std::int64_t rawCurve(SabWriter& w, const std::string& type, const std::function<void(SabWriter&)>& values) {
  const std::int64_t index = w.begin(type);
  w.entityHeader();
  values(w);
  w.recordEnd();
  return index;
}

TEST(SabCurves, BadCurveRecordsFailWithGermanReasons) {
  auto nubs = [](int degree, std::int64_t knots) {
    return [=](SabWriter& w) {
      w.boolean(false).typeName("nubs").integer(degree).enumeration(0).integer(knots);
    };
  };
  const struct {
    const char* what;
    std::string type;
    std::function<void(SabWriter&)> values;
    std::string message;
  } cases[] = {
      {"marker only as a String", "intcurve-curve",
       [](SabWriter& w) { w.boolean(false).string("nubs").integer(3).integer(0).integer(2); },
       "Schnittkurve ohne B-Spline-Näherung"},
      {"2^31 knots", "intcurve-curve",
       [](SabWriter& w) {
         w.boolean(false).typeName("nurbs").integer(3).integer(0).integer(std::int64_t{1} << 31);
       },
       "Ungültige B-Spline-Daten"},
      {"2^31 - 1 knots", "intcurve-curve",
       [](SabWriter& w) {
         w.boolean(false).typeName("nurbs").integer(3).integer(0).integer((std::int64_t{1} << 31) - 1);
       },
       "Ungültige B-Spline-Daten"},
      {"marker at the end", "intcurve-curve",
       [](SabWriter& w) { w.boolean(false).typeName("nubs").integer(3); }, "Ungültige B-Spline-Daten"},
      {"degree 0", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(0, 2)(w);
         w.number(0).integer(1).number(1).integer(1).number(0).number(0).number(0).number(1).number(0).number(
             0);
       },
       "Ungültige B-Spline-Daten"},
      {"degree 26", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(26, 2)(w);
         w.number(0).integer(26).number(1).integer(26);
       },
       "Ungültige B-Spline-Daten"},
      {"multiplicity 0", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(1, 3)(w);
         w.number(0).integer(1).number(0.5).integer(0).number(1).integer(1);
         for (int i = 0; i < 6; ++i) w.number(i);
       },
       "Ungültige B-Spline-Daten"},
      {"decreasing knots", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(1, 2)(w);
         w.number(1).integer(1).number(0).integer(1);
         for (int i = 0; i < 6; ++i) w.number(i);
       },
       "Ungültige B-Spline-Daten"},
      {"control points cut", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(3, 2)(w);
         w.number(0).integer(3).number(1).integer(3);
         for (int i = 0; i < 11; ++i) w.number(i);
       },
       "Ungültige B-Spline-Daten"},
      {"interior knot above the degree", "intcurve-curve",
       [&](SabWriter& w) {
         nubs(1, 3)(w);
         w.number(0).integer(1).number(0.5).integer(2).number(1).integer(1);
         for (int i = 0; i < 12; ++i) w.number(i);
       },
       "Ungültige B-Spline-Daten"},
      {"weight 0", "intcurve-curve",
       [](SabWriter& w) {
         w.boolean(false).typeName("nurbs").integer(1).enumeration(0).integer(2);
         w.number(0).integer(1).number(1).integer(1);
         w.number(0).number(0).number(0).number(0).number(1).number(0).number(0).number(1);
       },
       "Ungültige B-Spline-Daten"},
      {"another curve type", "helix-curve", [](SabWriter&) {}, "Kurventyp helix-curve nicht unterstützt"},
      {"line of no direction", "straight-curve", [](SabWriter& w) { w.position(0, 0, 0).direction(0, 0, 0); },
       "Richtungsvektor der Länge null"},
      {"line cut", "straight-curve", [](SabWriter& w) { w.position(0, 0, 0); },
       "Datensatz straight-curve zu kurz"},
      {"ellipse of no normal", "ellipse-curve",
       [](SabWriter& w) { w.position(0, 0, 0).direction(0, 0, 0).direction(1, 0, 0).number(1); },
       "Richtungsvektor der Länge null"},
      {"ellipse of no major axis", "ellipse-curve",
       [](SabWriter& w) { w.position(0, 0, 0).direction(0, 0, 1).direction(0, 0, 0).number(1); },
       "Richtungsvektor der Länge null"},
      {"major axis along the normal", "ellipse-curve",
       [](SabWriter& w) { w.position(0, 0, 0).direction(0, 0, 1).direction(0, 0, 2).number(1); },
       "Ellipse: Hauptachse parallel zur Normalen"},
      {"negative ratio", "ellipse-curve",
       [](SabWriter& w) { w.position(0, 0, 0).direction(0, 0, 1).direction(1, 0, 0).number(-0.5); },
       "Ellipse: ungültiges Achsenverhältnis"},
      {"centre not a number", "ellipse-curve",
       [](SabWriter& w) { w.position(std::nan(""), 0, 0).direction(0, 0, 1).direction(1, 0, 0).number(1); },
       "Ungültige Koordinaten"},
  };
  for (const auto& c : cases) {
    SabWriter w;
    const std::int64_t curve = rawCurve(w, c.type, c.values);
    const std::int64_t edge = w.edge(-1, -1, curve);
    Blob blob(w.finish());
    EXPECT_EQ(errorOf([&] { blob.edge(edge); }), c.message) << c.what;
    EXPECT_TRUE(blob.context->curves.empty()) << c.what;
    EXPECT_TRUE(blob.context->edges.empty()) << c.what;
  }
}

TEST(SabCurves, EdgeSenseReversesACopyAndVerticesAreShared) {
  SabWriter w;
  const std::int64_t line = w.straight(kOrigin, kX);
  const std::int64_t v0 = w.vertex(w.point(0, 0, 0));
  const std::int64_t v8 = w.vertex(w.point(8, 0, 0));
  const std::int64_t backwards = w.edge(v8, v0, line, true);
  const std::int64_t forwards = w.edge(v0, v8, line);
  Blob blob(w.finish());

  const TopoDS_Edge back = blob.edge(backwards);
  const TopoDS_Edge fore = blob.edge(forwards);
  EXPECT_TRUE(Handle(Geom_Line)::DownCast(curveOf(back))->Position().Direction().IsEqual(-gp::DX(), 1e-12));
  EXPECT_TRUE(Handle(Geom_Line)::DownCast(curveOf(fore))->Position().Direction().IsEqual(gp::DX(), 1e-12));
  const auto cached = Handle(Geom_Line)::DownCast(blob.context->curves.at(&blob.record(line)));
  EXPECT_TRUE(cached->Position().Direction().IsEqual(gp::DX(), 1e-12));

  EXPECT_TRUE(TopExp::FirstVertex(back, true).IsSame(TopExp::LastVertex(fore, true)));
  EXPECT_TRUE(TopExp::LastVertex(back, true).IsSame(TopExp::FirstVertex(fore, true)));
  EXPECT_TRUE(BRep_Tool::Pnt(TopExp::FirstVertex(back, true)).IsEqual(gp_Pnt(8, 0, 0), 1e-12));
  EXPECT_TRUE(blob.edge(backwards).IsEqual(back));
  EXPECT_EQ(blob.context->vertices.size(), 2u);
}

TEST(SabCurves, BadEdgeAndVertexRecordsFail) {
  SabWriter w;
  const std::int64_t line = w.straight(kOrigin, kX);
  const std::int64_t noCurve = w.edge(-1, -1, -1);
  const std::int64_t nine = w.begin("edge");
  w.entityHeader().pointer(-1).number(0).pointer(-1).number(1).pointer(-1).pointer(line).recordEnd();
  const std::int64_t lineAsPoint = w.begin("vertex");
  w.entityHeader().pointer(-1).integer(0).pointer(line).recordEnd();
  const std::int64_t missingPoint = w.vertex(9999);
  const std::int64_t good = w.vertex(w.point(1, 0, 0));
  const std::int64_t onBadVertex = w.edge(good, lineAsPoint, line);
  Blob blob(w.finish());
  EXPECT_EQ(errorOf([&] { blob.edge(noCurve); }), "Kante ohne Kurve");
  EXPECT_EQ(errorOf([&] { blob.edge(nine); }), "Datensatz edge zu kurz");
  EXPECT_EQ(errorOf([&] { sabVertices(*blob.context, blob.record(lineAsPoint)); }), "Ecke ohne Punkt");
  EXPECT_EQ(errorOf([&] { sabVertices(*blob.context, blob.record(missingPoint)); }), "Ecke ohne Punkt");
  EXPECT_EQ(errorOf([&] { blob.edge(onBadVertex); }), "Ecke ohne Punkt");
  // What was built before the failure stays cached; the failed edge is not.
  EXPECT_EQ(blob.context->vertices.size(), 1u);
  EXPECT_EQ(blob.context->curves.size(), 1u);
  EXPECT_TRUE(blob.context->edges.empty());
}

TEST(SabCurves, VerticesNearTheCircleGetAnEdgeOverTheirProjections) {
  const double major[3] = {4, 0, 0};
  const struct {
    const char* what;
    double unit;
    gp_Pnt start, end;
    double first, last;  // expected range; last < first: no edge
  } cases[] = {
      {"0.01 off, upper half", 1.0, gp_Pnt(4.01, 0, 0), gp_Pnt(-3.99, 0, 0), 0, M_PI},
      // The end's parameter 0 is not above the start's: it moves a period on.
      {"0.01 off, lower half", 1.0, gp_Pnt(-3.99, 0, 0), gp_Pnt(4.01, 0, 0), M_PI, 2 * M_PI},
      {"5 units off", 1.0, gp_Pnt(9, 0, 0), gp_Pnt(-4, 0, 0), 1, 0},
      // 0.02 units of 10 mm are 0.2 mm in the finished body.
      {"0.02 off in centimetres", 10.0, gp_Pnt(4.02, 0, 0), gp_Pnt(-4, 0, 0), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SabWriter w(SabWriter::Magic::Asm8, c.unit);
    const std::int64_t circle = w.ellipse(kOrigin, kZ, major, 1.0);
    const std::int64_t start = w.vertex(w.point(c.start.X(), c.start.Y(), c.start.Z()));
    const std::int64_t end = w.vertex(w.point(c.end.X(), c.end.Y(), c.end.Z()));
    const std::int64_t edge = w.edge(start, end, circle);
    Blob blob(w.finish());
    if (c.last < c.first) {
      EXPECT_EQ(errorOf([&] { blob.edge(edge); }), "Kante: Ecken nicht auf der Kurve");
      continue;
    }
    const TopoDS_Edge built = blob.edge(edge);
    double first = 0.0, last = 0.0;
    curveOf(built, &first, &last);
    EXPECT_NEAR(first, c.first, 1e-9);
    EXPECT_NEAR(last, c.last, 1e-9);
    const TopoDS_Vertex v1 = sabVertices(*blob.context, blob.record(start));
    const TopoDS_Vertex v2 = sabVertices(*blob.context, blob.record(end));
    EXPECT_NEAR(BRep_Tool::Tolerance(v1), 0.015, 1e-9);
    EXPECT_NEAR(BRep_Tool::Tolerance(v2), 0.015, 1e-9);
    EXPECT_TRUE(TopExp::FirstVertex(built, true).IsSame(v1));
    EXPECT_TRUE(BRepCheck_Analyzer(built).IsValid());
  }
}

TEST(SabCurves, EdgeWithoutEndVertexSpansTheWholeCurve) {
  const double major[3] = {4, 0, 0};
  SabWriter w;
  const std::int64_t start = w.vertex(w.point(4, 0, 0));
  const std::int64_t edge = w.edge(start, -1, w.ellipse(kOrigin, kZ, major, 1.0));
  Blob blob(w.finish());
  const TopoDS_Edge built = blob.edge(edge);
  double first = 0.0, last = 0.0;
  curveOf(built, &first, &last);
  EXPECT_DOUBLE_EQ(first, 0.0);
  EXPECT_DOUBLE_EQ(last, 2 * M_PI);
  EXPECT_TRUE(blob.context->vertices.empty());
  EXPECT_TRUE(BRep_Tool::IsClosed(built));
}

// Every edge of the sampler, in every magic, passes the kernel's checker: its
// vertices sit where its range says, also on curves that run against the
// order of the vertices.
TEST(SabCurves, SamplerEdgesAreValid) {
  for (auto magic : {SabWriter::Magic::Asm8, SabWriter::Magic::Asm4, SabWriter::Magic::Acis}) {
    Blob blob(test::sabEdgeSampler(magic));
    int edges = 0;
    for (const SabRecord& record : blob.stream.records) {
      if (record.type != "edge") continue;
      const TopoDS_Edge edge = sabCurve(*blob.context, record);
      EXPECT_TRUE(BRepCheck_Analyzer(edge).IsValid()) << "edge " << record.index;
      ++edges;
    }
    EXPECT_EQ(edges, 9);
  }
}

TEST(SabCurves, SplineAgainstItsVerticesKeepsThemAtTheirEnds) {
  SabWriter w;
  const std::int64_t curve = w.intcurve(false, 1, {0, 1}, {1, 1}, {0, 0, 0, 10, 0, 0});
  const std::int64_t end = w.vertex(w.point(0, 0.01, 0));
  const std::int64_t start = w.vertex(w.point(10, 0.01, 0));
  const std::int64_t edge = w.edge(start, end, curve);
  Blob blob(w.finish());
  const TopoDS_Edge built = blob.edge(edge);
  for (const TopoDS_Vertex& v : {TopExp::FirstVertex(built), TopExp::LastVertex(built)}) {
    const gp_Pnt onCurve = curveOf(built)->Value(BRep_Tool::Parameter(v, built));
    EXPECT_LT(onCurve.Distance(BRep_Tool::Pnt(v)), BRep_Tool::Tolerance(v));
  }
  EXPECT_TRUE(BRepCheck_Analyzer(built).IsValid());
}

}  // namespace
}  // namespace tvk::io
