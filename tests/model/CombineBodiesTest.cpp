#include "model/builders/CombineBodies.h"

#include <gtest/gtest.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/builders/Bodies.h"
#include "model/builders/ThreadSolid.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/FeatureFailure.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::test::measure;

namespace {

TopoDS_Shape box(double x, double y, double z, double dx, double dy, double dz) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
}
TopoDS_Shape cube(double x, double size = 10) {
  return box(x, 0, 0, size, size, size);
}

TopoDS_Shape compound(std::initializer_list<TopoDS_Shape> shapes) {
  TopoDS_Compound c;
  BRep_Builder builder;
  builder.MakeCompound(c);
  for (const TopoDS_Shape& s : shapes) builder.Add(c, s);
  return c;
}

// Feature 5 combining its tool with bodies that earlier features 1 and 2 made.
class Combine : public testing::Test {
 protected:
  BuildState state;
  Feature feature;
  ExecContext ctx{nullptr, &feature, &state};

  void SetUp() override { feature.id = 5; }

  int body(int id, const TopoDS_Shape& shape) {
    Body& b = state.bodies[id];
    b.id = id;
    b.owner = id / 100;
    b.name = QStringLiteral("Körper %1").arg(id);
    b.shape = shape;
    return id;
  }
  double volume(int id) const { return measure(state.bodies.at(id).shape).volume; }
  std::vector<int> ids() const {
    std::vector<int> out;
    for (const auto& [id, b] : state.bodies) out.push_back(id);
    return out;
  }
  // A body alone in the model, and whether a join of the tool takes it in.
  struct Contact {
    const char* name;
    TopoDS_Shape body;
    bool joined;
  };
  void expectJoins(const TopoDS_Shape& tool, const std::vector<Contact>& cases) {
    for (const Contact& c : cases) {
      SCOPED_TRACE(c.name);
      state = BuildState();
      body(100, c.body);
      EXPECT_EQ(combineWithBodies(ctx, tool, QStringLiteral("join"), {}),
                std::vector<int>{c.joined ? 100 : 500});
      EXPECT_EQ(ids().size(), c.joined ? 1u : 2u);
    }
  }
  std::string failure(const TopoDS_Shape& tool, const char* op, std::vector<int> targets = {}) {
    return tvk::test::featureFailure(
        [&] { combineWithBodies(ctx, tool, QString::fromUtf8(op), std::move(targets)); });
  }
};

}  // namespace

TEST_F(Combine, InAnEmptyModel) {
  for (const char* op : {"", "new", "join"}) {
    state = BuildState();
    EXPECT_EQ(combineWithBodies(ctx, cube(0), QString::fromUtf8(op), {}), std::vector<int>{500}) << op;
    EXPECT_EQ(state.bodies.at(500).name, QStringLiteral("Körper 1"));
    EXPECT_EQ(state.tools.at(5).op, QString::fromUtf8(op));
  }
  for (const char* op : {"cut", "intersect"}) {
    state = BuildState();
    feature.warning.clear();
    EXPECT_TRUE(combineWithBodies(ctx, cube(0), QString::fromUtf8(op), {}).empty());
    EXPECT_TRUE(state.bodies.empty());
    EXPECT_EQ(feature.warning, QStringLiteral("Kein Körper im Wirkbereich"));
    EXPECT_TRUE(state.tools.at(5).targets.empty());
  }
}

TEST_F(Combine, RefusesWithoutGeometryOrWithAnUnknownOp) {
  body(100, cube(0));
  EXPECT_EQ(failure(TopoDS_Shape(), "join"), "Das Feature erzeugt keine Geometrie");
  EXPECT_EQ(failure(compound({}), "new"), "Das Feature erzeugt keine Geometrie");
  // An unknown op was once taken as an intersection, which changes bodies the
  // user never meant to touch.
  EXPECT_EQ(failure(cube(5), "union"), "Unbekannte Operation „union“");
  EXPECT_EQ(failure(cube(5), "Join"), "Unbekannte Operation „Join“");
  EXPECT_TRUE(state.tools.empty());
  EXPECT_NEAR(volume(100), 1000, 1e-6);
}

// The kernel's check runs once per tool shape, however often it is combined;
// a copy placed elsewhere is another shape.
TEST_F(Combine, ChecksEachToolShapeOnce) {
  const TopoDS_Shape tool = cube(0);
  const std::uint64_t before = toolShapeChecks();
  combineWithBodies(ctx, tool, QStringLiteral("new"), {});
  combineWithBodies(ctx, tool, QStringLiteral("new"), {});
  EXPECT_EQ(toolShapeChecks(), before + 1);
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(50, 0, 0));
  combineWithBodies(ctx, tool.Moved(TopLoc_Location(shift)), QStringLiteral("new"), {});
  EXPECT_EQ(toolShapeChecks(), before + 2);
  EXPECT_EQ(ids(), (std::vector<int>{500, 501, 502}));
}

TEST_F(Combine, NewIgnoresTargetsButRecordsThem) {
  body(100, cube(0));
  EXPECT_EQ(combineWithBodies(ctx, cube(5), QStringLiteral("new"), {100}), std::vector<int>{500});
  EXPECT_NEAR(volume(100), 1000, 1e-6);
  EXPECT_EQ(state.tools.at(5).targets, std::vector<int>{100});
}

TEST_F(Combine, JoinFusesTheBodiesTheToolReachesIntoTheFirst) {
  body(100, cube(0));
  body(200, cube(15));
  state.bodies.at(100).info = QJsonObject{{"kind", "frame"}};
  const std::vector<int> result =
      combineWithBodies(ctx, box(5, 0, 0, 15, 10, 10), QStringLiteral("join"), {});
  EXPECT_EQ(result, std::vector<int>{100});
  EXPECT_EQ(ids(), std::vector<int>{100});
  EXPECT_NEAR(volume(100), 2500, 1e-6);
  EXPECT_EQ(measure(state.bodies.at(100).shape).faces, 6);
  EXPECT_EQ(state.bodies.at(100).name, QStringLiteral("Körper 100"));
  EXPECT_EQ(state.bodies.at(100).info.value("kind").toString(), QStringLiteral("frame"));
  EXPECT_EQ(state.tools.at(5).targets, (std::vector<int>{100, 200}));
  EXPECT_EQ(state.tools.at(5).op, QStringLiteral("join"));
}

// Boxes only preselect: a body lying in the tool's box without touching the tool
// must not be fused into it, nor erased.
TEST_F(Combine, AutomaticTargetsOfAJoinMustTouchTheTool) {
  body(100, cube(15));               // in the gap between the tool's two blocks
  body(200, cube(35));               // overlaps the second block
  body(300, box(2, 2, 2, 1, 1, 1));  // inside the first block: contact without touching faces
  const TopoDS_Shape tool = compound({cube(0), cube(30)});
  EXPECT_EQ(combineWithBodies(ctx, tool, QStringLiteral("join"), {}), std::vector<int>{200});
  EXPECT_EQ(ids(), (std::vector<int>{100, 200}));
  EXPECT_NEAR(volume(100), 1000, 1e-6);
  EXPECT_NEAR(volume(200), 2500, 1e-6);
  EXPECT_EQ(state.tools.at(5).targets, (std::vector<int>{200, 300}));

  // Without any contact the tool becomes a body of its own.
  state = BuildState();
  body(100, cube(15));
  EXPECT_EQ(combineWithBodies(ctx, tool, QStringLiteral("join"), {}), std::vector<int>{500});
  EXPECT_NEAR(volume(100), 1000, 1e-6);
  EXPECT_TRUE(state.tools.at(5).targets.empty());
}

// Contact of a join's automatic target, whichever way it is told: a point of
// one inside the other, or only the distance between their faces.
TEST_F(Combine, JoinConfirmsContactOfEveryKind) {
  // A ring round the origin, 20 wide with a hole of 10, 10 high.
  const TopoDS_Shape ring =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeCylinder(10, 10).Shape(), BRepPrimAPI_MakeCylinder(5, 10).Shape())
          .Shape();
  const std::vector<Contact> cases = {
      // No vertex of either inside the other; the bar's edges pass through.
      {"bar through the ring's wall", box(-30, -1, 4, 60, 2, 2), true},
      {"standing on the ring", box(-2, 6, 10, 4, 2, 3), true},
      {"in the hole, apart", box(-2, -2, 2, 4, 4, 4), false},
      {"from the hole into the wall", box(-2, -5, 2, 4, 4, 4), true},
      {"inside the wall", box(-1, 6.5, 2, 2, 2, 2), true},
  };
  expectJoins(ring, cases);
}

// The same with a coil spring as the tool: classifying points in its one
// freeform face costs the kernel far more than in a box, so the box is asked
// first; each case must still be told the way the geometry has it.
TEST_F(Combine, JoinConfirmsContactWithACoilSpring) {
  // Two turns of a 2 mm wire about +Z on a circle of 20, rising 5 per turn
  // from z = 0: the wire's centre at a quarter turn is (0, 10, 1.25).
  tvk::test::Model m;
  m.add("coil", QJsonObject{{"turns", "2"}, {"op", "new"}});
  m.build();
  ASSERT_EQ(m.bodyIds().size(), 1u);
  const TopoDS_Shape spring = m.state().bodies.begin()->second.shape;
  const std::vector<Contact> cases = {
      {"wire through a block", box(5, -3, 2, 10, 6, 6), true},
      {"a chip inside the wire", box(-0.2, 9.8, 1.05, 0.4, 0.4, 0.4), true},
      {"in the spring's core, apart", box(-3, -3, 0, 6, 6, 10), false},
      {"beside the spring, apart", box(12, -3, 0, 6, 6, 10), false},
      {"round the whole spring", box(-15, -15, -5, 30, 30, 20), true},
  };
  expectJoins(spring, cases);
}

TEST_F(Combine, JoinWithGivenTargetsTouchesOnlyThose) {
  body(100, cube(0));
  body(200, cube(15));
  EXPECT_EQ(combineWithBodies(ctx, box(5, 0, 0, 15, 10, 10), QStringLiteral("join"), {200, 200}),
            std::vector<int>{200});
  EXPECT_EQ(ids(), (std::vector<int>{100, 200}));  // a repeated target is not erased
  EXPECT_NEAR(volume(100), 1000, 1e-6);
  EXPECT_NEAR(volume(200), 2000, 1e-6);
  EXPECT_EQ(state.tools.at(5).targets, (std::vector<int>{200, 200}));
}

TEST_F(Combine, CutErasesConsumedTargetsAndKeepsTheOthers) {
  body(100, cube(0));
  body(200, cube(20, 2));  // inside the tool
  body(300, cube(25));
  const std::vector<int> result = combineWithBodies(ctx, box(5, 0, 0, 25, 10, 10), QStringLiteral("cut"), {});
  EXPECT_EQ(result, (std::vector<int>{100, 300}));
  EXPECT_EQ(ids(), (std::vector<int>{100, 300}));
  EXPECT_NEAR(volume(100), 500, 1e-6);
  EXPECT_NEAR(volume(300), 500, 1e-6);
  EXPECT_EQ(state.tools.at(5).targets, (std::vector<int>{100, 200, 300}));
}

TEST_F(Combine, CutTakesBodiesWithinTheBoxMarginAndLeavesThemWhole) {
  body(100, cube(10 + 5e-7));
  EXPECT_EQ(combineWithBodies(ctx, cube(0), QStringLiteral("cut"), {}), std::vector<int>{100});
  EXPECT_NEAR(volume(100), 1000, 1e-6);
  body(200, cube(12));
  EXPECT_EQ(combineWithBodies(ctx, cube(0), QStringLiteral("cut"), {}), std::vector<int>{100});
}

// The kernel's cut of a ridge swept along many turns of a helix splits the
// shaft's faces and then keeps all of them (⌀10 × 30) or none (⌀10 × 20 with
// the ridge running 0.3 past the end), and reports success. Such a cut fails
// with its reason; where the kernel gets it right, the groove is the ridge's
// triangle inside the shaft swept round its centroid (Pappus), less at most
// one turn at the far end.
TEST_F(Combine, CutThatRemovesNothingOrTooMuchFails) {
  struct Case {
    const char* name;
    double height, overrun;
    const char* error;
  };
  const Case cases[] = {
      {"keeps every face", 30, 0,
       "Ausschneiden ohne Wirkung: das Werkzeug reicht in „Körper 100“, der Geometriekern entfernt aber "
       "nichts"},
      {"drops every face", 20, 0.3,
       "Ausschneiden fehlgeschlagen: der Geometriekern entfernt aus „Körper 100“ mehr, als das Werkzeug "
       "fasst"},
  };
  const double pitch = 1.5, depth = 0.6134 * pitch;
  const double perTurn = depth * depth * std::tan(M_PI / 6) * 2 * M_PI * (5 - depth / 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = BuildState();
    body(100, BRepPrimAPI_MakeCylinder(5, c.height).Shape());
    const gp_Ax3 axes(gp_Pnt(0, 0, -pitch), gp::DZ(), -gp::DX());
    const TopoDS_Shape ridge = threadSolid(axes, 5.05, 5 - depth, pitch, c.height + pitch + c.overrun, false);
    const std::string error = failure(ridge, "cut", {100});
    if (!error.empty()) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    const double removed = M_PI * 25 * c.height - volume(100);
    EXPECT_LE(removed, perTurn * c.height / pitch * (1 + 1e-4));
    EXPECT_GE(removed, perTurn * (c.height / pitch - 1));
  }
}

TEST_F(Combine, Intersect) {
  body(100, cube(0));
  body(200, cube(40));
  EXPECT_EQ(failure(cube(5), "intersect", {100, 200}), "Kein gemeinsamer Bereich – das Ergebnis wäre leer");
  EXPECT_EQ(failure(cube(20), "intersect", {100}), "Kein gemeinsamer Bereich – das Ergebnis wäre leer");

  state = BuildState();
  body(100, cube(0));
  body(200, cube(30));  // in the tool's box, apart from it
  EXPECT_EQ(combineWithBodies(ctx, compound({cube(5), cube(45)}), QStringLiteral("intersect"), {}),
            std::vector<int>{100});
  EXPECT_NEAR(volume(100), 500, 1e-6);
  EXPECT_NEAR(volume(200), 1000, 1e-6);
}

// A failing intersection changes no body, even though its first target was
// already intersected when the second one failed.
TEST(CombineRecompute, FailingIntersectionLeavesEveryBodyAsItWas) {
  tvk::test::ExecutorOverride bodies(QStringLiteral("box"), [](ExecContext& ctx) {
    addBody(ctx, BRepPrimAPI_MakeBox(10, 10, 10).Shape());
    addBody(ctx, BRepPrimAPI_MakeBox(gp_Pnt(50, 0, 0), 10, 10, 10).Shape());
  });
  tvk::test::ExecutorOverride intersect(QStringLiteral("cylinder"), [](ExecContext& ctx) {
    const int first = ctx.state->bodies.begin()->first;
    combineWithBodies(ctx, BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), 10, 10, 10).Shape(),
                      QStringLiteral("intersect"), {first, first + 1});
  });
  Document doc;
  const int made = doc.addFeature(QStringLiteral("box"), {}, -1)->id;
  Feature* failing = doc.addFeature(QStringLiteral("cylinder"), {}, -1);
  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(failing->error, QStringLiteral("Kein gemeinsamer Bereich – das Ergebnis wäre leer"));
  EXPECT_NEAR(measure(doc.finalState.bodies.at(made * 100).shape).volume, 1000, 1e-6);
  EXPECT_TRUE(doc.finalState.tools.empty());
}

namespace {

// Volume by adaptive integration: the fixed rule misjudges a long freeform
// face by parts per thousand, and by a different amount for each way the
// Boolean happened to split it.
double preciseVolume(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props, 1e-8);
  return props.Mass();
}

}  // namespace

// A gear, a coil spring and a text joined to one box: whichever order the
// features come in, one body with the box's id and name, the same warnings,
// and the faces and volume of the bare kernel's unions in that order.
TEST(CombineRecompute, GearSpringAndTextJoinedToABoxInEveryOrder) {
  const QJsonObject gear{{"teeth", "8"}, {"width", "2 mm"}, {"op", "join"}};
  const QJsonObject spring{{"turns", "1"}, {"op", "join"}};
  // The T's stem stands where the wire starts, at (10, 0, 0).
  const QJsonObject text{{"text", "T"}, {"x", "10 mm"}, {"op", "join"}};
  for (const char* order : {"gst", "tsg", "sgt"}) {
    SCOPED_TRACE(order);
    Document doc;
    const int box =
        doc.addFeature(QStringLiteral("box"),
                       QJsonObject{{"length", "24 mm"}, {"width", "16 mm"}, {"height", "4 mm"}}, -1)
            ->id;
    for (const char* c = order; *c; ++c) {
      const char* type = *c == 'g' ? "gear" : *c == 's' ? "coil" : "text";
      doc.addFeature(QString::fromLatin1(type), *c == 'g' ? gear : *c == 's' ? spring : text, -1);
    }
    ASSERT_EQ(doc.recompute(), 0);
    for (const auto& f : doc.features) {
      EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
      // Eight teeth undercut; the other features warn of nothing.
      EXPECT_EQ(f->warning.isEmpty(), f->type != QLatin1String("gear")) << f->type.toStdString();
    }
    ASSERT_EQ(doc.finalState.bodies.size(), 1u);
    const Body& body = doc.finalState.bodies.begin()->second;
    EXPECT_EQ(body.id, box * 100);
    EXPECT_EQ(body.name, QStringLiteral("Körper 1"));
    EXPECT_TRUE(measure(body.shape).valid);

    // The bare kernel doing the same unions in the same order, each followed
    // by the same merging of faces.
    TopoDS_Shape bare;
    for (const auto& [id, tool] : doc.finalState.tools) {
      if (bare.IsNull()) {
        bare = tool.shape;
        continue;
      }
      BRepAlgoAPI_Fuse fuse(bare, tool.shape);
      ASSERT_TRUE(fuse.IsDone());
      ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
      unify.AllowInternalEdges(Standard_False);
      unify.Build();
      bare = unify.Shape();
    }
    const double volume = preciseVolume(body.shape);
    EXPECT_NEAR(volume, preciseVolume(bare), 1e-6 * volume);
    EXPECT_EQ(measure(body.shape).faces, measure(bare).faces);
  }
}

namespace {

// The tolerances of the shape's edges, then its vertices, each in ascending
// order.
std::vector<double> tolerances(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape edges, vertices;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  std::vector<double> out;
  for (int i = 1; i <= edges.Extent(); ++i) out.push_back(BRep_Tool::Tolerance(TopoDS::Edge(edges(i))));
  std::sort(out.begin(), out.end());
  const auto ofEdges = out.size();
  for (int i = 1; i <= vertices.Extent(); ++i)
    out.push_back(BRep_Tool::Tolerance(TopoDS::Vertex(vertices(i))));
  std::sort(out.begin() + ofEdges, out.end());
  return out;
}

}  // namespace

// A freeform face that the union pairs with many sub-shapes is cut into
// pieces whose control points prove most of those apart, and joins leave
// those pairs out. Whether they do must change nothing of any join: the same
// body, warnings, faces, edges, tolerances and volume to the last bit, also
// the volume the fixed rule gives, which moves with every way a long
// freeform face is bounded.
TEST(CombineRecompute, LeavingOutPairsApartChangesNoJoin) {
  // Ten teeth put enough edges into the spring's box.
  const QJsonObject gear{{"teeth", "10"}, {"width", "2 mm"}, {"op", "join"}};
  const QJsonObject spring{{"turns", "1"}, {"op", "join"}};
  const QJsonObject text{{"text", "T"}, {"x", "10 mm"}, {"op", "join"}};
  const auto build = [&](const char* order) {
    auto doc = std::make_unique<Document>();
    doc->addFeature(QStringLiteral("box"),
                    QJsonObject{{"length", "24 mm"}, {"width", "16 mm"}, {"height", "4 mm"}}, -1);
    for (const char* c = order; *c; ++c) {
      const char* type = *c == 'g' ? "gear" : *c == 's' ? "coil" : "text";
      doc->addFeature(QString::fromLatin1(type), *c == 'g' ? gear : *c == 's' ? spring : text, -1);
    }
    EXPECT_EQ(doc->recompute(), 0);
    return doc;
  };
  const std::uint64_t separatedBefore = separatedApartPairs();
  for (const char* order : {"gs", "gt", "st", "gst", "gts", "sgt", "stg", "tgs", "tsg"}) {
    SCOPED_TRACE(order);
    setSeparateApartPairs(false);
    const std::uint64_t plainBefore = separatedApartPairs();
    const auto plain = build(order);
    EXPECT_EQ(separatedApartPairs(), plainBefore);
    setSeparateApartPairs(true);
    const auto separated = build(order);
    ASSERT_EQ(plain->finalState.bodies.size(), 1u);
    ASSERT_EQ(separated->finalState.bodies.size(), 1u);
    for (std::size_t i = 0; i < plain->features.size(); ++i) {
      EXPECT_EQ(separated->features[i]->error, plain->features[i]->error);
      EXPECT_EQ(separated->features[i]->warning, plain->features[i]->warning);
    }
    const Body& a = plain->finalState.bodies.begin()->second;
    const Body& b = separated->finalState.bodies.begin()->second;
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    const auto ma = measure(a.shape), mb = measure(b.shape);
    EXPECT_TRUE(mb.valid);
    EXPECT_EQ(ma.faces, mb.faces);
    EXPECT_EQ(ma.edges, mb.edges);
    EXPECT_EQ(ma.vertices, mb.vertices);
    EXPECT_EQ(ma.volume, mb.volume);
    EXPECT_EQ(preciseVolume(a.shape), preciseVolume(b.shape));
    EXPECT_EQ(tolerances(a.shape), tolerances(b.shape));
  }
  setSeparateApartPairs(true);
  // The fixture does reach the path: the spring after the gear.
  EXPECT_GT(separatedApartPairs(), separatedBefore);
}
