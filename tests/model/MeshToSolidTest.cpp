// Triangle meshes rebuilt as solids or shells, the mesh_solid feature, and
// conversions running on two threads at once.
#include "model/builders/MeshToSolid.h"

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <OSD.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Trsf.hxx>

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "model/LongWork.h"
#include "model/builders/Bodies.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/HangGuard.h"
#include "tests/support/MeshFixtures.h"

using namespace tvk::model;
using tvk::test::cubeMesh;
using tvk::test::Model;
using tvk::test::TriangleMesh;

namespace {

constexpr const char* kUntouched = "unberührt";

struct Outcome {
  TopoDS_Shape shape;
  QString message = QString::fromUtf8(kUntouched);
};

Outcome convert(const TriangleMesh& mesh, bool unify) {
  Outcome o;
  o.shape = meshToSolid(mesh.points, mesh.triangles, unify, &o.message);
  return o;
}

// The cube with every triangle on corners of its own, as STL files store it;
// the last copy of corner 0 moved along x by `shift` weld cells (the first
// copy fixes where the welded corner lies).
TriangleMesh unsharedCube(double shift) {
  const TriangleMesh shared = cubeMesh();
  TriangleMesh m;
  for (const MeshTriangle& t : shared.triangles) {
    const int base = static_cast<int>(m.points.size());
    for (int corner : t) m.points.push_back(shared.points[corner]);
    m.triangles.push_back({base, base + 1, base + 2});
  }
  const double cell = 1e-7 * std::sqrt(300.0);  // of the 10 mm cube's diagonal
  gp_Pnt& last = m.points[27];                  // triangle 9 is {0, 6, 2}
  last.SetX(last.X() - shift * cell);
  return m;
}

QString openMessage(int edges) {
  return QStringLiteral(
             "Netz ist nicht geschlossen (%1 offene Kanten) – Ergebnis ist eine Fläche, kein Volumen")
      .arg(edges);
}

// A face without surface that only carries the triangles, as mesh files are
// imported.
TopoDS_Shape meshFace(const TriangleMesh& mesh) {
  Handle(Poly_Triangulation) triangulation = new Poly_Triangulation(
      static_cast<int>(mesh.points.size()), static_cast<int>(mesh.triangles.size()), Standard_False);
  for (std::size_t i = 0; i < mesh.points.size(); ++i)
    triangulation->SetNode(static_cast<int>(i) + 1, mesh.points[i]);
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const MeshTriangle& t = mesh.triangles[i];
    triangulation->SetTriangle(static_cast<int>(i) + 1, Poly_Triangle(t[0] + 1, t[1] + 1, t[2] + 1));
  }
  TopoDS_Face face;
  BRep_Builder().MakeFace(face, triangulation);
  return face;
}

}  // namespace

TEST(MeshToSolid, Outcomes) {
  TriangleMesh onlyPoints = cubeMesh();
  onlyPoints.triangles.clear();

  // Corners 0 and 1 weld into one (far below a cell apart), the other
  // triangle has its corners on one line.
  TriangleMesh degenerate;
  degenerate.points = {{0, 0, 0}, {1e-12, 0, 0}, {5, 5, 0}, {10, 0, 0}, {20, 0, 0}};
  degenerate.triangles = {{0, 1, 2}, {0, 3, 4}};

  TriangleMesh holed = cubeMesh();
  holed.triangles.pop_back();

  // A fin on the cube's edge 0–1: that edge now has three triangles, and the
  // fin's two free sides one each.
  TriangleMesh finned = cubeMesh();
  finned.points.emplace_back(5, -10, -10);
  finned.triangles.push_back({0, 1, 8});

  TriangleMesh inward = cubeMesh();
  for (MeshTriangle& t : inward.triangles) std::swap(t[1], t[2]);

  struct Case {
    const char* name;
    TriangleMesh mesh;
    bool unify;
    TopAbs_ShapeEnum type;  // TopAbs_SHAPE: null result
    int faces;
    QString message;
  };
  const Case cases[] = {
      {"points without triangles", onlyPoints, true, TopAbs_SHAPE, 0, QStringLiteral("Keine Dreiecke")},
      {"every triangle degenerate", degenerate, true, TopAbs_SHAPE, 0,
       QStringLiteral("Keine gültigen Dreiecke")},
      {"closed cube merged", cubeMesh(), true, TopAbs_SOLID, 6, QString::fromUtf8(kUntouched)},
      {"closed cube kept", cubeMesh(), false, TopAbs_SOLID, 12, QString::fromUtf8(kUntouched)},
      {"normals inward: material still inside", inward, true, TopAbs_SOLID, 6, QString::fromUtf8(kUntouched)},
      {"one triangle missing, no merge", holed, true, TopAbs_SHELL, 11, openMessage(3)},
      {"an edge of three triangles", finned, true, TopAbs_SHELL, 13, openMessage(3)},
      {"unshared corners weld", unsharedCube(0.4), true, TopAbs_SOLID, 6, QString::fromUtf8(kUntouched)},
      // The loose corner leaves the sides 0–6 and 0–2 open on both faces.
      {"a corner in the next cell stays apart", unsharedCube(0.6), true, TopAbs_SHELL, 12, openMessage(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = convert(c.mesh, c.unify);
    EXPECT_EQ(o.message.toStdString(), c.message.toStdString());
    if (c.type == TopAbs_SHAPE) {
      EXPECT_TRUE(o.shape.IsNull());
      continue;
    }
    ASSERT_FALSE(o.shape.IsNull());
    const tvk::test::ShapeMeasure s = tvk::test::measure(o.shape);
    EXPECT_EQ(s.faces, c.faces);
    if (c.type == TopAbs_SOLID) {
      EXPECT_EQ(s.solids, 1);
      EXPECT_TRUE(s.valid);
      EXPECT_EQ(s.vertices, 8);
      EXPECT_NEAR(s.volume, 1000, 1e-6);
      EXPECT_TRUE(tvk::test::isInside(o.shape, gp_Pnt(5, 5, 5)));
    } else {
      EXPECT_EQ(s.solids, 0);
      EXPECT_EQ(s.shells, 1);
    }
  }
}

TEST(MeshToSolid, ConcurrentConversionsAgree) {
  const TriangleMesh sphere = tvk::test::sphereMesh(30, 60);
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-5, -5, -5), 10, 20, 30).Shape();
  struct Result {
    tvk::test::ShapeMeasure fromMesh, fromBox;
    int triangles = 0;
  };
  const auto work = [&](Result& r) {
    OSD::SetSignal(false);
    r.fromMesh = tvk::test::measure(meshToSolid(sphere.points, sphere.triangles, true, nullptr));
    r.fromBox = tvk::test::measure(remeshToSolid(box, true, nullptr, &r.triangles));
  };
  Result alone, first, second;
  work(alone);
  std::thread a(work, std::ref(first)), b(work, std::ref(second));
  a.join();
  b.join();
  for (const Result* r : {&first, &second}) {
    EXPECT_EQ(r->fromMesh.faces, alone.fromMesh.faces);
    EXPECT_EQ(r->fromMesh.volume, alone.fromMesh.volume);
    EXPECT_EQ(r->fromBox.faces, 6);
    EXPECT_EQ(r->fromBox.volume, alone.fromBox.volume);
    EXPECT_EQ(r->triangles, 12);
  }
  // The two triangles of each band quad lie in one plane and merge; the
  // polar fans stay triangles: 2 × 60 + 28 × 60 faces.
  EXPECT_EQ(alone.fromMesh.faces, 1800);
  EXPECT_TRUE(alone.fromMesh.valid);
  EXPECT_NEAR(alone.fromBox.volume, 6000, 1e-6);
  // The shared box was meshed as a copy: its own faces hold no triangles.
  for (TopExp_Explorer e(box, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    EXPECT_TRUE(BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location).IsNull());
  }
}

TEST(MeshToSolid, RemeshKeepsPlacementAndShape) {
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(100, 0, 0));
  const TopoDS_Shape placed = BRepPrimAPI_MakeSphere(10).Shape().Moved(shift);
  int triangles = 0;
  QString message;
  const TopoDS_Shape solid = remeshToSolid(placed, false, &message, &triangles);
  const tvk::test::ShapeMeasure s = tvk::test::measure(solid);
  EXPECT_TRUE(message.isEmpty());
  EXPECT_EQ(s.solids, 1);
  EXPECT_TRUE(s.valid);
  // Only the triangles the mesher fans into each pole collapse when welded;
  // they are left out without opening the mesh.
  EXPECT_LE(s.faces, triangles);
  EXPECT_GT(s.faces, triangles - 10);
  EXPECT_NEAR(s.xmin, 90, 0.05);
  EXPECT_NEAR(s.xmax, 110, 0.05);
  // Flat facets lie inside the sphere, closer than a hundredth of its volume.
  const double sphereVolume = 4.0 / 3 * M_PI * 1000;
  EXPECT_LT(s.volume, sphereVolume);
  EXPECT_GT(s.volume, 0.99 * sphereVolume);
}

TEST(MeshBodyFeature, ConvertsBodiesInPlace) {
  struct Case {
    const char* name;
    bool merge;
    const char* warning;
    int faces;
  };
  const Case cases[] = {{"merged", true, "12 Dreiecke → 6 Flächen", 6},
                        {"per triangle", false, "12 Dreiecke → 12 Flächen", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* box = m.add("box");
    const int id = box->id * 100;
    Feature* f = m.add("mesh_solid", {{"body", QJsonArray{id}}, {"merge", c.merge}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    EXPECT_EQ(f->warning, QString::fromUtf8(c.warning));
    EXPECT_EQ(m.bodyIds(), std::vector<int>{id});
    EXPECT_EQ(m.state().bodies.at(id).name, QStringLiteral("Körper 1"));
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_EQ(s.faces, c.faces);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.volume, 30000, 1e-6);
  }

  Model m;
  m.add("box");
  Feature* none = m.add("mesh_solid", {{"body", QJsonArray{}}});
  Feature* gone = m.add("mesh_solid", {{"body", QJsonArray{4711}}});
  m.build();
  EXPECT_EQ(none->error, QStringLiteral("Netzkörper (STL/OBJ) wählen"));
  EXPECT_EQ(gone->error, QStringLiteral("Netzkörper (STL/OBJ) wählen"));
}

// Stopped from outside (the window's progress dialog), the conversion fails
// its feature, the features after it are not built, and nothing of that walk
// is kept: the next recompute builds them all.
TEST(MeshBodyFeature, StoppedConversionIsNotKept) {
  Model m;
  Feature* box = m.add("box");
  const int id = box->id * 100;
  Feature* convert = m.add("mesh_solid", {{"body", QJsonArray{id}}, {"merge", true}});
  Feature* after = m.add("box");
  QStringList asked;
  {
    const tvk::model::LongWorkScope stop([&](const QString& what, int) {
      asked << what;
      return false;
    });
    m.build();
  }
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_EQ(asked.first(), QStringLiteral("Netz wird in einen Volumenkörper umgewandelt …"));
  EXPECT_EQ(convert->error, QStringLiteral("Umwandlung in einen Volumenkörper abgebrochen"));
  EXPECT_EQ(after->error, QStringLiteral("Neuberechnung abgebrochen"));
  EXPECT_TRUE(box->error.isEmpty());

  m.build();
  EXPECT_TRUE(convert->error.isEmpty()) << convert->error.toStdString();
  EXPECT_TRUE(after->error.isEmpty()) << after->error.toStdString();
  EXPECT_EQ(convert->warning, QStringLiteral("12 Dreiecke → 6 Flächen"));
  EXPECT_EQ(m.state().bodies.at(id).shape.ShapeType(), TopAbs_SOLID);
  EXPECT_EQ(m.bodyIds().size(), 2u);
}

TEST(MeshBodyFeature, ImportedMeshes) {
  TriangleMesh holed = cubeMesh();
  holed.triangles.pop_back();
  TriangleMesh collapsed;
  collapsed.points = {{0, 0, 0}, {1e-12, 0, 0}, {5, 5, 0}};
  collapsed.triangles = {{0, 1, 2}};
  // The stand-in import makes one body per mesh, ids 100, 101, 102.
  const std::vector<TriangleMesh> meshes{cubeMesh(), holed, collapsed};
  tvk::test::ExecutorOverride import(QStringLiteral("import"), [&](ExecContext& ctx) {
    for (const TriangleMesh& mesh : meshes) addBody(ctx, meshFace(mesh));
  });

  struct Case {
    const char* name;
    QJsonArray bodies;
    const char* warning;
    const char* error;
    TopAbs_ShapeEnum first;  // what body 100 holds afterwards
  };
  const std::string open = openMessage(3).toStdString();
  const Case cases[] = {
      {"closed, then open: the last body's warning", {100, 101}, open.c_str(), "", TopAbs_SOLID},
      {"open, then closed", {101, 100}, "12 Dreiecke → 6 Flächen", "", TopAbs_SOLID},
      {"a body of collapsed triangles fails the feature",
       {100, 102},
       "",
       "Keine gültigen Dreiecke",
       TopAbs_FACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("import");
    Feature* f = m.add("mesh_solid", {{"body", c.bodies}, {"merge", true}});
    m.build();
    EXPECT_EQ(f->error.toStdString(), c.error);
    EXPECT_EQ(f->warning.toStdString(), c.warning);
    EXPECT_EQ(m.state().bodies.at(100).shape.ShapeType(), c.first);
    if (c.error[0] == 0) {
      EXPECT_EQ(m.state().bodies.at(101).shape.ShapeType(), TopAbs_SHELL);
    }
  }
}

// A mesh above what the budget allows is refused at once, before anything is
// built, with its size; progress is reported and a stop request ends the work.
TEST(MeshToSolid, SizeBoundProgressAndStop) {
  const std::int64_t limit = meshToSolidLimit();
  ASSERT_GT(limit, 100'000);  // meshes of 100 000 triangles, which took 15 s, still convert
  TriangleMesh huge = cubeMesh();
  const MeshTriangle first = huge.triangles.front();
  huge.triangles.assign(std::size_t(limit + 1), first);
  const auto started = std::chrono::steady_clock::now();
  const Outcome refused = convert(huge, false);
  EXPECT_LT(std::chrono::steady_clock::now() - started, tvk::test::kHangGuard);
  EXPECT_TRUE(refused.shape.IsNull());
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(refused.message,
            QStringLiteral("Netz zu groß für einen Volumenkörper: %1 Dreiecke, höchstens %2 – "
                           "bitte das Netz vorher vereinfachen")
                .arg(german.toString(qint64(limit + 1)), german.toString(qint64(limit))));

  // A sphere of 20 000 triangles: the share done grows, and a stop ends it.
  const TriangleMesh sphere = tvk::test::sphereMesh(100, 100);
  ASSERT_GT(sphere.triangles.size(), 10'000u);
  std::vector<int> shares;
  QString message;
  EXPECT_FALSE(meshToSolid(sphere.points, sphere.triangles, false, &message, [&](int share) {
                 shares.push_back(share);
                 return true;
               }).IsNull());
  ASSERT_GE(shares.size(), 3u);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_LE(shares.back(), 100);
  int calls = 0;
  EXPECT_TRUE(meshToSolid(sphere.points, sphere.triangles, false, &message, [&](int) {
                return ++calls < 2;
              }).IsNull());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(message, QStringLiteral("Umwandlung in einen Volumenkörper abgebrochen"));
}
