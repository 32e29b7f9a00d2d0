// The faces of a box lying in the plane x = const, as the topology
// benchmarks fix and load their design spaces, and the command line's
// cantilever demo as one optimiser call.
#pragma once

#include "sim/TopOpt.h"

#include <BRepPrimAPI_MakeBox.hxx>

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

// A 160 × 20 × 60 box fixed at x = 0 and loaded with 2000 N downwards at
// x = 160, a quarter of its material, 48 cells along its length, 40
// iterations, the body built and smoothed.
inline sim::TopOptParams cantileverParams() {
  sim::TopOptParams params;
  params.designSpace = BRepPrimAPI_MakeBox(gp_Pnt(0, -10, 0), 160, 20, 60).Shape();
  params.fixedFaces = faceAtX(params.designSpace, 0);
  params.loads = {{faceAtX(params.designSpace, 160), {0, 0, -2000}}};
  params.volumeFraction = 0.25;
  params.resolution = 48;
  params.iterations = 40;
  return params;
}

}  // namespace tvk::bench
