// The spur gear: the involute outline of all teeth as one face, extruded.
#pragma once

#include <QString>

class TopoDS_Shape;
class gp_Ax3;

namespace tvk::model {

struct GearParams;

// The gear's outline in the frame's plane (centre at the frame's origin, tooth
// 0 along its X direction), turned counter-clockwise about the frame's main
// direction by `rotation` radians and extruded `width` along it.
TopoDS_Shape gearProfile(const GearParams& params, const gp_Ax3& frame, double width, double rotation);

// "Zahnrad m<module> z<teeth>" with a decimal comma in the module.
QString gearLabel(const GearParams& params, int teeth);

}  // namespace tvk::model
