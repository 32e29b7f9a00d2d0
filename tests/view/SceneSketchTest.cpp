// Sketches in the scene: which ones are drawn under which selection filter,
// their curves, free points and profile regions with the entities they show.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"
#include "tests/view/SceneFixtures.h"

#include <Prs3d_PointAspect.hxx>

#include <QJsonArray>
#include <QSignalSpy>

namespace tvk::test {
namespace {

using app::Theme;

class SceneSketch : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    model::Feature* feature = document.addSketch(model::datumRef(model::OriginXY), -1);
    sketch = feature->id;
    sketch::Sketch& s = *feature->sketch;
    rectangle = addRectangle(s, {-10, -10}, {10, 10});
    freePoint = s.addPoint({30, 0}, false);
    construction = s.addLine(sketch::Vec2{-20, 20}, sketch::Vec2{20, 20}, true);
    extrude =
        add(QStringLiteral("extrude"),
            {{"profile",
              QJsonArray{QJsonObject{{"kind", "region"}, {"sketch", sketch}, {"pt", QJsonArray{0, 0}}}}}});
    other = document.addSketch(model::datumRef(model::OriginXZ), -1)->id;
    addRectangle(*document.findFeature(other)->sketch, {-5, 0}, {5, 8});
    build();
    ASSERT_FALSE(document.finalState.bodies.empty()) << extrude->error.toStdString();
  }
  int drawnCurves(int id) const { return int(owned(10, id).size()); }

  int sketch = 0, freePoint = 0, construction = 0, other = 0;
  std::array<std::int32_t, 4> rectangle{};
  model::Feature* extrude = nullptr;
};

TEST_F(SceneSketch, UsedHiddenAndEditedSketchesAreDrawnOnlyWhileTheirItemsArePickable) {
  struct Case {
    int filter;
    int usedCurves;  // curves of the extruded sketch
    bool regions;
  };
  const Case cases[] = {{51, 0, false}, {64, 5, true}, {128, 5, false}, {256, 5, false}, {17, 0, false}};
  for (const Case& c : cases) {
    scene.setSelectionFilter(c.filter);
    scene.flush();
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(drawnCurves(sketch), c.usedCurves);
    EXPECT_EQ(drawnCurves(other), 4) << "an unused sketch is always drawn";
    const std::vector<Handle(AIS_Shape)> regions = owned(9, sketch);
    if (!c.regions) {
      EXPECT_TRUE(owned(9).empty());
      continue;
    }
    const std::vector<sketch::ProfileRegion>& expected =
        document.sketchRegions(*document.findFeature(sketch), document.finalState.sketches.at(sketch).plane);
    ASSERT_EQ(regions.size(), expected.size());
    ASSERT_FALSE(regions.empty());
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const app::Scene::Owner owner = ownerOf(regions[i]);
      EXPECT_EQ(owner.entity, 0);
      EXPECT_DOUBLE_EQ(owner.u, expected[i].point.x);
      EXPECT_DOUBLE_EQ(owner.v, expected[i].point.y);
      EXPECT_TRUE(regions[i]->Shape().IsSame(expected[i].face));
      EXPECT_NEAR(regions[i]->Transparency(), 0.78, 1e-6);
    }
  }

  scene.setSelectionFilter(51);
  scene.flush();
  document.hidden[other] = true;
  scene.rebuild();
  EXPECT_EQ(drawnCurves(other), 0);
  scene.setSelectionFilter(128);
  scene.flush();
  EXPECT_EQ(drawnCurves(other), 4);

  // A used sketch the user showed is drawn like an unused one.
  scene.setSelectionFilter(51);
  scene.flush();
  document.hidden[sketch] = false;
  scene.rebuild();
  EXPECT_EQ(drawnCurves(sketch), 5);
  EXPECT_TRUE(owned(9).empty());
  document.hidden.erase(sketch);

  // The sketch editor draws its own sketch.
  for (const int filter : {51, 64, 256}) {
    scene.editedSketch = other;
    scene.setSelectionFilter(filter);
    scene.flush();
    scene.rebuild();
    EXPECT_TRUE(owned(10, other).empty() && owned(9, other).empty()) << filter;
  }
}

TEST_F(SceneSketch, CurvesAndFreePointsCarryTheirEntities) {
  scene.setSelectionFilter(64);
  scene.flush();
  std::map<int, Handle(AIS_Shape)> curves;
  for (const Handle(AIS_Shape) & curve : owned(10, sketch)) curves[ownerOf(curve).entity] = curve;
  EXPECT_EQ(curves.size(), 5u);
  for (const std::int32_t line : rectangle) {
    ASSERT_TRUE(curves.contains(line));
    EXPECT_EQ(wireAspect(curves[line])->Aspect()->Type(), Aspect_TOL_SOLID);
    EXPECT_NEAR(wireAspect(curves[line])->Aspect()->Width(), 1.8, 1e-6);
  }
  ASSERT_TRUE(curves.contains(construction));
  const Handle(Prs3d_LineAspect) dashed = wireAspect(curves[construction]);
  EXPECT_EQ(dashed->Aspect()->Type(), Aspect_TOL_DASH);
  EXPECT_NEAR(dashed->Aspect()->Width(), 1.2, 1e-6);
  const Theme& theme = Theme::instance();
  EXPECT_TRUE(sameColor(dashed->Aspect()->Color(),
                        app::toOcctColor(Theme::mix(theme.textMute, theme.warning, 0.5), Quantity_TOC_sRGB)));

  // Corners and line ends are not drawn as points; the free point is.
  const std::vector<Handle(AIS_Shape)> points = owned(11);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(ownerOf(points[0]).id, sketch);
  EXPECT_EQ(ownerOf(points[0]).entity, freePoint);
  EXPECT_EQ(points[0]->Shape().ShapeType(), TopAbs_VERTEX);
  EXPECT_EQ(points[0]->Attributes()->PointAspect()->Aspect()->Type(), Aspect_TOM_O_POINT);
}

}  // namespace
}  // namespace tvk::test
