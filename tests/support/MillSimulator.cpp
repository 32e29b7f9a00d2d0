#include "tests/support/MillSimulator.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tvk::test {

namespace {

// Cot 59°: how much a 118° point rises per mm away from its axis.
const double pointRise = 1 / std::tan(59 * M_PI / 180);

}  // namespace

MillSimulator::MillSimulator(double xmin, double ymin, double xmax, double ymax, double ztop, double cell)
    : xmin_(xmin), ymin_(ymin), cell_(cell) {
  const double nx = std::ceil((xmax - xmin) / cell), ny = std::ceil((ymax - ymin) / cell);
  if (!(cell > 0) || !(nx >= 1) || !(ny >= 1) || nx * ny > 64e6)
    throw std::runtime_error("height field too large or empty");
  nx_ = static_cast<int>(nx);
  ny_ = static_cast<int>(ny);
  h_.assign(static_cast<std::size_t>(nx_) * ny_, ztop);
}

double MillSimulator::heightAt(double x, double y) const {
  const int i = static_cast<int>(std::floor((x - xmin_) / cell_));
  const int j = static_cast<int>(std::floor((y - ymin_) / cell_));
  if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return noBody;
  return height(i, j);
}

void MillSimulator::run(const SimCutter& cutter, const std::vector<SimMove>& moves) {
  const double r = cutter.d / 2;
  for (std::size_t m = 0; m < moves.size(); ++m) {
    const SimMove& b = moves[m];
    const SimMove& a = m == 0 ? b : moves[m - 1];
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy;
    const int i0 = std::max(0, static_cast<int>(std::floor((std::min(a.x, b.x) - r - xmin_) / cell_)));
    const int i1 = std::min(nx_ - 1, static_cast<int>(std::floor((std::max(a.x, b.x) + r - xmin_) / cell_)));
    const int j0 = std::max(0, static_cast<int>(std::floor((std::min(a.y, b.y) - r - ymin_) / cell_)));
    const int j1 = std::min(ny_ - 1, static_cast<int>(std::floor((std::max(a.y, b.y) + r - ymin_) / cell_)));
    double deepest = 0;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double cx = centreX(i) - a.x, cy = centreY(j) - a.y;
        // The part of the move, t in [t1, t2], during which the cell lies under the cutter.
        double t1 = 0, t2 = 1;
        if (len2 < 1e-18) {
          if (cx * cx + cy * cy > r * r) continue;
        } else {
          const double bq = -2 * (dx * cx + dy * cy), cq = cx * cx + cy * cy - r * r;
          const double disc = bq * bq - 4 * len2 * cq;
          if (disc < 0) continue;
          const double root = std::sqrt(disc);
          t1 = std::max(0.0, (-bq - root) / (2 * len2));
          t2 = std::min(1.0, (-bq + root) / (2 * len2));
          if (t1 > t2) continue;
        }
        double bottom;
        if (!cutter.drill) {
          bottom = std::min(a.z + t1 * dz, a.z + t2 * dz);
        } else {
          // The point's surface under the cell, lowest along the move.
          const int steps =
              len2 < 1e-18 ? 1 : 1 + static_cast<int>(std::sqrt(len2) * (t2 - t1) / (cell_ / 4));
          bottom = std::numeric_limits<double>::infinity();
          for (int s = 0; s <= steps; ++s) {
            const double t = t1 + (t2 - t1) * s / steps;
            const double rho = std::hypot(cx - t * dx, cy - t * dy);
            bottom = std::min(bottom, a.z + t * dz + rho * pointRise);
          }
        }
        double& h = h_[static_cast<std::size_t>(j) * nx_ + i];
        if (b.rapid) {
          deepest = std::max(deepest, h - bottom);
        } else {
          h = std::min(h, bottom);
        }
      }
    if (b.rapid && deepest > 1e-6) {
      char line[160];
      std::snprintf(line, sizeof line, "rapid %zu to (%.3f, %.3f, %.3f) runs %.3f mm into material", m, b.x,
                    b.y, b.z, deepest);
      hits_.push_back(line);
    }
  }
}

std::vector<double> bodyTopField(const TopoDS_Shape& body, const MillSimulator& grid) {
  std::vector<double> top(static_cast<std::size_t>(grid.nx()) * grid.ny(), noBody);
  const TopoDS_Shape copy = BRepBuilderAPI_Copy(body, true, false).Shape();
  BRepMesh_IncrementalMesh(copy, 0.01, false, 0.1, false);
  const double x0 = grid.centreX(0), y0 = grid.centreY(0), c = grid.cell();
  for (TopExp_Explorer ex(copy, TopAbs_FACE); ex.More(); ex.Next()) {
    TopLoc_Location loc;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
    if (tri.IsNull()) continue;
    for (int k = 1; k <= tri->NbTriangles(); ++k) {
      int n1, n2, n3;
      tri->Triangle(k).Get(n1, n2, n3);
      const gp_Pnt p[3] = {tri->Node(n1).Transformed(loc), tri->Node(n2).Transformed(loc),
                           tri->Node(n3).Transformed(loc)};
      const double area =
          (p[1].X() - p[0].X()) * (p[2].Y() - p[0].Y()) - (p[2].X() - p[0].X()) * (p[1].Y() - p[0].Y());
      if (std::abs(area) < 1e-12) continue;
      const double lx = std::min({p[0].X(), p[1].X(), p[2].X()}),
                   hx = std::max({p[0].X(), p[1].X(), p[2].X()});
      const double ly = std::min({p[0].Y(), p[1].Y(), p[2].Y()}),
                   hy = std::max({p[0].Y(), p[1].Y(), p[2].Y()});
      const int i0 = std::max(0, static_cast<int>(std::ceil((lx - x0) / c)));
      const int i1 = std::min(grid.nx() - 1, static_cast<int>(std::floor((hx - x0) / c)));
      const int j0 = std::max(0, static_cast<int>(std::ceil((ly - y0) / c)));
      const int j1 = std::min(grid.ny() - 1, static_cast<int>(std::floor((hy - y0) / c)));
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const double x = grid.centreX(i), y = grid.centreY(j);
          // Barycentric weights of the cell centre in the triangle's projection.
          const double w1 = ((p[1].X() - x) * (p[2].Y() - y) - (p[2].X() - x) * (p[1].Y() - y)) / area;
          const double w2 = ((p[2].X() - x) * (p[0].Y() - y) - (p[0].X() - x) * (p[2].Y() - y)) / area;
          const double w3 = 1 - w1 - w2;
          if (w1 < -1e-9 || w2 < -1e-9 || w3 < -1e-9) continue;
          const double z = w1 * p[0].Z() + w2 * p[1].Z() + w3 * p[2].Z();
          double& t = top[static_cast<std::size_t>(j) * grid.nx() + i];
          t = std::max(t, z);
        }
    }
  }
  return top;
}

}  // namespace tvk::test
