/*
 * Runs Gmsh on CAD bodies and checks the path from body to mesh to loaded facets. meshWithGmsh
 * writes the body into a work directory, starts the program and yields elements, nodes and surface
 * facets; readGmshMesh is also tried alone on small hand-written files, and mapFacesToMesh must
 * find the facets of a CAD face again. The meshes are judged by geometry that has to hold for any
 * mesh, such as a closed surface, outward facets and the volume and area of the body, and the
 * mesher's failures by their exact messages.
 */
#include "sim/Meshing.h"

#include "tests/sim/SimTestSupport.h"
#include "tests/support/TetBoxMesh.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace tvk::sim {
namespace {

using test::ScopedEnv;
using test::TempDir;

// With the default density of 1 the mass is the volume of the exact CAD geometry, which serves as
// the reference for the mesh; areaOf does the same for surfaces.
double volumeOf(const TopoDS_Shape& s) {
  GProp_GProps p;
  BRepGProp::VolumeProperties(s, p);
  return p.Mass();
}

double areaOf(const TopoDS_Shape& s) {
  GProp_GProps p;
  BRepGProp::SurfaceProperties(s, p);
  return p.Mass();
}

// The element size a run chooses: the box diagonal over 25.
double autoSize(const TopoDS_Shape& s) {
  // For the 80 × 40 × 20 box the diagonal is √8400 ≈ 91.7, so the elements are about 3.7 long.
  Bnd_Box box;
  BRepBndLib::Add(s, box, Standard_True);
  return std::sqrt(box.SquareExtent()) / 25;
}

gp_Vec vec(const Vec3& v) {
  return gp_Vec(v.x, v.y, v.z);
}
gp_Pnt pnt(const Vec3& v) {
  return gp_Pnt(v.x, v.y, v.z);
}

// The length is the facet's area, and the direction follows the order of the corners, outward when
// they run counter-clockwise seen from outside. Mid-edge nodes are ignored, so a curved facet
// counts as flat.
gp_Vec areaVector(const Mesh& m, const Facet& f) {
  const gp_Vec a = vec(m.nodes[f.nodes[0]]), b = vec(m.nodes[f.nodes[1]]), c = vec(m.nodes[f.nodes[2]]);
  return 0.5 * (b - a).Crossed(c - a);
}

TopoDS_Shape boxBody() {
  return BRepPrimAPI_MakeBox(80, 40, 20).Shape();
}

TopoDS_Shape boxWithHole() {
  // The cylinder reaches from z = -5 to 25, past both sides of the 20 thick box, so the cut has no
  // coinciding end faces.
  const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(40, 20, -5), gp::DZ()), 6, 30).Shape();
  return BRepAlgoAPI_Cut(boxBody(), hole).Shape();
}

TopoDS_Shape filletedCylinder() {
  const TopoDS_Shape cyl = BRepPrimAPI_MakeCylinder(15, 30).Shape();
  BRepFilletAPI_MakeFillet fillet(cyl);
  for (TopExp_Explorer ex(cyl, TopAbs_EDGE); ex.More(); ex.Next()) {
    BRepAdaptor_Curve curve(TopoDS::Edge(ex.Current()));
    // Takes only the top circle at z = 30. The circle at the bottom lies at z = 0, and the seam of
    // the cylinder is a line.
    if (curve.GetType() == GeomAbs_Circle && curve.Value(curve.FirstParameter()).Z() > 29)
      fillet.Add(4, TopoDS::Edge(ex.Current()));
  }
  return fillet.Shape();
}

Mesh meshOrFail(const TopoDS_Shape& body, const TempDir& dir) {
  Mesh mesh;
  QString error;
  // A function that returns a value cannot use ASSERT, so a failure is recorded and the mesh comes
  // back as it is; the callers stop if it is empty.
  EXPECT_TRUE(meshWithGmsh(body, autoSize(body), dir.path(), mesh, &error)) << error.toStdString();
  return mesh;
}

TEST(SimMeshing, GmshMeshesOfKernelBodies) {
  struct Case {
    const char* name;
    TopoDS_Shape body;
    // Flat faces are met exactly up to rounding. On curved ones the flat facets cut the corners of
    // circles, which costs up to a percent or two.
    double volumeTol, areaTol;
  };
  const Case cases[] = {{"box", boxBody(), 1e-9, 1e-9},
                        {"box with hole", boxWithHole(), 0.01, 0.02},
                        {"filleted cylinder", filletedCylinder(), 0.01, 0.02}};
  // Corner pairs in the order of the mid-edge nodes: el[4 + k] lies on edge k.
  static constexpr int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Mesh mesh = meshOrFail(c.body, dir);
    ASSERT_FALSE(mesh.elements.empty());

    std::set<int> onBoundary;
    for (const Facet& f : mesh.facets) onBoundary.insert(f.nodes.begin(), f.nodes.end());
    // Interior edges are straight: their mid-edge node is the midpoint of the
    // corners (it is not when the 9th and 10th nodes of Gmsh stay unswapped).
    // Boundary edges of curved faces bulge by their sagitta only.
    int wrong = 0;
    for (const auto& el : mesh.elements)
      for (int k = 0; k < 6; ++k) {
        const gp_Pnt a = pnt(mesh.nodes[el[kEdges[k][0]]]), b = pnt(mesh.nodes[el[kEdges[k][1]]]);
        const gp_Pnt mid((a.XYZ() + b.XYZ()) / 2);
        // An edge with an end inside the body cannot lie on a curved face and must be straight. If
        // both ends are on the surface it may be curved, so a tenth of its length is allowed.
        const bool straight =
            c.volumeTol < 1e-6 || !onBoundary.count(el[kEdges[k][0]]) || !onBoundary.count(el[kEdges[k][1]]);
        const double off = mid.Distance(pnt(mesh.nodes[el[4 + k]]));
        if (off > (straight ? 1e-9 : 0.1) * a.Distance(b)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);

    // A closed surface: every corner edge belongs to exactly two facets.
    std::map<std::pair<int, int>, int> edgeUse;
    for (const Facet& f : mesh.facets)
      for (int k = 0; k < 3; ++k) {
        const int a = f.nodes[k], b = f.nodes[(k + 1) % 3];
        // Neighbouring facets run along their common edge in opposite directions; ordering the
        // pair makes both count under one key.
        ++edgeUse[{std::min(a, b), std::max(a, b)}];
      }
    for (const auto& [edge, n] : edgeUse) ASSERT_EQ(n, 2) << edge.first << "-" << edge.second;

    // Sorted by sorted corner indices, each facet naming the element face it came from.
    std::array<int, 3> last{-1, -1, -1};
    for (const Facet& f : mesh.facets) {
      std::array<int, 3> key{f.nodes[0], f.nodes[1], f.nodes[2]};
      std::sort(key.begin(), key.end());
      // The strict comparison also rules out two facets with the same corners.
      ASSERT_LT(last, key);
      last = key;
      std::array<int, 3> own;
      // Element faces are numbered from 1 to 4, the table kFaceCorners from 0.
      for (int k = 0; k < 3; ++k) own[k] = mesh.elements[f.element][kFaceCorners[f.face - 1][k]];
      std::sort(own.begin(), own.end());
      ASSERT_EQ(own, key);
    }

    // Outward orientation by the divergence theorem: V = ∮ x·n dA / 3.
    double volume = 0, area = 0;
    // Example with the box: the three faces through the origin add nothing, the face at x = 80
    // adds 80 · 800 / 3, and those at y = 40 and z = 20 add as much, together 64000. A facet
    // turned inward would subtract its share instead and lower the sum.
    for (const Facet& f : mesh.facets) {
      const gp_Vec n = areaVector(mesh, f);
      const gp_Vec centroid =
          (vec(mesh.nodes[f.nodes[0]]) + vec(mesh.nodes[f.nodes[1]]) + vec(mesh.nodes[f.nodes[2]])) / 3;
      volume += centroid.Dot(n) / 3;
      area += n.Magnitude();
    }
    EXPECT_NEAR(volume, volumeOf(c.body), c.volumeTol * volumeOf(c.body));
    EXPECT_NEAR(area, areaOf(c.body), c.areaTol * areaOf(c.body));
  }
}

// Gmsh meshes curves and surfaces on several threads in an order of their
// own; the plate with its holes came out with some nodes more or less from
// run to run, and so did its study. The same body gives the same mesh.
TEST(SimMeshing, TheSameBodyMeshesAlikeInEveryRun) {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(160, 100, 12).Shape();
  for (const auto& [x, y, r] : {std::tuple{12.0, 12.0, 4.5},
                                {148.0, 12.0, 4.5},
                                {12.0, 88.0, 4.5},
                                {148.0, 88.0, 4.5},
                                {80.0, 50.0, 15.0}})
    plate =
        BRepAlgoAPI_Cut(plate, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp::DZ()), r, 14).Shape())
            .Shape();
  std::vector<Mesh> runs;
  for (int run = 0; run < 3; ++run) {
    // A new directory for each run, so no run can pick up the files of the one before.
    TempDir dir;
    Mesh mesh;
    QString error;
    ASSERT_TRUE(meshWithGmsh(plate, 5, dir.path(), mesh, &error)) << error.toStdString();
    runs.push_back(std::move(mesh));
  }
  for (std::size_t run = 1; run < runs.size(); ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(runs[run].nodes.size(), runs[0].nodes.size());
    ASSERT_EQ(runs[run].elements, runs[0].elements);
    for (std::size_t i = 0; i < runs[0].nodes.size(); ++i) {
      const Vec3 a = runs[0].nodes[i], b = runs[run].nodes[i];
      // Compared without a tolerance: alike means the same bits, the same numbering and the same
      // order.
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "node " << i;
    }
  }
}

TEST(SimMeshing, FailuresOfTheMesher) {
  {
    SCOPED_TRACE("a sheet");
    TempDir dir;
    // A face without a solid can be meshed into triangles only, so Gmsh itself succeeds and the
    // failure comes from the absence of volume elements.
    const TopoDS_Shape sheet = BRepBuilderAPI_MakeFace(gp_Pln(), 0, 50, 0, 30).Shape();
    Mesh mesh;
    QString error;
    EXPECT_FALSE(meshWithGmsh(sheet, 5, dir.path(), mesh, &error));
    EXPECT_EQ(error, "Das Netz enthält keine Volumenelemente – ist der Körper geschlossen?");
  }
  {
    SCOPED_TRACE("a gmsh that writes nothing");
    TempDir dir, tools;
    QByteArray chatter;
    // A line has 23 characters, 2300 in all, more than the 1500 the message keeps. The running
    // numbers show that the end of the output is kept and not its start.
    for (int i = 0; i < 100; ++i) chatter += QByteArray::number(1000 + i) + " Zeile der Ausgabe\n";
    const QString fake = test::shellScript(tools, "gmsh", "cat <<'EOF'\n" + chatter + "EOF\n");
    const ScopedEnv env("TARVIK_GMSH", fake.toLocal8Bit());
    Mesh mesh;
    QString error;
    EXPECT_FALSE(meshWithGmsh(boxBody(), 10, dir.path(), mesh, &error));
    EXPECT_EQ(error, "Vernetzung fehlgeschlagen:\n" + QString::fromLatin1(chatter).right(1500));
    // The body is written before Gmsh starts, so its file exists even though the run failed.
    EXPECT_TRUE(QFile::exists(dir.file("model.brep")));
  }
  {
    SCOPED_TRACE("no gmsh");
    TempDir dir, empty;
    const ScopedEnv env("TARVIK_GMSH", std::nullopt);
    // Both ways to the program are closed, the variable and the search path, or a Gmsh installed
    // on the machine would be found.
    const ScopedEnv path("PATH", empty.path().toLocal8Bit());
    Mesh mesh;
    QString error;
    EXPECT_FALSE(meshWithGmsh(boxBody(), 10, dir.path(), mesh, &error));
    EXPECT_EQ(error, "Gmsh fehlt (gmsh gehört in den Tarvik-Ordner) – bitte Tarvik neu installieren");
  }
  {
    SCOPED_TRACE("element sizes from outside");
    TempDir dir;
    // NaN needs a case of its own, since comparisons such as h <= 0 are false for it. 0.01 is a
    // valid number but far too small for an 80 mm body.
    for (double h : {0.0, -1.0, std::nan(""), 0.01}) {
      Mesh mesh;
      QString error;
      EXPECT_FALSE(meshWithGmsh(boxBody(), h, dir.path(), mesh, &error));
      EXPECT_TRUE(error.startsWith("Elementgröße")) << error.toStdString();
      // The size is rejected before anything is written into the directory.
      EXPECT_FALSE(QFile::exists(dir.file("model.brep")));
    }
  }
}

// Node 1 to 10 of one element; the corners (0,0,0), (1,0,0), (0,1,0), (0,0,1).
const char* kNodes =
    "$Nodes\n11\n"
    "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n5 0.5 0 0\n6 0.5 0.5 0\n7 0 0.5 0\n8 0 0 0.5\n"
    "9 0 0.5 0.5\n10 0.5 0 0.5\n11 9 9 9\n$EndNodes\n";

TEST(SimMeshing, ReadsMshFiles) {
  TempDir dir;
  // An element line holds number, type, count of tags, the tags and then the nodes. Only type 11,
  // the ten-node tetrahedron, is taken; points, lines, triangles and the four-node tetrahedron of
  // type 4 are passed over. The fifth element has three tags instead of two, so its nodes start
  // one field later.
  const QByteArray file = QByteArray("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n") + kNodes +
                          "$Elements\n6\n"
                          "1 15 2 0 1 1\n"
                          "2 1 2 0 1 1 2\n"
                          "3 2 2 0 1 1 2 3\n"
                          "4 11 2 0 1 1 2 3 4 5 6 7 8 9 10\n"
                          "5 11 3 0 1 7 4 3 2 1 8 6 9 7 10 5\n"
                          "6 4 2 0 1 1 2 3 4\n"
                          "$EndElements\n";
  Mesh mesh;
  QString error;
  ASSERT_TRUE(readGmshMesh(dir.write("a.msh", file), mesh, &error)) << error.toStdString();
  EXPECT_EQ(mesh.nodes.size(), 11u);
  ASSERT_EQ(mesh.elements.size(), 2u);
  // Gmsh's ninth and tenth node change places.
  EXPECT_EQ(mesh.elements[0], (std::array<std::int32_t, 10>{0, 1, 2, 3, 4, 5, 6, 7, 9, 8}));
  // The file ends this element with nodes 10 and 5, which become indices 9 and 4 and then trade
  // places.
  EXPECT_EQ(mesh.elements[1], (std::array<std::int32_t, 10>{3, 2, 1, 0, 7, 5, 8, 6, 4, 9}));
}

TEST(SimMeshing, BrokenMshFiles) {
  TempDir dir;
  struct Case {
    QByteArray elements;
    QString error;
  };
  const Case cases[] = {
      {"$Elements\n2\n1 11 2 0 1 1 2 3 4 5 6 7 8 9 10\n2 11 2 0 1 1 2 3 4 5 6 7 8 9\n",
       "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 18)"},
      {"$Elements\n1\n1 11 2 0 1 1 2 3 4 5 6 7 8 9 99\n",
       "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 17)"},
      {"$Elements\n99999999999\n", "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 16)"},
      // A tag count near the largest int overflowed "13 + tags" and the
      // reader then indexed far past the line's fields.
      {"$Elements\n1\n1 11 2147483640 0 1 1 2 3 4 5 6 7 8 9 10\n",
       "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 17)"},
      {"$Elements\n1\n1 11 -5 0 1 1 2 3 4 5 6 7 8 9 10\n",
       "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 17)"},
      // A count that fits the whole file but not what is left of it.
      {"$Elements\n10\n1 11 2 0 1 1 2 3 4 5 6 7 8 9 10\n",
       "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 16)"},
      {"$Nodes\n1\n12 nan 0 0\n$EndNodes\n", "Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile 17)"},
      {"$Elements\n2\n1 2 2 0 1 1 2 3\n2 15 2 0 1 1\n",
       "Das Netz enthält keine Volumenelemente – ist der Körper geschlossen?"},
  };
  for (const Case& c : cases) {
    Mesh mesh;
    QString error;
    EXPECT_FALSE(readGmshMesh(dir.write("b.msh", kNodes + c.elements), mesh, &error));
    EXPECT_EQ(error, c.error);
  }
  QString untouched = "unverändert";
  Mesh mesh;
  // A file that cannot be opened returns false without touching the message, unlike broken
  // content, which sets one.
  EXPECT_FALSE(readGmshMesh(dir.file("fehlt.msh"), mesh, &untouched));
  EXPECT_EQ(untouched, "unverändert");
}

TEST(SimMeshing, FacetsOfSmallMeshes) {
  Mesh one;
  one.nodes = {{0, 0, 0},     {1, 0, 0},   {0, 1, 0},   {0, 0, 1},     {0.5, 0, 0},
               {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  one.elements = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  buildFacets(one);
  ASSERT_EQ(one.facets.size(), 4u);
  // Face 1 (corners 0, 1, 2) points to −Z, away from corner 3.
  const auto face1 =
      std::find_if(one.facets.begin(), one.facets.end(), [](const Facet& f) { return f.face == 1; });
  ASSERT_NE(face1, one.facets.end());
  // Corners 0, 2, 1 run clockwise seen from above, which turns the normal to −Z. The mid-edge
  // nodes follow the new order: 6 between 0 and 2, 5 between 2 and 1, 4 between 1 and 0.
  EXPECT_EQ(face1->nodes, (std::array<std::int32_t, 6>{0, 2, 1, 6, 5, 4}));

  // Two elements sharing a face: 6 facets, and 2 × 6 facets for a hexahedron
  // cut into six with 6 × 4 element faces.
  const Mesh cube = test::tetBoxMesh(1, 1, 1, 1, 1, 1);
  EXPECT_EQ(cube.elements.size(), 6u);
  // Of the 24 element faces 12 meet in pairs inside the cube and vanish, which leaves two
  // triangles on each of its six sides.
  EXPECT_EQ(cube.facets.size(), 12u);
}

double faceArea(const TopoDS_Shape& f) {
  return areaOf(f);
}

// Tells whether the facets can fill a face exactly. The top and bottom of the drilled box are flat
// but bounded by a circle, so they need the wider tolerance as well as the hole's wall.
bool straightEdgesOnly(const TopoDS_Shape& face) {
  for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
    if (BRepAdaptor_Curve(TopoDS::Edge(ex.Current())).GetType() != GeomAbs_Line) return false;
  return true;
}

TEST(SimMeshing, LoadFacesOnTheGmshMesh) {
  TempDir dir;
  const TopoDS_Shape body = boxWithHole();
  const Mesh mesh = meshOrFail(body, dir);
  ASSERT_FALSE(mesh.facets.empty());
  // Counts how often each facet is claimed. One claim for each at the end means that the faces
  // divide the surface with no gap and no overlap.
  std::vector<int> taken(mesh.facets.size(), 0);
  int faceCount = 0;
  for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next(), ++faceCount) {
    const TopoDS_Shape face = ex.Current();
    const std::vector<int> found = mapFacesToMesh(mesh, {face});
    ASSERT_FALSE(found.empty()) << "face " << faceCount << " type "
                                << BRepAdaptor_Surface(TopoDS::Face(face)).GetType();
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    double area = 0;
    for (int i : found) {
      ++taken[i];
      area += areaVector(mesh, mesh.facets[i]).Magnitude();
      for (int k = 0; k < 3; ++k) {
        // Only the corners are measured, against the exact CAD face; in this mesh they lie on it
        // even where the face is curved.
        BRepExtrema_DistShapeShape dist(
            BRepBuilderAPI_MakeVertex(pnt(mesh.nodes[mesh.facets[i].nodes[k]])).Vertex(), face);
        ASSERT_LT(dist.Value(), 1e-6);
      }
    }
    const double tol = straightEdgesOnly(face) ? 1e-9 : 0.01;
    EXPECT_NEAR(area, faceArea(face), tol * faceArea(face)) << "face " << faceCount;
    // An edge in the list is ignored.
    TopExp_Explorer edge(face, TopAbs_EDGE);
    EXPECT_EQ(mapFacesToMesh(mesh, {edge.Current(), face}), found);
    EXPECT_TRUE(mapFacesToMesh(mesh, {edge.Current()}).empty());
  }
  // Six sides of the box and the wall of the hole.
  EXPECT_EQ(faceCount, 7);
  for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], 1) << "facet " << i;
}

// A slab 0.3 mm thick under a 100 mm face, tilted by 30° so that the box of
// its top face holds the side walls' facets: the tolerance (about 0.14 mm)
// reaches the side facets, whose centroids lie 0.1 mm below the top; they
// face sideways and must stay off the top face.
TEST(SimMeshing, LoadFacesDoNotLeakOntoSideWalls) {
  gp_Trsf tilt;
  tilt.SetRotation(gp::OX(), M_PI / 6);
  const TopoDS_Shape slab =
      BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(100, 100, 0.3).Shape(), tilt).Shape();
  Mesh mesh = test::tetBoxMesh(100, 100, 0.3, 20, 20, 1);
  std::vector<int> expected;
  for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
    bool onTop = true;
    for (int k = 0; k < 6; ++k)
      onTop = onTop && std::abs(mesh.nodes[mesh.facets[i].nodes[k]].z - 0.3) < 1e-12;
    if (onTop) expected.push_back(static_cast<int>(i));
  }
  // 20 × 20 cells with two triangles each.
  EXPECT_EQ(expected.size(), 800u);
  for (Vec3& v : mesh.nodes) {
    // The mesh gets the same rotation as the CAD slab, so the two still coincide.
    const gp_Pnt p = pnt(v).Transformed(tilt);
    v = {p.X(), p.Y(), p.Z()};
  }
  const gp_Dir up = gp::DZ().Transformed(tilt);
  TopoDS_Shape top;
  for (TopExp_Explorer ex(slab, TopAbs_FACE); ex.More(); ex.Next()) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(ex.Current(), props);
    // The tilt axis passes through the origin, so heights along `up` stay as they were: the centre
    // of the top face is at 0.3, those of the side walls at 0.15 and that of the bottom at 0.
    if (gp_Vec(props.CentreOfMass().XYZ()).Dot(up) > 0.29) top = ex.Current();
  }
  ASSERT_FALSE(top.IsNull());
  EXPECT_EQ(mapFacesToMesh(mesh, {top}), expected);
}

}  // namespace
}  // namespace tvk::sim
