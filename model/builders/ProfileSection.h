// Cross-sections of structural profiles as planar faces in a local frame.
#pragma once

#include <QString>

class TopoDS_Shape;
class gp_Ax2;

namespace tvk::model {

struct ProfileSize;

// The section of one profile of the type ("round", "sq", "rect", "angle",
// "channel"; anything else is an I beam) in the frame's XY plane, centred on
// the frame's location: width along X, height along Y, all corners sharp.
TopoDS_Shape profileSection(const QString& profileType, const ProfileSize& row, const gp_Ax2& frame);

// The planar face of the rectangle from (u0, v0) to (u1, v1) in the frame's XY
// plane, u along its X and v along its Y direction.
TopoDS_Shape rectFace(const gp_Ax2& frame, double u0, double v0, double u1, double v1);

// The annulus between two circles about the frame's location in its XY plane,
// as the Boolean cut of the inner disc from the outer one leaves it.
TopoDS_Shape ringSection(const gp_Ax2& frame, double outerRadius, double innerRadius);

}  // namespace tvk::model
