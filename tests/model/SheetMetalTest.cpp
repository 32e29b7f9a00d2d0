// Sheet-metal plates, flanges and flat patterns built by real recomputes: the
// data the body carries for unfolding, the bent geometry, and the developed
// plate with its bend lines.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <QJsonDocument>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <cmath>

#include "model/Document.h"
#include "model/FeatureError.h"
#include "model/builders/SheetFlange.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::kPi;
using tvk::test::Model;
using tvk::test::wholeSketch;

namespace {

// Both end points of a straight edge of the body, in either order.
QJsonObject edgeRef(const Model& m, int body, const gp_Pnt& a, const gp_Pnt& b) {
  // An edge between two faces turns up once for each of them; the first hit is enough, since both
  // visits are the same edge.
  for (TopExp_Explorer it(m.state().bodies.at(body).shape, TopAbs_EDGE); it.More(); it.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
    const gp_Pnt q = BRep_Tool::Pnt(TopExp::LastVertex(edge));
    if ((p.Distance(a) < 1e-6 && q.Distance(b) < 1e-6) || (p.Distance(b) < 1e-6 && q.Distance(a) < 1e-6))
      return Document::edgeRef(body, edge);
  }
  // A fatal assertion cannot be used in a function that returns a value, so the failure is
  // recorded and an empty reference handed back.
  ADD_FAILURE() << "no edge between the points";
  return {};
}

// A 100 × 50 plate on the XY plane, from the origin, built once so that edges
// can be picked; further features follow with add() and rebuild().
struct Plate {
  Model m;
  Feature* base;
  // Stays 0 when the first build gives no body, for example because the parameters were refused;
  // body() then throws from at().
  int id = 0;
  explicit Plate(QJsonObject params = {}, tvk::sketch::Vec2 hi = {100, 50}) {
    Feature* sketch = m.rectangle({0, 0}, hi);
    // The whole sketch becomes the profile, replacing any "profile" the caller put into params.
    params.insert("profile", wholeSketch(sketch));
    base = m.add("sheet_base", params);
    m.build();
    if (!m.state().bodies.empty()) id = m.state().bodies.begin()->first;
  }
  // Looked up on each call, so after a further build it gives the plate as that build left it,
  // with its new flanges.
  const Body& body() const { return m.state().bodies.at(id); }
  // The edge along the plate's near long side (y = 0) at height z.
  QJsonObject frontEdge(double z) const { return edgeRef(m, id, gp_Pnt(0, 0, z), gp_Pnt(100, 0, z)); }
  // Adds the flange and rebuilds at once. The edges must come from the body as built so far, and
  // the result is not checked here: callers look at the returned feature's error.
  Feature* flange(QJsonObject params, const QJsonArray& edges) {
    params.insert("edges", edges);
    Feature* f = m.add("sheet_flange", params);
    m.build();
    return f;
  }
};

// Finds the flat pattern that was unfolded from the body with id source, or null if there is none.
// The pointer leads into the model's current state, so use it before the next build.
const Body* patternOf(const Model& m, int source) {
  for (const auto& [id, body] : m.state().bodies)
    if (body.info.value("kind").toString() == "flat" && body.info.value("of").toInt() == source) return &body;
  return nullptr;
}

}  // namespace

TEST(SheetBase, MarksThePlateAsSheetMetal) {
  struct Case {
    const char* name;
    QJsonObject params;
    const char* body;
    const char* info;
    double zmin, zmax;
  };
  // Parameters a case leaves out take their defaults, which the expected texts show: thickness 2,
  // radius 2 and k 0.44.
  const Case cases[] = {
      {"thickness 1.5",
       {{"thickness", "1.5 mm"}},
       "Blech 1,5 mm",
       R"({"k":0.44,"kind":"sheet","radius":2,"thickness":1.5})",
       0,
       1.5},
      {"flipped",
       {{"thickness", "1.5"}, {"flip", true}},
       "Blech 1,5 mm",
       R"({"k":0.44,"kind":"sheet","radius":2,"thickness":1.5})",
       -1.5,
       0},
      {"K-factor 0.5 and radius 0",
       {{"kFactor", "0.5"}, {"bendRadius", "0"}},
       "Blech 2 mm",
       R"({"k":0.5,"kind":"sheet","radius":0,"thickness":2})",
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate p(c.params);
    ASSERT_TRUE(p.base->error.isEmpty()) << p.base->error.toStdString();
    const Body& body = p.body();
    EXPECT_EQ(body.name, QString::fromUtf8(c.body));
    // QJsonObject keeps its keys sorted, so the compact text is stable. Comparing the whole of it
    // also catches a key that was added or lost.
    EXPECT_EQ(QJsonDocument(body.info).toJson(QJsonDocument::Compact).toStdString(), c.info);
    EXPECT_TRUE(body.isSheet);
    // The same three values are held twice, as plain fields and in info. They are compared without
    // tolerance because the two must not drift apart.
    EXPECT_EQ(body.thickness, body.info.value("thickness").toDouble());
    EXPECT_EQ(body.bendRadius, body.info.value("radius").toDouble());
    EXPECT_EQ(body.kFactor, body.info.value("k").toDouble());
    const tvk::test::ShapeMeasure s = p.m.onlyBody();
    EXPECT_NEAR(s.zmin, c.zmin, 1e-9);
    EXPECT_NEAR(s.zmax, c.zmax, 1e-9);
    // The profile covers 100 × 50 = 5000, so a plate 1.5 thick has a volume of 7500, whichever
    // side it grows to.
    EXPECT_NEAR(s.volume, 5000 * (c.zmax - c.zmin), 1e-6);
    // The base plane lies in the face opposite the profile, facing away from it.
    const bool flipped = c.zmin < 0;
    // Thickness 1.5 puts the plane at z = 1.5 facing up, or for the flipped plate at z = -1.5
    // facing down. The X direction is the same in both cases.
    EXPECT_NEAR(body.basePlane.Location().Z(), flipped ? c.zmin : c.zmax, 1e-12);
    EXPECT_NEAR(body.basePlane.Direction().Z(), flipped ? -1 : 1, 1e-12);
    EXPECT_NEAR(body.basePlane.XDirection().X(), 1, 1e-12);
  }
}

// A refused base must report its reason and leave no body behind. The K-factor limits are uneven:
// 0 is refused, while 0.5 itself is accepted, as the test above shows.
TEST(SheetBase, RefusesThicknessAndKFactor) {
  const tvk::test::Refusal cases[] = {
      {"thickness 0, checked before k",
       {{"thickness", "0"}, {"kFactor", "0"}},
       "Blechdicke muss größer als 0 sein"},
      {"negative thickness", {{"thickness", "-1"}}, "Blechdicke muss größer als 0 sein"},
      {"k 0", {{"kFactor", "0"}}, "K-Faktor zwischen 0 und 0,5 wählen"},
      {"k 0.51", {{"kFactor", "0.51"}}, "K-Faktor zwischen 0 und 0,5 wählen"},
      {"no profile", {{"profile", QJsonArray()}}, "Kein Profil ausgewählt"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* sketch = m.rectangle({0, 0}, {100, 50});
    QJsonObject params = c.params;
    // Only the "no profile" case brings its own, empty selection. The others get a valid one, so
    // that nothing but the value under test can cause the refusal.
    if (!params.contains("profile")) params.insert("profile", wholeSketch(sketch));
    Feature* base = m.add("sheet_base", params);
    m.build();
    EXPECT_EQ(base->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().bodies.empty());
  }
}

TEST(SheetFlange, BendsAStripOffThePlateEdge) {
  // T 2 on the 100 mm front edge; the cross-section is a ring sector of the
  // bend plus the straight leg, swept along the edge.
  struct Case {
    const char* name;
    QJsonObject plate, flange;
    double z;  // height of the chosen edge
    double r, angleDeg, length;
    double ymin, zmin, zmax;  // NaN: not checked
  };
  const double any = std::nan("");
  // The length counts from the outer side of the bend. From the top edge at z = 2 with radius 2,
  // the strip bends around z = 4, its outside touches z = 0, and the leg ends at z = 20. Bending
  // down mirrors this: it starts from the top face at z = 2 and ends at z = -18. Sideways it
  // reaches r + T beyond the plate, hence ymin -4, -2 and -5.
  const Case cases[] = {
      {"90° up", {}, {}, 2, 2, 90, 20, -4, 0, 20},
      {"90° down from the top edge", {}, {{"flip", true}}, 2, 2, 90, 20, -4, -18, 2},
      {"from the bottom edge", {}, {}, 0, 2, 90, 20, -4, -18, 2},
      {"sharp inner corner", {{"bendRadius", "0"}}, {}, 2, 0, 90, 20, -2, 0, 20},
      {"45°", {}, {{"angle", "45 deg"}}, 2, 2, 45, 20, any, 0, any},
      {"own radius 3", {}, {{"bendRadius", "3"}}, 2, 3, 90, 20, -5, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate p(c.plate);
    Feature* f = p.flange(c.flange, {p.frontEdge(c.z)});
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const double t = 2, a = c.angleDeg * kPi / 180;
    // The bend uses up (T + r) × tan(a / 2) of the length. For 90° and r 2 that is 4, which leaves
    // a leg of 16; for 45° it is about 1.66, which leaves 18.34.
    const double leg = c.length - (t + c.r) * std::tan(a / 2);
    // Ring sector plus leg: for 90° and r 2 this is π/4 × (16 - 4) + 16 × 2, about 41.42. Along
    // the 100 mm edge it adds about 4142 to the plate's 10000.
    const double section = a / 2 * ((c.r + t) * (c.r + t) - c.r * c.r) + leg * t;
    const tvk::test::ShapeMeasure s = p.m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.volume, 10000 + 100 * section, 1e-6 * s.volume);
    if (!std::isnan(c.ymin)) {
      EXPECT_NEAR(s.ymin, c.ymin, 1e-6);
    }
    EXPECT_NEAR(s.zmin, c.zmin, 1e-6);
    if (!std::isnan(c.zmax)) {
      EXPECT_NEAR(s.zmax, c.zmax, 1e-6);
    }
    EXPECT_NEAR(s.xmin, 0, 1e-6);
    EXPECT_NEAR(s.xmax, 100, 1e-6);

    const Body& body = p.body();
    EXPECT_EQ(body.name, "Blech 2 mm");
    EXPECT_EQ(body.info.value("kind").toString(), "sheet");
    ASSERT_EQ(body.flanges.size(), 1u);
    const SheetFlange& r = body.flanges[0];
    EXPECT_NEAR(r.start.Y(), 0, 1e-9);
    EXPECT_NEAR(r.start.Z(), c.z, 1e-9);
    // The edge may be stored running either way. A start at x = 0 with direction +1 must end at
    // 100, and a start at x = 100 with direction -1 must end at 0; the next check accepts just
    // these two.
    EXPECT_NEAR(std::abs(r.direction.X()), 1, 1e-12);
    // From one end of the edge to the other.
    EXPECT_NEAR(r.start.X() + 100 * r.direction.X(), 100 - r.start.X(), 1e-9);
    EXPECT_NEAR(r.outward.Y(), -1, 1e-12);
    EXPECT_NEAR(r.edgeLength, 100, 1e-9);
    EXPECT_NEAR(r.angle, a, 1e-12);
    EXPECT_NEAR(r.flatLength, leg, 1e-9);
    // True because the chosen edge belongs to the plate itself; a flange bent off another flange
    // has false here, and the flat pattern then leaves it out.
    EXPECT_TRUE(r.onBase);
    // The body takes over the radius of the flange just built, so the case with its own radius
    // leaves 3 here although the plate was made with 2.
    EXPECT_NEAR(body.bendRadius, c.r, 1e-12);
  }
}

TEST(SheetFlange, RefusesWhatItCannotBend) {
  struct Case {
    const char* name;
    QJsonObject params;
    const char* error;
  };
  // At 90° with T 2 and r 2 the bend alone takes (2 + 2) × tan 45° = 4 of the length. A length of
  // 4 would therefore leave no straight leg, and the message asks for at least 4.1. Both ends of
  // the angle range are refused as well.
  const Case cases[] = {
      {"length inside the bend",
       {{"length", "4"}},
       "Laschenlänge zu klein (mindestens 4,1 mm bei Radius 2 und Dicke 2)"},
      {"180°", {{"angle", "180 deg"}}, "Biegewinkel zwischen 0° und 180°"},
      {"0°", {{"angle", "0"}}, "Biegewinkel zwischen 0° und 180°"},
      {"negative angle", {{"angle", "-30 deg"}}, "Biegewinkel zwischen 0° und 180°"},
      {"no edge", {{"edges", QJsonArray()}}, "Kante(n) der Blechplatte für die Lasche wählen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate p;
    QJsonObject params = c.params;
    if (!params.contains("edges")) params.insert("edges", QJsonArray{p.frontEdge(2)});
    // Copying a TopoDS_Shape copies a handle, not the geometry. IsSame below thus shows that the
    // body still holds the very same shape after the refused flange, not merely an equal one.
    const TopoDS_Shape before = p.body().shape;
    Feature* f = p.flange(params, params.value("edges").toArray());
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(p.body().flanges.empty());
    EXPECT_TRUE(p.body().shape.IsSame(before));
  }
}

TEST(SheetFlange, RefusesEdgesOfTheWrongKind) {
  // A box is no sheet.
  {
    Model m;
    m.add("box", {{"length", "10"}, {"width", "10"}, {"height", "10"}});
    m.build();
    const int box = m.bodyIds().at(0);
    // The box is centred on the origin in x and y and stands on z = 0, so this is its upper front
    // edge. It is straight and square, which leaves the kind of body as the reason for refusal.
    Feature* f = m.add("sheet_flange", {{"edges", QJsonArray{edgeRef(m, box, {-5, -5, 10}, {5, -5, 10})}}});
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8("Laschen nur an Blechkörpern (zuerst „Blech-Grundplatte“)"));
  }
  // The rim of a round plate.
  {
    Model m;
    Feature* sketch = m.sketch();
    sketch->sketch->addCircle({0, 0}, 20);
    m.add("sheet_base", {{"profile", wholeSketch(sketch)}});
    m.build();
    const int disc = m.bodyIds().at(0);
    QJsonObject rim;
    // The side of a round plate also has a straight seam edge, so the loop checks the curve type
    // and stops at the first circle it meets.
    for (TopExp_Explorer it(m.state().bodies.at(disc).shape, TopAbs_EDGE); it.More() && rim.isEmpty();
         it.Next())
      if (BRepAdaptor_Curve(TopoDS::Edge(it.Current())).GetType() == GeomAbs_Circle)
        rim = Document::edgeRef(disc, TopoDS::Edge(it.Current()));
    Feature* f = m.add("sheet_flange", {{"edges", QJsonArray{rim}}});
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8("Laschen an geraden Kanten"));
  }
  // The corner edge of a triangular plate lies between two side faces that
  // meet at 45°.
  {
    Model m;
    Feature* sketch = m.sketch();
    tvk::sketch::Sketch& t = *sketch->sketch;
    // The three lines share these point ids, which closes the outline into one region that can
    // serve as the profile.
    const std::int32_t a = t.addPoint({0, 0}, true), b = t.addPoint({50, 0}, true),
                       c = t.addPoint({0, 50}, true);
    t.addLine(a, b);
    t.addLine(b, c);
    t.addLine(c, a);
    m.add("sheet_base", {{"profile", wholeSketch(sketch)}});
    m.build();
    const int plate = m.bodyIds().at(0);
    // This upright edge is straight and lies between two flat faces, so only the rule about right
    // angles can turn it down.
    Feature* f = m.add("sheet_flange", {{"edges", QJsonArray{edgeRef(m, plate, {50, 0, 0}, {50, 0, 2})}}});
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8("Laschen nur an rechtwinkligen Blechkanten"));
  }
  // An edge of one plate while the last edge names another: the first is not
  // an edge of the body the flange is built on, and no flange is kept.
  {
    Model m;
    Feature* a = m.rectangle({0, 0}, {100, 50});
    Feature* b = m.rectangle({200, 0}, {300, 50});
    m.add("sheet_base", {{"profile", wholeSketch(a)}});
    m.add("sheet_base", {{"profile", wholeSketch(b)}});
    m.build();
    const std::vector<int> ids = m.bodyIds();
    Feature* f = m.add("sheet_flange", {{"edges", QJsonArray{edgeRef(m, ids[1], {200, 0, 2}, {300, 0, 2}),
                                                             edgeRef(m, ids[0], {0, 0, 2}, {100, 0, 2})}}});
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8("Kante gehört nicht zum Blechkörper"));
    // Neither plate may keep a flange, not even the one whose edge was valid: the feature succeeds
    // for all its edges or for none.
    for (const int id : ids) EXPECT_TRUE(m.state().bodies.at(id).flanges.empty());
  }
}

TEST(SheetFlange, OutwardNormalOfPlanarFacesOnly) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    // Every face's normal points from the box centre towards the face.
    BRepAdaptor_Surface s(face);
    // The middle of the parameter range is the centre of a box face, so the vector from the box
    // centre to it is the outward normal. The adaptor's surface ignores the face's orientation; a
    // helper reading only the surface would point inwards on reversed faces.
    const gp_Pnt onFace = s.Value((s.FirstUParameter() + s.LastUParameter()) / 2,
                                  (s.FirstVParameter() + s.LastVParameter()) / 2);
    EXPECT_NEAR(gp_Vec(gp_Pnt(5, 5, 5), onFace).Normalized().Dot(gp_Vec(outwardNormal(face))), 1, 1e-12);
  }
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(5, 10).Shape();
  for (TopExp_Explorer it(cylinder, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    // The two end caps are flat and have a normal, so only the curved side is expected to be
    // refused.
    if (BRepAdaptor_Surface(face).GetType() != GeomAbs_Cylinder) continue;
    try {
      outwardNormal(face);
      ADD_FAILURE() << "no refusal";
    } catch (const FeatureError& e) {
      EXPECT_STREQ(e.what(), "Laschen an Kanten zwischen ebenen Flächen");
    }
  }
}

TEST(SheetFlange, SeveralEdgesAndOwnRadii) {
  Plate p;
  const QJsonObject back = edgeRef(p.m, p.id, {100, 50, 2}, {0, 50, 2});
  Feature* two = p.flange({{"bendRadius", "3"}}, {p.frontEdge(2), back});
  ASSERT_TRUE(two->error.isEmpty()) << two->error.toStdString();
  ASSERT_EQ(p.body().flanges.size(), 2u);
  // In selection order.
  EXPECT_NEAR(p.body().flanges[0].outward.Y(), -1, 1e-12);
  EXPECT_NEAR(p.body().flanges[1].outward.Y(), 1, 1e-12);
  // The flanges' own radius becomes the body's radius. With T 2 each flange reaches 3 + 2 = 5
  // beyond its edge, hence ymin -5 and ymax 55 below.
  EXPECT_EQ(p.body().bendRadius, 3);
  tvk::test::ShapeMeasure s = p.m.onlyBody();
  EXPECT_EQ(s.solids, 1);
  EXPECT_NEAR(s.ymin, -5, 1e-6);
  EXPECT_NEAR(s.ymax, 55, 1e-6);

  // A later flange without its own radius bends with the body's new one.
  const QJsonObject left = edgeRef(p.m, p.id, {0, 0, 2}, {0, 50, 2});
  Feature* third = p.flange({}, {left});
  ASSERT_TRUE(third->error.isEmpty()) << third->error.toStdString();
  s = p.m.onlyBody();
  // With the plate's first radius of 2 this would be -4; -5 shows that the radius 3 of the earlier
  // feature was used.
  EXPECT_NEAR(s.xmin, -5, 1e-6);
  EXPECT_EQ(p.body().flanges.size(), 3u);
  EXPECT_EQ(p.body().bendRadius, 3);
}

TEST(SheetFlat, UnfoldsThePlateAndItsFlanges) {
  // T 2, r 2, k 0.44: a 90° bend takes (0.44 × 2 + 2) × π/2 of the strip.
  const double allowance = 2.88 * kPi / 2;
  struct Case {
    const char* name;
    double edgeZ;  // NaN: no flange
    QJsonObject flange;
  };
  // All flanges here are 90° with the same radius and length, so they unfold to the same strip
  // whichever way they bend.
  const Case cases[] = {
      {"plate only", std::nan(""), {}},
      {"flange up", 2, {}},
      {"flange from the profile side", 0, {}},
      {"flange bent down", 2, {{"flip", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate p;
    const bool flanged = !std::isnan(c.edgeZ);
    if (flanged) {
      ASSERT_TRUE(p.flange(c.flange, {p.frontEdge(c.edgeZ)})->error.isEmpty());
    }
    const tvk::test::ShapeMeasure folded = tvk::test::measure(p.body().shape);
    Feature* flat = p.m.add("sheet_flat");
    p.m.build();
    ASSERT_TRUE(flat->error.isEmpty()) << flat->error.toStdString();
    EXPECT_TRUE(flat->warning.isEmpty());
    ASSERT_EQ(p.m.state().bodies.size(), 2u);
    const Body* pattern = patternOf(p.m, p.id);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->name, "Abwicklung Blech 2 mm");
    EXPECT_FALSE(pattern->isSheet);
    EXPECT_TRUE(pattern->flanges.empty());

    const QJsonObject& info = pattern->info;
    // The straight leg is 20 - 4 = 16 and the allowance about 4.52, so the strip adds about 20.52
    // to the plate's depth and the area becomes about 7052.
    const double reach = flanged ? 16 + allowance : 0;
    // The pattern is moved aside by 1.2 times the diagonal of the folded part's bounding box, so
    // that the two cannot overlap. For the bare plate that is 1.2 × 111.8, about 134.2.
    const double shift =
        1.2 * std::sqrt(folded.dx() * folded.dx() + folded.dy() * folded.dy() + folded.dz() * folded.dz());
    EXPECT_NEAR(info.value("shift").toDouble(), shift, 1e-3 * shift);  // the kernel's box has a small gap
    EXPECT_EQ(info.value("bends").toInt(), flanged ? 1 : 0);
    EXPECT_NEAR(info.value("area").toDouble(), 100 * (50 + reach), 1e-6);
    EXPECT_EQ(info.value("thickness").toDouble(), 2);
    EXPECT_EQ(info.value("radius").toDouble(), 2);
    EXPECT_EQ(info.value("k").toDouble(), 0.44);
    // Location, direction and X direction of the plate's base plane, in this order: the top face
    // at z = 2, facing up.
    EXPECT_EQ(QJsonDocument(info.value("plane").toArray()).toJson(QJsonDocument::Compact),
              "[0,0,2,0,0,1,1,0,0]");
    const QJsonArray lines = info.value("bendLines").toArray();
    // Each bend gives two lines, one where it begins and one where it ends, in coordinates of the
    // plate before the pattern is moved aside.
    ASSERT_EQ(lines.size(), flanged ? 2 : 0);
    for (int i = 0; i < lines.size(); ++i) {
      // Along the whole edge, at the plate edge and one allowance out.
      const QJsonArray l = lines[i].toArray();
      ASSERT_EQ(l.size(), 4);
      EXPECT_NEAR(std::abs(l[2].toDouble() - l[0].toDouble()), 100, 1e-9);
      EXPECT_NEAR(l[1].toDouble(), i == 0 ? 0 : -allowance, 1e-9);
      EXPECT_NEAR(l[3].toDouble(), l[1].toDouble(), 1e-9);
    }

    // The pattern lies beside the part, top face in the base plane.
    const tvk::test::ShapeMeasure s = tvk::test::measure(pattern->shape);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    // Plate and strip have to be one plain block; a seam left between them would add faces.
    EXPECT_EQ(s.faces, 6);
    EXPECT_NEAR(s.volume, 2 * 100 * (50 + reach), 1e-6);
    // Measured against the stored shift, not the value computed above, so the small gap in the
    // bounding box does not matter and the tolerance can be tight.
    EXPECT_NEAR(s.xmin, info.value("shift").toDouble(), 1e-9);
    EXPECT_NEAR(s.ymin, -reach, 1e-6);
    EXPECT_NEAR(s.ymax, 50, 1e-6);
    EXPECT_NEAR(s.zmin, 0, 1e-9);
    EXPECT_NEAR(s.zmax, 2, 1e-9);
  }
}

TEST(SheetFlat, FlangesOnFlangesAreCountedNotUnfolded) {
  Plate p;
  ASSERT_TRUE(p.flange({}, {p.frontEdge(2)})->error.isEmpty());
  // The top of the 90° flange: the edge between its inner face (y = -2) and
  // its end face at z = 20.
  Feature* second = p.flange({}, {edgeRef(p.m, p.id, {0, -2, 20}, {100, -2, 20})});
  ASSERT_TRUE(second->error.isEmpty()) << second->error.toStdString();
  ASSERT_EQ(p.body().flanges.size(), 2u);
  EXPECT_FALSE(p.body().flanges[1].onBase);

  Feature* flat = p.m.add("sheet_flat");
  p.m.build();
  ASSERT_TRUE(flat->error.isEmpty()) << flat->error.toStdString();
  // A flange on a flange is a warning, not an error: the pattern is still made, with the first
  // bend alone and its two lines.
  EXPECT_EQ(flat->warning, "1 Lasche(n) an Laschen werden noch nicht abgewickelt");
  const Body* pattern = patternOf(p.m, p.id);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->info.value("bends").toInt(), 1);
  EXPECT_EQ(pattern->info.value("bendLines").toArray().size(), 2);
}

TEST(SheetFlat, ChoosesTheSheetBodies) {
  struct Case {
    const char* name;
    int chosen;  // 0: none, 1: the box, 2: a body that does not exist
    const char* error;
  };
  const Case cases[] = {
      {"all sheet bodies", 0, ""},
      {"a gone body means all", 2, ""},
      {"a box", 1, "Abwicklung nur für Blechkörper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* a = m.rectangle({0, 0}, {100, 50});
    m.add("sheet_base", {{"profile", wholeSketch(a)}});
    m.add("box", {{"length", "10"}, {"width", "10"}, {"height", "10"}, {"x", "-50"}});
    Feature* b = m.rectangle({0, 100}, {40, 130});
    m.add("sheet_base", {{"profile", wholeSketch(b)}, {"thickness", "3"}});
    m.build();
    // Ids come in the order of the features: first plate, box, second plate. The box in the middle
    // checks that it is passed over when all sheets are unfolded.
    const std::vector<int> sources = m.bodyIds();
    const int box = sources[1];
    // Set after the first build, because the id is not known earlier; the build below then uses
    // the name for the pattern.
    m.doc.bodyNames[sources[2]] = "Deckel";  // the name the user gave it
    QJsonArray chosen;
    if (c.chosen == 1) chosen.append(box);
    if (c.chosen == 2) chosen.append(99999);
    Feature* flat = m.add("sheet_flat", {{"body", chosen}});
    // A second unfolding of all sheets does not unfold the patterns again.
    Feature* again = m.add("sheet_flat");
    m.build();
    EXPECT_EQ(flat->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(again->error.isEmpty());
    const std::vector<int> ids = m.bodyIds();
    const std::size_t perFlat = 2;
    // An empty message means the case succeeds. Both features then add two patterns, 3 + 4 = 7
    // bodies; if the first is refused, only the second adds its two, giving 5. Unfolding patterns
    // again would make the count larger.
    ASSERT_EQ(ids.size(), sources.size() + perFlat * (c.error[0] ? 1 : 2));
    if (c.error[0]) continue;
    // Ids of one feature follow the order of their sources.
    EXPECT_EQ(m.state().bodies.at(ids[3]).info.value("of").toInt(), sources[0]);
    EXPECT_EQ(m.state().bodies.at(ids[4]).info.value("of").toInt(), sources[2]);
    EXPECT_EQ(m.state().bodies.at(ids[4]).name, "Abwicklung Deckel");
    EXPECT_EQ(m.state().bodies.at(ids[5]).info.value("of").toInt(), sources[0]);
  }
}

// With no sheet body at all there is nothing to fall back on, so an empty selection is an error
// here, and the box stays the only body.
TEST(SheetFlat, NeedsASheetBody) {
  Model m;
  m.add("box", {{"length", "10"}, {"width", "10"}, {"height", "10"}});
  Feature* flat = m.add("sheet_flat");
  m.build();
  EXPECT_EQ(flat->error, "Kein Blechkörper vorhanden");
  EXPECT_EQ(m.state().bodies.size(), 1u);
}
