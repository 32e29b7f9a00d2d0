// Bodies and face pickers of the milling tests.
#pragma once

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <functional>
#include <vector>

namespace tvk::test {

inline TopoDS_Shape box(double x, double y, double z, double dx, double dy, double dz) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
}

// A vertical cylinder of diameter d from z0 to z1 at (x, y).
inline TopoDS_Shape rod(double x, double y, double d, double z0, double z1) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0), gp_Dir(0, 0, 1)), d / 2, z1 - z0).Shape();
}

inline TopoDS_Shape cut(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  return BRepAlgoAPI_Cut(a, b).Shape();
}

inline Bnd_Box faceBox(const TopoDS_Face& f) {
  Bnd_Box b;
  BRepBndLib::AddOptimal(f, b, false, false);
  return b;
}

inline std::vector<TopoDS_Face> faces(const TopoDS_Shape& s,
                                      const std::function<bool(const TopoDS_Face&)>& pick) {
  std::vector<TopoDS_Face> out;
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next())
    if (pick(TopoDS::Face(ex.Current()))) out.push_back(TopoDS::Face(ex.Current()));
  return out;
}

// Planar faces lying flat at height z.
inline std::vector<TopoDS_Face> flatFacesAt(const TopoDS_Shape& s, double z) {
  return faces(s, [z](const TopoDS_Face& f) {
    const Bnd_Box b = faceBox(f);
    return BRepAdaptor_Surface(f).GetType() == GeomAbs_Plane && std::abs(b.CornerMin().Z() - z) < 1e-6 &&
           std::abs(b.CornerMax().Z() - z) < 1e-6;
  });
}

// Cylindrical faces of diameter d (all when d is 0).
inline std::vector<TopoDS_Face> cylinders(const TopoDS_Shape& s, double d = 0) {
  return faces(s, [d](const TopoDS_Face& f) {
    const BRepAdaptor_Surface a(f);
    return a.GetType() == GeomAbs_Cylinder && (d == 0 || std::abs(2 * a.Cylinder().Radius() - d) < 1e-6);
  });
}

}  // namespace tvk::test
