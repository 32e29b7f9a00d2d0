// Flat part outlines from kernel shapes and real flat patterns, the nesting
// packer's rules and invariants over random mixes, and the packer beside the
// classic bottom-left rule.
#include "app/manufacturing/FlatPart.h"
#include "app/manufacturing/Nesting.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/BottomLeftNesting.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

namespace tvk::test {
namespace {

using app::FlatPart;
using app::NestResult;
using app::Polygon2;

double shoelace(const Polygon2& polygon) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::abs(sum) / 2;
}

struct Bounds {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

Bounds bounds(const Polygon2& polygon) {
  Bounds b;
  for (const auto& p : polygon) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

void addBody(model::Document& doc, int id, const TopoDS_Shape& shape) {
  model::Body body;
  body.id = id;
  body.name = QStringLiteral("Körper %1").arg(id);
  body.shape = shape;
  doc.finalState.bodies[id] = body;
}

TEST(FlatPartOutline, FromKernelShapes) {
  app::DocumentController controller;
  model::Document& doc = controller.document();
  addBody(doc, 100, BRepPrimAPI_MakeBox(100, 50, 3).Shape());
  const TopoDS_Shape bore = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 25, -1), gp::DZ()), 10, 5).Shape();
  addBody(doc, 200, BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 50, 3).Shape(), bore).Shape());
  addBody(doc, 300, BRepPrimAPI_MakeSphere(20).Shape());
  doc.bodyNames[300] = QStringLiteral("Kugel");
  struct Case {
    int id;
    const char* name;
    std::vector<std::size_t> points;  // per outline; 0: any count above 8
    double area;
  };
  const Case cases[] = {{100, "Körper 100", {4}, 5000},
                        {200, "Körper 200", {4, 0}, 5000 - M_PI * 100},
                        {300, "Kugel", {}, 0},
                        {999, "", {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const FlatPart part = app::flatPartOutline(controller, c.id);
    EXPECT_EQ(part.name, QString::fromUtf8(c.name));
    EXPECT_EQ(part.count, 1);
    ASSERT_EQ(part.outlines.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const Polygon2& outline = part.outlines[i];
      if (c.points[i] != 0)
        EXPECT_EQ(outline.size(), c.points[i]);
      else
        EXPECT_GT(outline.size(), 8u);
      // Consecutive points run along the boundary: no jump across the face
      // (a reversed edge taken forwards would cross it), no closing repeat.
      for (std::size_t k = 0; k < outline.size(); ++k) {
        const auto& a = outline[k];
        const auto& b = outline[(k + 1) % outline.size()];
        EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1e-7);
        EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 100 + 1e-9);
      }
    }
    if (c.area > 0) {
      EXPECT_NEAR(app::polygonArea(part), c.area, c.area * 2e-3);
      const Bounds b = bounds(part.outlines.front());
      EXPECT_NEAR(std::max(b.x1 - b.x0, b.y1 - b.y0), 100, 1e-9);  // the 100 × 50 face, not a side
      EXPECT_NEAR(std::min(b.x1 - b.x0, b.y1 - b.y0), 50, 1e-9);
    }
  }
}

TEST(FlatPartOutline, FromARealFlatPattern) {
  app::DocumentController controller;
  buildSheetPart(controller, 200, 120, {{40, 10}}, 10);
  const model::Document& doc = controller.document();
  int flatId = 0;
  for (const auto& [id, body] : doc.finalState.bodies)
    if (body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat")) flatId = id;
  ASSERT_NE(flatId, 0) << "no flat pattern";
  const FlatPart part = app::flatPartOutline(controller, flatId);
  EXPECT_TRUE(part.name.startsWith(QStringLiteral("Abwicklung"))) << part.name.toStdString();
  ASSERT_EQ(part.outlines.size(), 2u);
  EXPECT_GT(shoelace(part.outlines[0]), shoelace(part.outlines[1]));  // the outer boundary first
  EXPECT_NEAR(shoelace(part.outlines[1]), M_PI * 100, M_PI * 100 * 2e-3);
  const double kernel = largestPlanarFaceArea(doc.finalState.bodies.at(flatId).shape);
  EXPECT_NEAR(app::polygonArea(part), kernel, kernel * 1e-3);
  // The flange lengthens the plate: more than the 200 × 120 base.
  EXPECT_GT(kernel, 200 * 120 - M_PI * 100 + 1000);
}

TEST(Nesting, Rules) {
  struct Case {
    const char* name;
    std::vector<FlatPart> parts;
    double w, h, gap;
    bool turn;
    int placed, sheets, tooLarge;
    std::vector<std::pair<double, double>> corners;  // lower left corners of the placed outlines
    double placedArea;
  };
  const Case cases[] = {
      {"nothing", {}, 3000, 1500, 5, true, 0, 0, 0, {}, 0},
      {"no usable outline",
       {FlatPart{QStringLiteral("leer"), {}, 3}, FlatPart{QStringLiteral("Strich"), {{{0, 0}, {10, 0}}}, 2}},
       3000,
       1500,
       5,
       true,
       0,
       0,
       0,
       {},
       0},
      {"too long", {rectPart(4000, 100)}, 3000, 1500, 5, true, 0, 0, 1, {}, 0},
      {"drawn upright, nested landscape",
       {rectPart(1400, 2000)},
       3000,
       1500,
       5,
       false,
       1,
       1,
       0,
       {{0, 0}},
       2.8e6},
      {"fits only turned", {rectPart(2000, 500)}, 1000, 3000, 5, true, 1, 1, 0, {{0, 0}}, 1e6},
      {"fits only turned, turning off", {rectPart(2000, 500)}, 1000, 3000, 5, false, 0, 0, 1, {}, 0},
      {"two squares and the gap",
       {rectPart(1495, 1495, 2)},
       3000,
       1500,
       5,
       true,
       2,
       1,
       0,
       {{0, 0}, {1500, 0}},
       2 * 1495.0 * 1495},
      {"count 0", {rectPart(100, 100, 0), rectPart(50, 50, 1)}, 3000, 1500, 5, true, 1, 1, 0, {{0, 0}}, 2500},
      {"holes are not used", {platePart(100, 100, 50, 50)}, 3000, 1500, 5, true, 1, 1, 0, {{0, 0}}, 7500},
      {"turned and moved in its plane",
       {placedAt(rectPart(300, 100), 30, -500, 200)},
       1000,
       1000,
       0,
       false,
       1,
       1,
       0,
       {{0, 0}},
       30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NestResult r = app::nestParts(c.parts, c.w, c.h, c.gap, c.turn);
    ASSERT_EQ(int(r.placements.size()), c.placed);
    EXPECT_EQ(r.sheets, c.sheets);
    EXPECT_EQ(r.tooLarge, c.tooLarge);
    EXPECT_NEAR(r.utilisation, c.sheets ? c.placedArea / (c.sheets * c.w * c.h) : 0, 1e-12);
    for (std::size_t i = 0; i < c.corners.size(); ++i) {
      const Bounds b = bounds(r.placements[i].outlines.front());
      EXPECT_NEAR(b.x0, c.corners[i].first, 1e-6);
      EXPECT_NEAR(b.y0, c.corners[i].second, 1e-6);
      if (!c.turn) {
        EXPECT_GE(b.x1 - b.x0 + 1e-6, b.y1 - b.y0) << "not landscape";
      }
    }
  }
  // The 1400 × 2000 part lies as 2000 × 1400 on the sheet.
  const NestResult upright = app::nestParts({rectPart(1400, 2000)}, 3000, 1500, 5, false);
  const Bounds b = bounds(upright.placements.at(0).outlines.front());
  EXPECT_NEAR(b.x1 - b.x0, 2000, 1e-6);
  EXPECT_NEAR(b.y1 - b.y0, 1400, 1e-6);
  // A square gets no quarter turn: its outline is only moved.
  const NestResult square = app::nestParts({placedAt(rectPart(200, 200), 0, 40, 70)}, 1000, 1000, 5, true);
  EXPECT_NEAR(square.placements.at(0).angle, 0, 1e-12);
  EXPECT_NEAR(square.placements.at(0).dx, -40, 1e-9);
  EXPECT_NEAR(square.placements.at(0).dy, -70, 1e-9);
}

// A seeded mix of rectangles, plates with holes and L shapes, each turned
// and moved in its plane by a random amount.
std::vector<FlatPart> randomMix(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> side(20, 900), angle(0, 360), shift(-1000, 1000);
  std::uniform_int_distribution<int> kind(0, 2), count(0, 6);
  std::vector<FlatPart> parts;
  for (int i = 0; i < 12; ++i) {
    const double a = side(random), b = side(random);
    const int shape = kind(random);
    FlatPart part = shape == 0   ? rectPart(a, b)
                    : shape == 1 ? platePart(a, b, a / 2, b / 3)
                                 : lPart(std::max(a, b), std::min(a, b) / 2);
    part.count = count(random);
    parts.push_back(placedAt(part, angle(random), shift(random), shift(random)));
  }
  parts.push_back(rectPart(3100, 50));  // too large either way
  return parts;
}

TEST(Nesting, InvariantsOverRandomMixes) {
  const double W = 2500, H = 1250, gap = 5;
  for (unsigned seed = 1; seed <= 12; ++seed)
    for (const bool turn : {true, false}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (turn ? " turning" : " not turning"));
      const std::vector<FlatPart> parts = randomMix(seed);
      const NestResult r = app::nestParts(parts, W, H, gap, turn);
      int copies = 0;
      for (const FlatPart& part : parts) copies += std::max(part.count, 0);
      EXPECT_EQ(int(r.placements.size()) + r.tooLarge, copies);
      EXPECT_GE(r.tooLarge, parts.back().count);

      std::set<std::pair<int, int>> seen;
      std::map<int, std::vector<Bounds>> footprints;
      double netArea = 0;
      for (const app::NestPlacement& p : r.placements) {
        EXPECT_TRUE(seen.insert({p.part, p.copy}).second) << "copy placed twice";
        ASSERT_EQ(p.outlines.size(), parts[std::size_t(p.part)].outlines.size());
        ASSERT_GE(p.sheet, 0);
        ASSERT_LT(p.sheet, r.sheets);
        Bounds b = bounds(p.outlines.front());
        EXPECT_GE(b.x0, -1e-6);
        EXPECT_GE(b.y0, -1e-6);
        EXPECT_LE(b.x1, W + 1e-6);
        EXPECT_LE(b.y1, H + 1e-6);
        if (footprints[p.sheet].empty()) {
          EXPECT_NEAR(b.x0, 0, 1e-6) << "first on its sheet";
          EXPECT_NEAR(b.y0, 0, 1e-6) << "first on its sheet";
        }
        b.x1 += gap;
        b.y1 += gap;
        for (const Bounds& other : footprints[p.sheet])
          EXPECT_FALSE(b.x0 < other.x1 - 1e-6 && other.x0 < b.x1 - 1e-6 && b.y0 < other.y1 - 1e-6 &&
                       other.y0 < b.y1 - 1e-6)
              << "footprints overlap";
        footprints[p.sheet].push_back(b);
        // Holes move with their part.
        for (std::size_t k = 1; k < p.outlines.size(); ++k) {
          const Bounds hole = bounds(p.outlines[k]);
          EXPECT_TRUE(hole.x0 > b.x0 && hole.x1 < b.x1 - gap && hole.y0 > b.y0 && hole.y1 < b.y1 - gap);
        }
        netArea += shoelace(p.outlines.front());
        for (std::size_t k = 1; k < p.outlines.size(); ++k) netArea -= shoelace(p.outlines[k]);
      }
      EXPECT_EQ(int(footprints.size()), r.sheets) << "a sheet without parts";
      EXPECT_NEAR(r.utilisation, netArea / (r.sheets * W * H), 1e-9);
    }
}

// Sheets and utilisation of both packers on the mixes, side by side.
TEST(Nesting, AgainstBottomLeft) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> side(100, 900);
  std::vector<FlatPart> mixed;
  for (int i = 0; i < 40; ++i) mixed.push_back(rectPart(side(random), side(random)));
  const std::pair<const char*, std::vector<FlatPart>> mixes[] = {
      {"(a) 40 rectangles 100..900", mixed},
      {"(b) 30 × 600 × 350", {rectPart(600, 350, 30)}},
      {"(c) 12 plates with holes, 20 squares", {platePart(400, 300, 200, 100, 12), rectPart(150, 150, 20)}},
      {"(d) 15 L shapes", {lPart(500, 250, 15)}},
      {"(e) 200 × 80 × 40", {rectPart(80, 40, 200)}},
  };
  for (const bool turn : {true, false}) {
    double ours = 0, baseline = 0;
    for (const auto& [name, parts] : mixes) {
      SCOPED_TRACE(testing::Message() << name << (turn ? ", turning" : ", not turning"));
      const NestResult r = app::nestParts(parts, 3000, 1500, 5, turn);
      const BottomLeftResult b = bottomLeftNest(parts, 3000, 1500, 5, turn);
      std::cout << name << (turn ? " turning" : " fixed") << ": " << r.sheets << " sheets, "
                << r.utilisation * 100 << " % | bottom-left " << b.sheets << " sheets, "
                << b.utilisation * 100 << " %\n";
      EXPECT_EQ(int(r.placements.size()), int(b.placed.size()));
      EXPECT_LE(r.sheets, b.sheets);
      ours += r.utilisation;
      baseline += b.utilisation;
    }
    EXPECT_GE(ours, baseline - 1e-12) << (turn ? "turning" : "not turning");
  }
}

}  // namespace
}  // namespace tvk::test
