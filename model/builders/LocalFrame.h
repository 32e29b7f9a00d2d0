// Placing solids by local coordinates on a plane: (a, b, c) means the point
// origin + a·X + b·Y + c·N, so that a part built from many boxes and cylinders
// reads like its own drawing.
#pragma once

#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

class TopoDS_Shape;
class gp_Ax3;

namespace tvk::model {

struct ExecContext;

struct LocalFrame {
  gp_Pnt origin;
  gp_Dir x, y, n;  // in-plane X and Y, and the normal

  gp_Pnt at(double a, double b, double c) const;
};

// The frame of the plane moved by the feature's "x" and "y" within it.
LocalFrame offsetFrame(ExecContext& ctx, const gp_Ax3& plane);

// The box spanning a … a + dx, b … b + dy, c … c + dz in local coordinates.
TopoDS_Shape localBox(const LocalFrame& frame, double a, double b, double c, double dx, double dy, double dz);

// The cylinder about the normal through local (a, b), from height c to c + height.
TopoDS_Shape localCylinder(const LocalFrame& frame, double a, double b, double c, double radius,
                           double height);

// A direction at right angles to `axis`, the same for equal axes: X, or Y for
// an axis near X, less its part along the axis.
gp_Dir perpendicularTo(const gp_Dir& axis);

}  // namespace tvk::model
