// The plane of a picked face when it is planar: the camera, the context menu
// and a new sketch all need it and all take "no plane" quietly.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>

#include <optional>

namespace tvk::app {

std::optional<gp_Ax3> planeOfPlanarFace(const TopoDS_Shape& face);

}  // namespace tvk::app
