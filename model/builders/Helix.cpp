#include "model/builders/Helix.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAbs_Shape.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir2d.hxx>
#include <gp_Pnt2d.hxx>

#include <cmath>

namespace tvk::model {

TopoDS_Wire helixEdge(const gp_Ax3& axes, double radius, double pitch, double length, bool leftHand) {
  // On the cylinder u is the angle from X about the main direction and v the
  // height, so a helix is a straight line in (u, v) rising `pitch` per 2π.
  const Handle(Geom_CylindricalSurface) surface = new Geom_CylindricalSurface(axes, radius);
  const double turn = 2 * M_PI;
  const Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, 0), gp_Dir2d(leftHand ? -turn : turn, pitch));
  const double last = std::hypot(turn, pitch) * length / pitch;
  TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(line, surface, 0.0, last).Edge();
  BRepLib::BuildCurves3d(edge, 1e-6, GeomAbs_C1, 14, 400);
  return BRepBuilderAPI_MakeWire(edge).Wire();
}

}  // namespace tvk::model
