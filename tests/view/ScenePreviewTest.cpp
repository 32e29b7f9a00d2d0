// The presentations a panel asks for on top of the model (reference
// highlight and boolean preview), hiding the whole model for an analysis, and
// the exploded view of assembly components.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "model/ComponentBodies.h"
#include "tests/view/SceneFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp_Explorer.hxx>

namespace tvk::test {
namespace {

using app::Theme;

Quantity_Color colorOf(const Handle(AIS_InteractiveObject) & object) {
  Quantity_Color color;
  object->Color(color);
  return color;
}

TEST_F(SceneTest, BooleanPreviewIsColouredByItsModeAndNeverPickable) {
  const Theme& theme = Theme::instance();
  const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, -10), 20, 20, 20).Shape();
  scene.showBooleanPreview(tool, QStringLiteral("join"));
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  flush(viewer);
  Handle(AIS_InteractiveObject) previous;
  const std::pair<QString, QColor> cases[] = {{QStringLiteral("cut"), theme.danger},
                                              {QStringLiteral("intersect"), theme.warning},
                                              {QStringLiteral("Cut"), theme.accent},
                                              {QStringLiteral("join"), theme.accent}};
  for (const auto& [mode, color] : cases) {
    scene.showBooleanPreview(tool, mode);
    const Handle(AIS_InteractiveObject) preview = scene.booleanPreview;
    ASSERT_FALSE(preview.IsNull()) << mode.toStdString();
    EXPECT_TRUE(sameColor(colorOf(preview), app::toOcctColor(color, Quantity_TOC_sRGB)))
        << mode.toStdString();
    EXPECT_NEAR(preview->Transparency(), 0.6, 1e-6);
    EXPECT_EQ(preview->DisplayMode(), AIS_Shaded);
    EXPECT_TRUE(activeModes(preview).empty());
    EXPECT_EQ(hover(gp_Pnt(0, 0, 10)).kind, 0);
    if (!previous.IsNull()) {
      EXPECT_FALSE(viewer.context->IsDisplayed(previous)) << "replaced";
    }
    previous = preview;
  }
  scene.showBooleanPreview(TopoDS_Shape(), QStringLiteral("cut"));
  EXPECT_TRUE(scene.booleanPreview.IsNull());
  EXPECT_FALSE(viewer.context->IsDisplayed(previous));

  scene.showBooleanPreview(tool, QStringLiteral("cut"));
  previous = scene.booleanPreview;
  scene.rebuild();
  EXPECT_TRUE(scene.booleanPreview.IsNull()) << "a rebuild takes it away";
  EXPECT_FALSE(viewer.context->IsDisplayed(previous));
}

TEST_F(SceneTest, FeaturePreviewHighlightsFacesAndEdgesUntilTheNextRebuild) {
  add(QStringLiteral("box"));
  build();
  const int id = firstBodyId();
  const TopoDS_Shape& body = document.finalState.bodies.at(id).shape;
  app::Pick face, edge, none;
  face.kind = 1;
  face.shape = TopExp_Explorer(body, TopAbs_FACE).Current();
  edge.kind = 2;
  edge.shape = TopExp_Explorer(body, TopAbs_EDGE).Current();
  const std::size_t before = scene.extras.size();
  scene.showFeaturePreview({face, edge, none});
  ASSERT_EQ(scene.extras.size(), before + 2);
  const Handle(AIS_Shape) faces = Handle(AIS_Shape)::DownCast(scene.extras[before]);
  const Handle(AIS_Shape) edges = Handle(AIS_Shape)::DownCast(scene.extras[before + 1]);
  const Quantity_Color accent3 = app::toOcctColor(Theme::instance().accent3, Quantity_TOC_sRGB);
  EXPECT_TRUE(sameColor(colorOf(faces), accent3));
  EXPECT_NEAR(faces->Transparency(), 0.45, 1e-6);
  EXPECT_EQ(faces->DisplayMode(), AIS_Shaded);
  EXPECT_NEAR(wireAspect(edges)->Aspect()->Width(), 3.5, 1e-6);
  EXPECT_EQ(edges->DisplayMode(), AIS_WireFrame);
  for (const Handle(AIS_Shape) & shown : {faces, edges}) {
    EXPECT_TRUE(activeModes(shown).empty());
    EXPECT_FALSE(scene.ownerOf(shown).has_value());
  }
  scene.rebuild();
  EXPECT_EQ(scene.extras.size(), before);
  EXPECT_FALSE(viewer.context->IsDisplayed(faces));
}

TEST_F(SceneTest, HiddenModelStaysErasedAcrossDocumentChanges) {
  model::Feature* box = add(QStringLiteral("box"));
  add(QStringLiteral("plane"));
  scene.setOriginVisible(true);
  scene.flush();
  build();
  const auto everything = [this] {
    std::vector<Handle(AIS_InteractiveObject)> all(scene.extras.begin(), scene.extras.end());
    for (const auto& [id, object] : scene.bodyObjects()) all.push_back(object);
    return all;
  };
  scene.setModelHidden(true);
  scene.flush();
  for (const Handle(AIS_InteractiveObject) & object : everything())
    EXPECT_FALSE(viewer.context->IsDisplayed(object));

  box->params[QStringLiteral("height")] = QStringLiteral("35 mm");
  build();
  ASSERT_EQ(scene.bodyObjects().size(), 1u);
  ASSERT_GT(scene.extras.size(), 6u);
  for (const Handle(AIS_InteractiveObject) & object : everything()) {
    EXPECT_FALSE(viewer.context->IsDisplayed(object));
    EXPECT_EQ(viewer.context->DisplayStatus(object), AIS_DS_Erased);
  }

  scene.setModelHidden(false);
  scene.flush();
  for (const Handle(AIS_InteractiveObject) & object : everything())
    EXPECT_TRUE(viewer.context->IsDisplayed(object));
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  flush(viewer);
  EXPECT_EQ(hover(gp_Pnt(10, 5, 35)).kind, 1) << "pickable again";
}

// A body of an assembly component placed into the build state as the
// component placement does it.
void placeComponentBody(model::Document& document, int component, const gp_Pnt& corner) {
  const int id = model::componentBodyId(component, 1);
  model::Body body;
  body.id = id;
  body.shape = BRepPrimAPI_MakeBox(corner, 20, 20, 20).Shape();
  document.finalState.bodies[id] = body;
}

gp_XYZ offsetOf(const app::Scene& scene, int id) {
  return scene.bodyObjects().at(id)->LocalTransformation().TranslationPart();
}

TEST_F(SceneTest, ExplodeMovesComponentsAwayFromTheAssemblyCentre) {
  const int left = model::componentBodyId(1, 1), right = model::componentBodyId(2, 1);
  placeComponentBody(document, 1, gp_Pnt(-60, -10, -10));  // centre x −50
  placeComponentBody(document, 2, gp_Pnt(40, -10, -10));   // centre x 50
  model::Body own;
  own.id = 101;
  own.shape = BRepPrimAPI_MakeBox(gp_Pnt(200, 0, 0), 5, 5, 5).Shape();
  document.finalState.bodies[101] = own;
  scene.rebuild();

  scene.setExplodeFactor(1);
  scene.flush();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(50, 0, 0), 1e-6));
  EXPECT_TRUE(offsetOf(scene, left).IsEqual(gp_XYZ(-50, 0, 0), 1e-6));
  EXPECT_TRUE(offsetOf(scene, 101).IsEqual(gp_XYZ(0, 0, 0), 1e-12)) << "the part's own bodies stay";
  EXPECT_TRUE(document.finalState.bodies.at(right).shape.Location().IsIdentity()) << "the model is untouched";

  scene.setExplodeFactor(0.5);
  scene.flush();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(25, 0, 0), 1e-6));
  scene.rebuild();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(25, 0, 0), 1e-6)) << "kept across rebuilds";
  scene.setExplodeFactor(0);
  scene.flush();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(0, 0, 0), 1e-12));

  document.finalState.bodies.erase(left);
  scene.rebuild();
  scene.setExplodeFactor(1);
  scene.flush();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(0, 0, 0), 1e-9)) << "a lone component stays";
}

// Components that move while exploded keep their presentations: each is
// shifted to where it lies now, and the exploded view's move follows.
TEST_F(SceneTest, ComponentsMovedWhileExplodedAreShiftedAndMovedApart) {
  const int left = model::componentBodyId(1, 1), right = model::componentBodyId(2, 1);
  placeComponentBody(document, 1, gp_Pnt(-60, -10, -10));  // centre x −50
  placeComponentBody(document, 2, gp_Pnt(40, -10, -10));   // centre x 50
  scene.rebuild();
  scene.setExplodeFactor(1);
  scene.flush();
  const Handle(AIS_Shape) object = scene.bodyObjects().at(right);

  gp_Trsf up;
  up.SetTranslation(gp_Vec(0, 0, 10));
  model::Body& moved = document.finalState.bodies.at(right);
  moved.shape = moved.shape.Moved(TopLoc_Location(up));
  scene.markDirty(app::SceneLayer::Document);
  scene.flush();
  EXPECT_EQ(scene.bodyObjects().at(right), object);
  // The assembly's centre is now (0, 0, 5): the right one moves apart by
  // (50, 0, 5) on top of its own 10 mm, the left one by (−50, 0, −5).
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(50, 0, 15), 1e-6));
  EXPECT_TRUE(offsetOf(scene, left).IsEqual(gp_XYZ(-50, 0, -5), 1e-6));

  scene.setExplodeFactor(0);
  scene.flush();
  EXPECT_TRUE(offsetOf(scene, right).IsEqual(gp_XYZ(0, 0, 10), 1e-12)) << "where the component lies";
  EXPECT_TRUE(offsetOf(scene, left).IsEqual(gp_XYZ(0, 0, 0), 1e-12));
}

}  // namespace
}  // namespace tvk::test
