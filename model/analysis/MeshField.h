// A scalar field on a triangulated surface, as the surface analyses produce
// it and the 3D view colours it. Every triangle owns its three nodes, which
// carry the triangle's value, so the field shows one flat colour per triangle.
#pragma once

#include <gp_Pnt.hxx>

#include <array>
#include <cstdint>
#include <vector>

namespace tvk::model {

struct MeshField {
  std::vector<gp_Pnt> nodes;                           // world coordinates, mm
  std::vector<std::array<std::int32_t, 3>> triangles;  // 0-based node indices
  std::vector<double> values;                          // one per node

  bool empty() const { return triangles.empty(); }

  // Appends one triangle with its own three nodes, all carrying `value`.
  void addTriangle(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, double value) {
    const auto k = static_cast<std::int32_t>(nodes.size());
    nodes.insert(nodes.end(), {a, b, c});
    values.insert(values.end(), {value, value, value});
    triangles.push_back({k, k + 1, k + 2});
  }
};

}  // namespace tvk::model
