/*
 * Checks that references stored as JSON in a feature's parameters lead back to bodies, faces,
 * edges, planes, axes and paths of the current build state, and that a lost or unsuitable
 * reference fails with its exact German message. The first two tests run the resolver for a single
 * reference directly on a BuildState. The later ones use the Refs fixture: a test fills its state,
 * writes a reference under the key "p" and runs a resolver on the fixture's context. Bodies,
 * datums and sketches must therefore be in the state before the resolver runs. Successful results
 * are compared as geometry within small tolerances, failures by their message text.
 */
#include "model/FeatureRefs.h"

#include <gtest/gtest.h>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Tool.hxx>
#include <QJsonArray>
#include <QJsonDocument>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Lin.hxx>

#include <functional>
#include <memory>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/GeomSignature.h"
#include "sketch/Sketch.h"
#include "tests/support/FeatureFailure.h"
#include "tests/support/SketchFixtures.h"

using namespace tvk::model;

namespace {

std::string failure(const BuildState& state, const QJsonObject& ref) {
  return tvk::test::featureFailure([&] { resolveGeomRef(state, ref); });
}

}  // namespace

TEST(FeatureRefs, GeomRefFindsTheFaceOfABodyAgain) {
  BuildState state;
  state.bodies[300].shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  TopExp_Explorer faces(state.bodies[300].shape, TopAbs_FACE);
  // Steps to the second face, so a resolver that simply returned the first face of the body would
  // not pass.
  faces.Next();
  // The copy keeps the old face alive through its shared handle, so it can still be measured after
  // the body's shape is replaced below.
  const TopoDS_Shape picked = faces.Current();

  // The body is rebuilt: the same geometry, new sub-shape identities.
  state.bodies[300].shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  const QJsonObject ref{{"kind", "face"}, {"body", 300}, {"sig", signatureToJson(computeSignature(picked))}};
  // Starts at a value that is no body id here, so the 300 expected below proves that the resolver
  // wrote it.
  int bodyId = -1;
  const TopoDS_Shape found = resolveGeomRef(state, ref, &bodyId);
  EXPECT_EQ(bodyId, 300);
  ASSERT_FALSE(found.IsNull());
  EXPECT_EQ(found.ShapeType(), TopAbs_FACE);
  // Identity cannot be compared, because the rebuilt box shares no sub-shapes with the old one; a
  // score near zero shows that the two signatures agree.
  EXPECT_LT(computeSignature(picked).matchScore(computeSignature(found), 1.0), 1e-6);
}

TEST(FeatureRefs, GeomRefFailures) {
  BuildState state;
  state.bodies[300].shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  // The signature comes from a 1 mm box at (500, 500, 500), far from the 10 × 20 × 30 box at the
  // origin, so nothing on body 300 resembles it.
  const QJsonObject farFace = signatureToJson(computeSignature(
      TopExp_Explorer(BRepPrimAPI_MakeBox(gp_Pnt(500, 500, 500), 1, 1, 1).Shape(), TopAbs_FACE).Current()));

  EXPECT_EQ(failure(state, QJsonObject{{"body", 301}, {"sig", farFace}}),
            "Bezugskörper existiert nicht mehr");
  // A reference without a body number gets the same message as one to an unknown body. The
  // signature would not match either, so the message also shows that the body is looked up first.
  EXPECT_EQ(failure(state, QJsonObject{{"sig", farFace}}), "Bezugskörper existiert nicht mehr");
  EXPECT_EQ(failure(state, QJsonObject{{"body", 300}, {"sig", farFace}}),
            "Referenz (Fläche/Kante) nicht mehr gefunden – bitte neu auswählen");
}

namespace {

// A feature whose parameters hold the references, resolved against a state
// with bodies, datums and sketches.
struct Refs {
  BuildState state;
  Feature feature;
  // The context is given the addresses of the two members above, so what a test puts into them
  // later is what the resolvers see. A Refs must stay where it was built, since a moved one would
  // still point at the old members.
  ExecContext ctx{nullptr, &feature, &state};

  // Replaces the whole parameter object, so nothing is left over from the previous case. A default
  // QJsonValue is stored as null under the key.
  void set(const QJsonValue& value) { feature.params = QJsonObject{{"p", value}}; }
  static QJsonValue json(const char* text) {
    // The brackets let a bare value be parsed as a document: {"id":5} becomes [{"id":5}], and
    // element 0 is the value wanted. Malformed text raises no error; it ends as an undefined
    // value.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
  }
  // The message of a resolver run on the parameter, or "no error".
  template <class F>
  std::string failure(F resolve) {
    return tvk::test::featureFailure([&] { resolve(ctx, QStringLiteral("p")); });
  }
  // Each reference of the table fails with its message.
  template <class F>
  void expectFailures(F resolve, std::initializer_list<std::pair<QJsonValue, const char*>> table) {
    for (const auto& [ref, message] : table) {
      set(ref);
      // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the
      // reference printed with it tells which row failed.
      EXPECT_EQ(failure(resolve), message)
          << QJsonDocument(QJsonArray{ref}).toJson(QJsonDocument::Compact).data();
    }
  }
  // Creates an empty sketch lying on the given plane, registers it in the state under the feature
  // id and returns it for the test to draw in.
  tvk::sketch::Sketch* sketch(int featureId, const gp_Ax3& plane) {
    sketches.push_back(std::make_unique<tvk::sketch::Sketch>());
    state.sketches[featureId] = SketchEntry{plane, sketches.back().get(), featureId};
    return sketches.back().get();
  }
  // Owns the sketches, to which the state holds plain pointers. Each sits in its own allocation,
  // so those pointers stay valid when the vector grows.
  std::vector<std::unique_ptr<tvk::sketch::Sketch>> sketches;
};

TopoDS_Shape firstOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum type,
                     std::function<bool(const TopoDS_Shape&)> pick) {
  for (TopExp_Explorer it(shape, type); it.More(); it.Next())
    if (pick(it.Current())) return it.Current();
  // A null shape tells that no sub-shape passed the test.
  return {};
}

bool sameAxis(const gp_Ax1& a, const gp_Ax1& b) {
  // Stricter than lying on the same line: the origins must coincide and the directions must have
  // the same sense, so an axis shifted along itself or flipped counts as different.
  return a.Location().Distance(b.Location()) < 1e-9 && a.Direction().IsEqual(b.Direction(), 1e-9);
}

}  // namespace

TEST(FeatureRefs, BodyIdListKeepsExistingBodiesInOrder) {
  Refs r;
  // The bodies get no shape, as the list depends on the ids present in the state and not on
  // geometry.
  for (int id : {5, 7}) r.state.bodies[id].id = id;
  r.set(Refs::json(R"([5, {"id":7}, 9, 7, "5", {"id":"7"}])"));
  // Numbers and objects with a numeric id both count. 9 is dropped because no such body exists,
  // the two ids given as strings are dropped as well, and the repeated 7 is kept.
  EXPECT_EQ(bodyIdList(r.ctx, "p"), (std::vector<int>{5, 7, 7}));
  r.set(Refs::json(R"({"id":5})"));
  // A single object outside an array is not taken as a list of one.
  EXPECT_TRUE(bodyIdList(r.ctx, "p").empty());
}

TEST(FeatureRefs, GeomRefListFailsAsAWholeOnItsFirstLostEntry) {
  Refs r;
  r.state.bodies[300].shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  r.state.bodies[400].shape = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
  const TopoDS_Face face = TopoDS::Face(TopExp_Explorer(r.state.bodies[300].shape, TopAbs_FACE).Current());
  const TopoDS_Edge edge = TopoDS::Edge(TopExp_Explorer(r.state.bodies[400].shape, TopAbs_EDGE).Current());
  // Names the existing body 300 but carries the signature of a face near (90, 90, 90), so the body
  // is found and the face is not.
  const QJsonObject lost = Document::faceRef(
      300,
      TopoDS::Face(
          TopExp_Explorer(BRepPrimAPI_MakeBox(gp_Pnt(90, 90, 90), 1, 1, 1).Shape(), TopAbs_FACE).Current()));

  r.set(QJsonArray{Document::faceRef(300, face), Document::edgeRef(400, edge)});
  int body = 0;
  const std::vector<TopoDS_Shape> found = resolveGeomRefs(r.ctx, "p", &body);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].ShapeType(), TopAbs_FACE);
  EXPECT_EQ(found[1].ShapeType(), TopAbs_EDGE);
  // The entries name bodies 300 and 400 in this order; the output holds the body of the last one.
  EXPECT_EQ(body, 400);

  // Faces and edges of one body in one list each find their own sub-shape.
  const TopoDS_Shape& box = r.state.bodies[300].shape;
  // Gathers each of the six faces followed by its first edge, twelve references in all, with the
  // expected shapes at the same positions.
  std::vector<TopoDS_Shape> picked;
  QJsonArray refs;
  for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next()) {
    picked.push_back(it.Current());
    refs.append(Document::faceRef(300, TopoDS::Face(it.Current())));
    const TopoDS_Shape edgeOfFace = TopExp_Explorer(it.Current(), TopAbs_EDGE).Current();
    picked.push_back(edgeOfFace);
    refs.append(Document::edgeRef(300, TopoDS::Edge(edgeOfFace)));
  }
  r.set(refs);
  const std::vector<TopoDS_Shape> mixed = resolveGeomRefs(r.ctx, "p");
  ASSERT_EQ(mixed.size(), picked.size());
  // IsSame ignores orientation. That matters because an edge shared by two faces is met with
  // opposite orientations, and the resolver may return either.
  for (std::size_t i = 0; i < picked.size(); ++i) EXPECT_TRUE(mixed[i].IsSame(picked[i])) << i;

  r.set(QJsonArray{Document::faceRef(300, face), lost});
  // The lambda calls the resolver without its body output, which passing the bare function name
  // would not allow.
  EXPECT_EQ(r.failure([](ExecContext& c, const QString& k) { resolveGeomRefs(c, k); }),
            "Referenz (Fläche/Kante) nicht mehr gefunden – bitte neu auswählen");
  r.feature.params = {};
  // With the key absent altogether the result is an empty list and not a failure.
  EXPECT_TRUE(resolveGeomRefs(r.ctx, "p").empty());
}

TEST(FeatureRefs, PlaneRefs) {
  Refs r;
  // The datum is tilted and raised, so that it cannot be mistaken for the XY fallback in origin,
  // normal or x direction.
  r.state.planes[8] = gp_Ax3(gp_Pnt(0, 0, 5), gp::DX(), gp::DY());
  BRepPrimAPI_MakeBox block(10, 10, 20);
  r.state.bodies[300].shape = block.Shape();
  r.state.bodies[400].shape = BRepPrimAPI_MakeCylinder(5, 10).Shape();
  const QJsonObject top = Document::faceRef(300, block.TopFace());
  // Picks the side of the cylinder; its two end faces are flat and would resolve to a plane.
  const QJsonObject curved = Document::faceRef(
      400, TopoDS::Face(firstOf(r.state.bodies[400].shape, TopAbs_FACE, [](const TopoDS_Shape& f) {
        return BRepAdaptor_Surface(TopoDS::Face(f)).GetType() == GeomAbs_Cylinder;
      })));

  struct Case {
    QJsonValue ref;
    gp_Pnt origin;
    gp_Dir normal;
    // Compared as well because the normal alone leaves the rotation of the plane about it open.
    gp_Dir xDir;
  };
  // An absent kind, an absent id and the unknown id 42 all give XY. For ids -2 and -3 normal × x
  // direction is world Z: −Y × X = Z and X × Y = Z. The top of the block yields the origin (0, 0,
  // 20), not the face's centre (5, 5, 20).
  const Case cases[] = {
      {QJsonValue(), gp_Pnt(0, 0, 0), gp::DZ(), gp::DX()},  // missing: XY
      {Refs::json("{}"), gp_Pnt(0, 0, 0), gp::DZ(), gp::DX()},
      {Refs::json(R"({"kind":"origin"})"), gp_Pnt(0, 0, 0), gp::DZ(), gp::DX()},
      {Refs::json(R"({"kind":"origin","id":-2})"), gp_Pnt(0, 0, 0), -gp::DY(), gp::DX()},
      {Refs::json(R"({"kind":"origin","id":-3})"), gp_Pnt(0, 0, 0), gp::DX(), gp::DY()},
      {Refs::json(R"({"kind":"origin","id":42})"), gp_Pnt(0, 0, 0), gp::DZ(), gp::DX()},
      {Refs::json(R"({"kind":"feature","id":8})"), gp_Pnt(0, 0, 5), gp::DX(), gp::DY()},
      {top, gp_Pnt(0, 0, 20), gp::DZ(), gp::DX()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QJsonDocument(QJsonArray{c.ref}).toJson(QJsonDocument::Compact).toStdString());
    r.set(c.ref);
    const gp_Ax3 plane = resolvePlaneRef(r.ctx, "p");
    EXPECT_LT(plane.Location().Distance(c.origin), 1e-9);
    EXPECT_TRUE(plane.Direction().IsEqual(c.normal, 1e-9));
    EXPECT_TRUE(plane.XDirection().IsEqual(c.xDir, 1e-9));
  }

  // A missing kind falls back to XY above, but a kind that is present and unsuitable is refused.
  // The spelling is exact, as "Origin" shows.
  r.expectFailures(resolvePlaneRef,
                   {
                       {Refs::json(R"({"kind":"feature","id":9})"), "Bezugsebene existiert nicht mehr"},
                       {Refs::json(R"({"kind":"Origin"})"), "Keine Ebene ausgewählt"},
                       {Refs::json(R"({"kind":"edge"})"), "Keine Ebene ausgewählt"},
                       {curved, "Die Fläche ist nicht eben"},
                       {Refs::json(R"({"kind":"face","body":5})"), "Bezugskörper existiert nicht mehr"},
                   });
}

TEST(FeatureRefs, AxisRefs) {
  Refs r;
  r.state.axes[8] = gp_Ax1(gp_Pnt(1, 2, 3), gp::DY());
  // A sketch on a plane lifted to z = 5 whose u runs along world Y.
  tvk::sketch::Sketch* s = r.sketch(2, gp_Ax3(gp_Pnt(0, 0, 5), gp::DZ(), gp::DY()));
  // With u along world Y and the origin at z = 5, the start (1, 0) lands on (0, 1, 5) and the line
  // runs along +Y, which is the axis expected below.
  const int line = s->addLine({1, 0}, {4, 0});
  // Both ends coincide, so this line exists but gives no direction.
  const int dot = s->addLine({1, 1}, {1, 1});
  const int circle = s->addCircle({0, 0}, 3);

  // A reversed edge and a reversed face as bodies of their own: the axis follows
  // the geometry, not the orientation.
  BRepPrimAPI_MakeBox block(10, 10, 10);
  // IsParallel accepts both senses, so the start at the origin settles it: the block reaches from
  // 0 to 10, and the curve must run towards +X.
  const TopoDS_Shape xEdge = firstOf(block.Shape(), TopAbs_EDGE, [](const TopoDS_Shape& e) {
    const BRepAdaptor_Curve c(TopoDS::Edge(e));
    return c.GetType() == GeomAbs_Line && c.Line().Direction().IsParallel(gp::DX(), 1e-9) &&
           c.Value(c.FirstParameter()).Distance(gp_Pnt(0, 0, 0)) < 1e-9;
  });
  r.state.bodies[300].shape = xEdge.Reversed();
  r.state.bodies[301].shape = block.TopFace().Reversed();
  r.state.bodies[400].shape = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 0, 0), gp::DX()), 2, 10).Shape();
  r.state.bodies[500].shape = BRepPrimAPI_MakeSphere(4).Shape();
  // Builds the reference to the first edge or face of a body with the wanted geometry. The type is
  // an int because curves and surfaces have separate enums, and the shape type decides which of
  // them is meant.
  const auto ofType = [&](int body, TopAbs_ShapeEnum type, int geomType) {
    const TopoDS_Shape found = firstOf(r.state.bodies[body].shape, type, [&](const TopoDS_Shape& sub) {
      return type == TopAbs_EDGE ? BRepAdaptor_Curve(TopoDS::Edge(sub)).GetType() == geomType
                                 : BRepAdaptor_Surface(TopoDS::Face(sub)).GetType() == geomType;
    });
    return type == TopAbs_EDGE ? Document::edgeRef(body, TopoDS::Edge(found))
                               : Document::faceRef(body, TopoDS::Face(found));
  };

  struct Case {
    QJsonValue ref;
    gp_Ax1 axis;
  };
  // A missing origin id gives Z, whereas the unknown id 7 gives X. A flat face yields its plane's
  // origin with the normal, here (0, 0, 10) and +Z although the face is reversed.
  const Case cases[] = {
      {Refs::json(R"({"kind":"origin"})"), gp::OZ()},
      {Refs::json(R"({"kind":"origin","id":-11})"), gp::OX()},
      {Refs::json(R"({"kind":"origin","id":-12})"), gp::OY()},
      {Refs::json(R"({"kind":"origin","id":7})"), gp::OX()},
      {Refs::json(R"({"kind":"feature","id":8})"), gp_Ax1(gp_Pnt(1, 2, 3), gp::DY())},
      {QJsonObject{{"kind", "sketchline"}, {"sketch", 2}, {"entity", line}},
       gp_Ax1(gp_Pnt(0, 1, 5), gp::DY())},
      {Document::edgeRef(300, TopoDS::Edge(xEdge)), gp::OX()},
      {ofType(301, TopAbs_FACE, GeomAbs_Plane), gp_Ax1(gp_Pnt(0, 0, 10), gp::DZ())},
      {ofType(400, TopAbs_FACE, GeomAbs_Cylinder), gp_Ax1(gp_Pnt(5, 0, 0), gp::DX())},
      {ofType(400, TopAbs_EDGE, GeomAbs_Circle), gp_Ax1(gp_Pnt(5, 0, 0), gp::DX())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QJsonDocument(QJsonArray{c.ref}).toJson(QJsonDocument::Compact).toStdString());
    r.set(c.ref);
    const gp_Ax1 axis = resolveAxisRef(r.ctx, "p");
    if (c.ref.toObject().value("kind") == "edge" && c.ref.toObject().value("body") == 400) {
      // Either end circle of the cylinder: its axis lies on the cylinder's.
      EXPECT_TRUE(axis.Direction().IsParallel(gp::DX(), 1e-9));
      // The end circles are centred at (5, 0, 0) and (15, 0, 0); measuring the distance to the
      // line accepts both, where sameAxis would demand the first.
      EXPECT_LT(gp_Lin(c.axis).Distance(axis.Location()), 1e-9);
    } else {
      EXPECT_TRUE(sameAxis(axis, c.axis))
          << axis.Location().X() << " " << axis.Location().Y() << " " << axis.Location().Z();
    }
  }

  // Unlike a plane, an axis has no default: null and {} are refused. A circle's id gets the same
  // message as an id that is not in the sketch.
  r.expectFailures(
      resolveAxisRef,
      {
          {QJsonValue(), "Keine Achse ausgewählt"},
          {Refs::json("{}"), "Keine Achse ausgewählt"},
          {Refs::json(R"({"kind":"plane"})"), "Keine Achse ausgewählt"},
          {Refs::json(R"({"kind":"feature","id":9})"), "Bezugsachse existiert nicht mehr"},
          {QJsonObject{{"kind", "sketchline"}, {"sketch", 3}, {"entity", line}}, "Skizze der Achse fehlt"},
          {QJsonObject{{"kind", "sketchline"}, {"sketch", 2}, {"entity", 999}},
           "Achsenlinie existiert nicht mehr"},
          {QJsonObject{{"kind", "sketchline"}, {"sketch", 2}, {"entity", circle}},
           "Achsenlinie existiert nicht mehr"},
          {QJsonObject{{"kind", "sketchline"}, {"sketch", 2}, {"entity", dot}},
           "Achsenlinie hat die Länge null"},
          {ofType(500, TopAbs_FACE, GeomAbs_Sphere), "Aus dieser Fläche lässt sich keine Achse ableiten"},
      });
}

TEST(FeatureRefs, PathRefs) {
  Refs r;
  tvk::test::addRectangle(*r.sketch(2, gp_Ax3()), {0, 0}, {10, 5});
  tvk::sketch::Sketch* apart = r.sketch(3, gp_Ax3());
  apart->addLine({0, 0}, {10, 0});
  apart->addLine({0, 5}, {10, 5});
  tvk::sketch::Sketch* guided = r.sketch(4, gp_Ax3());
  guided->addLine({0, 0}, {10, 0});
  guided->addLine({20, 0}, {20, 10}, true);  // construction lines are no part of a path
  BRepPrimAPI_MakeBox block(10, 10, 10);
  r.state.bodies[300].shape = block.Shape();
  const TopoDS_Face top = block.TopFace();
  // Kept in the order the explorer visits them. The cases rely on edges 0 and 1 meeting at a
  // corner and on 0 and 2 lying opposite each other.
  std::vector<QJsonValue> topEdges;
  for (TopExp_Explorer e(top, TopAbs_EDGE); e.More(); e.Next())
    topEdges.push_back(Document::edgeRef(300, TopoDS::Edge(e.Current())));

  struct Case {
    QJsonValue ref;
    int edges;
    bool closed;
  };
  // In the third case the plane entry is passed over and the construction line left out, so one
  // edge remains of sketch 4.
  const Case cases[] = {
      {Refs::json(R"({"kind":"sketch","id":2})"), 4, true},  // one object instead of an array
      {Refs::json(R"([{"kind":"sketch","id":2}])"), 4, true},
      {Refs::json(R"([{"kind":"sketch","id":4}, {"kind":"plane"}])"), 1, false},
      {QJsonArray{topEdges[0], topEdges[1]}, 2, false},
  };
  for (const Case& c : cases) {
    r.set(c.ref);
    const TopoDS_Wire wire = resolvePathRef(r.ctx, "p");
    int edges = 0;
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) ++edges;
    EXPECT_EQ(edges, c.edges);
    EXPECT_EQ(BRep_Tool::IsClosed(wire), c.closed);
  }

  // The lone face entry is passed over as well, which leaves nothing to build a path from and
  // gives the same message as an empty list.
  r.expectFailures(
      resolvePathRef,
      {
          {QJsonValue(), "Kein Pfad ausgewählt"},
          {Refs::json("[]"), "Kein Pfad ausgewählt"},
          {Refs::json(R"([{"kind":"face"}])"), "Kein Pfad ausgewählt"},
          {Refs::json(R"({"kind":"sketch","id":9})"), "Pfadskizze fehlt"},
          {Refs::json(R"({"kind":"sketch","id":3})"), "Der Pfad besteht aus mehreren getrennten Kurvenzügen"},
          {QJsonArray{topEdges[0], topEdges[2]}, "Der Pfad besteht aus mehreren getrennten Kurvenzügen"},
      });

  // An edge reference whose signature finds a face is no path, not the face's outline.
  QJsonObject faceAsEdge = Document::faceRef(300, top);
  faceAsEdge.insert("kind", "edge");
  r.set(QJsonArray{faceAsEdge});
  // Expects the geometry kernel's exception type instead of a message, so this case stands apart
  // from the table.
  EXPECT_THROW(resolvePathRef(r.ctx, "p"), Standard_Failure);
}
