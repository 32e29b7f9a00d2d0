#include "model/builders/ProfileSection.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "model/ShapeOps.h"
#include "model/builders/ProfileSizes.h"

namespace tvk::model {

namespace {

TopoDS_Shape disc(const gp_Ax2& frame, double radius) {
  const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(frame, radius)).Edge();
  return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(edge).Wire(), Standard_False).Face();
}

}  // namespace

TopoDS_Shape ringSection(const gp_Ax2& frame, double outerRadius, double innerRadius) {
  return BRepAlgoAPI_Cut(disc(frame, outerRadius), disc(frame, innerRadius)).Shape();
}

TopoDS_Shape rectFace(const gp_Ax2& frame, double u0, double v0, double u1, double v1) {
  const gp_Vec x(frame.XDirection());
  const gp_Vec y(frame.YDirection());
  const auto at = [&](double u, double v) { return frame.Location().Translated(x * u + y * v); };
  return polygonFace({at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)});
}

TopoDS_Shape profileSection(const QString& profileType, const ProfileSize& row, const gp_Ax2& frame) {
  const double h = row.height;
  const double b = row.width;
  const double t = row.thickness;
  const double tw = row.webThickness > 0 ? row.webThickness : t;
  const auto rect = [&](double u0, double v0, double u1, double v1) {
    return rectFace(frame, u0, v0, u1, v1);
  };

  if (profileType == QLatin1String("round")) {
    return ringSection(frame, h / 2, h / 2 - t);
  }
  if (profileType == QLatin1String("sq") || profileType == QLatin1String("rect"))
    return BRepAlgoAPI_Cut(rect(-b / 2, -h / 2, b / 2, h / 2),
                           rect(-b / 2 + t, -h / 2 + t, b / 2 - t, h / 2 - t))
        .Shape();
  if (profileType == QLatin1String("angle"))
    return fuseBodies({rect(-b / 2, -h / 2, b / 2, -h / 2 + t), rect(-b / 2, -h / 2, -b / 2 + t, h / 2)});
  if (profileType == QLatin1String("channel"))
    return fuseBodies({rect(-b / 2, -h / 2, -b / 2 + tw, h / 2), rect(-b / 2, -h / 2, b / 2, -h / 2 + t),
                       rect(-b / 2, h / 2 - t, b / 2, h / 2)});
  return fuseBodies({rect(-b / 2, -h / 2, b / 2, -h / 2 + t), rect(-b / 2, h / 2 - t, b / 2, h / 2),
                     rect(-tw / 2, -h / 2, tw / 2, h / 2)});
}

}  // namespace tvk::model
