// Welded frames built by real recomputes: mitred and butted corners, T joints,
// the member info the cut list reads, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::featureRef;
using tvk::test::Model;

namespace {

const double kSquare40Area = 40 * 40 - 34 * 34;  // 40×40×3 tube

struct Member {
  QString name;
  QJsonObject info;
  tvk::test::ShapeMeasure shape;
};

std::vector<Member> members(const Model& m) {
  std::vector<Member> out;
  for (const auto& [id, body] : m.state().bodies)
    out.push_back({body.name, body.info, tvk::test::measure(body.shape)});
  return out;
}

// A frame on a sketch of open polylines given as point lists; lines of one
// polyline share their corner points.
struct FrameModel {
  Model m;
  Feature* sketch = m.sketch();
  Feature* frame = nullptr;

  FrameModel& line(std::vector<Vec2> points) {
    std::int32_t prev = sketch->sketch->addPoint(points[0], true);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const std::int32_t next = sketch->sketch->addPoint(points[i], true);
      sketch->sketch->addLine(prev, next);
      prev = next;
    }
    return *this;
  }
  std::vector<Member> build(QJsonObject params = {}) {
    params.insert("sketch", featureRef(sketch));
    frame = m.add("frame", params);
    m.build();
    EXPECT_TRUE(frame->error.isEmpty()) << frame->error.toStdString();
    return members(m);
  }
};

}  // namespace

TEST(Frame, MitredRectangle) {
  Model m;
  Feature* sketch = m.rectangle({0, 0}, {1000, 500});
  Feature* frame = m.add("frame", {{"sketch", featureRef(sketch)}});
  m.build();
  ASSERT_TRUE(frame->error.isEmpty()) << frame->error.toStdString();
  const std::vector<Member> bars = members(m);
  ASSERT_EQ(bars.size(), 4u);
  const double lengths[] = {1000, 500, 1000, 500};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Member& bar = bars[i];
    EXPECT_EQ(bar.info.value("kind").toString(), "frame");
    EXPECT_EQ(bar.info.value("profile").toString(), "40×40×3");
    EXPECT_NEAR(bar.info.value("angleA").toDouble(), 45, 1e-9);
    EXPECT_NEAR(bar.info.value("angleB").toDouble(), 45, 1e-9);
    EXPECT_NEAR(bar.info.value("length").toDouble(), lengths[i] + 40, 1e-6);
    EXPECT_EQ(bar.name, QStringLiteral("40×40×3 – %1 mm").arg(lengths[i] + 40));
    // Both miter planes pass through the axis at the corners, so the bar
    // holds exactly the section times the line's length.
    EXPECT_TRUE(bar.shape.valid);
    EXPECT_NEAR(bar.shape.volume, kSquare40Area * lengths[i], 1e-6 * kSquare40Area * lengths[i]);
    EXPECT_NEAR(bar.info.value("mass").toDouble(), bar.shape.volume * 7.85 / 1000, 1e-6);
  }
  // The bars stay within the outer outline of the frame.
  EXPECT_NEAR(bars[0].shape.xmin, -20, 1e-6);
  EXPECT_NEAR(bars[0].shape.xmax, 1020, 1e-6);
  EXPECT_NEAR(bars[0].shape.ymin, -20, 1e-6);
  EXPECT_NEAR(bars[0].shape.ymax, 20, 1e-6);
  EXPECT_NEAR(bars[0].shape.zmin, -20, 1e-6);
}

TEST(Frame, ButtedRectangleLetsTheEarlierLineRunThrough) {
  Model m;
  Feature* sketch = m.rectangle({0, 0}, {1000, 500});
  m.add("frame", {{"sketch", featureRef(sketch)}, {"joint", "butt"}});
  m.build();
  const std::vector<Member> bars = members(m);
  ASSERT_EQ(bars.size(), 4u);
  const double lengths[] = {1040, 500, 1000, 460};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bars[i].info.value("length").toDouble(), lengths[i], 1e-9);
    EXPECT_EQ(bars[i].info.value("angleA").toDouble(), 0);
    EXPECT_EQ(bars[i].info.value("angleB").toDouble(), 0);
    EXPECT_NEAR(bars[i].shape.volume, kSquare40Area * lengths[i], 1e-6 * kSquare40Area * lengths[i]);
  }
  // The second line stops at the first bar's inner face.
  EXPECT_NEAR(bars[1].shape.ymin, 20, 1e-6);
  EXPECT_NEAR(bars[1].shape.ymax, 520, 1e-6);
}

TEST(Frame, CornerAngles) {
  const auto at = [](double degrees) {
    const double a = degrees * M_PI / 180;
    return Vec2{100 - 100 * std::cos(a), 100 * std::sin(a)};
  };
  struct Case {
    const char* name;
    double between;  // degrees between the two lines at the corner
    double angle;    // cut angle there; the free ends stay square
  };
  const Case cases[] = {
      {"right angle", 90, 45},
      {"120 degrees between the lines", 120, 30},
      {"60 degrees between the lines", 60, 60},
      // The long point reaches far beyond the corner: the bar must be extended enough.
      {"30 degrees between the lines", 30, 75},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    FrameModel f;
    const std::vector<Member> bars = f.line({{0, 0}, {100, 0}, at(cs.between)}).build();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].info.value("angleA").toDouble(), 0);
    EXPECT_NEAR(bars[0].info.value("angleB").toDouble(), cs.angle, 1e-9);
    EXPECT_NEAR(bars[1].info.value("angleA").toDouble(), cs.angle, 1e-9);
    EXPECT_EQ(bars[1].info.value("angleB").toDouble(), 0);
    // Long-point length: the outer edge runs half the width / tan(half the corner) past it.
    const double longPoint = 100 + 20 / std::tan(cs.between * M_PI / 360);
    EXPECT_NEAR(bars[0].info.value("length").toDouble(), longPoint, 1e-6);
    EXPECT_NEAR(bars[1].info.value("length").toDouble(), longPoint, 1e-6);
  }
}

TEST(Frame, EndsThatStaySquare) {
  // Collinear lines and three lines at one point neither extend nor cut.
  for (const char* joint : {"miter", "butt"}) {
    SCOPED_TRACE(joint);
    FrameModel collinear;
    for (const Member& bar : collinear.line({{0, 0}, {100, 0}, {250, 0}}).build({{"joint", joint}}))
      EXPECT_EQ(bar.info.value("angleA").toDouble() + bar.info.value("angleB").toDouble(), 0);
    const std::vector<Member> straight = members(collinear.m);
    EXPECT_NEAR(straight[0].info.value("length").toDouble(), 100, 1e-9);
    EXPECT_NEAR(straight[1].info.value("length").toDouble(), 150, 1e-9);

    FrameModel star;
    star.line({{0, 0}, {100, 0}}).line({{0, 0}, {0, 80}}).line({{0, 0}, {-60, -60}});
    const std::vector<Member> bars = star.build({{"joint", joint}});
    ASSERT_EQ(bars.size(), 3u);
    const double lengths[] = {100, 80, std::hypot(60, 60)};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(bars[i].info.value("length").toDouble(), lengths[i], 1e-9) << i;
      EXPECT_EQ(bars[i].info.value("angleA").toDouble(), 0) << i;
    }
  }
}

TEST(Frame, TJointTrimsTheEndOnTheOtherBar) {
  struct Case {
    const char* name;
    const char* type;
    const char* sizeKey;
    Vec2 end;
    double trim;
    double ymin;  // of the trimmed bar, whose square end meets the other bar's face y = 20
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {"square", "sq", "40", {100, 100}, 20, 20},
      {"at 45 degrees", "sq", "40", {200, 100}, 20 / r, 20 - 20 * r},
      // The width lies in the sketch plane and counts, not the height.
      {"rectangular tube", "rect", "60x40", {100, 100}, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameModel f;
    // The stem is the first line, so it is not merely the later line of a corner.
    f.line({{100, 0}, c.end}).line({{0, 0}, {300, 0}});
    const std::vector<Member> bars =
        f.build({{"type", c.type}, {QStringLiteral("size_") + c.type, c.sizeKey}, {"joint", "butt"}});
    ASSERT_EQ(bars.size(), 2u);
    const double length = std::hypot(c.end.x - 100, c.end.y);
    EXPECT_NEAR(bars[0].info.value("length").toDouble(), length - c.trim, 1e-9);
    EXPECT_NEAR(bars[0].shape.ymin, c.ymin, 1e-6);
    EXPECT_NEAR(bars[1].info.value("length").toDouble(), 300, 1e-9);
  }
}

TEST(Frame, SectionFollowsTypeSizeAndRotation) {
  struct Case {
    const char* name;
    QJsonObject params;
    const char* label;
    double dy, dz;  // extents across a bar along X on the XY plane
  };
  const Case cases[] = {
      {"rectangular tube", {{"type", "rect"}, {"size_rect", "60x40"}}, "60×40×3", 40, 60},
      {"turned by 90 degrees",
       {{"type", "rect"}, {"size_rect", "60x40"}, {"rotation", "90 deg"}},
       "60×40×3",
       60,
       40},
      {"unknown size takes the first row", {{"size_sq", "999"}}, "20×20×2", 20, 20},
      {"size of another type is ignored", {{"type", "ibeam"}, {"size_sq", "100"}}, "IPE 120", 64, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameModel f;
    const std::vector<Member> bars = f.line({{0, 0}, {250, 0}}).build(c.params);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].info.value("profile").toString(), QString::fromUtf8(c.label));
    EXPECT_EQ(bars[0].name, QStringLiteral("%1 – 250 mm").arg(QString::fromUtf8(c.label)));
    EXPECT_NEAR(bars[0].shape.dx(), 250, 1e-6);
    EXPECT_NEAR(bars[0].shape.dy(), c.dy, 1e-6);
    EXPECT_NEAR(bars[0].shape.dz(), c.dz, 1e-6);
  }
}

TEST(Frame, LinesOnATiltedSketchAndNameWithDecimalComma) {
  Model m;
  Feature* sketch = m.sketch(datumRef(OriginXZ));
  sketch->sketch->addLine(Vec2{0, 0}, Vec2{99.5, 0});
  sketch->sketch->addLine(Vec2{0, 10}, Vec2{0.00005, 10});   // shorter than the tolerance: no bar
  sketch->sketch->addLine(Vec2{0, 50}, Vec2{40, 50}, true);  // construction
  m.add("frame", {{"sketch", featureRef(sketch)}, {"type", "ibeam"}});
  m.build();
  const std::vector<Member> bars = members(m);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].name, QStringLiteral("IPE 120 – 99,5 mm"));
  // The web stands along the sketch normal, the flanges lie in the plane.
  EXPECT_NEAR(bars[0].shape.dx(), 99.5, 1e-6);
  EXPECT_NEAR(bars[0].shape.dy(), 120, 1e-6);
  EXPECT_NEAR(bars[0].shape.dz(), 64, 1e-6);
}

TEST(Frame, Refusals) {
  Model m;
  Feature* onlyConstruction = m.sketch();
  tvk::test::addRectangle(*onlyConstruction->sketch, {0, 0}, {50, 50});
  for (tvk::sketch::Entity& e : onlyConstruction->sketch->entities) e.construction = true;
  onlyConstruction->sketch->addCircle(Vec2{0, 0}, 10);
  Feature* box = m.add("box");
  const struct {
    const char* name;
    QJsonObject params;
    const char* error;
  } cases[] = {
      {"no sketch", {}, "Skizze mit den Stabachsen (Linien) wählen"},
      {"not an object", {{"sketch", 3}}, "Skizze mit den Stabachsen (Linien) wählen"},
      {"a feature that is no sketch",
       {{"sketch", featureRef(box)}},
       "Skizze mit den Stabachsen (Linien) wählen"},
      {"no lines", {{"sketch", featureRef(onlyConstruction)}}, "Die Skizze enthält keine Linien"},
  };
  std::vector<Feature*> frames;
  for (const auto& c : cases) frames.push_back(m.add("frame", c.params));
  m.build();
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i]->error.toStdString(), cases[i].error) << cases[i].name;
  EXPECT_EQ(m.state().bodies.size(), 1u);  // the box alone
}
