// Bodies whose wall thickness, draft, print figures and sections are known
// by hand, for the tests and the benchmark of the surface analyses.
#pragma once

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <cmath>

namespace tvk::test {

inline TopoDS_Shape boxFromTo(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

// Two arms [0,50]×[0,20] at z 0…10 and 30…40 joined by the web [0,10]×[0,20]
// between them: open towards +X, with an overhang under the upper arm.
inline TopoDS_Shape cShape() {
  const TopoDS_Shape arms =
      BRepAlgoAPI_Fuse(boxFromTo(0, 0, 0, 50, 20, 10), boxFromTo(0, 0, 30, 50, 20, 40)).Shape();
  return BRepAlgoAPI_Fuse(arms, boxFromTo(0, 0, 10, 10, 20, 30)).Shape();
}

// A tube along Z: outer radius `outer`, bore `inner`, standing on z = 0.
inline TopoDS_Shape tube(double outer, double inner, double length) {
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeCylinder(outer, length).Shape(),
                         BRepPrimAPI_MakeCylinder(inner, length).Shape())
      .Shape();
}

inline TopoDS_Shape turnedAboutZ(const TopoDS_Shape& shape, double degrees) {
  gp_Trsf turn;
  turn.SetRotation(gp::OZ(), degrees * M_PI / 180.0);
  return BRepBuilderAPI_Transform(shape, turn, true).Shape();
}

// The box 200 × 120 × 60 open at the top, walls shelled inwards to 2 mm, its
// floor pierced by 4 × 3 holes of ⌀ 8 mm.
inline TopoDS_Shape shelledBoxWithHoles() {
  const TopoDS_Shape box = boxFromTo(0, 0, 0, 200, 120, 60);
  TopTools_ListOfShape open;
  for (TopExp_Explorer e(box, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    BRepAdaptor_Surface s(face);
    if (s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Location().Z() - 60) < 1e-9 &&
        std::abs(std::abs(s.Plane().Axis().Direction().Z()) - 1) < 1e-9)
      open.Append(face);
  }
  BRepOffsetAPI_MakeThickSolid shell;
  shell.MakeThickSolidByJoin(box, open, -2.0, 1e-3);
  TopoDS_Shape result = shell.Shape();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      const gp_Ax2 axis(gp_Pnt(40 + 40 * i, 30 + 30 * j, -1), gp::DZ());
      result = BRepAlgoAPI_Cut(result, BRepPrimAPI_MakeCylinder(axis, 4, 4).Shape()).Shape();
    }
  return result;
}

}  // namespace tvk::test
