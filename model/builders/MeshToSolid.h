// Triangle meshes turned into B-rep bodies of planar faces. meshToSolid holds
// all its state in local objects, so worker threads (topology optimisation,
// batch conversion) may call it while the GUI thread does the same.
#pragma once

#include <QString>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class gp_Pnt;

namespace tvk::model {

// Three 0-based indices into the point list; the face normal follows their
// order by the right-hand rule.
using MeshTriangle = std::array<std::int32_t, 3>;

// The straight edge between two welded points, keyed by (smaller, larger)
// index, so that both faces at a side share one edge.
using MeshEdgeMap = std::map<std::pair<int, int>, TopoDS_Edge>;

// A solid of planar faces for a closed mesh, a shell for an open one, a null
// shape when no triangle is usable. Corners closer than a weld cell become
// one vertex; with `unify`, coplanar neighbours of a solid merge into one
// face. `message`, when given, receives why the result is not a solid.
// Every index must lie inside `points`.
// Meshes above meshToSolidLimit triangles are refused before anything is
// built (about 5 KB and growing time per triangle), with their size in the
// message. `proceed`, when given, hears the share done (0 to 100) now and
// then and stops the work, with a null result, when it answers false.
TopoDS_Shape meshToSolid(const std::vector<gp_Pnt>& points, const std::vector<MeshTriangle>& triangles,
                         bool unify, QString* message, const std::function<bool(int)>& proceed = {});

// Most triangles a mesh may have to become a solid within the meshing budget.
std::int64_t meshToSolidLimit();

// The edge from welded point a to b (a ≠ b), made on first use; the stored
// edge runs from the smaller index to the larger and is returned reversed
// when a > b.
TopoDS_Edge meshEdge(MeshEdgeMap& edges, const std::vector<TopoDS_Vertex>& vertices, int a, int b);

// Rebuilds any shape from the triangles of its faces. A shape without a
// complete triangulation is meshed as a copy, so the faces others hold stay
// untouched. `triangleCount` receives the number of triangles gathered.
// `proceed` as for meshToSolid.
TopoDS_Shape remeshToSolid(const TopoDS_Shape& shape, bool unify, QString* message, int* triangleCount,
                           const std::function<bool(int)>& proceed = {});

}  // namespace tvk::model
