// Meshing a body into 10-node tetrahedra with Gmsh, and finding the boundary
// facets of the mesh that lie on model faces.
#pragma once

#include "sim/Records.h"

#include <QString>
#include <TopoDS_Shape.hxx>

#include <atomic>
#include <vector>

namespace tvk::sim {

// Meshes `body` with element size `size` (mm) in `folder`. True when the mesh
// holds at least one element; otherwise `message`, when given, says why in German
// (or is left unchanged when the mesh file could not be opened).
bool meshWithGmsh(const TopoDS_Shape& body, double size, const QString& folder, Mesh& mesh, QString* message,
                  const std::atomic<bool>* cancel = nullptr);

// Reads a Gmsh MSH 2.2 text file into `mesh` (its facets included). False with
// a German message when the file is broken or holds no 10-node tetrahedron.
bool readGmshMesh(const QString& path, Mesh& mesh, QString* message);

// Derives `mesh.facets` from its elements: the element faces met only once,
// oriented outward, sorted by their sorted corner indices.
void buildFacets(Mesh& mesh);

// Indices into `mesh.facets` of the facets on any of `faces`, ascending.
std::vector<int> mapFacesToMesh(const Mesh& mesh, const std::vector<TopoDS_Shape>& faces);

}  // namespace tvk::sim
