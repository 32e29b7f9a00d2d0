// A scalar field of the analyses drawn in the 3D view: a triangulation whose
// nodes carry the colours the caller picks for their values.
#pragma once

#include <AIS_Triangulation.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <gp_Pnt.hxx>

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tvk::app {

// The shading of every false-colour surface: its node colours show as they
// are, lit just enough to read the shape.
Graphic3d_MaterialAspect fieldOverlayMaterial();

// `nodes` and `triangles` are those of a tvk::model::MeshField (0-based
// indices within the node list); colourOf gives the colour of a node index
// and must be set. The object is not displayed; the caller owns it.
Handle(AIS_Triangulation) makeFieldOverlay(const std::vector<gp_Pnt>& nodes,
                                           const std::vector<std::array<std::int32_t, 3>>& triangles,
                                           const std::function<QColor(std::uint64_t)>& colourOf);

}  // namespace tvk::app
