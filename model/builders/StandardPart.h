// The pieces standard parts are modelled from, about the part's own +Z axis.
#pragma once

class TopoDS_Shape;

namespace tvk::model {

// A cylinder on the Z axis from z0 to z0 + height.
TopoDS_Shape zCylinder(double radius, double z0, double height);

// A regular hexagonal prism on the Z axis, `width` across flats, one corner on
// +X, from z0 to z0 + height.
TopoDS_Shape hexPrism(double width, double height, double z0);

}  // namespace tvk::model
