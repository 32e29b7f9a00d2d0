// Layers registered with the scene: a tool's own presentations are drawn
// after the model's, picked back to the tool's own entity, redrawn only when
// the tool marks them (or a mark they follow is set), and taken away with
// the layer.
#include "tests/view/SceneFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QSignalSpy>

namespace tvk::test {
namespace {

// A box far off the model, pickable as entity 7 of "result" 42, that
// counts its draws.
class ScratchLayer : public app::SceneLayer {
 public:
  QString name() const override { return QStringLiteral("scratch"); }
  int marks() const override { return follows; }
  void draw(app::Scene& scene) override {
    ++draws;
    shown = app::Scene::makeShapeObject(BRepPrimAPI_MakeBox(gp_Pnt(200, 0, 0), size, size, size).Shape(),
                                        Quantity_Color(Quantity_NOC_RED), 0, false);
    scene.addOwned(shown, AIS_Shaded, {app::Pick::Body, 42, 7});
  }
  bool pickable(const app::SceneOwner& owner, int filter) const override {
    return owner.id == 42 && (filter & app::Scene::PickFaces);
  }
  app::Pick pickBack(const app::SceneOwner& owner, const Handle(SelectMgr_EntityOwner) &) const override {
    app::Pick pick = ownerPick(owner);
    pick.entity += 1000;  // the tool's own numbering
    return pick;
  }

  int follows = 0;
  int draws = 0;
  double size = 10;
  Handle(AIS_Shape) shown;
};

class SceneLayers : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    add(QStringLiteral("box"));
    build();
    scene.addLayer(layer);
  }
  std::shared_ptr<ScratchLayer> layer = std::make_shared<ScratchLayer>();
};

TEST_F(SceneLayers, DrawsOnceRegisteredAndAgainOnlyWhenMarked) {
  QSignalSpy refreshes(&scene, &app::Scene::rebuilt);
  EXPECT_TRUE(scene.dirty());
  QCoreApplication::processEvents();
  EXPECT_EQ(layer->draws, 1) << "the registration is drawn at the next turn of the event loop";
  EXPECT_EQ(refreshes.count(), 1);
  ASSERT_FALSE(layer->shown.IsNull());
  EXPECT_TRUE(viewer.context->IsDisplayed(layer->shown));
  const Handle(AIS_Shape) body = scene.bodyObjects().at(firstBodyId());

  // Marks the layer does not follow leave it alone, and a full rebuild too.
  scene.markDirty(app::SceneLayer::Colours | app::SceneLayer::Document);
  scene.rebuild();
  EXPECT_EQ(layer->draws, 1);
  EXPECT_FALSE(scene.dirty());
  EXPECT_TRUE(viewer.context->IsDisplayed(layer->shown));

  // Marked itself: redrawn once however often marked, the old box replaced,
  // and the model's bodies untouched.
  const Handle(AIS_Shape) first = layer->shown;
  layer->size = 20;
  scene.markDirty(layer.get());
  scene.markDirty(layer.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(layer->draws, 2);
  EXPECT_FALSE(viewer.context->IsDisplayed(first));
  EXPECT_FALSE(scene.ownerOf(first).has_value());
  EXPECT_TRUE(viewer.context->IsDisplayed(layer->shown));
  EXPECT_EQ(std::count(scene.extras.begin(), scene.extras.end(), Handle(AIS_InteractiveObject)(layer->shown)),
            1);
  EXPECT_EQ(scene.bodyObjects().at(firstBodyId()), body);

  // A layer that follows the document is redrawn with it.
  layer->follows = app::SceneLayer::Document;
  scene.markDirty(app::SceneLayer::Document);
  scene.flush();
  EXPECT_EQ(layer->draws, 3);
  scene.flush();
  EXPECT_EQ(layer->draws, 3) << "nothing marked, nothing done";
}

TEST_F(SceneLayers, PicksComeBackAsTheLayersOwnEntity) {
  scene.flush();
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  flush(viewer);
  const app::Pick onLayer = hover(gp_Pnt(205, 5, 10));
  EXPECT_EQ(onLayer.kind, app::Pick::Body);
  EXPECT_EQ(onLayer.id, 42);
  EXPECT_EQ(onLayer.entity, 1007);
  // The model's box is still picked back to its face.
  const app::Pick onModel = hover(gp_Pnt(0, 0, 20));
  EXPECT_EQ(onModel.kind, app::Pick::Face);
  EXPECT_EQ(onModel.id, firstBodyId());

  // Not pickable under a filter the layer refuses.
  scene.setSelectionFilter(app::Scene::PickEdges);
  scene.flush();
  EXPECT_TRUE(activeModes(layer->shown).empty());
  EXPECT_EQ(hover(gp_Pnt(205, 5, 10)).kind, app::Pick::None);
}

TEST_F(SceneLayers, RemovingTakesThePresentationsAwayAndAHiddenModelKeepsThem) {
  scene.flush();
  const Handle(AIS_Shape) shown = layer->shown;
  // An analysis hides the model and shows its own result.
  scene.setModelHidden(true);
  scene.flush();
  EXPECT_TRUE(viewer.context->IsDisplayed(shown));
  EXPECT_FALSE(viewer.context->IsDisplayed(scene.bodyObjects().at(firstBodyId())));
  scene.setModelHidden(false);
  scene.flush();

  scene.removeLayer(layer.get());
  EXPECT_FALSE(viewer.context->IsDisplayed(shown));
  EXPECT_FALSE(scene.ownerOf(shown).has_value());
  EXPECT_EQ(std::count(scene.extras.begin(), scene.extras.end(), Handle(AIS_InteractiveObject)(shown)), 0);
  scene.markDirty(app::SceneLayer::All);
  scene.flush();
  EXPECT_EQ(layer->draws, 1) << "a removed layer is no longer drawn";
  EXPECT_EQ(layer.use_count(), 1) << "nor held";
}

}  // namespace
}  // namespace tvk::test
