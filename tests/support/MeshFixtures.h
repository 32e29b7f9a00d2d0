// Closed triangle meshes for tests and benchmarks of the mesh conversion.
#pragma once

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <vector>

#include "model/builders/MeshToSolid.h"

namespace tvk::test {

struct TriangleMesh {
  std::vector<gp_Pnt> points;
  std::vector<tvk::model::MeshTriangle> triangles;
};

// The cube [0, size]³ as 12 triangles on 8 shared corners, normals outward.
inline TriangleMesh cubeMesh(double size = 10) {
  TriangleMesh m;
  for (int i = 0; i < 8; ++i) m.points.emplace_back((i & 1) * size, (i >> 1 & 1) * size, (i >> 2 & 1) * size);
  m.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                 {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  return m;
}

// A sphere about the origin of `rings` latitude bands and `segments` sectors:
// 2 × segments × (rings − 1) triangles, normals outward.
inline TriangleMesh sphereMesh(int rings, int segments, double radius = 10) {
  TriangleMesh m;
  const auto at = [&](int ring, int segment) {
    if (ring == 0) return 0;
    if (ring == rings) return 1 + (rings - 1) * segments;
    return 1 + (ring - 1) * segments + segment % segments;
  };
  m.points.emplace_back(0, 0, radius);
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
      m.points.emplace_back(radius * std::sin(theta) * std::cos(phi),
                            radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta));
    }
  m.points.emplace_back(0, 0, -radius);
  const auto add = [&](int a, int b, int c) {
    if (a == b || b == c || a == c) return;  // the fan at a pole
    const gp_Vec n = gp_Vec(m.points[a], m.points[b]).Crossed(gp_Vec(m.points[a], m.points[c]));
    if (n.Dot(gp_Vec(m.points[a].XYZ())) < 0)
      m.triangles.push_back({a, c, b});
    else
      m.triangles.push_back({a, b, c});
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      add(at(r, s), at(r + 1, s), at(r + 1, s + 1));
      add(at(r, s), at(r + 1, s + 1), at(r, s + 1));
    }
  return m;
}

}  // namespace tvk::test
