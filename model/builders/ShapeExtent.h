// How far a shape reaches along a direction, for cut lengths of frame members
// and the thickness of sheet-metal plates.
#pragma once

class TopoDS_Shape;
class gp_Pnt;
class gp_Vec;

namespace tvk::model {

// The spread of the shape's vertices along `direction` (a unit vector),
// measured from `origin`; curved faces bulging past their vertices do not count.
double extentAlong(const TopoDS_Shape& shape, const gp_Pnt& origin, const gp_Vec& direction);

}  // namespace tvk::model
