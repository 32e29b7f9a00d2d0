// The thread feature on shafts and hole walls: automatic sizes, marks, the
// modelled turns and the refusals; and the callout text it shares with holes.
#include <gtest/gtest.h>
#include <BRepAdaptor_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <string>

#include "model/Document.h"
#include "model/ThreadTable.h"
#include "model/builders/HoleLabel.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;

namespace {

// The reference of a body's cylindrical face (the one of the given radius when
// there are several), or of its top face.
QJsonObject cylinderRef(const Model& m, int body, double radius = 0) {
  for (TopExp_Explorer it(m.state().bodies.at(body).shape, TopAbs_FACE); it.More(); it.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(it.Current()));
    if (s.GetType() == GeomAbs_Cylinder && (radius == 0 || std::abs(s.Cylinder().Radius() - radius) < 1e-9))
      return Document::faceRef(body, TopoDS::Face(it.Current()));
  }
  ADD_FAILURE() << "no cylindrical face";
  return {};
}

QJsonObject planeRef(const Model& m, int body) {
  for (TopExp_Explorer it(m.state().bodies.at(body).shape, TopAbs_FACE); it.More(); it.Next())
    if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Plane)
      return Document::faceRef(body, TopoDS::Face(it.Current()));
  return {};
}

// A shaft standing on XY from z = 0 to 20 at (x, 0).
int shaft(Model& m, double diameter, double x = 0) {
  Feature* f = m.add("cylinder", {{"diameter", diameter}, {"height", 20}, {"x", x}});
  m.build();
  return f->id * 100;
}

// A 50 × 30 × 20 block on XY with a through hole of the diameter at its centre.
int drilledBlock(Model& m, double diameter) {
  Feature* block = m.add("box");
  m.add("cylinder", {{"diameter", diameter}, {"height", 20}, {"op", "cut"}});
  m.build();
  return block->id * 100;
}

Feature* thread(Model& m, const QJsonArray& faces, QJsonObject params = {}) {
  params.insert("faces", faces);
  Feature* f = m.add("thread", params);
  m.build();
  return f;
}

}  // namespace

TEST(HoleLabel, Texts) {
  EXPECT_EQ(holeLabel(*findThread("M10x1.25"), 12.5, false, false), "M10x1,25 – 12,5 tief");
  EXPECT_EQ(holeLabel(*findThread("M6"), 8, false, true), "M6-LH – 8 tief");
  EXPECT_EQ(holeLabel(*findThread("M10"), 8, true, false), "M10 – durchgehend");
  EXPECT_EQ(holeLabel(*findThread("M8"), 19.999, false, false), "M8 – 20 tief");
}

TEST(Thread, AutomaticSize) {
  struct Case {
    const char* name;
    bool hole;
    double diameter;
    const char* label;  // of the mark; null when refused
  };
  const Case cases[] = {
      // M10x1 and M10x1.25 share the nominal diameter but come later.
      {"shaft 10", false, 10, "M10 – 20 tief"},
      {"shaft 5 by its nominal diameter", false, 5, "M5 – 20 tief"},
      {"hole 8.5 by its tap drill", true, 8.5, "M10 – durchgehend"},
      {"hole 5 by its tap drill", true, 5, "M6 – durchgehend"},
      {"shaft 10.5 has no close row", false, 10.5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    const int body = c.hole ? drilledBlock(m, c.diameter) : shaft(m, c.diameter);
    Feature* f = thread(m, {cylinderRef(m, body)});
    if (!c.label) {
      EXPECT_EQ(f->error, "Kein Normgewinde für ⌀10,5 mm – Größe im Feld „Gewinde“ wählen");
      EXPECT_TRUE(m.state().threads.empty());
      continue;
    }
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    ASSERT_EQ(m.state().threads.size(), 1u);
    EXPECT_EQ(m.state().threads[0].label, QString::fromUtf8(c.label));
    EXPECT_EQ(m.state().threads[0].internal, c.hole);
  }
}

TEST(Thread, CosmeticMarksOfShaftAndHole) {
  Model m;
  const int shaftBody = shaft(m, 10, 40);
  const double before = m.totalVolume();
  Feature* f = thread(m, {cylinderRef(m, shaftBody)});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_NEAR(m.totalVolume(), before, 1e-6 * before);  // cosmetic: no body changes
  ASSERT_EQ(m.state().threads.size(), 1u);
  const HoleMark& mark = m.state().threads[0];
  EXPECT_TRUE(mark.point.IsEqual(gp_Pnt(40, 0, 0), 1e-9));
  EXPECT_TRUE(mark.direction.IsEqual(gp::DZ(), 1e-9));
  EXPECT_DOUBLE_EQ(mark.majorDiameter, 10);
  EXPECT_NEAR(mark.minorDiameter, 10 - 1.2269 * 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(mark.pitch, 1.5);
  EXPECT_NEAR(mark.length, 20, 1e-9);
  EXPECT_FALSE(mark.internal);
  EXPECT_FALSE(mark.modeled);
  EXPECT_EQ(mark.featureId, f->id);

  // Flipped, limited and named: the thread runs down from the top, and a
  // limit beyond the face is cut back to it.
  f->params = {{"faces", QJsonArray{cylinderRef(m, shaftBody)}},
               {"flip", true},
               {"extent", "dist"},
               {"length", "30 mm"},
               {"size", "M10x1.25"},
               {"leftHand", true}};
  m.build();
  ASSERT_EQ(m.state().threads.size(), 1u);
  const HoleMark& flipped = m.state().threads[0];
  EXPECT_TRUE(flipped.point.IsEqual(gp_Pnt(40, 0, 20), 1e-9));
  EXPECT_TRUE(flipped.direction.IsEqual(-gp::DZ(), 1e-9));
  EXPECT_NEAR(flipped.length, 20, 1e-9);
  EXPECT_DOUBLE_EQ(flipped.pitch, 1.25);
  EXPECT_TRUE(flipped.leftHand);
  EXPECT_EQ(flipped.label, "M10x1,25-LH – 20 tief");

  // In a hole the minor diameter is the bore, and a shorter thread is not through.
  Model h;
  const int block = drilledBlock(h, 8.5);
  Feature* t = thread(h, {cylinderRef(h, block)}, {{"extent", "dist"}, {"length", "12.5"}});
  ASSERT_TRUE(t->error.isEmpty()) << t->error.toStdString();
  ASSERT_EQ(h.state().threads.size(), 1u);
  EXPECT_TRUE(h.state().threads[0].internal);
  EXPECT_NEAR(h.state().threads[0].minorDiameter, 8.5, 1e-9);
  EXPECT_EQ(h.state().threads[0].label, "M10 – 12,5 tief");
}

TEST(Thread, Refusals) {
  Model m;
  const int body = shaft(m, 10);
  const QJsonArray side{cylinderRef(m, body)};
  const tvk::test::Refusal cases[] = {
      {"no face", {}, "Zylinderfläche(n) für das Gewinde auswählen"},
      {"planar face", {{"faces", QJsonArray{planeRef(m, body)}}}, "Gewinde nur auf zylindrischen Flächen"},
      // The marks of earlier faces go with the failing feature.
      {"planar face after a good one",
       {{"faces", QJsonArray{side[0], planeRef(m, body)}}},
       "Gewinde nur auf zylindrischen Flächen"},
      {"size not in the table", {{"faces", side}, {"size", "M7"}}, "Unbekannte Gewindegröße"},
      {"zero length",
       {{"faces", side}, {"extent", "dist"}, {"length", "0"}},
       "Gewindelänge muss größer als 0 sein"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feature* f = m.add("thread", c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().threads.empty());
    m.doc.removeFeature(f->id);
  }
}

TEST(Thread, ModelledTurnsAreBounded) {
  // 100 mm of M2 are 250 turns: refused before anything is swept.
  Model m;
  Feature* rod = m.add("cylinder", {{"diameter", 2}, {"height", 100}});
  m.build();
  Feature* f = thread(m, {cylinderRef(m, rod->id * 100)}, {{"model", "modeled"}});
  EXPECT_EQ(f->error,
            "Zu viele Gewindegänge für die modellierte Darstellung (höchstens 200) – kosmetisch darstellen");
  EXPECT_TRUE(m.state().threads.empty());
  f->params.insert("model", "cosmetic");
  m.build();
  EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
}

TEST(Thread, ModelledTurnsGoToTheirOwnBodies) {
  Model m;
  const int first = shaft(m, 10);
  const int second = shaft(m, 10, 40);
  const double single = M_PI * 25 * 20;
  Feature* f = thread(m, {cylinderRef(m, first), cylinderRef(m, second)}, {{"model", "modeled"}});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  ASSERT_EQ(m.state().bodies.size(), 2u);
  for (const auto& [id, body] : m.state().bodies) {
    SCOPED_TRACE(id);
    const tvk::test::ShapeMeasure s = tvk::test::measure(body.shape);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    // The groove takes a few percent of the shaft: less than the ring between
    // the major and the minor diameter, but clearly something.
    const double ring = M_PI / 4 * (100 - std::pow(10 - 2 * 0.6134 * 1.5, 2)) * 20;
    EXPECT_LT(s.volume, single - 0.2 * ring);
    EXPECT_GT(s.volume, single - ring);
  }
  ASSERT_EQ(m.state().threads.size(), 2u);
  EXPECT_TRUE(m.state().threads[1].modeled);
}

// Modelled turns at every length: a shaft, the wall of a bored block and a
// threaded hole. The grooves lie within the ring between the major and the
// minor diameter of the basic profile (bolt d3 = d − 1.2269 P, nut
// D1 = d − 1.0825 P), and hold, by Pappus, the area of the ridge's triangle
// inside the body times the circle of its centroid per pitch of length, less
// at most one turn where the ridge runs out at the far end. The lengths
// include those whose cut once took nothing (M10 × 30, M20 × 20) and a
// single turn; more turns than the bound are refused (ModelledTurnsAreBounded).
TEST(Thread, ModelledTurnsCutAtEveryLength) {
  enum Kind { Shaft, Wall, Hole };
  struct Case {
    const char* size;
    Kind kind;
    double length;
  };
  // A kernel cut takes about a tenth of a second per turn here, so the rows
  // keep to a few turns each beyond the lengths that once failed.
  const Case cases[] = {
      {"M3", Shaft, 1}, {"M10", Shaft, 30}, {"M20", Shaft, 20}, {"M24", Shaft, 3},
      {"M6", Wall, 4},  {"M5", Hole, 4},    {"M24", Hole, 6},
  };
  for (const Case& c : cases) {
    const ThreadSize& row = *findThread(c.size);
    const double d = row.diameter, p = row.pitch, l = c.length;
    SCOPED_TRACE(std::string(c.size) + " × " + std::to_string(l) +
                 (c.kind == Shaft ? " shaft" : " in a hole"));
    Model m;
    double plain = 0;
    Feature* f = nullptr;
    const double side = d + 10;
    if (c.kind == Shaft) {
      Feature* rod = m.add("cylinder", {{"diameter", d}, {"height", l}});
      m.build();
      plain = M_PI * d * d / 4 * l;
      f = thread(m, {cylinderRef(m, rod->id * 100)}, {{"size", c.size}, {"model", "modeled"}});
    } else {
      m.add("box", {{"length", side}, {"width", side}, {"height", l}});
      plain = side * side * l - M_PI * row.tapDrill * row.tapDrill / 4 * l;
      if (c.kind == Wall) {
        m.add("cylinder", {{"diameter", row.tapDrill}, {"height", l}, {"op", "cut"}});
        m.build();
        f = thread(m, {cylinderRef(m, m.bodyIds().front())}, {{"size", c.size}, {"model", "modeled"}});
      } else {
        Feature* sketch = m.sketch();
        sketch->sketch->addPoint({0, 0});
        f = m.add("hole", {{"points", QJsonObject{{"id", sketch->id}}},
                           {"flip", true},
                           {"extent", "all"},
                           {"thread", c.size},
                           {"fit", "threaded"},
                           {"threadModel", "modeled"}});
        m.build();
      }
    }
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    const double minor = c.kind == Shaft ? d - 1.2269 * p : d - 1.0825 * p;
    EXPECT_LT(s.volume, plain);
    EXPECT_GT(s.volume, plain - M_PI / 4 * (d * d - minor * minor) * l);
    // The ridge's depth inside the body and its centroid's radius.
    const double depth = c.kind == Shaft ? kExternalDepthByPitch * p : (d - row.tapDrill) / 2;
    const double perTurn = depth * depth * std::tan(M_PI / 6) * 2 * M_PI * (d / 2 - depth / 3);
    EXPECT_LE(plain - s.volume, perTurn * l / p * (1 + 1e-4));
    EXPECT_GE(plain - s.volume, perTurn * (l / p - 1));
  }
}
