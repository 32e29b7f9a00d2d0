// Fillets and chamfers on edges picked directly or through faces, on one body
// or several, measured after real recomputes; their refusals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"

using namespace tvk::model;
using tvk::test::edgeAt;
using tvk::test::faceAt;
using tvk::test::Model;

namespace {

// The default 50 × 30 × 20 box (x −25…25, y −15…15, z 0…20) and a feature
// whose edge list is made from it once it is built.
struct BoxEdit {
  Model m;
  // Id of the box's body, the feature's id times 100. It must be declared after m, because its
  // initialiser already adds the feature to the model.
  int box;
  Feature* edit = nullptr;

  // Builds at once, since the pick helpers need the finished shape to find faces and edges on.
  explicit BoxEdit(const QJsonObject& boxParams = {}) : box(m.add("box", boxParams)->id * 100) { m.build(); }
  // Adds the feature and recomputes the model. References passed in params are picked before this
  // call, on the box as it was without the edit; the returned feature then carries the error or
  // warning.
  Feature* apply(const char* type, QJsonObject params) {
    edit = m.add(type, params);
    m.build();
    return edit;
  }
  QJsonObject top() const { return faceAt(m, box, {0, 0, 20}); }
  // The 30 mm edge at x = 25 on top.
  QJsonObject shortTopEdge() const { return edgeAt(m, box, {25, 0, 20}); }
};

// Area a fillet of radius r takes from the section across a right-angled edge.
double filletSection(double r) {
  // The corner square r² less the quarter circle πr²/4 that stays. For r = 2 this is 4 − π ≈ 0.858
  // mm² for each mm of edge.
  return r * r * (1 - M_PI / 4);
}

}  // namespace

TEST(Fillet, RoundsTheEdgesOfPickedFacesAndEdges) {
  struct Case {
    const char* name;
    QJsonObject params;  // "edges" is filled in: the top face, or its short edge
    bool wholeFace;
    // The box has 6 faces and each rounded edge adds one: 10 for the four edges on top, 7 for a
    // single edge.
    int faces;
    double removedPerLength;
    bool varying = false;
  };
  const Case cases[] = {
      {"top face r 2", {{"radius", "2 mm"}}, true, 10, filletSection(2)},
      {"one edge r 2", {{"radius", "2"}}, false, 7, filletSection(2)},
      {"end radius ignored unless varying", {{"radius", "2"}, {"radius2", "0"}}, false, 7, filletSection(2)},
      {"unknown mode is constant",
       {{"mode", "Var"}, {"radius", "2"}, {"radius2", "5"}},
       false,
       7,
       filletSection(2)},
      // Widening linearly from 2 to 5: the mean of r² over the edge is (4 + 10 + 25) / 3.
      {"varying 2 → 5",
       {{"mode", "var"}, {"radius", "2"}, {"radius2", "5"}},
       false,
       7,
       (1 - M_PI / 4) * 13,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, so that no rounding builds on the one before.
    BoxEdit x;
    QJsonObject params = c.params;
    params.insert("edges", QJsonArray{c.wholeFace ? x.top() : x.shortTopEdge()});
    Feature* f = x.apply("fillet", params);
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_TRUE(f->warning.isEmpty());
    EXPECT_EQ(x.m.bodyIds(), std::vector<int>{x.box});  // changed in place, no new body
    const tvk::test::ShapeMeasure s = x.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.faces, c.faces);
    EXPECT_NEAR(s.dx(), 50, 1e-6);
    EXPECT_NEAR(s.dz(), 20, 1e-6);
    // The outline of the top face is 2 · (50 + 30) = 160 mm.
    const double edgeLength = c.wholeFace ? 160 : 30;
    const double removed = c.removedPerLength * edgeLength;
    // Where two rounded edges meet at a corner their removals overlap by less
    // than r³; the kernel's radius law runs near, not exactly, linear.
    EXPECT_NEAR(s.volume, 30000 - removed, c.wholeFace ? 4 * 8 : c.varying ? 0.03 * removed : 0.05);
  }
}

TEST(Fillet, AnEdgePickedTwiceIsRoundedOnce) {
  BoxEdit once;
  once.apply("fillet", {{"edges", QJsonArray{once.top()}}});
  BoxEdit twice;
  // The short edge already belongs to the top face, so the list names it twice, once through the
  // face and once directly.
  Feature* f = twice.apply("fillet", {{"edges", QJsonArray{twice.top(), twice.shortTopEdge()}}});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  EXPECT_NEAR(twice.m.onlyBody().volume, once.m.onlyBody().volume, 1e-6);
  EXPECT_EQ(twice.m.onlyBody().faces, 10);
}

TEST(Fillet, EdgesOfTwoBodiesChangeEachBodyWithItsOwnEdges) {
  Model m;
  const int a = m.add("box", {{"x", "-100"}})->id * 100;
  const int b = m.add("box", {{"x", "100"}})->id * 100;
  m.build();
  // The edge of the second box is listed first, while the bodies are still expected in the order
  // a, b. It lies at x = 100 + 25.
  Feature* f =
      m.add("fillet", {{"edges", QJsonArray{edgeAt(m, b, {125, 0, 20}), faceAt(m, a, {-100, 0, 20})}}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  ASSERT_EQ(m.bodyIds(), (std::vector<int>{a, b}));
  // Four rounded edges on a and one on b: a mix-up between the bodies would show in the face
  // counts.
  EXPECT_EQ(tvk::test::measure(m.state().bodies.at(a).shape).faces, 10);
  EXPECT_EQ(tvk::test::measure(m.state().bodies.at(b).shape).faces, 7);
  EXPECT_EQ(m.state().bodies.at(a).name, QStringLiteral("Körper 1"));
  EXPECT_EQ(m.state().bodies.at(b).name, QStringLiteral("Körper 2"));
}

TEST(Fillet, Refusals) {
  // The row with radius 0 and an empty list breaks two rules at once and shows that the radius is
  // checked first.
  const tvk::test::Refusal cases[] = {
      {"radius 0", {{"radius", "0"}}, "Radius muss größer als 0 sein"},
      {"negative radius", {{"radius", "-1"}}, "Radius muss größer als 0 sein"},
      {"varying to 0", {{"mode", "var"}, {"radius2", "0"}}, "Endradius muss größer als 0 sein"},
      {"empty list", {{"edges", QJsonArray()}}, "Keine Kanten ausgewählt"},
      {"values before references",
       {{"radius", "0"}, {"edges", QJsonArray()}},
       "Radius muss größer als 0 sein"},
      {"body gone",
       {{"edges", QJsonArray{QJsonObject{{"body", 4711}}}}},
       "Bezugskörper existiert nicht mehr"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    BoxEdit x;
    QJsonObject params = c.params;
    // Rows about values get a valid pick, so that the value alone is the reason for the refusal.
    if (!params.contains("edges")) params.insert("edges", QJsonArray{x.top()});
    Feature* f = x.apply("fillet", params);
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    // A refused fillet leaves the box at its full 50 · 30 · 20 = 30000 mm³.
    EXPECT_NEAR(x.m.onlyBody().volume, 30000, 1e-6);
  }
}

TEST(Fillet, ARadiusTooLargeForTheSecondBodyLeavesBothBodiesAsTheyWere) {
  Model m;
  const int big =
      m.add("box", {{"x", "-100"}, {"length", "200"}, {"width", "200"}, {"height", "200"}})->id * 100;
  const int small = m.add("box", {{"x", "300"}})->id * 100;
  m.build();
  // A radius of 40 fits the 200 mm cube, where 120 mm stay flat between the roundings, but not a
  // box 30 mm wide and 20 mm high.
  Feature* f = m.add("fillet",
                     {{"radius", "40"},
                      {"edges", QJsonArray{faceAt(m, big, {-100, 0, 200}), faceAt(m, small, {300, 0, 20})}}});
  m.build();
  EXPECT_EQ(f->error, QStringLiteral("Verrundung nicht möglich – Radius zu groß?"));
  // The cube keeps its 6 faces although its own edges could have been rounded: the failure on one
  // body undoes the whole feature.
  EXPECT_EQ(tvk::test::measure(m.state().bodies.at(big).shape).faces, 6);
  EXPECT_EQ(tvk::test::measure(m.state().bodies.at(small).shape).faces, 6);
}

TEST(Chamfer, BevelsOfTheThreeModes) {
  struct Case {
    const char* name;
    QJsonObject params;
    double removed;  // on the 30 mm edge
  };
  // The bevel cuts a triangular prism of half the product of both legs times 30 mm: legs 1 and 2
  // give 1 · 30 = 30. In angle mode the second leg is distance · tan(angle), so 60° gives about
  // 25.98.
  const Case cases[] = {
      {"equal 1", {{"distance", "1 mm"}}, 15},
      {"angle 45° with 1", {{"mode", "angle"}, {"distance", "1"}, {"angle", "45 deg"}}, 15},
      {"two distances 1 and 2", {{"mode", "two"}, {"distance", "1"}, {"distance2", "2"}}, 30},
      {"angle 60° with 1", {{"mode", "angle"}, {"distance", "1"}, {"angle", "60"}}, 15 * std::tan(M_PI / 3)},
      {"second distance ignored when equal", {{"distance", "1"}, {"distance2", "0"}}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxEdit x;
    QJsonObject params = c.params;
    params.insert("edges", QJsonArray{x.shortTopEdge()});
    Feature* f = x.apply("chamfer", params);
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = x.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.faces, 7);
    // Flat cuts have an exact volume, which allows a far tighter tolerance than the fillets.
    EXPECT_NEAR(s.volume, 30000 - c.removed, 1e-6);
  }
}

TEST(Chamfer, FaceStandsForAllItsEdges) {
  BoxEdit x;
  Feature* f = x.apply("chamfer", {{"edges", QJsonArray{x.top()}}});
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  const tvk::test::ShapeMeasure s = x.m.onlyBody();
  EXPECT_EQ(s.faces, 10);
  // Four prisms of section 0.5 mm², less the overlap at the four mitred corners.
  EXPECT_NEAR(s.volume, 30000 - 0.5 * 160 + 4 * (1.0 / 3), 1e-6);
}

TEST(Chamfer, Refusals) {
  // The distance of 40 exceeds both the 30 mm width and the 20 mm height of the box, so the bevel
  // has no room.
  const tvk::test::Refusal cases[] = {
      {"distance 0", {{"distance", "0"}}, "Abstand muss größer als 0 sein"},
      {"empty list", {{"edges", QJsonArray()}}, "Keine Kanten ausgewählt"},
      {"too large", {{"distance", "40"}}, "Fase nicht möglich – Abstand zu groß?"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    BoxEdit x;
    QJsonObject params = c.params;
    // The row with the empty list keeps its own entry; the others are given the top face.
    if (!params.contains("edges")) params.insert("edges", QJsonArray{x.top()});
    Feature* f = x.apply("chamfer", params);
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_NEAR(x.m.onlyBody().volume, 30000, 1e-6);
  }
}
