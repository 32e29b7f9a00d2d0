// Whether two copies of a shape were meshed alike: the faces, in the order
// the shapes list them, whose triangulations differ in a node or a triangle.
#pragma once

#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

namespace tvk::test {

inline int facesMeshedOtherwise(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  int differing = 0;
  TopExp_Explorer fa(a, TopAbs_FACE), fb(b, TopAbs_FACE);
  for (; fa.More() && fb.More(); fa.Next(), fb.Next()) {
    TopLoc_Location la, lb;
    const Handle(Poly_Triangulation) ta = BRep_Tool::Triangulation(TopoDS::Face(fa.Current()), la);
    const Handle(Poly_Triangulation) tb = BRep_Tool::Triangulation(TopoDS::Face(fb.Current()), lb);
    bool same = !ta.IsNull() && !tb.IsNull() && ta->NbNodes() == tb->NbNodes() &&
                ta->NbTriangles() == tb->NbTriangles();
    for (int i = 1; same && i <= ta->NbNodes(); ++i) same = ta->Node(i).IsEqual(tb->Node(i), 0);
    for (int i = 1; same && i <= ta->NbTriangles(); ++i) {
      int a1, a2, a3, b1, b2, b3;
      ta->Triangle(i).Get(a1, a2, a3);
      tb->Triangle(i).Get(b1, b2, b3);
      same = a1 == b1 && a2 == b2 && a3 == b3;
    }
    if (!same) ++differing;
  }
  return differing + (fa.More() || fb.More() ? 1 : 0);
}

}  // namespace tvk::test
