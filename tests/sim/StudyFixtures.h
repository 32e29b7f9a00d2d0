// Bodies and face picks for the tests that run whole studies.
#pragma once

#include "sim/Records.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <vector>

namespace tvk::test {

struct FaceBox {
  double x0, y0, z0, x1, y1, z1;
};

// The faces of `body` whose bounding box passes `keep`.
inline std::vector<TopoDS_Shape> facesWhere(const TopoDS_Shape& body,
                                            const std::function<bool(const FaceBox&)>& keep) {
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next()) {
    Bnd_Box box;
    BRepBndLib::Add(ex.Current(), box);
    FaceBox b{};
    box.Get(b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
    if (keep(b)) faces.push_back(ex.Current());
  }
  return faces;
}

inline sim::Load load(std::int32_t kind, std::vector<TopoDS_Shape> faces, double value = 0,
                      sim::Vec3 dir = {0, 0, -1}, double ambient = 20) {
  sim::Load l;
  l.kind = kind;
  l.faces = std::move(faces);
  l.value = value;
  l.dir = dir;
  l.ambient = ambient;
  return l;
}

}  // namespace tvk::test
