// Picking in the scene as a user does it: the selection filter decides what
// the mouse finds, and picks come back as model entities.
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"
#include "tests/view/SceneFixtures.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <SelectMgr_SensitiveEntity.hxx>
#include <StdSelect_BRepOwner.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>

#include <cmath>

#include <QSignalSpy>

namespace tvk::test {
namespace {

// The default box (50 × 30 × 20, centred on the origin, standing on XY) seen
// from the front right above.
class ScenePick : public SceneTest {
 protected:
  // The view is fitted only after the body exists and flushed before any test moves the mouse,
  // because points of the model are projected through this camera.
  void SetUp() override {
    SceneTest::SetUp();
    add(QStringLiteral("box"));
    build();
    body = firstBodyId();
    viewer.setStandardView(V3d_XposYnegZpos, false);
    viewer.fitAll(false);
    flush(viewer);
  }
  // Refers to the document's current shape, so after a test moves the body this yields the moved
  // one; at() throws if the body is gone.
  const TopoDS_Shape& bodyShape() const { return document.finalState.bodies.at(body).shape; }
  // Clicks the point and returns the selection.
  QList<app::Pick> pickAt(const gp_Pnt& point) {
    // Clearing first makes the result depend on this click alone, so a miss gives an empty list.
    scene.clearSelection();
    click(point);
    return scene.selection();
  }

  int body = 0;
  // The box spans -25 to 25 in X, -15 to 15 in Y and 0 to 20 in Z. Each point lies on the part it
  // is named after and faces the camera chosen in SetUp.
  const gp_Pnt topCentre{0, 0, 20};
  const gp_Pnt frontTopEdge{0, -15, 20};
  const gp_Pnt corner{25, -15, 20};
  const gp_Pnt frontFace{5, -15, 8};
};

// Filters are sums of bits: 51 is 1 + 2 + 16 + 32 and finds faces as well as edges. 15 contains
// the 8 that picks whole bodies, and that bit wins, so a click on an edge returns the solid.
TEST_F(ScenePick, FilterDecidesWhetherFacesEdgesCornersOrWholeBodiesArePicked) {
  struct Case {
    int filter;
    gp_Pnt at;
    int kind;
    TopAbs_ShapeEnum type;
  };
  const Case cases[] = {
      {51, topCentre, 1, TopAbs_FACE}, {51, frontTopEdge, 2, TopAbs_EDGE},  {4, corner, 3, TopAbs_VERTEX},
      {8, topCentre, 4, TopAbs_SOLID}, {15, frontTopEdge, 4, TopAbs_SOLID}, {2, frontTopEdge, 2, TopAbs_EDGE},
  };
  for (const Case& c : cases) {
    scene.setSelectionFilter(c.filter);
    scene.flush();
    const QList<app::Pick> picks = pickAt(c.at);
    SCOPED_TRACE(testing::Message() << "filter " << c.filter);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].kind, c.kind);
    EXPECT_EQ(picks[0].id, body);
    EXPECT_EQ(picks[0].entity, 0);
    ASSERT_FALSE(picks[0].shape.IsNull());
    EXPECT_EQ(picks[0].shape.ShapeType(), c.type);
    TopTools_IndexedMapOfShape parts;
    TopExp::MapShapes(bodyShape(), c.type, parts);
    // The map compares geometry and location but not orientation, so this proves the pick is a
    // part of the document's shape and not a copy.
    EXPECT_TRUE(parts.Contains(picks[0].shape)) << "a part of the body's own shape";
  }
  // The corner and the face centre are what was picked.
  scene.setSelectionFilter(4);
  scene.flush();
  // The type alone would also fit the other seven corners, so the position is compared too.
  EXPECT_TRUE(BRep_Tool::Pnt(TopoDS::Vertex(pickAt(corner)[0].shape)).IsEqual(corner, 1e-6));
  scene.setSelectionFilter(51);
  scene.flush();
  const TopoDS_Shape top = pickAt(topCentre)[0].shape;
  // Lowest and highest Z are both 20, which only the flat top face of this box satisfies.
  EXPECT_NEAR(boxOf(top).CornerMin().Z(), 20, 1e-6);
  EXPECT_NEAR(boxOf(top).CornerMax().Z(), 20, 1e-6);
  scene.setSelectionFilter(8);
  scene.flush();
  // IsEqual is stricter than the map look-up above: orientation has to match as well.
  EXPECT_TRUE(pickAt(topCentre)[0].shape.IsEqual(bodyShape()));
}

TEST_F(ScenePick, ChangingTheFilterClearsTheSelectionAndRebuildsOnlyForDrawnItems) {
  // Made after SetUp, so the rebuild that first showed the box is not counted.
  QSignalSpy rebuilds(&scene, &app::Scene::rebuilt);
  ASSERT_EQ(pickAt(topCentre).size(), 1);
  scene.setSelectionFilter(51);
  scene.flush();
  EXPECT_EQ(scene.selection().size(), 1) << "the same filter keeps the selection";

  // 17 is 16 + 1, so edges drop out. That changes only what can be selected on the body: its face
  // mode 4 stays active, the selection goes and nothing is rebuilt.
  scene.setSelectionFilter(17);
  scene.flush();
  EXPECT_EQ(rebuilds.count(), 0);
  EXPECT_EQ(viewer.context->NbSelected(), 0);
  const Handle(AIS_InteractiveObject) object = scene.bodyObject(body);
  EXPECT_EQ(activeModes(object), std::vector<int>{4});

  scene.setSelectionFilter(51);
  scene.flush();
  ASSERT_EQ(pickAt(topCentre).size(), 1);
  scene.setSelectionFilter(64);
  scene.flush();
  // The count runs from the start of the test, so it also shows that going back to 51 caused no
  // rebuild; the single one belongs to 64.
  EXPECT_EQ(rebuilds.count(), 1);
  EXPECT_EQ(viewer.context->NbSelected(), 0);
  EXPECT_TRUE(activeModes(object).empty());

  for (const int whole : {8, 15}) {
    scene.setSelectionFilter(whole);
    scene.flush();
    EXPECT_EQ(activeModes(object), std::vector<int>{0}) << whole;
  }
  // 7 is 1 + 2 + 4. Filter bits and selection modes are numbered differently: bit 1 (faces)
  // activates mode 4, bit 2 (edges) mode 2 and bit 4 (corners) mode 1.
  scene.setSelectionFilter(7);
  scene.flush();
  EXPECT_EQ(activeModes(object), (std::vector<int>{1, 2, 4}));
}

TEST_F(ScenePick, PlanesAndAxesArePickedByTheirBits) {
  const int datum = add(QStringLiteral("plane"), {{"offset", "40 mm"}})->id;
  build();
  // Each point is clear of the box: 40 is above its top at 20, (28, -28) is outside its footprint
  // of 25 by 15, and 32 on the X axis is past its side at 25.
  const gp_Pnt onDatum(0, 0, 40), onXY(28, -28, 0), onXAxis(32, 0, 0);
  struct Case {
    int filter;
    bool origin;
    gp_Pnt at;
    int kind, id;
  };
  // Beside the hits, the table holds the misses: a body's face under 16, the plane's point under
  // 32, and the origin's plane and axis while the origin is not shown.
  const Case cases[] = {
      {16, false, onDatum, 7, datum}, {16, false, frontFace, 0, 0}, {16, false, onXY, 0, 0},
      {16, true, onXY, 5, -1},        {32, true, onXAxis, 6, -11},  {32, true, onXY, 0, 0},
      {32, false, onXAxis, 0, 0},
  };
  for (const Case& c : cases) {
    scene.setSelectionFilter(c.filter);
    scene.flush();
    scene.setOriginVisible(c.origin);
    scene.flush();
    flush(viewer);
    const app::Pick pick = hover(c.at);
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << (c.origin ? " with origin" : ""));
    EXPECT_EQ(pick.kind, c.kind);
    EXPECT_EQ(pick.id, c.id);
    // Planes and axes come back by kind and id only, without a shape; a miss has none either.
    EXPECT_TRUE(pick.shape.IsNull());
  }
}

TEST_F(SceneTest, SketchItemsArePickedAsTheirEntities) {
  model::Feature* feature = document.addSketch(model::datumRef(model::OriginXY), -1);
  sketch::Sketch& s = *feature->sketch;
  const std::array<std::int32_t, 4> lines = addRectangle(s, {-10, -10}, {10, 10});
  // The point stands apart from the rectangle, whose own corner at (10, 10) is expected not to be
  // found under the same filter 256.
  const std::int32_t point = s.addPoint({30, 0}, false);
  build();
  // Seen straight from above, so sketch coordinates on XY are also the model's X and Y, and
  // nothing covers anything else.
  viewer.setStandardView(V3d_Zpos, false);
  viewer.fitAll(false);
  flush(viewer);
  // The region's representative point as the document computes it; at(0) throws if the rectangle
  // encloses no region.
  const sketch::Vec2 inner =
      document.sketchRegions(*feature, document.finalState.sketches.at(feature->id).plane).at(0).point;

  struct Case {
    int filter;
    gp_Pnt at;
    int kind, entity;
  };
  const Case cases[] = {
      {256, gp_Pnt(30, 0, 0), 11, point},    {256, gp_Pnt(10, 10, 0), 0, 0},
      {256, gp_Pnt(0, -10, 0), 0, 0},        {32, gp_Pnt(0, -10, 0), 10, lines[0]},
      {128, gp_Pnt(10, 0, 0), 10, lines[1]}, {64, gp_Pnt(2, 3, 0), 9, 0},
  };
  for (const Case& c : cases) {
    scene.setSelectionFilter(c.filter);
    scene.flush();
    // The filter can change which sketch items are drawn, so the view has to catch up before the
    // mouse looks for them.
    flush(viewer);
    const app::Pick pick = hover(c.at);
    SCOPED_TRACE(testing::Message() << "filter " << c.filter);
    EXPECT_EQ(pick.kind, c.kind);
    EXPECT_EQ(pick.id, c.kind ? feature->id : 0);
    EXPECT_EQ(pick.entity, c.entity);
    if (c.kind == 9) {
      // The mouse is at (2, 3), yet the pick has to carry the region's own point, so that the
      // region is named the same way wherever it is hit.
      EXPECT_DOUBLE_EQ(pick.u, inner.x);
      EXPECT_DOUBLE_EQ(pick.v, inner.y);
    }
  }
}

TEST_F(ScenePick, WhatTheSceneDidNotMakeIsNoPick) {
  // Widget Y runs downwards, so this is five pixels in from the lower left corner, away from the
  // fitted model.
  viewer.context->MoveTo(5, viewer.height() - 5, viewer.view, false);
  EXPECT_EQ(scene.detected().kind, 0) << "nothing under the cursor";

  // Displayed through the context directly, so the scene has no owner entry for it. It stands on
  // the model's box from Z 20 to 30 and covers the centre of its top.
  Handle(AIS_Shape) foreign = new AIS_Shape(BRepPrimAPI_MakeBox(gp_Pnt(-5, -5, 20), 10, 10, 10).Shape());
  viewer.context->Display(foreign, AIS_Shaded, 0, false);
  flush(viewer);
  scene.clearSelection();
  click(gp_Pnt(0, 0, 30));
  EXPECT_EQ(viewer.context->NbSelected(), 1) << "the other presentation is selected";
  EXPECT_TRUE(scene.selection().isEmpty());
  const app::Pick detected = scene.detected();
  EXPECT_EQ(detected.kind, 0);
  EXPECT_TRUE(detected.shape.IsNull());
  // A default-constructed shape has the orientation EXTERNAL, so the pick's shape is as empty as
  // in a fresh Pick.
  EXPECT_EQ(detected.shape.Orientation(), TopAbs_EXTERNAL);
  EXPECT_EQ(scene.toPick(Handle(SelectMgr_EntityOwner)()).kind, 0);
}

TEST_F(ScenePick, OwnersStraightFromTheContextTranslateBySubShape) {
  const Handle(AIS_Shape) object = scene.bodyObjects().at(body);
  // Every face owner of the body's face mode.
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(bodyShape(), TopAbs_FACE, faces);
  TopTools_IndexedMapOfShape seen;
  const Handle(SelectMgr_Selection)& selection = object->Selection(4);
  ASSERT_FALSE(selection.IsNull());
  // Several sensitive entities can share one face, so the faces are gathered in a set. Each one
  // found is a face of the body, so equal sizes mean that every face was reached.
  for (const Handle(SelectMgr_SensitiveEntity) & entity : selection->Entities()) {
    const app::Pick pick = scene.toPick(entity->BaseSensitive()->OwnerId());
    EXPECT_EQ(pick.kind, 1);
    EXPECT_EQ(pick.id, body);
    EXPECT_TRUE(faces.Contains(pick.shape));
    seen.Add(pick.shape);
  }
  EXPECT_EQ(seen.Extent(), faces.Extent());

  // Sub-shapes that are no face, edge or vertex count as the whole body.
  BRepBuilderAPI_MakePolygon square(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(1, 1, 0), true);
  // The owner is built by hand: its wire is no part of the body, but its selectable object is the
  // body's presentation, and that decides the id.
  const Handle(StdSelect_BRepOwner) wire = new StdSelect_BRepOwner(square.Wire(), object);
  const app::Pick whole = scene.toPick(wire);
  EXPECT_EQ(whole.kind, 4);
  EXPECT_EQ(whole.id, body);
  EXPECT_EQ(whole.shape.ShapeType(), TopAbs_WIRE);
}

// A body that only moved keeps its presentation (no new mesh), shifted; a
// pick on it is the face of the body where it lies now, also after a
// restyle and after hiding and showing it again.
TEST_F(ScenePick, AMovedBodyIsShiftedAndPickedWhereItLies) {
  const Handle(AIS_Shape) object = scene.bodyObjects().at(body);
  TopLoc_Location unused;
  // The triangulation is stored with the face's geometry, which moved copies share, so the same
  // handle later on proves that nothing was meshed again.
  const Handle(Poly_Triangulation) mesh =
      BRep_Tool::Triangulation(TopoDS::Face(TopExp_Explorer(object->Shape(), TopAbs_FACE).Current()), unused);
  ASSERT_FALSE(mesh.IsNull());
  gp_Trsf turnAndLift;
  turnAndLift.SetRotation(gp::OZ(), M_PI / 2);
  // The translation has to come second, because SetRotation overwrites it.
  turnAndLift.SetTranslationPart(gp_Vec(0, 0, 40));
  model::Body& moved = document.finalState.bodies.at(body);
  const TopoDS_Shape original = moved.shape;
  moved.shape = original.Moved(TopLoc_Location(turnAndLift));
  scene.markDirty(app::SceneLayer::Document);
  scene.flush();
  ASSERT_EQ(scene.bodyObjects().at(body), object);
  EXPECT_EQ(
      BRep_Tool::Triangulation(TopoDS::Face(TopExp_Explorer(moved.shape, TopAbs_FACE).Current()), unused),
      mesh);
  // The body now stands higher, so the camera is fitted again before points are projected.
  viewer.fitAll(false);
  flush(viewer);

  // The box turned 90° about Z: 30 along X, 50 along Y, standing at Z 40 … 60.
  const gp_Pnt top(0, 0, 60), side(15, 5, 50);
  // Collected from the moved shape. The look-up takes the location into account, so a face still
  // reported at the old place would not be found.
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(bodyShape(), TopAbs_FACE, faces);
  // Returns a null shape unless exactly one face was picked, which the caller turns into a
  // failure.
  const auto faceAt = [&](const gp_Pnt& at) -> TopoDS_Shape {
    const QList<app::Pick> picks = pickAt(at);
    if (picks.size() != 1 || picks.front().kind != 1) return {};
    return picks.front().shape;
  };
  const auto checkPicks = [&](const char* when) {
    SCOPED_TRACE(when);
    // The side point is (5, -15, 10) of the original box: the quarter turn takes (x, y) to (-y,
    // x), giving (15, 5), and the lift adds 40 to Z. The former front face is now the right one.
    for (const gp_Pnt& at : {top, side}) {
      const TopoDS_Shape face = faceAt(at);
      // A failed assertion leaves only this lambda; the test goes on with its next step.
      ASSERT_FALSE(face.IsNull());
      EXPECT_TRUE(faces.Contains(face)) << "the face of the body where it lies";
      // The kernel's own measurement of the picked face passes through the point.
      BRepExtrema_DistShapeShape distance(face, BRepBuilderAPI_MakeVertex(at).Vertex());
      EXPECT_LT(distance.Value(), 1e-6);
    }
  };
  checkPicks("moved");

  scene.setDisplayMode(1);
  scene.flush();
  flush(viewer);
  checkPicks("restyled");

  document.hidden[body] = true;
  scene.markDirty(app::SceneLayer::Visibility);
  // Flushed between the two changes, so the body really is taken off and shown again; without it
  // the scene would only see the final state.
  scene.flush();
  document.hidden[body] = false;
  scene.markDirty(app::SceneLayer::Visibility);
  scene.flush();
  flush(viewer);
  EXPECT_EQ(scene.bodyObjects().at(body), object);
  checkPicks("shown again");

  moved.shape = original;
  scene.markDirty(app::SceneLayer::Document);
  scene.flush();
  viewer.fitAll(false);
  flush(viewer);
  EXPECT_EQ(scene.bodyObjects().at(body), object);
  EXPECT_TRUE(object->LocalTransformation().Form() == gp_Identity) << "moved back where it was made";
  TopTools_IndexedMapOfShape back;
  // A fresh map from the original shape, as the earlier one holds faces at the moved location and
  // would not match.
  TopExp::MapShapes(original, TopAbs_FACE, back);
  const QList<app::Pick> again = pickAt(topCentre);
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again.front().kind, 1);
  EXPECT_TRUE(back.Contains(again.front().shape));
}

TEST_F(ScenePick, HighlightingAHiddenBodyDoesNothing) {
  const Handle(AIS_InteractiveObject) object = scene.bodyObject(body);
  viewer.pathTracingFrames = 7;  // a redraw request sets it back to 0
  // The frame counter serves as the probe for redraws: going from 7 to 0 shows that highlighting a
  // visible body asked for one.
  scene.highlightBody(body, true);
  EXPECT_TRUE(viewer.context->IsHilighted(object));
  EXPECT_EQ(viewer.pathTracingFrames, 0);
  scene.highlightBody(body, false);
  EXPECT_FALSE(viewer.context->IsHilighted(object));

  document.hidden[body] = true;
  scene.rebuild();
  viewer.pathTracingFrames = 7;
  scene.highlightBody(body, true);
  // An id without a body is treated like the hidden one. The counter still at 7 shows that neither
  // call asked for a redraw.
  scene.highlightBody(body + 1, true);
  EXPECT_EQ(viewer.pathTracingFrames, 7);
  EXPECT_FALSE(viewer.context->IsHilighted(object));
}

}  // namespace
}  // namespace tvk::test
