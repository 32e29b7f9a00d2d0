// Turning a read drawing into sketch entities, with shared end points merged.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string_view>

#include "io/DxfDrawing.h"
#include "io/DxfWriter.h"
#include "sketch/Sketch.h"
#include "tests/io/DxfFixtures.h"
#include "tests/support/HangGuard.h"

namespace {

using tvk::io::DxfDrawing;
using tvk::sketch::Entity;
using tvk::sketch::Sketch;
using tvk::sketch::Vec2;

int countKind(const Sketch& s, int kind) {
  return int(
      std::count_if(s.entities.begin(), s.entities.end(), [&](const Entity& e) { return e.kind == kind; }));
}

const Entity& nthOfKind(const Sketch& s, int kind, int n) {
  for (const Entity& e : s.entities) {
    if (e.kind == kind && n-- == 0) return e;
  }
  throw std::out_of_range("no such entity");
}

TEST(DxfToSketch, CornersWithinTheToleranceShareOnePoint) {
  const struct {
    const char* name;
    double reach;  // coordinates of the drawing reach this far
    double gap;    // between the second line's start and the first line's end
    bool shared;
  } cases[] = {{"small drawing, 1e-8 apart", 10, 1e-8, true},
               {"small drawing, 1e-5 apart", 10, 1e-5, false},
               {"100 000 mm drawing, 0.009 apart", 100000, 0.009, true},
               {"100 000 mm drawing, 0.02 apart", 100000, 0.02, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfDrawing d;
    d.lines.push_back({0, 0, c.reach, 0, false});
    d.lines.push_back({c.reach + c.gap * 0.6, c.gap * 0.8, c.reach, c.reach, false});
    Sketch s;
    EXPECT_EQ(d.addToSketch(s, 0, 0), 2);
    EXPECT_EQ(countKind(s, tvk::sketch::Point), c.shared ? 3 : 4);
    EXPECT_EQ(nthOfKind(s, tvk::sketch::Line, 0).point1 == nthOfKind(s, tvk::sketch::Line, 1).point0,
              c.shared);
  }
}

// A line whose ends coincide (within the merge tolerance) is no line and
// leaves nothing behind, not even a lone point.
TEST(DxfToSketch, LineOfNoLengthAddsNothing) {
  DxfDrawing d;
  d.lines.push_back({5, 5, 5, 5, false});
  d.lines.push_back({0, 0, 10, 0, false});
  Sketch s;
  EXPECT_EQ(d.addToSketch(s, 0, 0), 1);
  EXPECT_EQ(countKind(s, tvk::sketch::Point), 2);
}

// A hostile file with far-out circle centres: the merge tolerance follows the
// lines only, so these centres lie billions of tolerances away from the
// origin; each search must still look at its own neighbourhood only.
TEST(DxfToSketch, FarOutCentresMergeQuickly) {
  DxfDrawing d;
  d.lines.push_back({0, 0, 1, 0, false});
  constexpr int kCircles = 60000;
  for (int i = 0; i < kCircles; ++i) {
    d.circles.push_back({1e290 * (i + 1), 1e300, 1, false});
    d.circles.push_back({-1.7e308 + 1e295 * i, 1e200, 1, false});
  }
  d.circles.push_back({1e290, 1e300, 2, false});  // shares the first centre
  Sketch s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.addToSketch(s, 0, 0), 1 + 2 * kCircles + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, tvk::test::kHangGuard);
  EXPECT_EQ(countKind(s, tvk::sketch::Point), 2 + 2 * kCircles);
}

TEST(DxfToSketch, EveryKindBecomesItsEntityAndIsCounted) {
  DxfDrawing d;
  d.lines.push_back({0, 0, 10, 0, true});
  d.lines.push_back({3, 3, 3, 3, false});  // degenerate: dropped
  d.circles.push_back({5, 5, 2, false});
  d.circles.push_back({5, 5, 1e-12, false});     // degenerate: dropped
  d.arcs.push_back({10, 5, 5, -90, 90, false});  // starts at the line's end (10, 0)
  d.arcs.push_back({0, 0, 3, 45, 405, true});    // closes on itself: a circle
  d.ellipses.push_back({20, 0, 4, 0, 0.5, false});
  d.ellipses.push_back({20, 0, 0, 0, 0.5, false});  // no major axis: dropped
  d.polylines.push_back({{{30, 0}, {31, 1}, {32, 0}}, false, true});
  d.points.push_back({7, 7});
  Sketch s;
  const double dx = 100, dy = -50;
  EXPECT_EQ(d.addToSketch(s, dx, dy), 7);
  EXPECT_EQ(countKind(s, tvk::sketch::Line), 1);
  EXPECT_EQ(countKind(s, tvk::sketch::Circle), 2);
  EXPECT_EQ(countKind(s, tvk::sketch::Arc), 1);
  EXPECT_EQ(countKind(s, tvk::sketch::Ellipse), 1);
  EXPECT_EQ(countKind(s, tvk::sketch::Spline), 1);

  const Entity& line = nthOfKind(s, tvk::sketch::Line, 0);
  EXPECT_TRUE(line.construction);
  EXPECT_EQ(s.pointPos(line.point1), (Vec2{110, -50}));
  const Entity& arc = nthOfKind(s, tvk::sketch::Arc, 0);
  EXPECT_EQ(arc.point1, line.point1);  // shared with the line
  EXPECT_NEAR(s.pointPos(arc.point2).y, 0 + dy + 10, 1e-9);
  const Entity& fullArc = nthOfKind(s, tvk::sketch::Circle, 1);
  EXPECT_TRUE(fullArc.construction);
  EXPECT_EQ(fullArc.point0, line.point0);  // its centre is the line's start
  EXPECT_DOUBLE_EQ(s.params[size_t(fullArc.param0)], 3);
  const Entity& ellipse = nthOfKind(s, tvk::sketch::Ellipse, 0);
  EXPECT_EQ(s.pointPos(ellipse.point1), (Vec2{124, -50}));
  EXPECT_DOUBLE_EQ(s.params[size_t(ellipse.param0)], 2);
  const Entity& spline = nthOfKind(s, tvk::sketch::Spline, 0);
  EXPECT_TRUE(spline.construction);
  EXPECT_FALSE(spline.closed);
  EXPECT_EQ(spline.splinePoints.size(), 3u);
  const Entity& free = s.entities.back();
  EXPECT_EQ(free.kind, tvk::sketch::Point);
  EXPECT_FALSE(free.owned);
  EXPECT_EQ(s.pointPos(free.id), (Vec2{107, -43}));
}

TEST(DxfToSketch, OpenPolylineWhoseEndsMeetCloses) {
  DxfDrawing d;
  d.polylines.push_back({{{0, 0}, {5, 5}, {10, 0}, {1e-9, 0}}, false, false});
  Sketch s;
  EXPECT_EQ(d.addToSketch(s, 0, 0), 1);
  const Entity& spline = nthOfKind(s, tvk::sketch::Spline, 0);
  EXPECT_TRUE(spline.closed);
  EXPECT_EQ(spline.splinePoints.size(), 3u);
  EXPECT_EQ(countKind(s, tvk::sketch::Point), 3);
}

TEST(DxfToSketch, BulgedOutlineSharesItsCorners) {
  const tvk::test::DxfPairs square = {{0, "LWPOLYLINE"}, {70, "1"},  {10, "0"}, {20, "0"},
                                      {42, "1"},         {10, "10"}, {20, "0"}, {10, "10"},
                                      {20, "10"},        {10, "0"},  {20, "10"}};
  DxfDrawing d;
  ASSERT_TRUE(tvk::io::readDxf(tvk::test::dxfFile(square), &d, nullptr));
  Sketch s;
  EXPECT_EQ(d.addToSketch(s, 0, 0), 4);
  EXPECT_EQ(countKind(s, tvk::sketch::Point), 5);  // four corners and the arc's centre
  const Entity& arc = nthOfKind(s, tvk::sketch::Arc, 0);
  EXPECT_EQ(s.pointPos(arc.point1), (Vec2{0, 0}));
  EXPECT_NEAR(s.pointPos(arc.point2).x, 10, 1e-12);
}

// Numbers a file may hold can still overflow on the way into the sketch: in the
// unit scale, a bulge's chord, an ellipse's minor axis, a spline's weights or
// knots, an arc's end points. Such a file is refused as reaching beyond the
// model's range; an arc whose angles are beyond any number of turns is left
// out like degenerate geometry, and every sketch value is a number.
TEST(DxfToSketch, GeometryThatOverflowsIsRefusedOrStaysOut) {
  using tvk::test::DxfPairs;
  const DxfPairs feet = {{9, "$INSUNITS"}, {70, "2"}};
  const struct {
    const char* name;
    DxfPairs entity;
    DxfPairs header;
  } cases[] = {
      {"line scaled to feet", {{0, "LINE"}, {10, "1e308"}, {11, "5"}, {21, "5"}}, feet},
      {"point scaled to feet", {{0, "POINT"}, {10, "1e308"}, {20, "1"}}, feet},
      {"circle scaled to feet", {{0, "CIRCLE"}, {10, "5"}, {40, "1e307"}}, feet},
      {"bulge over a chord of infinite length",
       {{0, "LWPOLYLINE"}, {10, "-1.5e308"}, {20, "0"}, {42, "0.5"}, {10, "1.5e308"}, {20, "0"}}},
      {"full ellipse with an overflowing minor axis", {{0, "ELLIPSE"}, {11, "10"}, {21, "0"}, {40, "1e308"}}},
      {"partial ellipse with an overflowing minor axis",
       {{0, "ELLIPSE"}, {11, "10"}, {21, "0"}, {40, "1e308"}, {41, "0"}, {42, "1"}}},
      {"spline with overflowing weights",
       {{0, "SPLINE"},
        {71, "1"},
        {40, "0"},
        {40, "0"},
        {40, "1"},
        {40, "1"},
        {10, "0"},
        {20, "0"},
        {10, "1e300"},
        {20, "1"},
        {41, "1e300"},
        {41, "1e300"}}},
      {"spline with an overflowing knot span",
       {{0, "SPLINE"},
        {71, "1"},
        {40, "-1e308"},
        {40, "-1e308"},
        {40, "1e308"},
        {40, "1e308"},
        {10, "0"},
        {20, "0"},
        {10, "1"},
        {20, "1"}}},
      {"arc whose end lies beyond the largest number",
       {{0, "ARC"}, {10, "1.7e308"}, {40, "1e308"}, {50, "0"}, {51, "90"}}},
      {"arc with angles beyond the largest number of radians",
       {{0, "ARC"}, {40, "1"}, {50, "1e308"}, {51, "-1e308"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfPairs entities = {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    entities.insert(entities.end(), c.entity.begin(), c.entity.end());
    DxfDrawing d;
    QString error;
    const bool read = tvk::io::readDxf(tvk::test::dxfFile(entities, c.header), &d, &error);
    if (std::string_view(c.name).find("angles") != std::string_view::npos) {
      ASSERT_TRUE(read) << error.toStdString();
      Sketch s;
      EXPECT_EQ(d.addToSketch(s, 0, 0), 1);
      for (double v : s.params) EXPECT_TRUE(std::isfinite(v)) << v;
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(error.endsWith(QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)")))
        << error.toStdString();
    EXPECT_TRUE(d.isEmpty());
  }
}

TEST(DxfToSketch, WhatTheWriterWritesReadsBack) {
  using namespace tvk::drawing;
  QByteArray out;
  dxfHeader(out);
  dxfLine(out, 0, 0, 40, 0, "SICHTBAR");
  dxfLine(out, 40, 0, 40, 20, "VERDECKT");
  dxfCircle(out, 20, 10, 4, "MITTELLINIEN");
  dxfArc(out, 20, 20, 20, 0, 180, "SICHTBAR");
  dxfPolyline(out, std::vector<Vec2>{{0, 20}, {0, 10}, {0, 0}}, "RAHMEN");
  dxfText(out, 1, 1, 3.5, QStringLiteral("Maße in mm"), "TEXT", 0);
  dxfFooter(out);

  DxfDrawing d;
  QString error;
  ASSERT_TRUE(tvk::io::readDxf(out, &d, &error)) << error.toStdString();
  EXPECT_EQ(d.scale, 1);
  EXPECT_EQ(d.skipped, 1);        // the text
  EXPECT_EQ(d.construction, 2);   // hidden and centre lines
  ASSERT_EQ(d.lines.size(), 4u);  // two lines and the polyline's two segments
  EXPECT_TRUE(d.lines[1].construction);
  ASSERT_EQ(d.circles.size(), 1u);
  EXPECT_TRUE(d.circles[0].construction);
  ASSERT_EQ(d.arcs.size(), 1u);
  EXPECT_EQ(d.arcs[0].endDeg, 180);

  Sketch s;
  EXPECT_EQ(d.addToSketch(s, 0, 0), 6);
  // The outline's corners (0,0), (40,0), (40,20), (0,20), the polyline's middle,
  // and the centres of circle and arc.
  EXPECT_EQ(countKind(s, tvk::sketch::Point), 7);
}

}  // namespace
