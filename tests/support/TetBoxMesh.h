// A structured mesh of 10-node tetrahedra over a box, for the finite-element
// tests that need no Gmsh: the box is split into nx × ny × nz hexahedra, each
// into six tetrahedra around its main diagonal (the Kuhn split, which is
// conforming between neighbours), mid-edge nodes at the edge midpoints, C3D10
// order, corners numbered with positive orientation, facets as meshing derives them.
#pragma once

#include "sim/Meshing.h"
#include "sim/Records.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace tvk::test {

inline tvk::sim::Mesh tetBoxMesh(double lx, double ly, double lz, int nx, int ny, int nz, double x0 = 0,
                                 double y0 = 0, double z0 = 0) {
  tvk::sim::Mesh mesh;
  // Nodes live on the grid of half steps; a key is its doubled index.
  std::map<std::array<int, 3>, int> index;
  auto node = [&](std::array<int, 3> k) {
    auto [it, fresh] = index.try_emplace(k, static_cast<int>(mesh.nodes.size()));
    if (fresh)
      mesh.nodes.push_back({x0 + lx * k[0] / (2.0 * nx), y0 + ly * k[1] / (2.0 * ny), z0 + lz * k[2] / (2.0 * nz)});
    return it->second;
  };
  auto pos = [&](std::array<int, 3> k) {
    return tvk::sim::Vec3{lx * k[0] / (2.0 * nx), ly * k[1] / (2.0 * ny), lz * k[2] / (2.0 * nz)};
  };
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  static constexpr int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        for (const auto& p : perms) {
          std::array<std::array<int, 3>, 4> c;
          c[0] = {2 * i, 2 * j, 2 * k};
          for (int s = 0; s < 3; ++s) {
            c[s + 1] = c[s];
            c[s + 1][p[s]] += 2;
          }
          const auto a = pos(c[0]), b = pos(c[1]), cc = pos(c[2]), d = pos(c[3]);
          const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
          const double vx = cc.x - a.x, vy = cc.y - a.y, vz = cc.z - a.z;
          const double wx = d.x - a.x, wy = d.y - a.y, wz = d.z - a.z;
          const double det = ux * (vy * wz - vz * wy) - uy * (vx * wz - vz * wx) + uz * (vx * wy - vy * wx);
          if (det < 0) std::swap(c[1], c[2]);
          std::array<std::int32_t, 10> el{};
          for (int m = 0; m < 4; ++m) el[m] = node(c[m]);
          for (int m = 0; m < 6; ++m) {
            const auto& pa = c[kEdges[m][0]];
            const auto& pb = c[kEdges[m][1]];
            el[4 + m] = node({(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2});
          }
          mesh.elements.push_back(el);
        }
  tvk::sim::buildFacets(mesh);
  return mesh;
}

}  // namespace tvk::test
