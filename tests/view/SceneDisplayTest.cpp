// What the scene shows of a document: origin and datums sized to the model,
// bodies with their material and edge lines, which body presentations
// survive a rebuild, and cosmetic thread helices.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "model/Origin.h"
#include "tests/support/HostileFiles.h"
#include "tests/view/SceneFixtures.h"

#include <AIS_TextLabel.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Prs3d_ShadingAspect.hxx>
#include <SelectMgr_SelectionManager.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include <QSignalSpy>

namespace tvk::test {
namespace {

using app::Theme;
using app::toOcctColor;

TEST_F(SceneTest, OriginOfAnEmptyDocumentIsSizedForAModelOfHundredMillimetres) {
  scene.rebuild();
  EXPECT_TRUE(owned(5).empty() && owned(6).empty() && unowned<AIS_TextLabel>().empty()) << "hidden at first";

  scene.setOriginVisible(true);
  scene.flush();
  const std::vector<Handle(AIS_Shape)> planes = owned(5);
  EXPECT_EQ(ownerIds(planes), (std::vector<int>{-1, -2, -3}));
  for (const Handle(AIS_Shape) & plane : planes) {
    EXPECT_NEAR(halfSize(plane->Shape()), 35, 1e-6);
    EXPECT_NEAR(plane->Transparency(), 0.86, 1e-6);
    EXPECT_TRUE(plane->Attributes()->FaceBoundaryDraw());
  }

  const std::vector<Handle(AIS_Shape)> axes = owned(6);
  EXPECT_EQ(ownerIds(axes), (std::vector<int>{-11, -12, -13}));
  for (const Handle(AIS_Shape) & axis : axes) EXPECT_NEAR(2 * halfSize(axis->Shape()), 40.25, 1e-6);
  EXPECT_TRUE(sameColor(wireAspect(axes[0])->Aspect()->Color(),
                        toOcctColor(QColor(QStringLiteral("#FF4D6D")), Quantity_TOC_sRGB)));
  EXPECT_TRUE(sameColor(wireAspect(axes[1])->Aspect()->Color(),
                        toOcctColor(Theme::instance().success, Quantity_TOC_sRGB)));
  EXPECT_NEAR(wireAspect(axes[0])->Aspect()->Width(), 2.2, 1e-6);

  const std::vector<Handle(AIS_TextLabel)> labels = unowned<AIS_TextLabel>();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(TCollection_AsciiString(labels[1]->Text()), TCollection_AsciiString("XZ-Ebene"));
  for (const Handle(AIS_TextLabel) & label : labels) EXPECT_TRUE(activeModes(label).empty());
  // The label sits in the square's corner: the plane behind it is what the
  // mouse finds there.
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  flush(viewer);
  const app::Pick behind = hover(labels[0]->Position());
  EXPECT_EQ(behind.kind, 5);
  EXPECT_EQ(behind.id, -1);
  ASSERT_TRUE(viewer.context->HasDetected());
  EXPECT_TRUE(Handle(AIS_TextLabel)::DownCast(viewer.context->DetectedInteractive()).IsNull());
}

TEST_F(SceneTest, DatumsAreShownUnlessHiddenOrTheyArePlanesOfSketches) {
  const int plane = add(QStringLiteral("plane"))->id;
  const int hiddenPlane = add(QStringLiteral("plane"), {{"offset", "50 mm"}})->id;
  document.hidden[hiddenPlane] = true;
  const int sketch = document.addSketch(model::datumRef(model::OriginXZ), -1)->id;
  const int axis = add(QStringLiteral("axis"), {{"ref", model::datumRef(model::OriginAxisZ)}})->id;
  build();
  ASSERT_TRUE(document.finalState.planes.contains(sketch));
  ASSERT_TRUE(document.finalState.planes.contains(hiddenPlane));

  const std::vector<Handle(AIS_Shape)> planes = owned(7);
  EXPECT_EQ(ownerIds(planes), std::vector<int>{plane});
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_NEAR(halfSize(planes[0]->Shape()), 30, 1e-6);
  EXPECT_NEAR(planes[0]->Transparency(), 0.82, 1e-6);

  const std::vector<Handle(AIS_Shape)> axes = owned(8);
  ASSERT_EQ(ownerIds(axes), std::vector<int>{axis});
  EXPECT_NEAR(halfSize(axes[0]->Shape()), 30, 1e-6);
  EXPECT_EQ(wireAspect(axes[0])->Aspect()->Type(), Aspect_TOL_DOTDASH);

  document.hidden[axis] = true;
  scene.rebuild();
  EXPECT_TRUE(owned(8).empty());
}

TEST_F(SceneTest, BodyMaterialFollowsTheAppearanceAndTheLibrary) {
  add(QStringLiteral("box"));
  build();
  const int id = firstBodyId();
  const auto material = [this, id] {
    return scene.bodyObjects().at(id)->Attributes()->ShadingAspect()->Material(Aspect_TOFM_FRONT_SIDE);
  };
  const auto expectSrgb = [](const Quantity_Color& color, double r, double g, double b) {
    double cr = 0, cg = 0, cb = 0;
    color.Values(cr, cg, cb, Quantity_TOC_sRGB);
    EXPECT_NEAR(cr, r, 1e-6);
    EXPECT_NEAR(cg, g, 1e-6);
    EXPECT_NEAR(cb, b, 1e-6);
  };
  Graphic3d_MaterialAspect shown = material();
  EXPECT_EQ(shown.MaterialType(), Graphic3d_MATERIAL_PHYSIC);
  expectSrgb(shown.AmbientColor(), 0.396, 0.418, 0.492);
  expectSrgb(shown.DiffuseColor(), 0.5616, 0.5928, 0.656);
  EXPECT_NEAR(shown.SpecularColor().Red(), 0.468, 1e-6);
  EXPECT_NEAR(shown.SpecularColor().Blue(), 0.4914, 1e-6);
  EXPECT_NEAR(shown.Shininess(), 0.665, 1e-6);

  // A renamed or foreign material keeps the colour and shines less; the kept
  // presentation takes the change.
  model::Appearance look;
  look.material = QStringLiteral("Unobtainium");
  look.r = 0.2;
  document.appearances[id] = look;
  scene.rebuild();
  shown = material();
  expectSrgb(shown.DiffuseColor(), 0.78 * 0.2, 0.78 * look.g, 0.8 * look.b);
  EXPECT_NEAR(shown.SpecularColor().Green(), 0.276, 1e-6);
  EXPECT_NEAR(shown.Shininess(), 0.455, 1e-6);
}

TEST_F(SceneTest, OnlyUnchangedVisibleBodiesKeepTheirPresentation) {
  model::Feature* box = add(QStringLiteral("box"));
  build();
  const int id = firstBodyId();
  const Handle(AIS_Shape) first = scene.bodyObjects().at(id);
  EXPECT_EQ(ownerOf(first).kind, 4);

  build();
  EXPECT_EQ(scene.bodyObjects().at(id), first) << "recompute from the cache: the same shape";

  box->params[QStringLiteral("length")] = QStringLiteral("70 mm");
  build();
  const Handle(AIS_Shape) longer = scene.bodyObjects().at(id);
  EXPECT_NE(longer, first);
  EXPECT_FALSE(viewer.context->IsDisplayed(first));
  EXPECT_FALSE(scene.ownerOf(first).has_value());

  model::Body& body = document.finalState.bodies.at(id);
  gp_Trsf up;
  up.SetTranslation(gp_Vec(0, 0, 5));
  body.shape = body.shape.Moved(TopLoc_Location(up));
  scene.rebuild();
  const Handle(AIS_Shape) shifted = scene.bodyObjects().at(id);
  EXPECT_EQ(shifted, longer) << "a body that only moved keeps its presentation, shifted";
  EXPECT_TRUE(shifted->LocalTransformation().TranslationPart().IsEqual(gp_XYZ(0, 0, 5), 1e-12));
  body.shape.Reverse();
  scene.rebuild();
  EXPECT_NE(scene.bodyObjects().at(id), shifted) << "turned inside out it is no longer the same geometry";
  body.shape.Reverse();
  scene.rebuild();
  const Handle(AIS_Shape) moved = scene.bodyObjects().at(id);
  EXPECT_TRUE(moved->LocalTransformation().TranslationPart().IsEqual(gp_XYZ(0, 0, 0), 1e-12))
      << "made anew where the body lies";

  document.hidden[id] = true;
  scene.setDisplayMode(2);
  scene.flush();
  EXPECT_TRUE(scene.bodyObject(id).IsNull());
  EXPECT_FALSE(viewer.context->IsDisplayed(moved));
  AIS_ListOfInteractive all;
  viewer.context->ObjectsInside(all);
  for (const Handle(AIS_InteractiveObject) & object : all) EXPECT_NE(ownerOf(object).kind, 4);

  document.hidden[id] = false;
  scene.rebuild();
  ASSERT_FALSE(scene.bodyObject(id).IsNull());
  EXPECT_EQ(scene.bodyObjects().at(id), moved) << "shown again as it was kept, without meshing anew";
  EXPECT_EQ(scene.bodyObjects().at(id)->DisplayMode(), AIS_WireFrame);
  EXPECT_TRUE(viewer.context->IsDisplayed(scene.bodyObjects().at(id)));
}

// A change of hidden marks alone erases and shows only the bodies whose mark
// changed: the others keep their presentation untouched, a body shown again
// is its kept presentation, pickable by faces and edges where the body lies
// now, bodies that left the build state (a component hidden as a whole) or
// joined it are removed or added, and a body of new geometry is shown anew.
TEST_F(SceneTest, HiddenMarksAloneTouchOnlyTheBodiesShownOrHidden) {
  auto& bodies = document.finalState.bodies;
  for (const int id : {101, 201, 301}) {
    bodies[id].id = id;
    bodies[id].shape = BRepPrimAPI_MakeBox(gp_Pnt(20.0 * id / 100, 0, 0), 10, 10, 10).Shape();
  }
  scene.rebuild();
  const std::map<int, Handle(AIS_Shape)> made = scene.bodyObjects();
  const auto toggle = [&](int id, bool hidden) {
    document.hidden[id] = hidden;
    scene.markDirty(app::SceneLayer::Visibility);
    scene.flush();
  };
  const auto pickable = [&](const Handle(AIS_Shape) & object) {
    const Handle(SelectMgr_SelectionManager)& selection = viewer.context->SelectionManager();
    return viewer.context->IsDisplayed(object) && selection->IsActivated(object, 4) &&
           selection->IsActivated(object, 2) && ownerOf(object).kind == 4;
  };

  toggle(201, true);
  EXPECT_FALSE(scene.bodyObjects().contains(201));
  EXPECT_FALSE(viewer.context->IsDisplayed(made.at(201)));
  EXPECT_FALSE(scene.ownerOf(made.at(201)).has_value());
  for (const int id : {101, 301}) {
    EXPECT_EQ(scene.bodyObjects().at(id), made.at(id));
    EXPECT_TRUE(pickable(made.at(id)));
  }

  // Moved while hidden, as a recompute may place it.
  gp_Trsf up;
  up.SetTranslation(gp_Vec(0, 0, 7));
  bodies.at(201).shape.Move(TopLoc_Location(up));
  scene.markDirty(app::SceneLayer::Document);
  scene.flush();
  EXPECT_FALSE(viewer.context->IsDisplayed(made.at(201)));

  bodies.erase(301);
  bodies[401].id = 401;
  bodies[401].shape = BRepPrimAPI_MakeBox(gp_Pnt(80, 0, 0), 10, 10, 10).Shape();
  toggle(201, false);
  EXPECT_EQ(scene.bodyObjects().at(201), made.at(201)) << "shown again as it was kept";
  EXPECT_TRUE(pickable(made.at(201)));
  EXPECT_TRUE(made.at(201)->LocalTransformation().TranslationPart().IsEqual(gp_XYZ(0, 0, 7), 1e-12));
  EXPECT_FALSE(viewer.context->IsDisplayed(made.at(301)));
  EXPECT_FALSE(scene.ownerOf(made.at(301)).has_value());
  ASSERT_TRUE(scene.bodyObjects().contains(401));
  EXPECT_TRUE(pickable(scene.bodyObjects().at(401)));
  EXPECT_EQ(scene.bodyObjects().size(), 3u);

  // New geometry under a recompute that changed only hidden marks.
  const Handle(AIS_Shape) before = scene.bodyObjects().at(401);
  bodies.at(401).shape = BRepPrimAPI_MakeBox(gp_Pnt(80, 0, 0), 10, 10, 30).Shape();
  toggle(201, false);
  EXPECT_NE(scene.bodyObjects().at(401), before);
  EXPECT_TRUE(pickable(scene.bodyObjects().at(401)));
  EXPECT_EQ(viewer.context->DisplayStatus(before), PrsMgr_DisplayStatus_None);

  toggle(101, true);
  EXPECT_EQ(viewer.context->DisplayStatus(made.at(101)), PrsMgr_DisplayStatus_Erased);
  bodies.erase(101);
  toggle(101, false);
  EXPECT_EQ(viewer.context->DisplayStatus(made.at(101)), PrsMgr_DisplayStatus_None) << "gone while parked";
  EXPECT_EQ(viewer.context->DisplayStatus(made.at(301)), PrsMgr_DisplayStatus_None);
  EXPECT_FALSE(scene.bodyObjects().contains(101));
}

// The kernel's mesher spends about 90 s on the 130 000 triangles a rough
// spline face of 20 000 knot spans asks for at the view's fine quality (a
// terrain took as long on opening): such a face is shown coarser, and says
// so, while a face of fewer spans keeps the view's quality.
TEST_F(SceneTest, RoughSplineFaceOfManyKnotSpansIsShownCoarser) {
  struct Case {
    const char* name;
    int poles;
    bool coarser;
  };
  for (const Case& c : {Case{"many spans", 145, true}, Case{"few spans", 24, false}}) {
    SCOPED_TRACE(c.name);
    document.finalState.bodies.clear();
    model::Body& body = document.finalState.bodies[7];
    body.id = 7;
    body.name = QStringLiteral("Gelände");
    body.shape = wavyFace(c.poles, 2.0);
    QSignalSpy said(&scene, &app::Scene::displayCoarsened);
    scene.rebuild();
    const Handle(AIS_Shape) shown = scene.bodyObjects().at(7);
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(shown->Shape()), location);
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(shown->Attributes()->DeviationCoefficient() > 0.0006, c.coarser);
    if (c.coarser) {
      EXPECT_LT(mesh->NbTriangles(), 20000);
      ASSERT_EQ(said.count(), 1);
      EXPECT_EQ(said.front().front().toString(),
                QStringLiteral("Netz zu fein für „Gelände“ – der Körper wird gröber dargestellt"));
    } else {
      EXPECT_EQ(said.count(), 0);
    }
  }
}

TEST_F(SceneTest, EdgeLinesOnlyInDisplayModeZeroOfTheRasterisedView) {
  add(QStringLiteral("box"));
  build();
  struct Case {
    int displayMode, renderMode;
    bool edges;
    int aisMode;
  };
  const Case cases[] = {{0, 0, true, AIS_Shaded},  {0, 1, false, AIS_Shaded},    {0, 2, false, AIS_Shaded},
                        {1, 0, false, AIS_Shaded}, {2, 0, false, AIS_WireFrame}, {0, 0, true, AIS_Shaded}};
  for (const Case& c : cases) {
    viewer.setRenderMode(c.renderMode, false, false);
    scene.setDisplayMode(c.displayMode);
    scene.flush();
    const Handle(AIS_Shape) body = scene.bodyObjects().at(firstBodyId());
    EXPECT_EQ(body->Attributes()->FaceBoundaryDraw(), c.edges) << c.displayMode << " " << c.renderMode;
    EXPECT_EQ(body->DisplayMode(), c.aisMode) << c.displayMode;
  }
}

// The helix's points in order along its wire.
std::vector<gp_Pnt> helixPoints(const TopoDS_Shape& shape) {
  std::vector<gp_Pnt> points;
  TopoDS_Vertex last;
  for (BRepTools_WireExplorer it(TopoDS::Wire(shape)); it.More(); it.Next()) {
    points.push_back(BRep_Tool::Pnt(it.CurrentVertex()));
    TopoDS_Vertex first;
    TopExp::Vertices(it.Current(), first, last, true);
  }
  if (!last.IsNull()) points.push_back(BRep_Tool::Pnt(last));
  return points;
}

TEST_F(SceneTest, CosmeticThreadsAreHelicesJustOffTheThreadedSurface) {
  struct Case {
    double pitch, length;
    bool modeled, internal, leftHand;
    int points;  // 0: no helix
    double radius;
  };
  // M10: major 10, minor of the hole 8.5.
  const Case cases[] = {
      {1.5, 12, false, false, false, 289, 5.01},
      {1, 0.1, false, false, false, 9, 5.01},
      {0.01, 1000, false, false, false, 20001, 5.01},
      {1.5, 12, false, true, false, 289, 4.24},
      {1.5, 12, false, true, true, 289, 4.24},
      {1.5, 12, true, false, false, 0, 0},
      {0, 12, false, false, false, 0, 0},
      {1.5, 0, false, false, false, 0, 0},
      {-1.5, 12, false, false, false, 0, 0},
  };
  const gp_Ax1 axis(gp_Pnt(3, 4, 5), gp_Dir(0, 0, 1));
  for (const Case& c : cases) {
    model::HoleMark thread;
    thread.point = axis.Location();
    thread.direction = axis.Direction();
    thread.majorDiameter = 10;
    thread.minorDiameter = 8.5;
    thread.pitch = c.pitch;
    thread.length = c.length;
    thread.modeled = c.modeled;
    thread.internal = c.internal;
    thread.leftHand = c.leftHand;
    document.finalState.threads = {thread};
    scene.rebuild();
    const std::vector<Handle(AIS_Shape)> helices = unowned<AIS_Shape>();
    SCOPED_TRACE(testing::Message() << c.pitch << " × " << c.length << (c.internal ? " internal" : "")
                                    << (c.leftHand ? " left" : ""));
    ASSERT_EQ(helices.size(), c.points ? 1u : 0u);
    if (!c.points) continue;
    const std::vector<gp_Pnt> points = helixPoints(helices[0]->Shape());
    ASSERT_EQ(int(points.size()), c.points);
    EXPECT_NEAR(gp_Lin(axis).Distance(points[0]), c.radius, 1e-9);
    EXPECT_NEAR(points.back().Z() - points.front().Z(), c.length, 1e-9);
    EXPECT_TRUE(activeModes(helices[0]).empty());
    // Right-hand threads turn counter-clockwise seen against the direction;
    // at 36 segments a turn the first step shows which way.
    if (c.points == 20001) continue;
    const gp_Vec a(axis.Location(), points[0]), b(axis.Location(), points[1]);
    const double turn = a.Crossed(b).Dot(gp_Vec(axis.Direction()));
    EXPECT_EQ(turn > 0, !c.leftHand);
  }
}

}  // namespace
}  // namespace tvk::test
