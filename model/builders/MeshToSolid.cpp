#include "model/builders/MeshToSolid.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeFix_Shell.hxx>
#include <ShapeFix_Solid.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLocale>

#include "io/BoundedMesh.h"
#include "model/ShapeOps.h"

namespace tvk::model {

namespace {

using WeldKey = std::array<std::int64_t, 3>;

// What building a solid takes per triangle at the most: about 5 KB on meshes
// of 100 000 to 500 000 triangles (welding maps, a face with its wire and
// three edges, the shell repair's maps).
constexpr std::int64_t kBytesPerSolidTriangle = 5 * 1024;
// How often, in triangles, the caller hears of the progress.
constexpr std::size_t kProgressStep = 4096;

QString tooManyTriangles(std::int64_t triangles) {
  const QLocale german(QLocale::German, QLocale::Germany);
  return QStringLiteral(
             "Netz zu groß für einen Volumenkörper: %1 Dreiecke, höchstens %2 – bitte das Netz vorher "
             "vereinfachen")
      .arg(german.toString(qint64(triangles)), german.toString(qint64(meshToSolidLimit())));
}

// Welding and the smallest triangle scale with the mesh: a millionth of a
// micrometre on a 10 mm part, never below the kernel's reach.
double weldTolerance(const std::vector<gp_Pnt>& points) {
  double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()};
  double hi[3] = {-lo[0], -lo[1], -lo[2]};
  bool any = false;
  for (const gp_Pnt& p : points) {
    const double c[3] = {p.X(), p.Y(), p.Z()};
    // A broken coordinate must not blow the cells up for all the others.
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], c[i]);
      hi[i] = std::max(hi[i], c[i]);
    }
    any = true;
  }
  const double diagonal =
      any ? std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                      (hi[2] - lo[2]) * (hi[2] - lo[2]))
          : 0.0;
  return std::max(1e-7 * diagonal, 1e-9);
}

// The weld cell of one coordinate, rounded half away from zero; clamped so
// that a far or broken coordinate still gives a defined key.
std::int64_t cellOf(double value, double tol) {
  const double q = std::round(value / tol);
  if (std::isnan(q)) return 0;
  return static_cast<std::int64_t>(std::clamp(q, -4e18, 4e18));
}

struct Welded {
  std::vector<gp_Pnt> points;
  std::vector<int> remap;  // input index → welded index
};

Welded weld(const std::vector<gp_Pnt>& input, double tol) {
  Welded w;
  w.remap.reserve(input.size());
  std::map<WeldKey, int> cells;
  for (const gp_Pnt& p : input) {
    const WeldKey key{cellOf(p.X(), tol), cellOf(p.Y(), tol), cellOf(p.Z(), tol)};
    const auto [it, added] = cells.try_emplace(key, static_cast<int>(w.points.size()));
    if (added) w.points.push_back(p);
    w.remap.push_back(it->second);
  }
  return w;
}

// Sides used by anything but exactly two triangles: holes, and the
// non-manifold sides where three or more triangles meet. A triangle that
// welding collapsed onto a line runs along its one remaining side there and
// back, so it counts nothing; counted, it would open every meshed sphere at
// its poles.
int countOpenEdges(const std::vector<MeshTriangle>& triangles, const std::vector<int>& remap) {
  std::map<std::pair<int, int>, int> sides;
  for (const MeshTriangle& t : triangles) {
    const int c[3] = {remap[t[0]], remap[t[1]], remap[t[2]]};
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
    for (int s = 0; s < 3; ++s) {
      const int a = c[s], b = c[(s + 1) % 3];
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  }
  return static_cast<int>(
      std::count_if(sides.begin(), sides.end(), [](const auto& s) { return s.second != 2; }));
}

// The piece of each triangle: triangles sharing a corner belong together.
std::vector<int> pieceOfTriangle(const std::vector<MeshTriangle>& triangles, const Welded& w, int& pieces) {
  std::vector<int> parent(w.points.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
  const auto root = [&](int v) {
    while (parent[std::size_t(v)] != v)
      v = parent[std::size_t(v)] = parent[std::size_t(parent[std::size_t(v)])];
    return v;
  };
  for (const MeshTriangle& t : triangles)
    for (int s = 1; s < 3; ++s) parent[std::size_t(root(w.remap[t[s]]))] = root(w.remap[t[0]]);
  std::vector<int> number(w.points.size(), -1), piece(triangles.size());
  pieces = 0;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    int& n = number[std::size_t(root(w.remap[triangles[i][0]]))];
    if (n < 0) n = pieces++;
    piece[i] = n;
  }
  return piece;
}

// Every side used once in each direction: the faces agree on their
// orientation.
bool consistent(const std::vector<MeshTriangle>& triangles, const Welded& w) {
  std::vector<std::pair<int, int>> sides;
  sides.reserve(triangles.size() * 3);
  for (const MeshTriangle& t : triangles) {
    const int c[3] = {w.remap[t[0]], w.remap[t[1]], w.remap[t[2]]};
    for (int s = 0; s < 3; ++s) sides.emplace_back(c[s], c[(s + 1) % 3]);
  }
  std::sort(sides.begin(), sides.end());
  if (std::adjacent_find(sides.begin(), sides.end()) != sides.end()) return false;
  for (const auto& [a, b] : sides)
    if (!std::binary_search(sides.begin(), sides.end(), std::pair<int, int>(b, a))) return false;
  return true;
}

// A solid of the shells in `shells` (a shell or a compound of shells).
TopoDS_Shape closedSolid(const TopoDS_Shape& shells, bool unify, double tol, bool repair = true) {
  BRep_Builder builder;
  TopoDS_Solid solid;
  builder.MakeSolid(solid);
  for (TopExp_Explorer e(shells, TopAbs_SHELL); e.More(); e.Next()) builder.Add(solid, e.Current());
  TopoDS_Shape repaired = solid;
  if (repair) {
    ShapeFix_Solid fixSolid(solid);
    fixSolid.FixShellMode() = 0;  // the shell was repaired just before
    fixSolid.Perform();
    repaired = fixSolid.Solid();
  }
  if (!unify) return repaired;
  ShapeUpgrade_UnifySameDomain merge(repaired, Standard_True, Standard_True, Standard_False);
  merge.SetLinearTolerance(10 * tol);
  merge.SetAngularTolerance(1e-6);
  merge.Build();
  return merge.Shape();
}

// One solid with all cavities when the mesh has one outer piece; a compound
// of solids when it has several and no cavity; null otherwise (which cavity
// belongs to which piece is left to the repair).
TopoDS_Shape piecewiseSolid(const std::vector<MeshTriangle>& triangles, const Welded& w,
                            const std::vector<TopoDS_Face>& faces, bool unify, double tol) {
  int pieces = 0;
  const std::vector<int> piece = pieceOfTriangle(triangles, w, pieces);
  BRep_Builder builder;
  std::vector<TopoDS_Shell> shells(static_cast<std::size_t>(pieces));
  std::vector<double> volume(static_cast<std::size_t>(pieces), 0.0);
  for (TopoDS_Shell& shell : shells) builder.MakeShell(shell);
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const int c[3] = {w.remap[triangles[i][0]], w.remap[triangles[i][1]], w.remap[triangles[i][2]]};
    volume[std::size_t(piece[i])] +=
        gp_Vec(w.points[c[0]].XYZ()).Dot(gp_Vec(w.points[c[1]].XYZ()).Crossed(gp_Vec(w.points[c[2]].XYZ())));
    builder.Add(shells[std::size_t(piece[i])], faces[i]);
  }
  const int outer = int(std::count_if(volume.begin(), volume.end(), [](double v) { return v > 0; }));
  if (outer == 0 || (outer > 1 && outer < pieces)) return {};
  TopoDS_Compound all;
  builder.MakeCompound(all);
  // The outer shell first, as a solid lists it.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t p = 0; p < shells.size(); ++p)
      if ((volume[p] > 0) == (pass == 0)) {
        shells[p].Closed(Standard_True);
        builder.Add(all, shells[p]);
      }
  if (outer == 1) return closedSolid(all, unify, tol, false);
  TopoDS_Compound solids;
  builder.MakeCompound(solids);
  for (TopExp_Explorer e(all, TopAbs_SHELL); e.More(); e.Next())
    builder.Add(solids, closedSolid(e.Current(), unify, tol, false));
  return solids;
}

}  // namespace

TopoDS_Edge meshEdge(MeshEdgeMap& edges, const std::vector<TopoDS_Vertex>& vertices, int a, int b) {
  const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
  auto it = edges.find(key);
  if (it == edges.end())
    it = edges.emplace(key, BRepBuilderAPI_MakeEdge(vertices[key.first], vertices[key.second]).Edge()).first;
  return a < b ? it->second : TopoDS::Edge(it->second.Reversed());
}

std::int64_t meshToSolidLimit() {
  return io::meshBudget() / kBytesPerSolidTriangle;
}

TopoDS_Shape meshToSolid(const std::vector<gp_Pnt>& points, const std::vector<MeshTriangle>& triangles,
                         bool unify, QString* message, const std::function<bool(int)>& proceed) {
  const auto report = [message](const QString& text) {
    if (message) *message = text;
  };
  if (triangles.empty()) {
    report(QStringLiteral("Keine Dreiecke"));
    return {};
  }
  if (std::int64_t(triangles.size()) > meshToSolidLimit()) {
    report(tooManyTriangles(std::int64_t(triangles.size())));
    return {};
  }
  const QString stopped = QStringLiteral("Umwandlung in einen Volumenkörper abgebrochen");
  // Faces take most of the time; the repairs after them the rest.
  const auto goOn = [&](std::size_t done) { return !proceed || proceed(int(done * 90 / triangles.size())); };
  if (!goOn(0)) {
    report(stopped);
    return {};
  }
  const double tol = weldTolerance(points);
  const Welded w = weld(points, tol);

  BRep_Builder builder;
  std::vector<TopoDS_Vertex> vertices(w.points.size());
  for (std::size_t i = 0; i < w.points.size(); ++i) builder.MakeVertex(vertices[i], w.points[i], tol);
  TopoDS_Shell shell;
  builder.MakeShell(shell);
  MeshEdgeMap edges;
  int faces = 0;
  std::vector<TopoDS_Face> built;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    if (i % kProgressStep == kProgressStep - 1 && !goOn(i)) {
      report(stopped);
      return {};
    }
    const MeshTriangle& t = triangles[i];
    const int a = w.remap[t[0]], b = w.remap[t[1]], c = w.remap[t[2]];
    if (a == b || b == c || c == a) continue;
    const gp_Pnt& pa = w.points[a];
    const gp_Vec n = gp_Vec(pa, w.points[b]).Crossed(gp_Vec(pa, w.points[c]));
    // Written so that a broken (not finite) normal is skipped too.
    if (!(n.Magnitude() >= tol * tol)) continue;
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    builder.Add(wire, meshEdge(edges, vertices, a, b));
    builder.Add(wire, meshEdge(edges, vertices, b, c));
    builder.Add(wire, meshEdge(edges, vertices, c, a));
    wire.Closed(Standard_True);
    // The wire runs counter-clockwise about n by construction, so the face
    // needs no inside test (which would cost ten times the rest).
    const BRepBuilderAPI_MakeFace face(gp_Pln(pa, gp_Dir(n)), wire, Standard_False);
    if (!face.IsDone()) continue;
    builder.Add(shell, face.Face());
    built.push_back(face.Face());
    ++faces;
  }
  if (faces == 0) {
    report(QStringLiteral("Keine gültigen Dreiecke"));
    return {};
  }
  const int open = countOpenEdges(triangles, w.remap);
  // A welded, closed mesh whose every face was built and whose triangles
  // agree on their orientation needs no repair: each piece is a closed
  // shell, outer where it encloses a positive volume, a cavity where the
  // volume is negative. The repair would only visit every face (minutes on
  // a smoothed voxel surface) and keeps several pieces in one shell.
  if (open == 0 && faces == int(triangles.size()) && consistent(triangles, w)) {
    if (const TopoDS_Shape solid = piecewiseSolid(triangles, w, built, unify, tol); !solid.IsNull())
      return solid;
  }
  // The faces are built clean (three straight edges on a plane); checking
  // each again would take most of the time on large meshes.
  ShapeFix_Shell fixShell(shell);
  fixShell.FixFaceMode() = 0;
  fixShell.Perform();
  const TopoDS_Shell repaired = fixShell.Shell();
  if (open > 0) {
    report(QStringLiteral(
               "Netz ist nicht geschlossen (%1 offene Kanten) – Ergebnis ist eine Fläche, kein Volumen")
               .arg(open));
    return repaired;
  }
  return closedSolid(repaired, unify, tol);
}

TopoDS_Shape remeshToSolid(const TopoDS_Shape& shape, bool unify, QString* message, int* triangleCount,
                           const std::function<bool(int)>& proceed) {
  bool complete = true;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More() && complete; e.Next()) {
    TopLoc_Location location;
    complete = !BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location).IsNull();
  }
  TopoDS_Shape source = shape;
  if (!complete) {
    Bnd_Box box;
    addToBox(shape, box);
    if (const std::optional<double> diagonal = boxDiagonal(box); diagonal && *diagonal > 0) {
      // The mesher writes into the faces it meshes; the copy keeps them from
      // the model states, the view and other threads that share this shape.
      source = BRepBuilderAPI_Copy(shape, Standard_True, Standard_True).Shape();
      const QString failure = io::meshWithinBudget(source, *diagonal / 500, 0.3);
      if (!failure.isEmpty()) {
        if (message) *message = failure;
        return {};
      }
    }
  }
  // Counted before anything is gathered: a mesh too large is refused unread.
  std::int64_t total = 0;
  for (TopExp_Explorer e(source, TopAbs_FACE); e.More(); e.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location);
    if (!mesh.IsNull()) total += mesh->NbTriangles();
  }
  if (total > meshToSolidLimit()) {
    if (message) *message = tooManyTriangles(total);
    if (triangleCount) *triangleCount = int(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
    return {};
  }

  std::vector<gp_Pnt> points;
  std::vector<MeshTriangle> triangles;
  for (TopExp_Explorer e(source, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    const gp_Trsf placement = location.Transformation();
    const int base = static_cast<int>(points.size());
    const int nodes = mesh->NbNodes();
    for (int i = 1; i <= nodes; ++i) points.push_back(mesh->Node(i).Transformed(placement));
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= mesh->NbTriangles(); ++i) {
      int n[3];
      mesh->Triangle(i).Get(n[0], n[1], n[2]);
      // Triangulations read from files are not checked by their readers.
      if (std::any_of(n, n + 3, [nodes](int k) { return k < 1 || k > nodes; })) continue;
      if (reversed) std::swap(n[1], n[2]);
      triangles.push_back({base + n[0] - 1, base + n[1] - 1, base + n[2] - 1});
    }
  }
  if (triangleCount) *triangleCount = static_cast<int>(triangles.size());
  return meshToSolid(points, triangles, unify, message, proceed);
}

}  // namespace tvk::model
