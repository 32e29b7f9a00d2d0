// Bodies of SAB blobs from our own generator, checked against the solids the
// generator meant (the kernel's volume and area, its shape checker).
#include "io/ForeignReaders.h"
#include "io/SabFaces.h"
#include "tests/support/SabFixtures.h"
#include "tests/support/SabModel.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_AddSurface.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace tvk::io {
namespace {

using test::SabCoedge;
using test::SabModel;
using test::SabWriter;
using test::SabXyz;

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

double areaOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  return props.Mass();
}

int count(const TopoDS_Shape& shape, TopAbs_ShapeEnum type) {
  int n = 0;
  for (TopExp_Explorer e(shape, type); e.More(); e.Next()) ++n;
  return n;
}

struct Read {
  std::vector<ImportedBody> bodies;
  QString note;
  QStringList skipped;
};

Read read(const QByteArray& blob) {
  Read r;
  r.bodies = readSab(blob, &r.note, &r.skipped);
  return r;
}

// A parsed blob and its context, for the face builder alone.
struct Blob {
  explicit Blob(const QByteArray& bytes) : data(bytes) {
    stream.data = QByteArrayView(data);
    parseSab(stream);
    context = std::make_unique<SabContext>(stream);
  }
  TopoDS_Shape body(std::int64_t index) {
    return buildSabFaces(*context, *context->recordsByIndex.at(index));
  }

  QByteArray data;
  SabStream stream;
  std::unique_ptr<SabContext> context;
};

TEST(SabBodies, BoxIsOneValidSolidUnderEveryMagicAndUnit) {
  SabModel m;
  test::sabSolid(m, test::sabBoxFaces(m, {0, 0, 0}, {20, 30, 40}));
  for (auto magic : {SabWriter::Magic::Asm8, SabWriter::Magic::Asm4, SabWriter::Magic::Acis}) {
    const Read r = read(m.write(magic));
    ASSERT_EQ(r.bodies.size(), 1u) << r.note.toStdString();
    EXPECT_EQ(r.bodies[0].name, QStringLiteral("Körper 1"));
    EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
    EXPECT_EQ(count(r.bodies[0].shape, TopAbs_SOLID), 1);
    EXPECT_EQ(count(r.bodies[0].shape, TopAbs_FACE), 6);
    EXPECT_TRUE(BRepCheck_Analyzer(r.bodies[0].shape).IsValid());
    EXPECT_NEAR(volumeOf(r.bodies[0].shape), 24000.0, 1e-6 * 24000.0);
  }
  // Centimetres: every length ten times, the volume a thousand times.
  const Read cm = read(m.write(SabWriter::Magic::Asm8, 10.0));
  ASSERT_EQ(cm.bodies.size(), 1u);
  EXPECT_NEAR(volumeOf(cm.bodies[0].shape), 24e6, 1e-6 * 24e6);
}

TEST(SabBodies, TransformScalesAboutTheOriginThenMoves) {
  SabModel m;
  const auto faces = test::sabBoxFaces(m, {0, 0, 0}, {20, 30, 40});
  test::sabSolid(m, faces, m.transform({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}, 2.0));
  const Read r = read(m.write());
  ASSERT_EQ(r.bodies.size(), 1u);
  EXPECT_NEAR(volumeOf(r.bodies[0].shape), 8 * 24000.0, 1e-3);
  Bnd_Box box;
  BRepBndLib::AddOptimal(r.bodies[0].shape, box, false, false);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  EXPECT_NEAR(x0, 10, 1e-6);
  EXPECT_NEAR(x1, 50, 1e-6);
  EXPECT_NEAR(z1, 80, 1e-6);

  // A shearing or unevenly scaling placement leaves the body out.
  for (const SabXyz& y : {SabXyz{0.5, 1, 0}, SabXyz{0, 2, 0}}) {
    SabModel bad;
    test::sabSolid(bad, test::sabBoxFaces(bad, {0, 0, 0}, {1, 1, 1}),
                   bad.transform({1, 0, 0}, y, {0, 0, 1}, {0, 0, 0}, 1.0));
    const Read refused = read(bad.write());
    EXPECT_TRUE(refused.bodies.empty());
    EXPECT_EQ(refused.note, QStringLiteral("Keine Volumenkörper gefunden"));
    EXPECT_EQ(refused.skipped,
              QStringList{
                  QStringLiteral("Körper ausgelassen: Ungültige Lage (Scherung oder ungleiche Skalierung)")});
  }
}

TEST(SabBodies, AnalyticSurfacesKeepTheirIntent) {
  // Cylinder r 4, h 10 from a cone record of sine 0; a ratio of 0.5 stays circular.
  for (double ratio : {1.0, 0.5}) {
    SabModel m;
    auto faces = test::sabCylinderFaces(m, {0, 0, 0}, 4, 10);
    m[m[faces[0]].values[7].integer].values[6].xyz[0] = ratio;
    test::sabSolid(m, faces);
    const Read r = read(m.write());
    ASSERT_EQ(r.bodies.size(), 1u) << r.note.toStdString();
    EXPECT_TRUE(BRepCheck_Analyzer(r.bodies[0].shape).IsValid());
    EXPECT_NEAR(volumeOf(r.bodies[0].shape), M_PI * 16 * 10, 1e-6 * M_PI * 160) << ratio;
  }
  // A whole sphere and a whole torus, each one face without loops.
  {
    SabModel m;
    test::sabSolid(m, test::sabSphereFaces(m, {1, 2, 3}, 5));
    const Read r = read(m.write());
    ASSERT_EQ(r.bodies.size(), 1u) << r.note.toStdString();
    EXPECT_NEAR(volumeOf(r.bodies[0].shape), 4.0 / 3.0 * M_PI * 125, 1e-4 * 523.6);
  }
  {
    SabModel m;
    test::sabSolid(m, {m.face(m.torus({0, 0, 0}, {0, 0, 1}, 10, 2, {1, 0, 0}), false, {})});
    const Read r = read(m.write());
    ASSERT_EQ(r.bodies.size(), 1u) << r.note.toStdString();
    EXPECT_NEAR(volumeOf(r.bodies[0].shape), 2 * M_PI * M_PI * 10 * 4, 1e-4 * 789.6);
  }
}

// The orientation a single face comes out with, and its surface.
TopoDS_Face singleFace(const std::function<std::int64_t(SabModel&)>& surface, bool reversed,
                       bool equator = false) {
  SabModel m;
  std::vector<std::vector<SabCoedge>> loops;
  if (equator) {
    const std::int64_t v = m.vertex({5, 0, 0});
    loops.push_back({{m.edge(v, v, m.ellipse({0, 0, 0}, {0, 0, 1}, {5, 0, 0}, 1.0))}});
  }
  const std::int64_t body = test::sabSolid(m, {m.face(surface(m), reversed, loops)});
  Blob blob(m.write());
  const TopoDS_Shape shape = blob.body(body);
  TopExp_Explorer faces(shape, TopAbs_FACE);
  return faces.More() ? TopoDS::Face(faces.Current()) : TopoDS_Face();
}

TEST(SabBodies, SignsOfRadiusAndCosineTurnTheFace) {
  const auto negativeSphere = [](SabModel& m) { return m.sphere({0, 0, 0}, -5, {1, 0, 0}, {0, 0, 1}); };
  // A half sphere: healing turns a whole one outward whatever its records say.
  const TopoDS_Face inward = singleFace(negativeSphere, false, true);
  ASSERT_FALSE(inward.IsNull());
  EXPECT_EQ(inward.Orientation(), TopAbs_REVERSED);
  ASSERT_EQ(BRepAdaptor_Surface(inward).GetType(), GeomAbs_Sphere);
  EXPECT_DOUBLE_EQ(BRepAdaptor_Surface(inward).Sphere().Radius(), 5.0);
  EXPECT_EQ(singleFace(negativeSphere, true, true).Orientation(), TopAbs_FORWARD);

  const auto cylinder = [](double cosine) {
    return [cosine](SabModel& m) { return m.cone({0, 0, 0}, {0, 0, 1}, {3, 4, 0}, 1.0, 0.0, cosine); };
  };
  const TopoDS_Face outward = singleFace(cylinder(1.0), false);
  ASSERT_FALSE(outward.IsNull());
  EXPECT_EQ(outward.Orientation(), TopAbs_FORWARD);
  ASSERT_EQ(BRepAdaptor_Surface(outward).GetType(), GeomAbs_Cylinder);
  EXPECT_DOUBLE_EQ(BRepAdaptor_Surface(outward).Cylinder().Radius(), 5.0);
  EXPECT_EQ(singleFace(cylinder(-1.0), false).Orientation(), TopAbs_REVERSED);

  // A u direction along the normal: the plane stands on root point and normal alone.
  const TopoDS_Face plane = singleFace(
      [](SabModel& m) {
        return m.plane({0, 0, 7}, {0, 0, 2}, {0, 0, 1});
      },
      false);
  ASSERT_FALSE(plane.IsNull());
  ASSERT_EQ(BRepAdaptor_Surface(plane).GetType(), GeomAbs_Plane);
  const gp_Pln pln = BRepAdaptor_Surface(plane).Plane();
  EXPECT_TRUE(pln.Axis().Direction().IsEqual(gp::DZ(), 1e-12));
  EXPECT_NEAR(pln.Location().Z(), 7.0, 1e-12);
}

// A planar polygon's boundary edges, counter-clockwise in z = height.
std::vector<SabCoedge> polygon(SabModel& m, const std::vector<std::array<double, 2>>& corners,
                               double height = 0) {
  std::vector<std::int64_t> v;
  for (const auto& c : corners) v.push_back(m.vertex({c[0], c[1], height}));
  std::vector<SabCoedge> loop;
  for (std::size_t i = 0; i < v.size(); ++i) loop.push_back({m.splineLineEdge(v[i], v[(i + 1) % v.size()])});
  return loop;
}

std::vector<SabCoedge> reversedLoop(std::vector<SabCoedge> loop) {
  std::reverse(loop.begin(), loop.end());
  for (SabCoedge& c : loop) c.reversed = !c.reversed;
  return loop;
}

// The box around what the face's surface spans.
Bnd_Box surfaceBox(const TopoDS_Face& face) {
  Bnd_Box box;
  BndLib_AddSurface::Add(GeomAdaptor_Surface(BRep_Tool::Surface(face)), 0.0, box);
  return box;
}

TEST(SabBodies, SplineFacesAreFilledFromTheirLongestLoop) {
  const std::vector<std::array<double, 2>> hexagon = {{0, 0}, {10, 0}, {15, 8}, {10, 16}, {0, 16}, {-5, 8}};
  const std::vector<std::array<double, 2>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<std::array<double, 2>> hole = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
  const std::vector<std::array<double, 2>> pentagonHole = {{3, 3}, {7, 3}, {8, 5}, {5, 7}, {2, 5}};
  const struct {
    const char* what;
    std::vector<std::array<double, 2>> outer, inner;
    double area;     // of the face
    double spanned;  // x extent of the filled surface: which loop it was filled from
  } cases[] = {
      {"6 and 4: the outer six", hexagon, hole, 240.0 - 4.0, 20.0},
      {"4 and 4: the first", square, hole, 100.0 - 4.0, 10.0},
      {"4 and 5: the longer second", square, pentagonHole, -1.0, 6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SabModel m;
    const auto outer = polygon(m, c.outer);
    const auto inner = reversedLoop(polygon(m, c.inner));
    const std::int64_t face = m.face(m.splineSurface(), false, {outer, inner});
    const std::int64_t body = test::sabSolid(m, {face});
    Blob blob(m.write());
    const TopoDS_Shape shape = blob.body(body);
    EXPECT_EQ(blob.context->rebuiltFaces, 1);
    EXPECT_EQ(
        blob.context->skipped,
        QStringList{QStringLiteral("Spline-Flächen (Verrundungen u. a.) aus ihren Randkurven aufgebaut")});
    TopExp_Explorer faces(shape, TopAbs_FACE);
    ASSERT_TRUE(faces.More());
    const TopoDS_Face built = TopoDS::Face(faces.Current());
    EXPECT_EQ(count(built, TopAbs_WIRE), 2);
    double x0, y0, z0, x1, y1, z1;
    surfaceBox(built).Get(x0, y0, z0, x1, y1, z1);
    // A filling reaches a little beyond its boundary.
    EXPECT_NEAR(x1 - x0, c.spanned, 0.15 * c.spanned);
    EXPECT_NEAR(z1 - z0, 0.0, 1e-3);
    if (c.area > 0) {
      EXPECT_NEAR(areaOf(built), c.area, 1e-3 * c.area);
    }
    // Every edge got its curve on the filled surface.
    for (TopExp_Explorer e(built, TopAbs_EDGE); e.More(); e.Next()) {
      double f, l;
      EXPECT_FALSE(BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), built, f, l).IsNull());
    }
  }
}

TEST(SabBodies, BoxWithSplineTopKeepsItsVolume) {
  SabModel m;
  test::sabSolid(m, test::sabBoxFaces(m, {0, 0, 0}, {20, 30, 40}, true));
  test::sabSolid(m, test::sabBoxFaces(m, {50, 0, 0}, {10, 10, 10}, true));
  const Read r = read(m.write());
  ASSERT_EQ(r.bodies.size(), 2u) << r.note.toStdString();
  EXPECT_EQ(r.note, QStringLiteral("Spline-Flächen (Verrundungen u. a.) aus ihren Randkurven aufgebaut"));
  EXPECT_TRUE(BRepCheck_Analyzer(r.bodies[0].shape).IsValid());
  EXPECT_EQ(count(r.bodies[0].shape, TopAbs_SOLID), 1);
  EXPECT_EQ(count(r.bodies[0].shape, TopAbs_FACE), 6);
  EXPECT_NEAR(volumeOf(r.bodies[0].shape), 24000.0, 1e-4 * 24000.0);
  EXPECT_NEAR(volumeOf(r.bodies[1].shape), 1000.0, 1e-4 * 1000.0);
}

TEST(SabBodies, LeftOutFacesAndBodiesAreNotedOnce) {
  SabModel m;
  // Body 1: a box whose bottom and top have no surface (2 of 6 faces left out).
  auto box = test::sabBoxFaces(m, {0, 0, 0}, {1, 1, 1});
  m[box[0]].values[7].integer = -1;
  m[box[1]].values[7].integer = -1;
  test::sabSolid(m, box);
  // Body 2 fails as a whole: its lump record is cut short.
  const std::int64_t shortLump = m.add("lump");
  const auto failingBody = [&] { m[m.add("body")].pointer(shortLump).pointer(-1).pointer(-1); };
  failingBody();
  // Body 3: three squares, one without surface.
  std::vector<std::int64_t> squares;
  for (int i = 0; i < 3; ++i) {
    const auto face = test::sabSquareFaces(m, {10.0 * i, 5, 0}, 2);
    squares.insert(squares.end(), face.begin(), face.end());
  }
  m[squares[2]].values[7].integer = -1;
  test::sabSolid(m, squares);
  // Body 4 fails like body 2.
  failingBody();
  // Body 5: one whole square (3 of 10 faces left out in all).
  test::sabSolid(m, test::sabSquareFaces(m, {5, 5, 5}, 1));

  const Read r = read(m.write());
  ASSERT_EQ(r.bodies.size(), 3u);
  EXPECT_EQ(r.bodies[0].name, QStringLiteral("Körper 1"));
  EXPECT_EQ(r.bodies[1].name, QStringLiteral("Körper 2"));
  EXPECT_EQ(r.bodies[2].name, QStringLiteral("Körper 3"));
  EXPECT_EQ(count(r.bodies[0].shape, TopAbs_FACE), 4);
  EXPECT_EQ(count(r.bodies[1].shape, TopAbs_FACE), 2);
  EXPECT_EQ(r.note, QStringLiteral("Fläche ausgelassen: Fläche ohne Geometrie; Körper ausgelassen: Datensatz "
                                   "lump zu kurz; 3 von 10 Flächen ausgelassen"));
}

// A box whose faces share no edge or vertex records, as if written face by
// face: only sewing joins them into one closed shell.
std::vector<std::int64_t> looseBoxFaces(SabModel& m, const SabXyz& origin, const SabXyz& size) {
  std::vector<std::int64_t> faces;
  for (std::size_t i = 0; i < 6; ++i) faces.push_back(test::sabBoxFaces(m, origin, size)[i]);
  return faces;
}

int distinctEdges(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  return edges.Extent();
}

TEST(SabBodies, LaterBodiesAreSewnOnceAFaceWasLeftOut) {
  for (const bool skipFirst : {true, false}) {
    SCOPED_TRACE(skipFirst ? "first body lost a face" : "first body whole");
    SabModel m;
    auto first = test::sabBoxFaces(m, {0, 0, 0}, {1, 1, 1});
    if (skipFirst) m[first[0]].values[7].integer = -1;
    test::sabSolid(m, first);
    test::sabSolid(m, looseBoxFaces(m, {10, 0, 0}, {20, 30, 40}));
    const Read r = read(m.write());
    ASSERT_EQ(r.bodies.size(), 2u) << r.note.toStdString();
    const TopoDS_Shape& second = r.bodies[1].shape;
    EXPECT_NEAR(volumeOf(second), 24000.0, 1e-4 * 24000.0);
    // Sewn, the box's twelve edges are shared by its faces; unsewn, each face
    // keeps its own four.
    EXPECT_EQ(distinctEdges(second), skipFirst ? 12 : 24);
    if (skipFirst) {
      EXPECT_EQ(count(second, TopAbs_SOLID), 1);
      EXPECT_TRUE(BRepCheck_Analyzer(second).IsValid());
      TopExp_Explorer shell(second, TopAbs_SHELL);
      ASSERT_TRUE(shell.More());
      EXPECT_TRUE(BRep_Tool::IsClosed(shell.Current()));
    }
  }
}

TEST(SabBodies, ReversedCoedgeEntersItsWireReversed) {
  // A square in z = 0 whose loop runs counter-clockwise; its first and third
  // edges are stored running the other way and are used reversed.
  SabModel m;
  const std::int64_t v[4] = {m.vertex({0, 0, 0}), m.vertex({2, 0, 0}), m.vertex({2, 2, 0}),
                             m.vertex({0, 2, 0})};
  const std::int64_t backward0 = m.lineEdge(v[1], v[0]);
  const std::int64_t forward1 = m.lineEdge(v[1], v[2]);
  const std::int64_t backward2 = m.lineEdge(v[3], v[2]);
  const std::int64_t forward3 = m.lineEdge(v[3], v[0]);
  const std::int64_t body =
      test::sabSolid(m, {m.face(m.plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), false,
                                {{{backward0, true}, {forward1}, {backward2, true}, {forward3}}})});
  Blob blob(m.write());
  const TopoDS_Shape shape = blob.body(body);
  TopExp_Explorer faces(shape, TopAbs_FACE);
  ASSERT_TRUE(faces.More());
  const TopoDS_Face face = TopoDS::Face(faces.Current());
  EXPECT_TRUE(BRepCheck_Analyzer(face).IsValid());
  EXPECT_NEAR(areaOf(face), 4.0, 1e-9);
  // Walked in order, each edge ends where the next begins, and the stored
  // directions come out as used: reversed, forward, reversed, forward.
  std::vector<TopoDS_Edge> edges;
  for (TopoDS_Iterator wires(face); wires.More(); wires.Next())
    for (TopoDS_Iterator e(wires.Value()); e.More(); e.Next()) edges.push_back(TopoDS::Edge(e.Value()));
  ASSERT_EQ(edges.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(edges[i].Orientation(), i % 2 == 0 ? TopAbs_REVERSED : TopAbs_FORWARD) << i;
    EXPECT_TRUE(TopExp::LastVertex(edges[i], true).IsSame(TopExp::FirstVertex(edges[(i + 1) % 4], true)))
        << i;
  }
  // Counter-clockwise about the face's normal +z: the face faces up.
  BRepAdaptor_Surface surface(face);
  gp_Pnt p;
  gp_Vec du, dv;
  surface.D1(1, 1, p, du, dv);
  const gp_Vec normal = face.Orientation() == TopAbs_REVERSED ? dv.Crossed(du) : du.Crossed(dv);
  EXPECT_GT(normal.Z(), 0.0);
}

TEST(SabBodies, ChainsEndAtRepeatsAndEmptyBodiesAreNull) {
  SabModel m;
  auto faces = test::sabBoxFaces(m, {0, 0, 0}, {1, 1, 1});
  const std::int64_t body = test::sabSolid(m, faces);
  // The last face points back to the second.
  m[faces.back()].values[3].integer = faces[1];
  const std::int64_t empty = m.body({m.lump({m.shell({})})});
  Blob blob(m.write());
  EXPECT_EQ(count(blob.body(body), TopAbs_FACE), 6);
  EXPECT_EQ(blob.context->totalFaces, 6);
  EXPECT_TRUE(blob.body(empty).IsNull());
}

TEST(SabBodies, BadBlobsGiveTheirReasonAndNoBody) {
  const QByteArray box = [] {
    SabModel m;
    test::sabSolid(m, test::sabBoxFaces(m, {0, 0, 0}, {1, 1, 1}));
    return m.write();
  }();
  const struct {
    const char* what;
    QByteArray blob;
    QString note;
  } cases[] = {
      {"31 bytes", box.left(31), QStringLiteral("Zu kurz für SAB")},
      // Before the end marker, a tag of 17 bytes.
      {"unknown tag", box.left(box.size() - 17) + QByteArray(1, '\x18') + box.right(17),
       QStringLiteral("Unbekanntes SAB-Tag 24")},
      {"no body record", SabWriter().finish(), QStringLiteral("Keine Volumenkörper gefunden")},
  };
  for (const auto& c : cases) {
    const Read r = read(c.blob);
    EXPECT_TRUE(r.bodies.empty()) << c.what;
    EXPECT_EQ(r.note, c.note) << c.what;
  }
}

TEST(SabBodies, SplineFaceOfTooManyEdgesIsLeftOut) {
  SabModel m;
  std::vector<std::array<double, 2>> corners;
  for (int i = 0; i <= kSabMaxFillingEdges; ++i) {
    const double angle = 2 * M_PI * i / (kSabMaxFillingEdges + 1);
    corners.push_back({10 * std::cos(angle), 10 * std::sin(angle)});
  }
  test::sabSolid(m, {m.face(m.splineSurface(), false, {polygon(m, corners)})});
  const Read r = read(m.write());
  EXPECT_TRUE(r.bodies.empty());
  EXPECT_EQ(r.skipped,
            QStringList({QStringLiteral("Fläche ausgelassen: Spline-Fläche mit mehr als 64 Randkanten"),
                         QStringLiteral("1 von 1 Flächen ausgelassen")}));
}

}  // namespace
}  // namespace tvk::io
