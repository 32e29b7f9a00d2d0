// The faces of a box lying in the plane x = const, as the topology
// benchmarks fix and load their design spaces.
#pragma once

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <vector>

namespace tvk::bench {

inline std::vector<TopoDS_Shape> faceAtX(const TopoDS_Shape& body, double x) {
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer e(body, TopAbs_FACE); e.More(); e.Next()) {
    Bnd_Box box;
    BRepBndLib::Add(e.Current(), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    if (std::abs(x0 - x) < 1e-3 && std::abs(x1 - x) < 1e-3) faces.push_back(e.Current());
  }
  return faces;
}

}  // namespace tvk::bench
