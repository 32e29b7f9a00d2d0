#include "model/builders/ShapeExtent.h"

#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <limits>

namespace tvk::model {

double extentAlong(const TopoDS_Shape& shape, const gp_Pnt& origin, const gp_Vec& direction) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next()) {
    const double s = gp_Vec(origin, BRep_Tool::Pnt(TopoDS::Vertex(it.Current()))).Dot(direction);
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  return hi - lo;
}

}  // namespace tvk::model
