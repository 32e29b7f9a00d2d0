/*
 * Places boxes and cylinders in a plane's own coordinates, with `at` turning local offsets into
 * the world points they start from.
 */
#include "model/builders/LocalFrame.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "model/ExecContext.h"

namespace tvk::model {

gp_Pnt LocalFrame::at(double a, double b, double c) const {
  return origin.Translated(gp_Vec(x) * a + gp_Vec(y) * b + gp_Vec(n) * c);
}

LocalFrame offsetFrame(ExecContext& ctx, const gp_Ax3& plane) {
  const double dx = ctx.number(QStringLiteral("x"));
  const double dy = ctx.number(QStringLiteral("y"));
  LocalFrame frame{plane.Location(), plane.XDirection(), plane.YDirection(), plane.Direction()};
  // The shift is taken from the plane's origin before that is overwritten; 0 along n keeps it in
  // the plane.
  frame.origin = frame.at(dx, dy, 0);
  return frame;
}

TopoDS_Shape localBox(const LocalFrame& frame, double a, double b, double c, double dx, double dy,
                      double dz) {
  // The kernel's box runs along N × X; on a left-handed plane that is −Y, so
  // the box then starts from its far side along Y.
  const bool rightHanded = frame.n.Crossed(frame.x).Dot(frame.y) > 0;
  // With b = 2 and dy = 5, a left-handed frame starts at 7 and runs back to 2.
  const gp_Ax2 axes(frame.at(a, rightHanded ? b : b + dy, c), frame.n, frame.x);
  return BRepPrimAPI_MakeBox(axes, dx, dy, dz).Shape();
}

TopoDS_Shape localCylinder(const LocalFrame& frame, double a, double b, double c, double radius,
                           double height) {
  // A full cylinder is symmetric about n, so handedness needs no correction.
  return BRepPrimAPI_MakeCylinder(gp_Ax2(frame.at(a, b, c), frame.n, frame.x), radius, height).Shape();
}

gp_Dir perpendicularTo(const gp_Dir& axis) {
  // Near ±X the projection below would leave almost nothing to normalise, so Y takes over.
  const gp_XYZ seed = std::abs(axis.X()) < 0.9 ? gp_XYZ(1, 0, 0) : gp_XYZ(0, 1, 0);
  return gp_Dir(seed - axis.XYZ() * axis.XYZ().Dot(seed));
}

}  // namespace tvk::model
