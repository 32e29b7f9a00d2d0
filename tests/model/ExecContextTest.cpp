// The parameter readers of the executor context, profiles made of sketch
// regions and faces, and the plane of a face.
#include "model/ExecContext.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <optional>

#include "model/Document.h"
#include "model/FeatureError.h"
#include "model/GeomSignature.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/FeatureFailure.h"
#include "tests/support/SketchFixtures.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::featureFailure;
using tvk::test::regionRef;

namespace {

// A document with user parameters, two sketch features and a box body, the
// build state that places the sketches, and a feature whose parameters are read.
struct Fixture {
  Document doc;
  BuildState state;
  Feature target;
  // The context is given the addresses of the three members above, which are declared first so
  // that they exist before it is constructed.
  ExecContext ctx{&doc, &target, &state};
  Feature* squares = nullptr;  // two 10 × 10 squares side by side, on z = 5
  Feature* ring = nullptr;     // a circle in a rectangle, on the XY plane

  Fixture() {
    // Gives the expressions in the tests a known name: "breite / 2" evaluates to 20.
    Parameter width;
    width.name = QStringLiteral("breite");
    width.value = 40;
    doc.parameters.push_back(width);

    // This sketch is added before the ring, so it has the lower id; the test of the profile's face
    // order relies on that.
    squares = doc.addSketch(datumRef(OriginXY), -1);
    tvk::test::addRectangle(*squares->sketch, {0, 0}, {20, 10});
    // The line runs from the bottom side to the top side at x = 10 and splits the 20 × 10
    // rectangle into the two squares.
    squares->sketch->addLine(Vec2{10, 0}, Vec2{10, 10});
    ring = doc.addSketch(datumRef(OriginXY), -1);
    tvk::test::addRectangle(*ring->sketch, {100, 0}, {120, 20});
    ring->sketch->addCircle({110, 10}, 5);
    // No recompute runs in the fixture, so the sketches are placed by hand. The height of 5
    // differs from the datum plane in the sketch's parameters and lets tests tell whose plane they
    // got.
    place(squares, gp_Ax3(gp_Pnt(0, 0, 5), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)));
    place(ring, gp_Ax3());

    // The box's top is 30 · 30 = 900 in area at z = 20. The bodies are entered straight into the
    // state under fixed ids, without features that build them.
    state.bodies[100].shape = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 30, 30, 20).Shape();
    state.bodies[200].shape = BRepPrimAPI_MakeCylinder(5, 10).Shape();
  }

  void place(Feature* f, const gp_Ax3& plane) {
    // The context finds a sketch through this entry, so a sketch that is in the document but has
    // no entry here counts as missing.
    state.sketches[f->id] = SketchEntry{plane, f->sketch.get(), f->id};
  }

  void set(const char* key, const QJsonValue& value) { target.params.insert(QString::fromUtf8(key), value); }

  // The reference of the first face of a body whose surface passes the test.
  template <typename Test>
  QJsonObject faceRef(int body, Test test) const {
    // The first match in the explorer's order wins, so the test has to be narrow enough to single
    // out the wanted face.
    for (TopExp_Explorer it(state.bodies.at(body).shape, TopAbs_FACE); it.More(); it.Next()) {
      if (test(BRepAdaptor_Surface(TopoDS::Face(it.Current()))))
        return {{"kind", "face"}, {"body", body}, {"sig", signatureToJson(computeSignature(it.Current()))}};
    }
    // No match gives an empty object rather than a failure, which a test would notice only through
    // the profile it reads.
    return {};
  }
  QJsonObject boxTop() const {
    return faceRef(100, [](const BRepAdaptor_Surface& s) {
      // Top and bottom are both planes with the same surface type; the height of the plane's
      // location, 20 against 0, tells them apart.
      return s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Location().Z() - 20) < 1e-9;
    });
  }
  QJsonObject cylinderSide() const {
    return faceRef(200, [](const BRepAdaptor_Surface& s) { return s.GetType() == GeomAbs_Cylinder; });
  }
};

int faceCount(const TopoDS_Shape& s) {
  int n = 0;
  // The explorer visits a face once for each place it is used, so a face contained twice would
  // count twice.
  for (TopExp_Explorer it(s, TopAbs_FACE); it.More(); it.Next()) ++n;
  return n;
}

double area(const TopoDS_Shape& s) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(s, props);
  // For surface properties the kernel's mass is the area, as no density is applied.
  return props.Mass();
}

}  // namespace

TEST(ExecContext, NumbersAcceptJsonNumbersAndEvaluateTexts) {
  struct Case {
    QJsonValue value;
    double number;
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, and a value too large for an int is
    // held at the limit, as 1e12 shows. Empty texts and values of the wrong type give 0.
    int integer;
  };
  const Case cases[] = {
      {12.5, 12.5, 13},
      {"   ", 0, 0},
      {true, 0, 0},
      {QJsonValue(), 0, 0},
      {"2.5", 2.5, 3},
      {"-2.5", -2.5, -3},
      {" 20 mm ", 20, 20},
      {"breite / 2", 20, 20},
      {"1,5", 1.5, 2},
      {QJsonArray{1}, 0, 0},
      {"1e12", 1e12, INT32_MAX},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.set("v", c.value);
    EXPECT_DOUBLE_EQ(f.ctx.number("v"), c.number) << c.value.toVariant().toString().toStdString();
    // Angles go through the same evaluation and arrive in the unit they were typed in, without
    // conversion to radians.
    EXPECT_DOUBLE_EQ(f.ctx.angle("v"), c.number);
    EXPECT_EQ(f.ctx.integer("v"), c.integer);
  }
  Fixture f;
  // A missing key reads as 0, but a text that cannot be evaluated fails, as the next lines check.
  EXPECT_EQ(f.ctx.number("absent"), 0);
  f.set("distance", "q + 1");
  // The target has no type here, so the message can name only the key; with a type set it names
  // the field's label, as the next test shows.
  EXPECT_EQ(featureFailure([&] { f.ctx.number("distance"); }), "distance: Unbekannter Name „q“");
  EXPECT_EQ(featureFailure([&] { f.ctx.integer("distance"); }), "distance: Unbekannter Name „q“");
}

// Overflow and undefined operations are no evaluation errors, but an infinite
// or undefined length handed to the kernel hangs or builds nonsense. The
// message names the field by its label, as the user typed into it.
TEST(ExecContext, NumbersThatAreNotFiniteFail) {
  // The first two overflow to an infinite value, the other two are undefined. All of them parse,
  // so only a check of the result can catch them.
  for (const char* text : {"1e999", "-10^400", "5 % 0", "asin(2)"}) {
    Fixture f;
    f.target.type = QStringLiteral("extrude");
    f.set("distance", text);
    EXPECT_EQ(featureFailure([&] { f.ctx.number("distance"); }), "Abstand: Ergebnis ist keine endliche Zahl")
        << text;
    // The integer reader must refuse before it limits the range, or an infinite value would pass
    // as the largest int.
    EXPECT_EQ(featureFailure([&] { f.ctx.integer("distance"); }), "Abstand: Ergebnis ist keine endliche Zahl")
        << text;
  }
}

// A length a part can have passes; one beyond the model's range is refused,
// whether typed or stored, while numbers that are no lengths keep their range.
TEST(ExecContext, LengthsBeyondTheModelRangeFail) {
  // Named by the field's label, as the feature panel shows it.
  const QString refusal =
      QStringLiteral("Abstand: Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)");
  struct Case {
    QJsonValue value;
    // The limit of 1e6 itself is allowed with either sign. Text, stored number and expression are
    // checked alike: "breite * 1e5" is 40 · 1e5 = 4e6 and is refused.
    bool refused;
  };
  for (const Case& c : {Case{"1e6", false}, Case{"-1e6", false}, Case{"1e9", true}, Case{-2e6, true},
                        Case{"breite * 1e5", true}}) {
    Fixture f;
    // The type makes the key count as one of the extrude's lengths. Without a type, number() lets
    // even 1e12 through, as the first test shows.
    f.target.type = QStringLiteral("extrude");
    f.set("distance", c.value);
    const std::string failure = featureFailure([&] { f.ctx.number("distance"); });
    EXPECT_EQ(failure, c.refused ? refusal.toStdString() : std::string("no error"))
        << c.value.toVariant().toString().toStdString();
  }
  Fixture f;
  f.target.type = QStringLiteral("extrude");
  f.set("taper", "1e9");
  // The same size that is refused as a distance passes when the field is read as an angle.
  EXPECT_DOUBLE_EQ(f.ctx.angle("taper"), 1e9);
}

TEST(ExecContext, FlagsTextsAndArraysGiveNeutralValuesWhenMistyped) {
  Fixture f;
  f.set("b", true);
  f.set("s", "true");
  f.set("a", QJsonArray{1, 2});
  EXPECT_TRUE(f.ctx.flag("b"));
  // The text "true" is not converted to a flag, nor is the flag below converted to a text; each
  // reader accepts only its own JSON type.
  EXPECT_FALSE(f.ctx.flag("s"));
  EXPECT_FALSE(f.ctx.flag("absent"));
  EXPECT_EQ(f.ctx.text("s"), "true");
  EXPECT_EQ(f.ctx.text("b"), "");
  EXPECT_EQ(f.ctx.array("a").size(), 2);
  EXPECT_TRUE(f.ctx.array("s").isEmpty());
}

TEST(ExecContext, ReadingAKeyTheTypeDoesNotDeclareFailsTheTest) {
  // Every reader gets the same undeclared key. The profile reader also throws because it finds no
  // profile, so its call is wrapped to catch that and leave just the reported test failure.
  const std::pair<const char*, std::function<void(const ExecContext&)>> readers[] = {
      {"number", [](const ExecContext& ctx) { ctx.number("breit"); }},
      {"angle", [](const ExecContext& ctx) { ctx.angle("breit"); }},
      {"integer", [](const ExecContext& ctx) { ctx.integer("breit"); }},
      {"flag", [](const ExecContext& ctx) { ctx.flag("breit"); }},
      {"text", [](const ExecContext& ctx) { ctx.text("breit"); }},
      {"array", [](const ExecContext& ctx) { ctx.array("breit"); }},
      {"profile", [](const ExecContext& ctx) { featureFailure([&] { ctx.profile("breit"); }); }},
  };
  Fixture f;
  f.target.type = QStringLiteral("box");
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    // The macro passes only if the call reports exactly one non-fatal failure containing this
    // text, so the reader must complain once, not twice.
    EXPECT_NONFATAL_FAILURE(read(f.ctx), "Feature type \"box\" reads the key \"breit\"");
  }
  // Declared keys pass, whatever they hold.
  f.set("width", "40 mm");
  EXPECT_EQ(f.ctx.number("width"), 40);
  // Declared but not set: the value is 0 and no failure is reported.
  EXPECT_EQ(f.ctx.number("length"), 0);
}

TEST(ExecContext, AnExecutorReadingAnUndeclaredKeyFailsTheTestDuringRecompute) {
  // Replaces the cylinder's executor with one that reads an undeclared key, so that the check is
  // seen to work inside a recompute as well as in direct calls.
  tvk::test::ExecutorOverride drifted(QStringLiteral("cylinder"),
                                      [](ExecContext& ctx) { ctx.number("durchmesser"); });
  Document doc;
  doc.addFeature(QStringLiteral("cylinder"), {}, -1);
  // This form of the macro also collects failures reported on threads other than the test's own,
  // which the plain form would miss.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(doc.recompute(),
                                         "Feature type \"cylinder\" reads the key \"durchmesser\"");
}

TEST(ExecContext, ProfileFailuresNameTheirCause) {
  struct Case {
    const char* name;
    // The items are made by a function because references need the ids and signatures of the
    // fixture they are used with; some cases also change that fixture first.
    std::function<QJsonValue(Fixture&)> items;
    bool askPlane;
    const char* message;
  };
  const Case cases[] = {
      {"no items", [](Fixture&) { return QJsonArray{}; }, false, "Kein Profil ausgewählt"},
      {"not an array", [](Fixture&) { return QJsonValue("x"); }, false, "Kein Profil ausgewählt"},
      {"sketch past the rollback",
       [](Fixture& f) {
         // The sketch stays in the document and only its placement goes, which is how it looks to
         // a feature that comes before it.
         f.state.sketches.erase(f.ring->id);
         return QJsonArray{regionRef(f.ring, 110, 10)};
       },
       false, "Skizze des Profils fehlt"},
      {"not a sketch",
       [](Fixture&) {
         return QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", 4711}}};
       },
       false, "Skizze des Profils fehlt"},
      {"point outside every region", [](Fixture& f) { return QJsonArray{regionRef(f.ring, 50, 50)}; }, false,
       "Profilbereich existiert nicht mehr – bitte neu auswählen"},
      {"point on a boundary", [](Fixture& f) { return QJsonArray{regionRef(f.squares, 10, 5)}; }, false,
       "Profilbereich existiert nicht mehr – bitte neu auswählen"},
      {"sketch without regions",
       [](Fixture& f) {
         // A single open line encloses nothing, so no point can lie in a region of this sketch.
         Feature* open = f.doc.addSketch(datumRef(OriginXY), -1);
         open->sketch->addLine(Vec2{0, 0}, Vec2{5, 5});
         f.place(open, gp_Ax3());
         return QJsonArray{regionRef(open, 1, 1)};
       },
       false, "Profilbereich existiert nicht mehr – bitte neu auswählen"},
      {"only unknown kinds",
       [](Fixture&) {
         // Items of unknown kinds, and even a bare number, are skipped without an error of their
         // own; the failure comes only because nothing is left at the end.
         return QJsonArray{QJsonObject{{"kind", "edge"}}, QJsonObject{{"kind", "sketchline"}}, 3};
       },
       false, "Das Profil enthält keinen geschlossenen Bereich"},
      {"whole sketch without filled regions",
       [](Fixture& f) {
         // The sketch is still found and placed but has nothing to fill. A whole sketch names no
         // point, so the message differs from that of a lost region.
         f.ring->sketch->entities.clear();
         return QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", f.ring->id}}};
       },
       false, "Das Profil enthält keinen geschlossenen Bereich"},
      {"cylindrical face, plane asked", [](Fixture& f) { return QJsonArray{f.cylinderSide()}; }, true,
       "Die Fläche ist nicht eben"},
      {"face of a missing body",
       [](Fixture& f) {
         // Kind and signature stay valid, so the missing body is the only cause.
         QJsonObject ref = f.boxTop();
         ref.insert("body", 999);
         return QJsonArray{ref};
       },
       false, "Bezugskörper existiert nicht mehr"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.set("profile", c.items(f));
    gp_Ax3 plane;
    // The plane is passed only where a case asks for it, since a curved face is refused for that
    // reason alone.
    EXPECT_EQ(featureFailure([&] { f.ctx.profile("profile", c.askPlane ? &plane : nullptr); }), c.message)
        << c.name;
  }
}

TEST(ExecContext, RegionsOfOneSketchFuseAndSketchesComeInIdOrder) {
  Fixture f;
  // The ring first, then both squares with a face item between them.
  f.set("profile", QJsonArray{regionRef(f.ring, 102, 2), regionRef(f.squares, 5, 5), f.boxTop(),
                              regionRef(f.squares, 15, 5)});
  // Starts away from every plane in the fixture, so a plane that was never written would fail the
  // checks at the end.
  gp_Ax3 plane(gp_Pnt(9, 9, 9), gp_Dir(1, 0, 0), gp_Dir(0, 1, 0));
  const TopoDS_Shape profile = f.ctx.profile("profile", &plane);
  // Four items give three faces: the two squares fuse into one although another item stands
  // between them.
  ASSERT_EQ(faceCount(profile), 3);
  TopExp_Explorer it(profile, TopAbs_FACE);
  EXPECT_NEAR(area(it.Current()), 200, 1e-6);  // the squares' sketch has the lower id
  it.Next();
  // The point (102, 2) lies between rectangle and circle, so the region is 20 · 20 less the disc
  // of radius 5, about 321.5.
  EXPECT_NEAR(area(it.Current()), 400 - 25 * M_PI, 1e-6);
  it.Next();
  EXPECT_NEAR(area(it.Current()), 900, 1e-6);  // loose faces last
  // The plane of the first item, the ring's, not the squares' on z = 5.
  EXPECT_TRUE(plane.Location().IsEqual(gp_Pnt(0, 0, 0), 1e-12));
  EXPECT_TRUE(plane.Direction().IsEqual(gp_Dir(0, 0, 1), 1e-12));
}

TEST(ExecContext, WholeSketchTakesItsFilledRegions) {
  Fixture f;
  f.set("profile", QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", f.ring->id}}});
  const TopoDS_Shape profile = f.ctx.profile("profile");
  ASSERT_EQ(faceCount(profile), 1);
  EXPECT_NEAR(area(profile), 400 - 25 * M_PI, 1e-6);  // the ring, not the disc

  // Setting the key again replaces the first profile, so the same fixture serves for the second
  // sketch.
  f.set("profile", QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", f.squares->id}}});
  gp_Ax3 plane;
  EXPECT_NEAR(area(f.ctx.profile("profile", &plane)), 100, 1e-6);  // the line makes the right square a hole
  EXPECT_NEAR(plane.Location().Z(), 5, 1e-12);
}

// The centre handed out with the profile comes from the measured regions;
// the kernel measuring the profile it returns must agree, and symmetry fixes
// it where the items allow.
TEST(ExecContext, ProfileCentreIsTheCentreOfAreaOfItsFaces) {
  struct Case {
    const char* name;
    QJsonArray (*items)(Fixture&);
    // Left empty for the last two cases, whose faces lie on different planes; there only the
    // kernel's own measurement is compared.
    std::optional<gp_Pnt> bySymmetry;
  };
  const Case cases[] = {
      {"ring, found as disjoint loops", [](Fixture& f) { return QJsonArray{regionRef(f.ring, 102, 2)}; },
       gp_Pnt(110, 10, 0)},
      {"neighbours fused, found by splitting",
       [](Fixture& f) {
         return QJsonArray{regionRef(f.squares, 5, 5), regionRef(f.squares, 15, 5)};
       },
       gp_Pnt(10, 5, 5)},
      {"one region given twice",
       [](Fixture& f) {
         // Both points lie in the left square, so they name the same region.
         return QJsonArray{regionRef(f.squares, 5, 5), regionRef(f.squares, 6, 6)};
       },
       gp_Pnt(5, 5, 5)},
      {"ring and disc of one sketch",
       [](Fixture& f) {
         return QJsonArray{regionRef(f.ring, 102, 2), regionRef(f.ring, 110, 10)};
       },
       gp_Pnt(110, 10, 0)},
      {"regions of two sketches",
       [](Fixture& f) {
         // The disc on z = 0 and the square on z = 5 have different areas, so the centre must be
         // weighted by area and not halfway between them.
         return QJsonArray{regionRef(f.ring, 110, 10), regionRef(f.squares, 5, 5)};
       }},
      {"with a loose face",
       [](Fixture& f) {
         return QJsonArray{regionRef(f.squares, 5, 5), f.boxTop()};
       }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.set("profile", c.items(f));
    // Starts far outside the model, so a centre that was never written cannot pass.
    gp_Pnt centre(1e9, 1e9, 1e9);
    const TopoDS_Shape profile = f.ctx.profile("profile", nullptr, &centre);
    // An independent reference: the kernel integrates over the returned faces, however the context
    // found its own centre.
    GProp_GProps props;
    BRepGProp::SurfaceProperties(profile, props);
    EXPECT_LT(centre.Distance(props.CentreOfMass()), 1e-9) << c.name;
    if (c.bySymmetry) {
      EXPECT_LT(centre.Distance(*c.bySymmetry), 1e-9) << c.name;
    }
  }
}

TEST(ExecContext, FaceItemsGiveTheirFacesAndPlane) {
  Fixture f;
  f.set("profile", QJsonArray{f.cylinderSide()});
  EXPECT_EQ(faceCount(f.ctx.profile("profile")), 1);  // without a plane asked, any face passes

  f.set("profile", QJsonArray{f.boxTop(), regionRef(f.ring, 102, 2)});
  gp_Ax3 plane;
  // The ring lies on z = 0 and the box's top on z = 20. Items on different planes are accepted
  // together, and the first one sets the plane.
  EXPECT_EQ(faceCount(f.ctx.profile("profile", &plane)), 2);
  EXPECT_TRUE(plane.Location().IsEqual(gp_Pnt(0, 0, 20), 1e-9));
}

TEST(ExecContext, PlaneOfFaceIsRightHandedWithTheOutwardNormal) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(3, 4, 0), 10, 10, 20).Shape();
  struct Case {
    gp_Dir normal;
    gp_Pnt origin;
    // The origin is the foot of the perpendicular from the world's origin, not a corner of the
    // face: the face at x = 13 gives (13, 0, 0) although the box starts at y = 4. The x axis is
    // the world's X, or Y where the normal runs along X.
    gp_Dir x;
  };
  const Case cases[] = {
      {gp_Dir(0, 0, 1), gp_Pnt(0, 0, 20), gp_Dir(1, 0, 0)},
      {gp_Dir(0, 0, -1), gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)},
      {gp_Dir(1, 0, 0), gp_Pnt(13, 0, 0), gp_Dir(0, 1, 0)},
      {gp_Dir(-1, 0, 0), gp_Pnt(3, 0, 0), gp_Dir(0, 1, 0)},
      {gp_Dir(0, -1, 0), gp_Pnt(0, 4, 0), gp_Dir(1, 0, 0)},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next()) {
      const gp_Ax3 p = planeOfFace(it.Current());
      // The loop looks at each face and compares only the one with the case's normal; the flag
      // checked afterwards keeps a case from passing without any comparison.
      if (!p.Direction().IsEqual(c.normal, 1e-9)) continue;
      found = true;
      EXPECT_TRUE(p.Location().IsEqual(c.origin, 1e-9));
      EXPECT_TRUE(p.XDirection().IsEqual(c.x, 1e-9));
      EXPECT_TRUE(p.Direct());
      // A reversed face looks the other way.
      EXPECT_TRUE(planeOfFace(it.Current().Reversed()).Direction().IsOpposite(c.normal, 1e-9));
    }
    EXPECT_TRUE(found);
  }
  // Mirrored bodies carry left-handed planes; their normals still point out of the material.
  gp_Trsf mirror;
  // An axis system mirrors in the plane across its main direction, so x turns to -x. The box then
  // spans -13 to -3, which puts its centre at (-8, 9, 10).
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)));
  const TopoDS_Shape mirrored = BRepBuilderAPI_Transform(box, mirror, Standard_True).Shape();
  const gp_Pnt centre(-8, 9, 10);
  int faces = 0;
  for (TopExp_Explorer it(mirrored, TopAbs_FACE); it.More(); it.Next(), ++faces) {
    const gp_Ax3 p = planeOfFace(it.Current());
    const tvk::test::ShapeMeasure m = tvk::test::measure(it.Current());
    const gp_Pnt middle((m.xmin + m.xmax) / 2, (m.ymin + m.ymax) / 2, (m.zmin + m.zmax) / 2);
    // From the centre to the middle of a face is 5 or 10 along the outward normal. An inward
    // normal would give a negative value, and 4.9 leaves room for the bounding box's tolerance.
    EXPECT_GT(gp_Vec(p.Direction()).Dot(gp_Vec(centre, middle)), 4.9);
    EXPECT_TRUE(p.Direct());
  }
  EXPECT_EQ(faces, 6);

  // A null shape and a whole solid are no faces and share one message; a real but curved face gets
  // the other, as the last check shows.
  EXPECT_EQ(featureFailure([] { planeOfFace(TopoDS_Shape()); }), "Keine ebene Fläche");
  EXPECT_EQ(featureFailure([&] { planeOfFace(box); }), "Keine ebene Fläche");
  // The explorer starts on the cylinder's curved side and is not advanced.
  TopExp_Explorer side(BRepPrimAPI_MakeCylinder(5, 10).Shape(), TopAbs_FACE);
  EXPECT_EQ(featureFailure([&] { planeOfFace(side.Current()); }), "Die Fläche ist nicht eben");
}
