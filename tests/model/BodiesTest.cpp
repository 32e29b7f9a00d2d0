#include "model/builders/Bodies.h"

#include "model/ShapeOps.h"

#include <gtest/gtest.h>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <QJsonArray>
#include <TopoDS_Compound.hxx>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/FeatureFailure.h"

using namespace tvk::model;
using tvk::test::featureFailure;

namespace {

// One feature building into a state of its own, as an executor sees it.
struct Building {
  BuildState state;
  Feature feature;
  ExecContext ctx{nullptr, &feature, &state};
  explicit Building(int featureId) { feature.id = featureId; }
  void switchTo(int featureId) { feature.id = featureId; }
};

TopoDS_Shape box(double size = 10) {
  return BRepPrimAPI_MakeBox(size, size, size).Shape();
}

}  // namespace

TEST(Bodies, IdsAndDefaultNames) {
  struct Step {
    const char* name;  // empty: default name
    int id;
    const char* expected;
  };
  const Step steps[] = {{"", 300, "Körper 1"}, {"Welle", 301, "Welle"}, {"", 302, "Körper 2"}};
  Building b(3);
  for (const Step& s : steps) {
    const int id = addBody(b.ctx, box(), QString::fromUtf8(s.name));
    EXPECT_EQ(id, s.id);
    EXPECT_EQ(b.state.bodies.at(id).name, QString::fromUtf8(s.expected));
    EXPECT_EQ(b.state.bodies.at(id).owner, 3);
  }
  EXPECT_EQ(b.state.bodyCounter, 2);

  b.state.bodies.erase(300);
  EXPECT_EQ(addBody(b.ctx, box()), 300);
  EXPECT_EQ(b.state.bodies.at(300).name, QStringLiteral("Körper 3"));
}

TEST(Bodies, NewBodyHasTheDefaultsOfAPlainBody) {
  Building b(7);
  const TopoDS_Shape shape = box();
  const Body& body = b.state.bodies.at(addBody(b.ctx, shape));
  EXPECT_TRUE(body.shape.IsEqual(shape));  // stored as given, not copied
  EXPECT_FALSE(body.isSheet);
  EXPECT_EQ(body.thickness, 0);
  EXPECT_EQ(body.bendRadius, 0);
  EXPECT_DOUBLE_EQ(body.kFactor, 0.44);
  EXPECT_TRUE(body.basePlane.Location().IsEqual(gp_Pnt(0, 0, 0), 0));
  EXPECT_TRUE(body.basePlane.Direction().IsEqual(gp::DZ(), 0));
  EXPECT_TRUE(body.basePlane.XDirection().IsEqual(gp::DX(), 0));
  EXPECT_TRUE(body.basePlane.YDirection().IsEqual(gp::DY(), 0));
  EXPECT_TRUE(body.flanges.empty());
  EXPECT_TRUE(body.info.isEmpty());
}

// A feature with more than a hundred bodies must not take ids of the next
// feature's range: names, colours and references of those would attach to
// the wrong body.
TEST(Bodies, BodiesBeyondTheHundredthTakeOverflowIds) {
  static_assert(kMaxFeatureId * 100LL + 99 < kFirstOverflowBodyId);
  Building b(3);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(addBody(b.ctx, TopoDS_Shape(), QStringLiteral("x")), 300 + n);
  EXPECT_EQ(addBody(b.ctx, TopoDS_Shape(), QStringLiteral("x")), kFirstOverflowBodyId);
  b.switchTo(4);
  EXPECT_EQ(addBody(b.ctx, TopoDS_Shape()), 400);
  b.state.bodies.erase(350);
  b.switchTo(3);
  EXPECT_EQ(addBody(b.ctx, TopoDS_Shape()), 350);
  EXPECT_EQ(addBody(b.ctx, TopoDS_Shape()), kFirstOverflowBodyId + 1);

  // Ids whose own range would overflow or reach the shared ids go there at once.
  for (int featureId : {kMaxFeatureId + 1, -2}) {
    b.switchTo(featureId);
    const int id = addBody(b.ctx, TopoDS_Shape());
    EXPECT_GE(id, kFirstOverflowBodyId) << featureId;
    EXPECT_EQ(b.state.bodies.at(id).owner, featureId);
  }
  b.switchTo(kMaxFeatureId);
  EXPECT_EQ(addBody(b.ctx, TopoDS_Shape()), kMaxFeatureId * 100);
}

TEST(Bodies, PartFilesCannotHoldFeatureIdsWhoseBodiesReachTheOverflowIds) {
  for (int id : {kMaxFeatureId, kMaxFeatureId + 1}) {
    Document doc;
    QJsonObject file = doc.toJson();
    file.insert(
        QStringLiteral("features"),
        QJsonArray{QJsonObject{{"id", id}, {"type", "box"}, {"name", "Quader1"}, {"params", QJsonObject()}}});
    QString message;
    EXPECT_EQ(doc.fromJson(file, &message), id == kMaxFeatureId) << id << message.toStdString();
  }
}

TEST(Bodies, ReplaceBodyShape) {
  Building b(3);
  const int id = addBody(b.ctx, box(10), QStringLiteral("Platte"));
  b.state.bodies.at(id).info = QJsonObject{{"kind", "panel"}};
  const TopoDS_Shape original = b.state.bodies.at(id).shape;

  EXPECT_EQ(featureFailure([&] { replaceBodyShape(b.ctx, 999, box()); }), "Körper existiert nicht mehr");
  TopoDS_Compound empty;
  BRep_Builder().MakeCompound(empty);
  for (const TopoDS_Shape& nothing : {TopoDS_Shape(empty), TopoDS_Shape()}) {
    EXPECT_EQ(featureFailure([&] { replaceBodyShape(b.ctx, id, nothing); }), "Das Ergebnis wäre leer");
    EXPECT_TRUE(b.state.bodies.at(id).shape.IsEqual(original));
  }

  const TopoDS_Shape bigger = box(20);
  replaceBodyShape(b.ctx, id, bigger);
  const Body& body = b.state.bodies.at(id);
  EXPECT_TRUE(body.shape.IsEqual(bigger));
  EXPECT_EQ(body.name, QStringLiteral("Platte"));
  EXPECT_EQ(body.owner, 3);
  EXPECT_EQ(body.info.value("kind").toString(), QStringLiteral("panel"));
}

TEST(Bodies, ShapeVolumeIgnoresOrientation) {
  const TopoDS_Shape solid = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  EXPECT_NEAR(shapeVolume(solid), 6000, 1e-6);
  EXPECT_NEAR(shapeVolume(solid.Reversed()), 6000, 1e-6);
}

TEST(Bodies, AFailingFeatureLeavesNoTraceInTheNextOne) {
  tvk::test::ExecutorOverride failing(QStringLiteral("box"), [](ExecContext& ctx) {
    addBody(ctx, box());
    throw FeatureError("kaputt");
  });
  tvk::test::ExecutorOverride adding(QStringLiteral("cylinder"),
                                     [](ExecContext& ctx) { addBody(ctx, box()); });
  Document doc;
  const int bad = doc.addFeature(QStringLiteral("box"), {}, -1)->id;
  const int good = doc.addFeature(QStringLiteral("cylinder"), {}, -1)->id;
  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(doc.findFeature(bad)->error, QStringLiteral("kaputt"));
  ASSERT_EQ(doc.finalState.bodies.size(), 1u);
  const Body& body = doc.finalState.bodies.begin()->second;
  EXPECT_EQ(body.id, good * 100);
  EXPECT_EQ(body.name, QStringLiteral("Körper 1"));  // the failed feature's count is undone
  EXPECT_EQ(doc.finalState.bodyCounter, 1);
}
