// What a new feature is given before its panel opens: "join" beside bodies,
// the selected faces and edges, the profile of the last sketch nobody uses
// yet and the points of the last sketch.
#include "app/shell/NewFeatureDefaults.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"

#include <TopExp_Explorer.hxx>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::newFeatureParams;
using app::Pick;

int rectangleSketch(model::Document& doc) {
  model::Feature* s = doc.addSketch(model::datumRef(model::OriginXY), -1);
  addRectangle(*s->sketch, {0, 0}, {20, 10});
  return s->id;
}

TEST(NewFeatureDefaults, JoinWhereThereAreBodies) {
  model::Document empty;
  model::Document withBox;
  withBox.addFeature(QStringLiteral("box"), {}, -1);
  withBox.recompute();
  struct Case {
    const model::Document* doc;
    const char* type;
    QJsonValue op;  // undefined: no "op" given
  };
  const Case cases[] = {
      {&withBox, "extrude", QStringLiteral("join")},
      {&empty, "extrude",
       QJsonValue(QJsonValue::Undefined)},  // the registry's default is added by the document
      {&withBox, "combine", QJsonValue(QJsonValue::Undefined)},
      {&withBox, "gibtsnicht", QJsonValue(QJsonValue::Undefined)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(newFeatureParams(*c.doc, QString::fromLatin1(c.type), {}, {}).value("op"), c.op) << c.type;
  // The caller's choice stays.
  EXPECT_EQ(newFeatureParams(withBox, QStringLiteral("extrude"), {{"op", "cut"}}, {}).value("op").toString(),
            QStringLiteral("cut"));
}

TEST(NewFeatureDefaults, ProfileOfTheLastUnusedSketchAndPointsOfTheLastSketch) {
  model::Document doc;
  const int s = rectangleSketch(doc);
  doc.recompute();
  const QJsonArray profile =
      newFeatureParams(doc, QStringLiteral("extrude"), {}, {}).value("profile").toArray();
  ASSERT_EQ(profile.size(), 1);
  const QJsonObject region = profile[0].toObject();
  EXPECT_EQ(region.value("kind").toString(), QStringLiteral("region"));
  EXPECT_EQ(region.value("sketch").toInt(), s);
  const QJsonArray pt = region.value("pt").toArray();
  ASSERT_EQ(pt.size(), 2);
  EXPECT_GT(pt[0].toDouble(), 0);
  EXPECT_LT(pt[0].toDouble(), 20);
  EXPECT_EQ(newFeatureParams(doc, QStringLiteral("hole"), {}, {}).value("points").toObject(),
            (QJsonObject{{"kind", "sketch"}, {"id", s}}));

  // A feature after it that uses it: the next extrude gets no profile.
  doc.addFeature(QStringLiteral("extrude"), {{"profile", profile}}, -1);
  doc.recompute();
  EXPECT_FALSE(newFeatureParams(doc, QStringLiteral("extrude"), {}, {}).contains("profile"));
  EXPECT_FALSE(newFeatureParams(doc, QStringLiteral("revolve"), {}, {}).contains("profile"));
}

TEST(NewFeatureDefaults, OnlyAnExactIdHidesTheSketch) {
  model::Document doc;
  const int s = rectangleSketch(doc);
  ASSERT_LT(s, 10);
  doc.addFeature(QStringLiteral("box"), {{"note", QJsonObject{{"sketch", s * 10 + 2}}}}, -1);
  doc.recompute();
  EXPECT_TRUE(newFeatureParams(doc, QStringLiteral("extrude"), {}, {}).contains("profile"));
  EXPECT_FALSE(app::refersToSketch(QJsonObject{{"sketch", s * 10 + 2}}, s));
  EXPECT_TRUE(app::refersToSketch(QJsonArray{QJsonObject{{"a", QJsonObject{{"id", s}}}}}, s));
}

TEST(NewFeatureDefaults, SelectedFacesAndEdgesFillTheirParameters) {
  model::Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  doc.recompute();
  const model::Body& body = doc.finalState.bodies.begin()->second;
  TopExp_Explorer faces(body.shape, TopAbs_FACE);
  const Pick face{1, body.id, 0, faces.Current()};
  faces.Next();
  const Pick face2{1, body.id, 0, faces.Current()};
  const Pick edge{2, body.id, 0, TopExp_Explorer(body.shape, TopAbs_EDGE).Current()};
  const QJsonObject fillet = newFeatureParams(doc, QStringLiteral("fillet"), {}, {face, face2, edge});
  EXPECT_EQ(fillet.value("edges").toArray(),
            QJsonArray{model::Document::edgeRef(body.id, TopoDS::Edge(edge.shape))});
  // Nothing selected of the kind: the parameter keeps what it had.
  const QJsonObject none =
      newFeatureParams(doc, QStringLiteral("fillet"), {{"edges", QJsonArray{1}}}, {face});
  EXPECT_EQ(none.value("edges").toArray(), QJsonArray{1});
}

}  // namespace
}  // namespace tvk::test
