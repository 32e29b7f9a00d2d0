// Where the view cube's axis letters stand against the cube itself.
#pragma once

#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

namespace tvk::app {

// The cube spans ±halfSize on each axis around the origin, in the cube's own
// pixel units. True when the ray from the point toward the viewer passes
// through the cube: the (nearly opaque) cube covers the point.
bool behindViewCube(const gp_Pnt& point, double halfSize, const gp_Dir& towardViewer);

}  // namespace tvk::app
