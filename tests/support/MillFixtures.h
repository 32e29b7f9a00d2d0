// Bodies, face pickers and the bracket of the milling tests.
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

#include "cam/Records.h"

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

// 120 × 80 × 15 plate with a boss 30 × 20 up to 25, a pocket 40 × 30 down to
// 7, ⌀8 through holes and a ⌀6 hole 10 deep, and one operation of each kind
// for it (face milling of depth 1, half the margin).
struct Bracket {
  TopoDS_Shape body;
  cam::Operation face, pocket, contour, through, blind;
};

inline Bracket bracket() {
  Bracket b;
  b.body = box(0, 0, 0, 120, 80, 15);
  b.body = BRepAlgoAPI_Fuse(b.body, box(80, 50, 15, 30, 20, 10)).Shape();
  b.body = cut(b.body, box(10, 10, 7, 40, 30, 20));
  b.body = cut(b.body, rod(90, 20, 8, -1, 30));
  b.body = cut(b.body, rod(105, 20, 8, -1, 30));
  b.body = cut(b.body, rod(65, 60, 6, 5, 30));
  b.face.kind = cam::Operation::FaceMill;
  b.face.tool = {1, 0, 20, 1000, 300, 9000, 2, 0.6};
  b.face.depth = 1;
  b.pocket.kind = cam::Operation::Pocket;
  b.pocket.tool = {2, 0, 6, 800, 250, 12000, 3, 0.45};
  b.pocket.faces = flatFacesAt(b.body, 7);
  b.contour.kind = cam::Operation::Contour;
  b.contour.tool = {3, 0, 8, 800, 250, 10000, 4, 0.45};
  b.contour.faces = flatFacesAt(b.body, 15);
  b.through.kind = cam::Operation::Drill;
  b.through.tool = {4, 1, 8, 200, 150, 3000, 2, 0.45};
  b.through.faces = cylinders(b.body, 8);
  b.through.peck = 4;
  b.blind.kind = cam::Operation::Drill;
  b.blind.tool = {5, 1, 6, 200, 150, 3500, 2, 0.45};
  b.blind.faces = cylinders(b.body, 6);
  return b;
}

}  // namespace tvk::test
