// Parts whose drawings a user dimensions by hand the same way every time: a
// flange with a bore, a bolt circle and a chamfer, and a plate with holes.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace tvk::test {

inline TopoDS_Shape cutHole(const TopoDS_Shape& shape, double x, double y, double r, double z0, double z1) {
  return BRepAlgoAPI_Cut(
             shape, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0 - 1), gp::DZ()), r, z1 - z0 + 2).Shape())
      .Shape();
}

// Chamfers by distance every circular edge of that radius at that height.
inline TopoDS_Shape chamferCircles(const TopoDS_Shape& shape, double radius, double z, double distance) {
  BRepFilletAPI_MakeChamfer chamfer(shape);
  for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(ex.Current()));
    if (curve.GetType() == GeomAbs_Circle && std::abs(curve.Circle().Radius() - radius) < 1e-6 &&
        std::abs(curve.Circle().Location().Z() - z) < 1e-6)
      chamfer.Add(distance, TopoDS::Edge(ex.Current()));
  }
  return chamfer.Shape();
}

// ⌀120 × 15 around the z axis from z = 0, a ⌀40 bore, 6 × ⌀9 on a ⌀90
// pitch circle (the first on +x), the upper outer edge chamfered 1 mm.
inline TopoDS_Shape flangeShape() {
  TopoDS_Shape flange = cutHole(BRepPrimAPI_MakeCylinder(60, 15).Shape(), 0, 0, 20, 0, 15);
  for (int i = 0; i < 6; ++i) {
    const double a = i * std::numbers::pi / 3;
    flange = cutHole(flange, 45 * std::cos(a), 45 * std::sin(a), 4.5, 0, 15);
  }
  return chamferCircles(flange, 60, 15, 1);
}

// A plate of length × width × 10 from the origin with holes (x, y, radius)
// through it.
inline TopoDS_Shape plateShape(double length, double width, const std::vector<std::array<double, 3>>& holes) {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(length, width, 10).Shape();
  for (const auto& [x, y, r] : holes) plate = cutHole(plate, x, y, r, 0, 10);
  return plate;
}

}  // namespace tvk::test
