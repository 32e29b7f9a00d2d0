// Geometry signatures: their computation, JSON form, scoring and the search
// that finds a sub-shape again after a rebuild.
#include "model/GeomSignature.h"
#include "model/ShapeOps.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GeomAbs_CurveType.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using tvk::model::computeSignature;
using tvk::model::findBySignature;
using tvk::model::GeomSignature;
using tvk::model::signatureFromJson;
using tvk::model::signatureToJson;

namespace {

// Tests the fingerprint by which a face, edge or vertex is found again after a rebuild.
// computeSignature reduces a sub-shape to kind, type, point, direction and size; the JSON
// functions store that, matchScore turns two signatures into a cost where 0 is identical, and
// findBySignature or SignatureIndex returns the cheapest candidate unless its cost exceeds 1.5.
// Distances count in diagonals of the searched shape. Hand-made signatures pin down the JSON form
// and the cost terms, and solids cover the computation and the search.
QJsonObject parse(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

// Compact output has no spaces, so the tests can look for exact fragments such as an array of
// numbers.
QString compact(const QJsonObject& obj) {
  return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// The face of `shape` whose signature point is nearest to `p`.
TopoDS_Face faceAt(const TopoDS_Shape& shape, const gp_Pnt& p) {
  TopoDS_Face best;
  double bestDist = 1e300;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const GeomSignature s = computeSignature(ex.Current());
    const double d = p.Distance(gp_Pnt(s.point[0], s.point[1], s.point[2]));
    // Strictly nearer, so the first of equally distant faces stays. A shape without faces gives
    // back a null face.
    if (d < bestDist) {
      bestDist = d;
      best = TopoDS::Face(ex.Current());
    }
  }
  return best;
}

// Fills a signature by hand, so that one term of the score can be varied at a time. The direction
// is taken as given and is not normalised.
GeomSignature face(int type, std::array<double, 3> dir, double size, std::array<double, 3> pt = {}) {
  GeomSignature s;
  s.kind = GeomSignature::Face;
  s.type = type;
  s.direction = dir;
  s.size = size;
  s.point = pt;
  return s;
}

void expectNear3(const std::array<double, 3>& a, const std::array<double, 3>& b, double tol = 1e-9) {
  EXPECT_NEAR(a[0], b[0], tol);
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
}

// Compares exactly, without tolerance, so it only suits values that come through the six-decimal
// JSON unchanged.
void expectSame(const GeomSignature& a, const GeomSignature& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.direction, b.direction);
  EXPECT_EQ(a.size, b.size);
}

TEST(GeomSignature, JsonRoundsToSixDecimalsHalvesAwayFromZero) {
  GeomSignature s;
  s.kind = GeomSignature::Edge;
  s.type = 6;
  // Two values sit on a half in the sixth decimal: 2.5e-6 must become 3e-06 and −0.5e-6 become
  // −1e-06. Rounding halves to even would give 2e-06 and 0 instead.
  s.point = {2.5e-6, -0.5e-6, 1.0 / 3};
  s.direction = {0, -1.0 / 3, 2.0 / 3};
  s.size = 12.0000125;
  const QString text = compact(signatureToJson(s));
  EXPECT_TRUE(text.contains(QStringLiteral("\"p\":[3e-06,-1e-06,0.333333]"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"d\":[0,-0.333333,0.666667]"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"s\":12.000013"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"g\":6"))) << text.toStdString();
}

TEST(GeomSignature, JsonKindLetters) {
  // Any kind other than face or edge is written as a vertex, including values outside the enum
  // such as 7 and −1.
  const struct {
    int kind;
    const char* letter;
  } cases[] = {{0, "f"}, {1, "e"}, {2, "v"}, {7, "v"}, {-1, "v"}};
  for (const auto& c : cases) {
    GeomSignature s;
    s.kind = c.kind;
    EXPECT_EQ(signatureToJson(s).value(QStringLiteral("k")).toString(), QString::fromLatin1(c.letter))
        << c.kind;
  }
}

TEST(GeomSignature, JsonReadingIsLenient) {
  const auto sig = [](int kind, int type, std::array<double, 3> p, std::array<double, 3> d, double size) {
    return GeomSignature{kind, type, p, d, size};
  };
  // Reading never fails; whatever does not fit falls back to zero. A letter that is not known,
  // even a capital E, reads as a face, whereas writing an unknown kind gives a vertex. Short
  // arrays are filled with zeros, surplus entries dropped, and a wrong type inside an array only
  // loses that entry: [true,2] becomes 0, 2, 0. Directions are not normalised, so 3, 4, 0 stays as
  // it is.
  const struct {
    const char* json;
    GeomSignature expected;
  } cases[] = {
      {"{}", GeomSignature()},
      {R"({"k":"E"})", sig(0, 0, {0, 0, 0}, {0, 0, 0}, 0)},
      {R"({"k":"f","g":1})", sig(0, 1, {0, 0, 0}, {0, 0, 0}, 0)},
      {R"({"k":"e","g":6,"p":[1,2,3],"d":[0,0,1],"s":4.5})", sig(1, 6, {1, 2, 3}, {0, 0, 1}, 4.5)},
      {R"({"k":"v","p":[7]})", sig(2, 0, {7, 0, 0}, {0, 0, 0}, 0)},
      {R"({"k":1,"g":"x","p":"abc","d":[true,2],"s":"9"})", sig(0, 0, {0, 0, 0}, {0, 2, 0}, 0)},
      {R"({"k":"e","p":[1,2,3,4],"d":[3,4,0]})", sig(1, 0, {1, 2, 3}, {3, 4, 0}, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectSame(signatureFromJson(parse(c.json)), c.expected);
  }
}

TEST(GeomSignature, JsonRoundTripKeepsEveryField) {
  // Every number here has at most six decimals, so rounding changes nothing and exact comparison
  // holds.
  const GeomSignature s{GeomSignature::Vertex, 4, {1.5, -2.25, 1e3}, {0.6, 0.8, 0}, 17.125};
  expectSame(signatureFromJson(signatureToJson(s)), s);
}

TEST(GeomSignature, MatchScoreTerms) {
  const GeomSignature plane = face(GeomAbs_Plane, {0, 0, 1}, 100);
  GeomSignature edge = plane;
  edge.kind = GeomSignature::Edge;
  GeomSignature vertexA, vertexB;
  vertexA.kind = vertexB.kind = GeomSignature::Vertex;
  vertexB.point = {3, 4, 0};
  vertexB.type = 5;  // ignored for vertices
  GeomSignature lineA, lineB;
  lineA.kind = lineB.kind = GeomSignature::Edge;
  lineA.direction = {1, 0, 0};
  lineB.direction = {-1, 0, 0};

  // Each row isolates one term. Plane normals keep their sign and cost 1 minus the cosine: 1 when
  // perpendicular, 2 when opposite. Cylinder axes and line tangents have no preferred sense, so a
  // reversed one costs nothing. A move of 5 at scale 10 costs 0.5, a doubled area 0.25 and another
  // type 3. Two zero sizes must not end in 0 / 0. Vertices 5 apart cost 5 / 2 = 2.5 at scale 2,
  // and 5 / 1e-6 = 5e6 at scale 0.
  const struct {
    const char* what;
    GeomSignature a, b;
    double scale;
    double score;
  } cases[] = {
      {"identical", plane, plane, 10, 0},
      {"different kinds", plane, edge, 10, 1e9},
      {"opposite plane normals", plane, face(GeomAbs_Plane, {0, 0, -1}, 100), 10, 2},
      {"perpendicular plane normals", plane, face(GeomAbs_Plane, {1, 0, 0}, 100), 10, 1},
      {"reversed cylinder axis", face(GeomAbs_Cylinder, {0, 0, 1}, 50),
       face(GeomAbs_Cylinder, {0, 0, -1}, 50), 10, 0},
      {"reversed line tangent", lineA, lineB, 10, 0},
      {"type change", plane, face(GeomAbs_BSplineSurface, {0, 0, 1}, 100), 10, 3},
      {"doubled area", plane, face(GeomAbs_Plane, {0, 0, 1}, 200), 10, 0.25},
      {"moved by half the scale", plane, face(GeomAbs_Plane, {0, 0, 1}, 100, {0, 5, 0}), 10, 0.5},
      {"zero sizes", face(GeomAbs_Plane, {0, 0, 1}, 0), face(GeomAbs_Plane, {0, 0, 1}, 0), 10, 0},
      {"vertices by distance alone", vertexA, vertexB, 2, 2.5},
      {"scale floored at 1e-6", vertexA, vertexB, 0, 5e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tolerance grows with the score, since 1e-9 absolute would be finer than a double can
    // resolve near 1e9. The swapped call below checks that the score is symmetric.
    EXPECT_NEAR(c.a.matchScore(c.b, c.scale), c.score, 1e-9 * std::max(1.0, c.score));
    EXPECT_NEAR(c.b.matchScore(c.a, c.scale), c.score, 1e-9 * std::max(1.0, c.score));
  }
}

TEST(GeomSignature, BoxFacesHaveOutwardNormalsAreasAndCentres) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  const gp_Pnt centre(5, 10, 15);
  int faces = 0;
  for (TopExp_Explorer ex(box, TopAbs_FACE); ex.More(); ex.Next(), ++faces) {
    const GeomSignature s = computeSignature(ex.Current());
    EXPECT_EQ(s.kind, GeomSignature::Face);
    EXPECT_EQ(s.type, GeomAbs_Plane);
    const gp_Vec out(centre, gp_Pnt(s.point[0], s.point[1], s.point[2]));
    const gp_Vec n(s.direction[0], s.direction[1], s.direction[2]);
    EXPECT_NEAR(n.Magnitude(), 1, 1e-12);
    // Outward normal: parallel to the offset of the face centre from the box centre.
    EXPECT_NEAR(n.Dot(out), out.Magnitude(), 1e-9);
    // Volume over the extent across the face, which is twice the centre offset. For the top face:
    // 6000 / (2 · 15) = 200 = 10 · 20.
    const double expectedArea = 10 * 20 * 30 / (2 * out.Magnitude());
    EXPECT_NEAR(s.size, expectedArea, 1e-6);
  }
  // Guards against a loop that ran over nothing and so checked nothing.
  EXPECT_EQ(faces, 6);
}

TEST(GeomSignature, MirroredGeometryKeepsOutwardNormalsAndItsFaces) {
  // Mirrored in its own middle plane the box occupies the same space, but its
  // planes are left-handed, as after a tapered extrusion against the sketch
  // normal or a mirror.
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  gp_Trsf mirror;
  // A gp_Ax2 mirrors in the plane through its origin across its main direction, here z = 15. A
  // gp_Ax1 would turn the box about an axis instead.
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 0, 15), gp_Dir(0, 0, 1)));
  const TopoDS_Shape mirrored = BRepBuilderAPI_Transform(box, mirror, Standard_True).Shape();
  const gp_Pnt centre(5, 10, 15);
  for (TopExp_Explorer ex(box, TopAbs_FACE); ex.More(); ex.Next()) {
    const GeomSignature picked = computeSignature(ex.Current());
    const gp_Pnt at(picked.point[0], picked.point[1], picked.point[2]);
    SCOPED_TRACE(testing::Message() << at.X() << " " << at.Y() << " " << at.Z());
    const TopoDS_Face same = faceAt(mirrored, at);
    const GeomSignature now = computeSignature(same);
    const gp_Vec out(centre, at);
    EXPECT_NEAR(gp_Vec(now.direction[0], now.direction[1], now.direction[2]).Dot(out), out.Magnitude(), 1e-9);
    double score = -1;
    // If the normals came out inverted, the right face would cost 2, while the opposite one would
    // match in direction and cost only its distance: for the top face about 30 / 37.4 = 0.8. The
    // search would then return the wrong face without complaint.
    const TopoDS_Shape found = findBySignature(mirrored, picked, &score);
    EXPECT_TRUE(found.IsSame(same));
    EXPECT_LT(score, 1e-9);
  }
}

TEST(GeomSignature, CurvedFacesEdgesAndVertices) {
  const TopoDS_Shape cyl = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, -1)), 5, 10).Shape();
  // The query point is the middle of the axis, not a point on the curved surface.
  const GeomSignature side = computeSignature(faceAt(cyl, gp_Pnt(0, 0, -5)));
  EXPECT_EQ(side.type, GeomAbs_Cylinder);
  // A cylindrical face carries its axis as direction, in the sense it was built with, here
  // downwards.
  expectNear3(side.direction, {0, 0, -1});
  EXPECT_NEAR(side.size, 2 * M_PI * 5 * 10, 1e-6);

  const GeomSignature sphere = computeSignature(faceAt(BRepPrimAPI_MakeSphere(4).Shape(), gp_Pnt(0, 0, 0)));
  EXPECT_EQ(sphere.type, GeomAbs_Sphere);
  EXPECT_NEAR(sphere.size, 4 * M_PI * 16, 1e-6);
  // A sphere has no natural direction, so only unit length is required.
  EXPECT_NEAR(std::hypot(sphere.direction[0], sphere.direction[1], sphere.direction[2]), 1, 1e-9);

  const GeomSignature line =
      computeSignature(BRepBuilderAPI_MakeEdge(gp_Pnt(1, 1, 1), gp_Pnt(1, 1, 7)).Edge());
  EXPECT_EQ(line.kind, GeomSignature::Edge);
  EXPECT_EQ(line.type, GeomAbs_Line);
  expectNear3(line.point, {1, 1, 4});
  // The tangent runs from the first end of the edge to the second.
  expectNear3(line.direction, {0, 0, 1});
  EXPECT_NEAR(line.size, 6, 1e-9);

  // A quarter arc: the point is the curve point at the parameter midpoint.
  const gp_Circ circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2);
  const GeomSignature arc = computeSignature(BRepBuilderAPI_MakeEdge(circ, 0, M_PI / 2).Edge());
  EXPECT_EQ(arc.type, GeomAbs_Circle);
  expectNear3(arc.point, {std::sqrt(2.0), std::sqrt(2.0), 0});
  // The tangent at 45° on a counter-clockwise circle. The length below is radius 2 times π/2,
  // which is π.
  expectNear3(arc.direction, {-std::sqrt(0.5), std::sqrt(0.5), 0});
  EXPECT_NEAR(arc.size, M_PI, 1e-9);

  const GeomSignature vertex = computeSignature(BRepBuilderAPI_MakeVertex(gp_Pnt(3, -2, 8)).Vertex());
  EXPECT_EQ(vertex.kind, GeomSignature::Vertex);
  expectNear3(vertex.point, {3, -2, 8});
  EXPECT_EQ(vertex.size, 0);
}

TEST(GeomSignature, OtherShapesGiveTheZeroSignature) {
  // A null shape and a whole box are neither face, edge nor vertex; both give the default
  // signature instead of an error.
  for (const TopoDS_Shape& s : {TopoDS_Shape(), BRepPrimAPI_MakeBox(1, 2, 3).Shape()})
    expectSame(computeSignature(s), GeomSignature());
}

TEST(GeomSignature, FindsFaceOfRebuiltBoxFromStoredJson) {
  const TopoDS_Shape first = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  const TopoDS_Face top = faceAt(first, gp_Pnt(5, 10, 30));
  const GeomSignature stored = signatureFromJson(signatureToJson(computeSignature(top)));

  const TopoDS_Shape rebuilt = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  double score = -1;
  const TopoDS_Shape found = findBySignature(rebuilt, stored, &score);
  ASSERT_FALSE(found.IsNull());
  // The stored form is rounded to six decimals, so the bound is looser than the 1e-9 used for
  // signatures that never went through JSON.
  EXPECT_LT(score, 1e-5);
  EXPECT_TRUE(found.IsSame(faceAt(rebuilt, gp_Pnt(5, 10, 30))));
  // The rebuilt box has topology of its own. Identity with the old face is lost, which is why the
  // search has to go by geometry.
  EXPECT_FALSE(found.IsSame(top));
}

TEST(GeomSignature, FoundShapeKeepsItsLocationAndOrientation) {
  gp_Trsf move;
  move.SetTranslation(gp_Vec(100, 0, 0));
  // Moved only attaches a location and leaves the geometry at the origin, so the result is right
  // only if the search carries that location along.
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape().Moved(TopLoc_Location(move));
  const TopoDS_Face bottom = faceAt(box, gp_Pnt(105, 5, 0));
  const TopoDS_Shape found = findBySignature(box, computeSignature(bottom));
  ASSERT_FALSE(found.IsNull());
  // IsEqual also compares the orientation, which IsSame ignores. A face returned with the wrong
  // orientation would have its normal pointing into the box.
  EXPECT_TRUE(found.IsEqual(bottom));
  expectNear3(computeSignature(found).direction, {0, 0, -1});
}

TEST(GeomSignature, SearchRejectsWhatChangedTooMuch) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  const TopoDS_Face topFace = faceAt(box, gp_Pnt(5, 5, 10));
  const GeomSignature top = computeSignature(topFace);

  // The same face with its normal turned over (searched alone, so that the
  // bottom face of the box cannot stand in for it).
  double score = 0;
  // The point, type and area still agree, so the cost is exactly the 2 for opposite normals. That
  // is above the limit of 1.5, and the score is reported although nothing is returned.
  EXPECT_TRUE(findBySignature(topFace.Reversed(), top, &score).IsNull());
  EXPECT_NEAR(score, 2, 1e-9);

  // The same box as B-spline faces: every candidate now costs a type change.
  const TopoDS_Shape nurbs = BRepBuilderAPI_NurbsConvert(box).Shape();
  EXPECT_TRUE(findBySignature(nurbs, top, &score).IsNull());
  EXPECT_GE(score, 3);

  // Doubled in area but nearby: still found.
  const TopoDS_Shape wider = BRepPrimAPI_MakeBox(20, 10, 10).Shape();
  // The top grows from 100 to 200, which costs 0.25, and its centre moves by 5 in a diagonal of
  // about 24.5, which costs 0.20. The sum of about 0.45 stays well below the limit.
  const TopoDS_Shape found = findBySignature(wider, top, &score);
  ASSERT_FALSE(found.IsNull());
  EXPECT_TRUE(found.IsSame(faceAt(wider, gp_Pnt(10, 5, 10))));
  EXPECT_LT(score, 0.25 + 0.3);
  EXPECT_GT(score, 0.25);
}

TEST(GeomSignature, VertexSearchTakesNearestWithinOneAndAHalfDiagonals) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(3, 4, 12).Shape();  // diagonal 13
  GeomSignature sig;
  sig.kind = GeomSignature::Vertex;
  // Off the corner by 0.5, 0.5 and 1, a distance of about 1.22 or 0.09 diagonals.
  sig.point = {3.5, 4.5, 13};
  const TopoDS_Shape near = findBySignature(box, sig);
  ASSERT_FALSE(near.IsNull());
  expectNear3(computeSignature(near).point, {3, 4, 12});

  // 19.6 above the corner at a diagonal of 13 is 1.508, just over the limit.
  sig.point = {3, 4, 12 + 1.5 * 13 + 0.1};
  double score = 0;
  EXPECT_TRUE(findBySignature(box, sig, &score).IsNull());
  EXPECT_GT(score, 1.5);
}

TEST(GeomSignature, AmongCongruentCandidatesTheFirstMetWins) {
  const TopoDS_Shape a = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  const TopoDS_Shape b = BRepBuilderAPI_Copy(a).Shape();
  TopoDS_Compound both;
  BRep_Builder builder;
  builder.MakeCompound(both);
  // The copy goes in first and must win, although the signature is taken from the original. Both
  // tops score alike, so the order in the compound decides.
  builder.Add(both, b);
  builder.Add(both, a);
  const TopoDS_Face top = faceAt(a, gp_Pnt(5, 5, 10));
  const TopoDS_Shape found = findBySignature(both, computeSignature(top));
  ASSERT_FALSE(found.IsNull());
  EXPECT_TRUE(found.IsSame(faceAt(b, gp_Pnt(5, 5, 10))));
}

// The index leaves out the area and length integrals of candidates of
// another type where they cannot win; what it finds, and the best score it
// reports, must be what scoring every candidate finds. Probes are each
// face's and edge's own signature and variants of it: another type, moved,
// resized, turned; the best score of some comes from a candidate of another
// type (too poor to be accepted, but reported).
TEST(GeomSignature, IndexFindsWhatScoringEveryCandidateFinds) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(40, 30, 10).Shape();
  // Box, cylinder and sphere together supply planar, cylindrical and spherical faces as well as
  // straight and circular edges, so candidates of different types compete.
  const TopoDS_Shape post = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(60, 15, 0), gp::DZ()), 5, 20).Shape();
  const TopoDS_Shape ball = BRepPrimAPI_MakeSphere(gp_Pnt(20, 60, 5), 5).Shape();
  TopoDS_Compound part;
  BRep_Builder builder;
  builder.MakeCompound(part);
  for (const TopoDS_Shape& s : {box, post, ball}) builder.Add(part, s);
  Bnd_Box bounds;
  tvk::model::addToBox(part, bounds);  // scores count in diagonals of the searched shape
  // This has to equal the scale the index works out for itself, or the scores compared below would
  // differ for every moved probe.
  const double scale = tvk::model::boxDiagonal(bounds).value();

  int wonByOtherType = 0;
  for (const auto [kind, shapeKind] :
       {std::pair{GeomSignature::Face, TopAbs_FACE}, std::pair{GeomSignature::Edge, TopAbs_EDGE}}) {
    TopTools_IndexedMapOfShape candidates;
    // The map holds an edge shared by two faces only once, in the order first met. It counts from
    // 1 while the vector counts from 0, hence the i + 1 below.
    TopExp::MapShapes(part, shapeKind, candidates);
    std::vector<GeomSignature> all;
    for (int i = 1; i <= candidates.Extent(); ++i) all.push_back(computeSignature(candidates(i)));
    std::vector<GeomSignature> probes;
    for (const GeomSignature& sig : all) {
      probes.push_back(sig);
      GeomSignature v = sig;
      // Whatever the type, the remainder differs from it: 0 becomes 1 and 3 becomes 0.
      v.type = (sig.type + 1) % 4;
      probes.push_back(v);
      v = sig;
      v.point = {sig.point[0] + 7, sig.point[1] - 3, sig.point[2] + 2};
      probes.push_back(v);
      v = sig;
      v.size *= 10;
      // Cycling the components keeps the length but turns the direction, for example 0, 0, 1 into
      // 0, 1, 0.
      v.direction = {sig.direction[1], sig.direction[2], sig.direction[0]};
      probes.push_back(v);
    }
    const tvk::model::SignatureIndex index(part, kind);
    for (const GeomSignature& probe : probes) {
      double best = 1e18;
      int first = 0;
      // The reference search: it scores every candidate in full, and the strict comparison leaves
      // ties with the first met, as the index must.
      for (int i = 0; i < int(all.size()); ++i)
        if (const double score = all[std::size_t(i)].matchScore(probe, scale); score < best) {
          best = score;
          first = i + 1;
        }
      double reported = -1;
      const TopoDS_Shape found = index.find(probe, &reported);
      // Checked before the limit is applied, because the best score has to be right for refused
      // probes too.
      EXPECT_DOUBLE_EQ(reported, best);
      if (all[std::size_t(first - 1)].type != probe.type) ++wonByOtherType;
      if (best > 1.5) {
        EXPECT_TRUE(found.IsNull());
        continue;
      }
      ASSERT_FALSE(found.IsNull());
      EXPECT_TRUE(found.IsSame(candidates(first)));
    }
  }
  // Without at least one such winner, an index that simply skipped candidates of another type
  // would pass as well.
  EXPECT_GT(wonByOtherType, 0);
}

TEST(GeomSignature, EmptyOrNullShapesFindNothing) {
  TopoDS_Compound empty;
  BRep_Builder().MakeCompound(empty);
  double score = 0;
  EXPECT_TRUE(findBySignature(empty, GeomSignature(), &score).IsNull());
  // With nothing to score, the starting value of the search is reported.
  EXPECT_EQ(score, 1e18);

  // A marker no search would produce: for a null shape the score variable must stay untouched,
  // unlike for the empty compound above.
  score = -7;
  EXPECT_TRUE(findBySignature(TopoDS_Shape(), GeomSignature(), &score).IsNull());
  EXPECT_EQ(score, -7);
}

}  // namespace
