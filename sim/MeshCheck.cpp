#include "sim/MeshCheck.h"

#include "sim/Tet10.h"

#include <algorithm>
#include <cmath>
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

// Below this, det J ratio or corner shape, an element counts as distorted.
constexpr double kDistorted = 0.1;

// The mean ratio of the corner tetrahedron: 1 for a regular one, 0 for a flat one.
double cornerShape(const Mesh& mesh, const Tet10Nodes& el) {
  const Vec3& p0 = mesh.nodes[el[0]];
  auto edge = [&](int k) {
    const Vec3& p = mesh.nodes[el[k]];
    return Vec3{p.x - p0.x, p.y - p0.y, p.z - p0.z};
  };
  const Vec3 a = edge(1), b = edge(2), c = edge(3);
  const double volume =
      (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
  double squares = 0;
  for (const auto& e : kEdges) {
    const Vec3 &p = mesh.nodes[el[e[0]]], &q = mesh.nodes[el[e[1]]];
    squares += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
  }
  return squares > 0 ? 12 * std::cbrt(9 * volume * volume) / squares : 0;
}

double jacobianRatio(const Mesh& mesh, const Tet10Nodes& el) {
  double lo = 1e300, hi = 0;
  auto take = [&](const QuadPoint& q) {
    const double d = std::abs(tet10SignedDetJ(mesh.nodes, el, q));
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  };
  for (int k = 0; k < 10; ++k) take(tet10NodePoint(k));
  for (const QuadPoint& q : tetRule14()) take(q);
  return hi > 0 ? lo / hi : 0;
}

void straighten(Mesh& mesh, const Tet10Nodes& el) {
  for (int e = 0; e < 6; ++e) {
    const Vec3 a = mesh.nodes[el[kEdges[e][0]]], b = mesh.nodes[el[kEdges[e][1]]];
    mesh.nodes[el[4 + e]] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }
}

}  // namespace

std::vector<char> distortedElements(const Mesh& mesh) {
  std::vector<char> flags(mesh.elements.size(), 0);
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    const Tet10Nodes& el = mesh.elements[e];
    flags[e] = cornerShape(mesh, el) < kDistorted || jacobianRatio(mesh, el) < kDistorted;
  }
  return flags;
}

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
