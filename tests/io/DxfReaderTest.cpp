// Reading DXF text into a drawing: messages, units, layers and the conversion of
// splines, ellipses and bulged polylines.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "io/DxfCurves.h"
#include "io/DxfDrawing.h"
#include "tests/io/DxfFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"

namespace {

using tvk::io::DxfDrawing;
using tvk::sketch::Vec2;
using tvk::test::dxfFile;
using tvk::test::DxfPairs;

constexpr double kPi = std::numbers::pi;

struct Read {
  bool ok = false;
  QString error;
  DxfDrawing drawing;
};

Read read(const QByteArray& bytes) {
  Read r;
  r.ok = tvk::io::readDxf(bytes, &r.drawing, &r.error);
  return r;
}

Read read(const DxfPairs& entities, const DxfPairs& header = {}) {
  return read(dxfFile(entities, header));
}

QByteArray number(double v) {
  return QByteArray::number(v, 'g', 17);
}

DxfPairs lwPolyline(const std::vector<std::array<double, 3>>& vertices, bool closed) {
  DxfPairs p = {
      {0, "LWPOLYLINE"}, {8, "0"}, {90, QByteArray::number(vertices.size())}, {70, closed ? "1" : "0"}};
  for (const auto& [x, y, bulge] : vertices) {
    p.insert(p.end(), {{10, number(x)}, {20, number(y)}});
    if (bulge != 0) p.push_back({42, number(bulge)});
  }
  return p;
}

DxfPairs ellipse(double start, double end) {
  return {{0, "ELLIPSE"}, {8, "0"},    {10, "3"},           {20, "4"},        {11, "10"},
          {21, "0"},      {40, "0.5"}, {41, number(start)}, {42, number(end)}};
}

// An angle in degrees as a direction in [0, 360), rounded so that -1e-14 reads as 0.
double direction(double deg) {
  const double d = std::fmod(std::fmod(deg, 360) + 360, 360);
  return d > 360 - 1e-9 ? 0 : d;
}

void expectNear(Vec2 a, Vec2 b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(DxfReader, RefusalsNameTheirReason) {
  const struct {
    const char* name;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"header only",
       tvk::test::dxfPairsText(
           {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}, {0, "EOF"}}),
       QStringLiteral("Kein ENTITIES-Abschnitt")},
      {"text and dimension only",
       dxfFile({{0, "TEXT"}, {8, "0"}, {1, "Hallo"}, {0, "DIMENSION"}, {8, "0"}, {70, "0"}}),
       QStringLiteral("Keine unterstützten 2D-Elemente (2 übersprungen)")},
      {"empty entities", dxfFile({}), QStringLiteral("Die Zeichnung ist leer")},
      {"hidden layer only",
       dxfFile({{0, "LINE"}, {8, "AUS"}, {11, "1"}}, {{0, "LAYER"}, {2, "AUS"}, {62, "-7"}}),
       QStringLiteral("Die Zeichnung ist leer")},
      {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24),
       QStringLiteral("Binäres DXF wird nicht unterstützt – bitte als ASCII-DXF speichern")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfDrawing drawing;
    drawing.lines.push_back({1, 2, 3, 4, false});
    drawing.skipped = 5;
    const DxfDrawing before = drawing;
    QString error;
    EXPECT_FALSE(tvk::io::readDxf(c.bytes, nullptr, &error));
    EXPECT_EQ(error, c.message);
    // With an empty drawing to read into; a refused file changes nothing.
    const Read r = read(c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
    tvk::io::readDxf(c.bytes, &drawing, nullptr);
    EXPECT_EQ(drawing.lines.size(), before.lines.size());
    EXPECT_EQ(drawing.skipped, before.skipped);
  }
  QString error;
  DxfDrawing drawing;
  EXPECT_FALSE(tvk::io::readDxfFile(QStringLiteral("/nicht/vorhanden.dxf"), &drawing, &error));
  EXPECT_EQ(error, QStringLiteral("Datei nicht lesbar"));
}

TEST(DxfReader, ReadsAFileWithItsUnits) {
  tvk::test::TempDir dir;
  const QString path = dir.write(
      QStringLiteral("zoll.dxf"),
      dxfFile({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}, {{9, "$INSUNITS"}, {70, "1"}}));
  DxfDrawing drawing;
  ASSERT_TRUE(tvk::io::readDxfFile(path, &drawing, nullptr));
  ASSERT_EQ(drawing.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(drawing.lines[0].x2, 25.4);
  EXPECT_DOUBLE_EQ(drawing.scale, 25.4);
}

TEST(DxfReader, UnitsScaleLengthsButNotAngles) {
  const DxfPairs entities = {{0, "CIRCLE"}, {10, "1"}, {20, "2"}, {40, "0.5"}, {0, "ARC"},
                             {10, "0"},     {20, "0"}, {40, "2"}, {50, "30"},  {51, "120"},
                             {0, "POINT"},  {10, "4"}, {20, "-1"}};
  const struct {
    QByteArray units;
    double scale;
  } cases[] = {{"6", 1000}, {"9", 0.0254}, {"8", 0.0000254}, {"4", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units.toStdString());
    const Read r = read(entities, {{9, "$INSUNITS"}, {70, c.units}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.drawing.circles.size(), 1u);
    EXPECT_DOUBLE_EQ(r.drawing.circles[0].r, 0.5 * c.scale);
    EXPECT_DOUBLE_EQ(r.drawing.circles[0].cy, 2 * c.scale);
    ASSERT_EQ(r.drawing.arcs.size(), 1u);
    EXPECT_DOUBLE_EQ(r.drawing.arcs[0].r, 2 * c.scale);
    EXPECT_EQ(r.drawing.arcs[0].startDeg, 30);
    EXPECT_EQ(r.drawing.arcs[0].endDeg, 120);
    ASSERT_EQ(r.drawing.points.size(), 1u);
    EXPECT_DOUBLE_EQ(r.drawing.points[0].x, 4 * c.scale);
  }
}

TEST(DxfReader, LayersDecideVisibilityAndConstruction) {
  const DxfPairs layers = {{0, "LAYER"}, {2, "Aus"},   {62, "-7"},    {0, "LAYER"}, {2, "Eis"},   {70, "1"},
                           {0, "LAYER"}, {2, "Mitte"}, {6, "CENTER"}, {0, "LAYER"}, {2, "Notiz"}, {290, "0"}};
  const struct {
    const char* name;
    DxfPairs line;
    int hidden, construction, lines;
    bool constructionLine;
  } cases[] = {
      {"switched-off layer", {{0, "LINE"}, {8, "aus"}, {11, "1"}}, 1, 0, 0, false},
      {"frozen layer", {{0, "LINE"}, {8, "EIS"}, {11, "1"}}, 1, 0, 0, false},
      {"hidden line type", {{0, "LINE"}, {8, "0"}, {6, "hidden"}, {11, "1"}}, 0, 1, 1, true},
      {"centre layer by layer", {{0, "LINE"}, {8, "Mitte"}, {11, "1"}}, 0, 1, 1, true},
      {"centre layer, line type by block",
       {{0, "LINE"}, {8, "Mitte"}, {6, "BYBLOCK"}, {11, "1"}},
       0,
       0,
       1,
       false},
      {"continuous on a centre layer",
       {{0, "LINE"}, {8, "Mitte"}, {6, "Continuous"}, {11, "1"}},
       0,
       0,
       1,
       false},
      {"layer that is not plotted", {{0, "LINE"}, {8, "Notiz"}, {11, "1"}}, 0, 1, 1, true},
      {"unlisted layer", {{0, "LINE"}, {8, "Neu"}, {11, "1"}}, 0, 0, 1, false},
      {"hidden old-style polyline with its vertices",
       {{0, "POLYLINE"},
        {8, "Aus"},
        {66, "1"},
        {0, "VERTEX"},
        {8, "Aus"},
        {10, "5"},
        {0, "VERTEX"},
        {8, "Aus"},
        {10, "6"},
        {0, "SEQEND"},
        {8, "Aus"}},
       1,
       0,
       0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfPairs entities = c.line;
    entities.insert(entities.end(), {{0, "POINT"}, {10, "9"}});  // keeps the drawing from being empty
    DxfPairs file = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}};
    file.insert(file.end(), layers.begin(), layers.end());
    file.insert(file.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
    const Read r = read(tvk::test::dxfPairsText(file) + dxfFile(entities));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.drawing.hidden, c.hidden);
    EXPECT_EQ(r.drawing.construction, c.construction);
    ASSERT_EQ(int(r.drawing.lines.size()), c.lines);
    if (c.lines) {
      EXPECT_EQ(r.drawing.lines[0].construction, c.constructionLine);
    }
    EXPECT_EQ(r.drawing.points.size(), 1u);
    EXPECT_EQ(r.drawing.skipped, 0);
  }
}

TEST(DxfReader, OldStylePolylineBecomesLinesAndArcs) {
  const Read r = read(
      {{0, "POLYLINE"}, {8, "0"},  {6, "DASHED"}, {66, "1"},     {70, "1"},     {0, "VERTEX"},
       {8, "0"},        {10, "0"}, {20, "0"},     {42, "1"},     {0, "VERTEX"}, {8, "0"},
       {10, "4"},       {20, "0"}, {0, "VERTEX"}, {8, "0"},      {10, "4"},     {20, "3"},
       {0, "SEQEND"},   {8, "0"},  {0, "SEQEND"}, {0, "VERTEX"}, {10, "99"}});  // strays outside a polyline
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.drawing.lines.size(), 2u);  // 4,0 → 4,3 and the closing 4,3 → 0,0
  ASSERT_EQ(r.drawing.arcs.size(), 1u);
  EXPECT_NEAR(r.drawing.arcs[0].r, 2, 1e-12);
  EXPECT_TRUE(r.drawing.arcs[0].construction);
  EXPECT_EQ(r.drawing.construction, 1);
  EXPECT_EQ(r.drawing.skipped, 0);
}

TEST(DxfReader, BulgedLwPolylines) {
  {
    SCOPED_TRACE("closed square, bulge 1 on the first side");
    const Read r = read(lwPolyline({{0, 0, 1}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.drawing.lines.size(), 3u);
    ASSERT_EQ(r.drawing.arcs.size(), 1u);
    const tvk::io::DxfArc& a = r.drawing.arcs[0];
    EXPECT_NEAR(a.r, 5, 1e-12);
    expectNear({a.cx, a.cy}, {5, 0});
    EXPECT_NEAR(direction(a.startDeg), 180, 1e-9);  // counter-clockwise from the first vertex …
    EXPECT_NEAR(direction(a.endDeg), 0, 1e-9);      // … over the bottom to the second
  }
  {
    SCOPED_TRACE("bulge -1 exchanges the angles");
    const Read r = read(lwPolyline({{0, 0, -1}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true));
    ASSERT_EQ(r.drawing.arcs.size(), 1u);
    EXPECT_NEAR(direction(r.drawing.arcs[0].startDeg), 0, 1e-9);
    EXPECT_NEAR(direction(r.drawing.arcs[0].endDeg), 180, 1e-9);
  }
  {
    SCOPED_TRACE("quarter bulge");
    const double bulge = std::tan(kPi / 8);  // a 90° arc
    const Read r = read(lwPolyline({{0, 0, bulge}, {10, 0, 0}}, false));
    ASSERT_EQ(r.drawing.arcs.size(), 1u);
    const tvk::io::DxfArc& a = r.drawing.arcs[0];
    EXPECT_NEAR(a.r, 10 / std::sqrt(2.0), 1e-9);
    expectNear({a.cx, a.cy}, {5, 5});
    EXPECT_NEAR(direction(a.startDeg), 225, 1e-9);
    EXPECT_NEAR(direction(a.endDeg), 315, 1e-9);
  }
  {
    SCOPED_TRACE("two vertices, bulge 1 on both: a full circle in two halves");
    const Read r = read(lwPolyline({{0, 0, 1}, {6, 0, 1}}, true));
    ASSERT_EQ(r.drawing.arcs.size(), 2u);
    EXPECT_TRUE(r.drawing.lines.empty());
    for (const auto& a : r.drawing.arcs) {
      EXPECT_NEAR(a.r, 3, 1e-12);
      expectNear({a.cx, a.cy}, {3, 0});
    }
  }
  {
    SCOPED_TRACE("a repeated vertex gives no degenerate segment");
    const Read r = read(lwPolyline({{0, 0, 1}, {0, 0, 0}, {5, 0, 0}}, false));
    EXPECT_TRUE(r.drawing.arcs.empty());
    EXPECT_EQ(r.drawing.lines.size(), 1u);
  }
}

TEST(DxfReader, SplinesBecomePolylines) {
  const DxfPairs control = {{10, "0"}, {20, "0"}, {10, "1"}, {20, "2"},
                            {10, "3"}, {20, "2"}, {10, "4"}, {20, "0"}};
  auto spline = [&](const DxfPairs& knots, const DxfPairs& more = {}) {
    DxfPairs p = {{0, "SPLINE"}, {8, "0"}, {71, "3"}, {70, "8"}};
    p.insert(p.end(), knots.begin(), knots.end());
    p.insert(p.end(), control.begin(), control.end());
    p.insert(p.end(), more.begin(), more.end());
    return p;
  };
  const DxfPairs eightKnots = {{40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
                               {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}};
  {
    SCOPED_TRACE("4 control points, degree 3, 8 knots");
    const Read r = read(spline(eightKnots));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    const auto& pts = r.drawing.polylines[0].points;
    ASSERT_EQ(pts.size(), 33u);
    expectNear(pts.front(), {0, 0});
    expectNear(pts.back(), {4, 0});
    expectNear(pts[16], {2, 1.5});  // the Bézier midpoint (P0 + 3 P1 + 3 P2 + P3) / 8
    EXPECT_FALSE(r.drawing.polylines[0].closed);
  }
  {
    SCOPED_TRACE("7 knots: the control polygon");
    DxfPairs knots(eightKnots.begin(), eightKnots.end() - 1);
    const Read r = read(spline(knots));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    EXPECT_EQ(r.drawing.polylines[0].points.size(), 4u);
    expectNear(r.drawing.polylines[0].points[1], {1, 2});
  }
  {
    SCOPED_TRACE("fit points win");
    const Read r =
        read(spline(eightKnots, {{11, "0"}, {21, "0"}, {11, "5"}, {21, "5"}, {11, "9"}, {21, "0"}}));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    ASSERT_EQ(r.drawing.polylines[0].points.size(), 3u);
    expectNear(r.drawing.polylines[0].points[1], {5, 5});
  }
  {
    SCOPED_TRACE("absurd degree: the control polygon, at once");
    DxfPairs p = spline(eightKnots);
    p[2] = {71, "1000000000"};
    const Read r = read(p);
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    EXPECT_EQ(r.drawing.polylines[0].points.size(), 4u);
  }
  {
    SCOPED_TRACE("one control point gives nothing");
    const Read r = read({{0, "SPLINE"}, {10, "1"}, {20, "1"}, {0, "POINT"}});
    EXPECT_TRUE(r.drawing.polylines.empty());
  }
}

TEST(DxfReader, ClosedSplineDropsItsRepeatedEnd) {
  // A closed periodic-looking control polygon whose last point repeats the first.
  const Read r = read({{0, "SPLINE"},
                       {70, "1"},
                       {71, "1"},
                       {10, "0"},
                       {20, "0"},
                       {10, "1"},
                       {20, "0"},
                       {10, "1"},
                       {20, "1"},
                       {10, "0"},
                       {20, "0"}});
  ASSERT_EQ(r.drawing.polylines.size(), 1u);
  EXPECT_TRUE(r.drawing.polylines[0].closed);
  EXPECT_EQ(r.drawing.polylines[0].points.size(), 3u);
}

TEST(DxfReader, RationalSplineFollowsItsWeights) {
  // A quarter of the unit circle as a rational quadratic.
  const double w = std::sqrt(0.5);
  const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
  const std::vector<Vec2> control = {{1, 0}, {1, 1}, {0, 1}};
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    const Vec2 p = tvk::io::bsplinePoint(2, knots, control, {1, w, 1}, t);
    EXPECT_NEAR(p.length(), 1, 1e-12) << t;
  }
  expectNear(tvk::io::bsplinePoint(2, knots, control, {1, w, 1}, 0.5), {w, w}, 1e-12);
  // Without one weight per control point, the curve is polynomial.
  expectNear(tvk::io::bsplinePoint(2, knots, control, {1, w}, 0.5), {0.75, 0.75}, 1e-12);
  // Too short a knot vector never reads outside it.
  const Vec2 p = tvk::io::bsplinePoint(3, {0, 1}, control, {}, 0.5);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(DxfReader, EllipsesFullOrSampled) {
  {
    SCOPED_TRACE("half ellipse");
    const Read r = read(ellipse(0, kPi));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    const auto& pts = r.drawing.polylines[0].points;
    ASSERT_EQ(pts.size(), 25u);
    expectNear(pts.front(), {13, 4});
    expectNear(pts[12], {3, 9});
    expectNear(pts.back(), {-7, 4});
    EXPECT_FALSE(r.drawing.polylines[0].closed);
  }
  {
    SCOPED_TRACE("full turn");
    const Read r = read(ellipse(0, 2 * kPi));
    EXPECT_TRUE(r.drawing.polylines.empty());
    ASSERT_EQ(r.drawing.ellipses.size(), 1u);
    EXPECT_EQ(r.drawing.ellipses[0].majorX, 10);
    EXPECT_EQ(r.drawing.ellipses[0].ratio, 0.5);
  }
  {
    SCOPED_TRACE("short sweep gets 8 segments");
    const Read r = read(ellipse(0, 0.5));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    EXPECT_EQ(r.drawing.polylines[0].points.size(), 9u);
  }
  {
    SCOPED_TRACE("end before start wraps once");
    const Read r = read(ellipse(kPi, 0));
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    EXPECT_EQ(r.drawing.polylines[0].points.size(), 25u);
    expectNear(r.drawing.polylines[0].points[12], {3, -1});
  }
}

TEST(DxfReader, HostileEllipseSweepsStayWithinOneTurn) {
  for (double end : {-1e300, 1e12, 7.0}) {
    SCOPED_TRACE(end);
    const auto started = std::chrono::steady_clock::now();
    const Read r = read(ellipse(0, end));
    EXPECT_LT(std::chrono::steady_clock::now() - started, tvk::test::kHangGuard);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.drawing.polylines.size(), 1u);
    EXPECT_LE(r.drawing.polylines[0].points.size(), 49u);
  }
}

TEST(DxfReader, RefusesMoreCurvePointsThanItHolds) {
  // The control points would be sampled into more points than a sketch takes; the
  // refusal comes before the sampling, so a spline of a megabyte is refused at once.
  const int n = int(tvk::io::kMaxDxfCurvePoints / 8) + 1;
  QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n71\n1\n";
  bytes += QByteArray("40\n0\n").repeated(n + 2);
  for (int i = 0; i < n; ++i) bytes += "10\n" + QByteArray::number(i) + "\n";
  bytes += "0\nENDSEC\n0\nEOF\n";
  const Read r = read(bytes);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, QStringLiteral("Die DXF-Zeichnung hat zu viele Kurvenpunkte (über 50 000)"));
  EXPECT_TRUE(r.drawing.polylines.empty());
}

// A coordinate that is no number would read as 0 and put a point at the
// origin; the file is refused instead, with the line a text editor shows.
TEST(DxfReader, CoordinateThatIsNoNumberRefusesTheFileAtItsLine) {
  for (const QByteArray& value :
       {QByteArray("abc"), QByteArray("nan"), QByteArray("1e999"), QByteArray("")}) {
    SCOPED_TRACE(value.toStdString());
    const QByteArray bytes = dxfFile({{0, "LINE"},
                                      {8, "0"},
                                      {10, "1"},
                                      {20, "2"},
                                      {11, "3"},
                                      {21, "4"},
                                      {0, "LINE"},
                                      {8, "0"},
                                      {10, "XXXX"},
                                      {20, "2"},
                                      {11, "3"},
                                      {21, "4"}});
    const qsizetype at = bytes.indexOf("XXXX");
    const int line = int(bytes.left(at).count('\n')) + 1;
    QByteArray damaged = bytes;
    damaged.replace("XXXX", value);
    const Read r = read(damaged);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              QStringLiteral("Zeile %1: „%2“ ist keine Zahl (LINE)").arg(line).arg(QString::fromUtf8(value)));
  }
  // The same value in an entity that is not read (a text's position) leaves the file readable.
  const Read text = read(dxfFile({{0, "TEXT"}, {8, "0"}, {10, "abc"}, {0, "LINE"}, {8, "0"}, {11, "1"}}));
  EXPECT_TRUE(text.ok) << text.error.toStdString();
}

// Geometry is held to the lengths a typed value may have, after the unit
// scale: a line to 1e308 overflowed the view's depth range and ended the
// program, one to 1e7 mm went in without a word. The refusal names the line
// of the entity, and the drawing the file was to be added to stays as it was.
TEST(DxfReader, GeometryBeyondTheModelRangeIsRefusedAtItsEntity) {
  const QString outside = QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)");
  const DxfPairs line = {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}};
  struct Row {
    const char* what;
    DxfPairs entity;
    DxfPairs header;
    const char* reach;  // how far it reaches, as the refusal says; empty: read
  };
  const Row rows[] = {
      {"line to 1e308", {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1e308"}, {21, "0"}}, {}, "bis 1e+308 mm"},
      {"line to 1e7", {{0, "LINE"}, {10, "0"}, {20, "-1e7"}, {11, "1"}, {21, "0"}}, {}, "bis 1e+07 mm"},
      {"line to 999 999", {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "999999"}, {21, "0"}}, {}, ""},
      {"circle of radius 1e308", {{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1e308"}}, {}, "bis 1e+308 mm"},
      {"circle reaching past the range",
       {{0, "CIRCLE"}, {10, "999000"}, {20, "0"}, {40, "2000"}},
       {},
       "bis 1.001e+06 mm"},
      {"arc of radius 1e200",
       {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1e200"}, {50, "0"}, {51, "90"}},
       {},
       "bis 1e+200 mm"},
      {"ellipse with a minor axis of 1e9",
       {{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "1e8"}},
       {},
       "bis 1e+09 mm"},
      {"line to 1e308 feet, beyond every number",
       {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1e308"}, {21, "0"}},
       {{9, "$INSUNITS"}, {70, "2"}},
       "über jede darstellbare Zahl hinaus"},
      {"point in metres",
       {{0, "POINT"}, {10, "2000"}, {20, "0"}},
       {{9, "$INSUNITS"}, {70, "6"}},
       "bis 2e+06 mm"},
      {"polyline vertex",
       {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "0"}, {20, "5e6"}},
       {},
       "bis 5e+06 mm"},
      {"old-style polyline at its end",
       {{0, "POLYLINE"},
        {0, "VERTEX"},
        {10, "0"},
        {20, "0"},
        {0, "VERTEX"},
        {10, "3e6"},
        {20, "0"},
        {0, "SEQEND"}},
       {},
       "bis 3e+06 mm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DxfPairs entities = line;
    entities.insert(entities.end(), row.entity.begin(), row.entity.end());
    const QByteArray bytes = dxfFile(entities, row.header);
    DxfDrawing drawing;
    drawing.lines.push_back({1, 2, 3, 4, false});
    QString error;
    const bool ok = tvk::io::readDxf(bytes, &drawing, &error);
    if (!*row.reach) {
      EXPECT_TRUE(ok) << error.toStdString();
      continue;
    }
    EXPECT_FALSE(ok);
    const QByteArray name = QByteArray("\n").append(row.entity.front().second).append('\n');
    const qsizetype at = bytes.indexOf(name, bytes.indexOf("LINE") + 4);
    const int entityLine = int(bytes.left(at + 1).count('\n')) + 1;
    EXPECT_EQ(error, QStringLiteral("Zeile %1 (%2) reicht %3: %4")
                         .arg(entityLine)
                         .arg(QString::fromLatin1(row.entity.front().second), QString::fromUtf8(row.reach),
                              outside));
    ASSERT_EQ(drawing.lines.size(), 1u);
    EXPECT_EQ(drawing.lines[0].x2, 3);
  }
}

// Damaged files from outside: every corruption of a rich file either reads or
// fails with one of the reader's messages, quickly.
TEST(DxfReader, DamagedFilesReadOrFailCleanly) {
  const QByteArray good =
      dxfFile({{0, "LINE"},       {8, "A"},        {10, "1"},      {20, "2"},     {11, "3"},   {21, "4"},
               {0, "LWPOLYLINE"}, {70, "1"},       {10, "0"},      {20, "0"},     {42, "0.5"}, {10, "5"},
               {20, "0"},         {0, "POLYLINE"}, {70, "0"},      {0, "VERTEX"}, {10, "1"},   {42, "-2"},
               {0, "VERTEX"},     {10, "2"},       {0, "SEQEND"},  {0, "SPLINE"}, {71, "2"},   {40, "0"},
               {40, "0"},         {40, "0"},       {40, "1"},      {40, "1"},     {40, "1"},   {10, "0"},
               {20, "0"},         {10, "1"},       {20, "1"},      {10, "2"},     {20, "0"},   {41, "1"},
               {41, "0"},         {41, "1"},       {0, "ELLIPSE"}, {11, "2"},     {40, "0.3"}, {41, "1"},
               {42, "0.2"},       {0, "ARC"},      {40, "1"},      {50, "10"},    {51, "10"},  {0, "CIRCLE"},
               {40, "2"}},
              {{9, "$INSUNITS"}, {70, "1"}});
  const QStringList messages = {QStringLiteral("Keine DXF-Daten gefunden"),
                                QStringLiteral("Kein ENTITIES-Abschnitt"),
                                QStringLiteral("Die Zeichnung ist leer")};
  const QByteArray junk[] = {"-1e300",      "1e308", "nan", "-inf",        "0",      "ENDSEC",   "SEQEND",
                             "99999999999", "\r",    "",    "-2147483648", "VERTEX", "POLYLINE", "42"};
  std::mt19937 random(16);
  const QList<QByteArray> lines = good.split('\n');
  for (int round = 0; round < 3000; ++round) {
    QList<QByteArray> damaged = lines;
    for (int k = 1 + int(random() % 4); k > 0; --k) {
      const qsizetype at = qsizetype(random() % damaged.size());
      switch (random() % 3) {
        case 0:
          damaged[at] = junk[random() % std::size(junk)];
          break;
        case 1:
          damaged.removeAt(at);
          break;
        default:
          damaged.insert(at, junk[random() % std::size(junk)]);
          break;
      }
    }
    const Read r = read(damaged.join('\n'));
    if (!r.ok) {
      EXPECT_TRUE(
          messages.contains(r.error) || r.error.startsWith(QStringLiteral("Keine unterstützten")) ||
          r.error.contains(QStringLiteral("“ ist keine Zahl (")) ||
          r.error.endsWith(QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)")))
          << r.error.toStdString();
    }
    for (const auto& p : r.drawing.polylines) EXPECT_LE(p.points.size(), 2000u);
  }
}

}  // namespace
