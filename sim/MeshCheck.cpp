#include "sim/MeshCheck.h"

#include "sim/Tet10.h"

#include <vector>

namespace tvk::sim {
namespace {

constexpr int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// det J keeps one strict sign at the corners and at every point of the rule.
bool untangled(const Mesh& mesh, const Tet10Nodes& el) {
  int sign = 0;
  auto agrees = [&](const QuadPoint& q) {
    const double d = tet10SignedDetJ(mesh.nodes, el, q);
    const int s = d > 1e-300 ? 1 : (d < -1e-300 ? -1 : 0);
    if (s == 0) return false;
    if (sign == 0) sign = s;
    return s == sign;
  };
  for (int k = 0; k < 4; ++k)
    if (!agrees(tet10NodePoint(k))) return false;
  for (const QuadPoint& q : tetRule14())
    if (!agrees(q)) return false;
  return true;
}

void straighten(Mesh& mesh, const Tet10Nodes& el) {
  for (int e = 0; e < 6; ++e) {
    const Vec3 a = mesh.nodes[el[kEdges[e][0]]], b = mesh.nodes[el[kEdges[e][1]]];
    mesh.nodes[el[4 + e]] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }
}

}  // namespace

bool checkMesh(Mesh& mesh, QString* message) {
  // Straightening moves shared nodes, so a neighbour checked earlier is
  // checked again; a straight element cannot fold a neighbour's corner, so
  // the passes end once every failing element is straight.
  std::vector<char> straightened(mesh.elements.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
      if (untangled(mesh, mesh.elements[e])) continue;
      if (straightened[e]) {
        if (message)
          *message =
              QStringLiteral("Das Netz enthält ungültige Elemente – bitte eine andere Elementgröße wählen");
        return false;
      }
      straighten(mesh, mesh.elements[e]);
      straightened[e] = 1;
      changed = true;
    }
  }
  return true;
}

}  // namespace tvk::sim
