// The result body of a topology optimisation: solid cells, contact repair,
// the closed boundary mesh on the grid nodes, smoothing and the solid.
#include "sim/TopOptSimp.h"

#include "model/builders/MeshToSolid.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>

namespace tvk::sim {

namespace {

// Filling one cell can create a new contact beside it, so the sweep repeats until nothing changes,
// at most this many times.
constexpr int kRepairPasses = 6;
constexpr int kSmoothRounds = 8;

// The four grid nodes of each face of cell (i, j, k), counter-clockwise seen
// from outside, in the order −x, +x, −y, +y, −z, +z.
constexpr int kFaceCorners[6][4][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
// Uses the face order of kFaceCorners; one index f addresses both tables.
constexpr int kFaceNeighbour[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

}  // namespace

// Gives each grid node at most one vertex, created on first use, so faces that meet there share it
// and the surface comes out welded. vertexOfNode must start at −1 throughout. Node i = 2 with x0 =
// 10 and cell size 0.5 lies at x = 11.
std::int32_t surfaceVertex(std::vector<std::int32_t>& vertexOfNode,
                           std::vector<std::array<double, 3>>& positions, const TopOptGrid& grid, int i,
                           int j, int k) {
  std::int32_t& v = vertexOfNode[std::size_t(grid.node(i, j, k))];
  if (v < 0) {
    v = std::int32_t(positions.size());
    const double h = grid.cellSize;
    positions.push_back({grid.x0 + i * h, grid.y0 + j * h, grid.z0 + k * h});
  }
  return v;
}

// Slides a 2×2×2 window over the grid and fills cells in place, so later windows already see
// earlier fills. Material is only added, never removed.
void repairContacts(const TopOptGrid& g, std::vector<std::uint8_t>& solid) {
  const auto at = [&](int i, int j, int k) -> bool {
    return i >= 0 && j >= 0 && k >= 0 && i < g.nx && j < g.ny && k < g.nz &&
           solid[std::size_t(g.cell(i, j, k))];
  };
  const auto set = [&](int i, int j, int k) {
    if (i >= 0 && j >= 0 && k >= 0 && i < g.nx && j < g.ny && k < g.nz)
      solid[std::size_t(g.cell(i, j, k))] = 1;
  };
  for (int pass = 0; pass < kRepairPasses; ++pass) {
    bool changed = false;
    // Starting at −1 lets the window hang over the low border; at reads cells outside the grid as
    // empty.
    for (int k0 = -1; k0 < g.nz; ++k0)
      for (int j0 = -1; j0 < g.ny; ++j0)
        for (int i0 = -1; i0 < g.nx; ++i0) {
          const int lo[3] = {i0, j0, k0};
          // Squares: across each axis, both slices of the window.
          for (int axis = 0; axis < 3; ++axis) {
            // The two axes spanning the square: y and z for axis 0, x and z for axis 1, x and y
            // for axis 2.
            const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
            for (int slice = 0; slice < 2; ++slice) {
              const auto cellAt = [&](int du, int dv) {
                std::array<int, 3> c{lo[0], lo[1], lo[2]};
                c[std::size_t(axis)] += slice;
                c[std::size_t(u)] += du;
                c[std::size_t(v)] += dv;
                return c;
              };
              // P and Q form one diagonal of the square, R and S the other. If only one diagonal
              // is solid, its cells touch along an edge alone; filling one cell of the other
              // diagonal joins both through faces.
              const auto P = cellAt(0, 0), Q = cellAt(1, 1), R = cellAt(0, 1), S = cellAt(1, 0);
              const bool p = at(P[0], P[1], P[2]), q = at(Q[0], Q[1], Q[2]), r = at(R[0], R[1], R[2]),
                         s = at(S[0], S[1], S[2]);
              // A cell outside the grid is never set, so only a real change counts.
              if (p && q && !r && !s) {
                set(R[0], R[1], R[2]);
                changed = changed || at(R[0], R[1], R[2]);
              } else if (r && s && !p && !q) {
                set(P[0], P[1], P[2]);
                changed = changed || at(P[0], P[1], P[2]);
              }
            }
          }
          // Corners: two solid cells at opposite corners of the window.
          int count = 0;
          // Counted after the squares were treated, so their fills are included. A third solid
          // cell in the window rules the corner case out.
          for (int c = 0; c < 8; ++c) count += at(i0 + (c & 1), j0 + ((c >> 1) & 1), k0 + (c >> 2));
          if (count != 2) continue;
          const int i1 = i0 + 1, j1 = j0 + 1, k1 = k0 + 1;
          // Tests one body diagonal, with one cell in the lower layer and the other in the upper;
          // the four calls below cover all four diagonals.
          const auto pair = [&](int ai, int aj, int bi, int bj) { return at(ai, aj, k0) && at(bi, bj, k1); };
          int si = 0, sj = 0;
          bool hit = true;
          if (pair(i0, j0, i1, j1)) {
            si = i1;
            sj = j0;
          } else if (pair(i1, j0, i0, j1)) {
            si = i0;
            sj = j0;
          } else if (pair(i0, j1, i1, j0)) {
            si = i1;
            sj = j1;
          } else if (pair(i1, j1, i0, j0)) {
            si = i0;
            sj = j1;
          } else {
            hit = false;
          }
          // The filled cell shares a face with the lower cell but only an edge with the upper one.
          // That remaining contact is left to the square test of a later window or pass.
          if (hit) {
            set(si, sj, k0);
            changed = changed || at(si, sj, k0);
          }
        }
    if (!changed) break;
  }
}

// Takes solid by value because the repair changes it; the caller's cells stay as they were.
VoxelSurface voxelSurface(const TopOptGrid& g, std::vector<std::uint8_t> solid, bool smooth) {
  repairContacts(g, solid);
  VoxelSurface surface;
  std::vector<std::int32_t> vertexOfNode(std::size_t(g.nodeCount()), -1);
  for (int k = 0; k < g.nz; ++k)
    for (int j = 0; j < g.ny; ++j)
      for (int i = 0; i < g.nx; ++i) {
        if (!solid[std::size_t(g.cell(i, j, k))]) continue;
        for (int f = 0; f < 6; ++f) {
          const int a = i + kFaceNeighbour[f][0], b = j + kFaceNeighbour[f][1], c = k + kFaceNeighbour[f][2];
          // A face between two solid cells is interior and is skipped. What remains borders an
          // empty cell or the outside of the grid, which is what closes the surface.
          if (a >= 0 && b >= 0 && c >= 0 && a < g.nx && b < g.ny && c < g.nz &&
              solid[std::size_t(g.cell(a, b, c))])
            continue;
          std::int32_t v[4];
          for (int q = 0; q < 4; ++q)
            v[q] = surfaceVertex(vertexOfNode, surface.positions, g, i + kFaceCorners[f][q][0],
                                 j + kFaceCorners[f][q][1], k + kFaceCorners[f][q][2]);
          // Both triangles share the diagonal from corner 0 to corner 2 and keep the outward
          // winding of the four corners.
          surface.triangles.push_back({v[0], v[1], v[2]});
          surface.triangles.push_back({v[0], v[2], v[3]});
        }
      }
  if (!smooth || surface.triangles.empty()) return surface;

  // Taubin smoothing: a shrinking and an inflating pass, eight times, with
  // uniform weights over each vertex's edge neighbours.
  std::vector<std::vector<std::int32_t>> neighbours(surface.positions.size());
  for (const auto& t : surface.triangles)
    for (int l = 0; l < 3; ++l) {
      auto& list = neighbours[std::size_t(t[std::size_t(l)])];
      list.push_back(t[std::size_t((l + 1) % 3)]);
      list.push_back(t[std::size_t((l + 2) % 3)]);
    }
  // Neighbouring triangles enter the same vertex more than once. Without removing the duplicates,
  // the mean below would weight some neighbours double.
  for (auto& list : neighbours) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  std::vector<std::array<double, 3>> next(surface.positions.size());
  for (int round = 0; round < kSmoothRounds; ++round)
    for (const double factor : {0.5, -0.53}) {
      // Every vertex is computed from the old positions and the swap follows the full sweep, so
      // the result does not depend on vertex order. Only positions move; the triangles stay valid.
      for (std::size_t v = 0; v < surface.positions.size(); ++v) {
        next[v] = surface.positions[v];
        const auto& list = neighbours[v];
        if (list.empty()) continue;
        std::array<double, 3> mean{0, 0, 0};
        for (std::int32_t n : list)
          for (int a = 0; a < 3; ++a)
            mean[std::size_t(a)] += surface.positions[std::size_t(n)][std::size_t(a)];
        // Moves the vertex by a share of its distance to the neighbours' mean. A coordinate at 0
        // with mean 1 goes to 0.5; the factor −0.53 with the same mean then takes it back to
        // 0.235.
        for (int a = 0; a < 3; ++a)
          next[v][std::size_t(a)] +=
              factor * (mean[std::size_t(a)] / double(list.size()) - next[v][std::size_t(a)]);
      }
      surface.positions.swap(next);
    }
  return surface;
}

// A face that fails one of the checks is skipped, not treated as an error, so the returned count
// may be smaller than the number of faces.
int attachFaceTriangles(const TopoDS_Shape& shape) {
  BRep_Builder builder;
  int given = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    // A face that already has a mesh keeps it and is not counted.
    if (!BRep_Tool::Triangulation(face, location).IsNull()) continue;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
    // The triangle is stored in the face's frame; a plane placed apart from
    // it is left to the mesher.
    if (plane.IsNull() || !(location == face.Location())) continue;
    const TopoDS_Wire wire = BRepTools::OuterWire(face);
    if (wire.IsNull()) continue;
    TopoDS_Edge edges[3];
    TopoDS_Vertex corners[3];
    int count = 0;
    bool straight = true;
    // Collects edges and corners in wire order. A fourth edge or a curve that is not a line clears
    // straight and ends the walk; an edge without a 3D curve fails the null test before the
    // adaptor is built on it.
    for (BRepTools_WireExplorer w(wire, face); w.More() && straight; w.Next(), ++count) {
      if (count == 3) {
        straight = false;
        break;
      }
      edges[count] = w.Current();
      corners[count] = w.CurrentVertex();
      double first, last;
      straight = !BRep_Tool::Curve(edges[count], first, last).IsNull() &&
                 BRepAdaptor_Curve(edges[count]).GetType() == GeomAbs_Line;
    }
    // The count also rejects wires with fewer than three edges.
    if (!straight || count != 3) continue;
    // One wire and nothing inside it: a hole would need more than a triangle.
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) ++wires;
    if (wires != 1) continue;

    // Nodes in the face's own frame, as the mesher stores them.
    const gp_Trsf toFace = location.Transformation().Inverted();
    Handle(Poly_Triangulation) triangles = new Poly_Triangulation(3, 1, Standard_True);
    gp_Pnt points[3];
    for (int n = 0; n < 3; ++n) {
      // The vertex point comes with its placement applied, so the inverse of the face's location
      // brings it back into the frame of the plane and the stored nodes.
      points[n] = BRep_Tool::Pnt(corners[n]).Transformed(toFace);
      triangles->SetNode(n + 1, points[n]);
      double u, v;
      ElSLib::Parameters(plane->Pln(), points[n], u, v);
      triangles->SetUVNode(n + 1, gp_Pnt2d(u, v));
    }
    // The triangle turns about the plane's own normal; the face's
    // orientation flips it for display, as with any mesh.
    const gp_Vec normal = gp_Vec(points[0], points[1]).Crossed(gp_Vec(points[0], points[2]));
    const bool along = normal.Dot(gp_Vec(plane->Pln().Axis().Direction())) > 0;
    triangles->SetTriangle(1, along ? Poly_Triangle(1, 2, 3) : Poly_Triangle(1, 3, 2));
    triangles->Deflection(0);
    builder.UpdateFace(face, triangles);
    for (int n = 0; n < 3; ++n) {
      // On the forward edge the first vertex belongs to the start of the parameter range,
      // whichever way this face runs along the edge. The nodes and parameters below are paired on
      // that basis.
      const TopoDS_Edge forward = TopoDS::Edge(edges[n].Oriented(TopAbs_FORWARD));
      TopoDS_Vertex start, end;
      TopExp::Vertices(forward, start, end);
      // IsSame ignores orientation, so a corner is found even if the wire holds it reversed.
      // Triangulation nodes count from 1, which leaves 0 free to mean not found.
      const auto nodeOf = [&](const TopoDS_Vertex& vertex) {
        for (int c = 0; c < 3; ++c)
          if (corners[c].IsSame(vertex)) return c + 1;
        return 0;
      };
      const int a = nodeOf(start), b = nodeOf(end);
      if (a == 0 || b == 0) continue;
      double first, last;
      BRep_Tool::Range(forward, first, last);
      TColStd_Array1OfInteger nodes(1, 2);
      nodes(1) = a;
      nodes(2) = b;
      TColStd_Array1OfReal parameters(1, 2);
      parameters(1) = first;
      parameters(2) = last;
      Handle(Poly_PolygonOnTriangulation) side = new Poly_PolygonOnTriangulation(nodes, parameters);
      side->Deflection(0);
      // The polygon is stored for this triangulation and location, so an edge shared by two faces
      // can carry one for each of them.
      builder.UpdateEdge(forward, side, triangles, location);
    }
    ++given;
  }
  return given;
}

// Needs result.density with one value per cell, as runSimp leaves it after a successful run. The
// early returns set only the message and leave shape and ok untouched.
void buildResultBody(const VoxelModel& model, const TopOptParams& params, TopOptResult& result) {
  const TopOptGrid& g = model.grid;
  std::vector<std::uint8_t> solid(std::size_t(g.cellCount()), 0);
  // The threshold is strict: density 0.5 counts as empty and 0.51 as solid. Passive cells are kept
  // at any density, but nothing outside the part is.
  for (std::size_t c = 0; c < solid.size(); ++c)
    solid[c] = model.inside[c] && (result.density[c] > 0.5 || model.passive[c]) ? 1 : 0;
  const VoxelSurface surface = voxelSurface(g, std::move(solid), params.smooth);
  if (surface.triangles.empty()) {
    result.message = QStringLiteral("Kein Material übrig");
    return;
  }
  std::vector<gp_Pnt> points;
  points.reserve(surface.positions.size());
  for (const auto& p : surface.positions) points.emplace_back(p[0], p[1], p[2]);
  std::vector<model::MeshTriangle> triangles(surface.triangles.begin(), surface.triangles.end());
  QString text;
  const TopoDS_Shape shape = model::meshToSolid(points, triangles, !params.smooth, &text);
  if (shape.IsNull()) {
    result.message = QStringLiteral("Ergebnis konnte nicht als Körper aufgebaut werden: ") + text;
    return;
  }
  // The faces are the surface's triangles already: handed on with them, the
  // body shows without being meshed again.
  try {
    attachFaceTriangles(shape);
  } catch (const Standard_Failure&) {
    // Only a shortcut: the display meshes the faces left without a triangle.
  }
  result.shape = shape;
  result.ok = true;
  // The text from meshToSolid is passed on after success too, so callers must judge the outcome by
  // ok and not by an empty message.
  result.message = text;
}

}  // namespace tvk::sim
