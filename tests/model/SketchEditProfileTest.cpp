// A part whose profile region was named by a point close to one of its
// edges, as parts saved by earlier versions are: an edit of a sketch
// dimension that moves that edge past the point must carry the region along,
// and the file must read as it was saved.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "model/Document.h"
#include "model/ProfileCarry.h"
#include "sketch/Solver.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"

namespace tvk::test {
namespace {

using model::Feature;
using sketch::Vec2;

QJsonArray featureIds(std::initializer_list<int> list) {
  QJsonArray a;
  for (int id : list) a.append(id);
  return a;
}

void expectAllBuilt(const model::Document& doc) {
  for (const auto& f : doc.features)
    EXPECT_TRUE(f->error.isEmpty()) << f->name.toStdString() << ": " << f->error.toStdString();
}

Vec2 profilePoint(const Feature& extrude) {
  const QJsonArray pt = extrude.params.value("profile").toArray().at(0).toObject().value("pt").toArray();
  return {pt.at(0).toDouble(), pt.at(1).toDouble()};
}

// 80 × "Breite" (50) with its top right corner fixed, extruded by 10 from a
// point 3.66 mm above its bottom edge; a hole patterned three times along
// X and the top edges rounded.
void savePlate(const QString& file) {
  Model m;
  m.doc.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("50")});
  m.doc.updateParameters();
  Feature* plate = m.sketch();
  sketch::Sketch& s = *plate->sketch;
  const auto lines = addRectangle(s, {-40, -25.42}, {40, 24.58});
  s.addConstraint(sketch::Fixed, s.startPoint(lines[2]));
  s.addConstraint(sketch::Horizontal, lines[0]);
  s.addConstraint(sketch::Horizontal, lines[2]);
  s.addConstraint(sketch::Vertical, lines[1]);
  s.addConstraint(sketch::Vertical, lines[3]);
  s.addMeasuredConstraint(sketch::HorizontalDistance, lines[0]);
  const int height = s.addMeasuredConstraint(sketch::VerticalDistance, lines[1]);
  s.findConstraint(height)->expression = "Breite";
  ASSERT_TRUE(sketch::solveSketch(s).ok);
  Feature* extrude =
      m.add("extrude", {{"profile", QJsonArray{regionRef(plate, 0, -21.76)}}, {"distance", "10"}});
  Feature* points = m.sketch();
  points->sketch->addPoint({-20, 5});
  Feature* hole =
      m.add("hole", {{"points", QJsonObject{{"id", points->id}}}, {"flip", true}, {"extent", "all"}});
  m.add("pattern_rect", {{"features", featureIds({hole->id})}, {"count1", 3}, {"spacing1", "20"}});
  m.build();
  ASSERT_EQ(m.bodyIds().size(), 1u);
  m.add("fillet", {{"radius", "1"}, {"edges", QJsonArray{faceAt(m, m.bodyIds().front(), {30, 20, 10})}}});
  m.build();
  expectAllBuilt(m.doc);
  EXPECT_NEAR(m.onlyBody().dy(), 50, 1e-6);
  EXPECT_EQ(profilePoint(*extrude), (Vec2{0, -21.76}));
  QString message;
  ASSERT_TRUE(m.doc.saveDocument(file, &message)) << message.toStdString();
}

TEST(SketchEdit, ProfileRegionFollowsADimensionEditAndSavedPointsReadAsBefore) {
  TempDir dir;
  const QString file = dir.file(QStringLiteral("platte.tvpart"));
  savePlate(file);
  if (HasFatalFailure()) return;

  Model m;
  QString message;
  ASSERT_TRUE(m.doc.loadDocument(file, &message)) << message.toStdString();
  m.build();
  Feature* plate = m.doc.features.at(0).get();
  Feature* extrude = m.doc.features.at(1).get();
  // The stored point is kept and still names the plate, while the region's
  // own point now lies deepest inside: at the rectangle's centre.
  expectAllBuilt(m.doc);
  EXPECT_EQ(profilePoint(*extrude), (Vec2{0, -21.76}));
  ASSERT_EQ(plate->regions.size(), 1u);
  EXPECT_NEAR(plate->regions[0].point.x, 0, 1e-9);
  EXPECT_NEAR(plate->regions[0].point.y, -0.42, 1e-9);

  // 50 → Breite·0.8: the bottom edge moves up by 10 mm, past the stored point.
  const QJsonObject recorded = m.doc.toJson();
  sketch::Sketch& s = *plate->sketch;
  for (sketch::Constraint& c : s.constraints)
    if (c.expression == "Breite") {
      c.expression = "Breite*0.8";
      c.value = 40;
    }
  ASSERT_TRUE(sketch::solveSketch(s).ok);
  EXPECT_EQ(model::carryProfiles(m.doc, recorded), 1);
  m.build();
  expectAllBuilt(m.doc);
  EXPECT_NEAR(m.onlyBody().dy(), 40, 1e-6);
  EXPECT_NEAR(m.onlyBody().ymin, -15.42, 1e-6);
  EXPECT_NEAR(profilePoint(*extrude).y, 4.58, 1e-6);
  // Nothing changed since: nothing moves.
  EXPECT_EQ(model::carryProfiles(m.doc, m.doc.toJson()), 0);
}

}  // namespace
}  // namespace tvk::test
