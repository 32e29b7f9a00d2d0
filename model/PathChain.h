// Paths for sweeps and patterns: loose edges put in travel order, end to end.
#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <vector>

namespace tvk::model {

// One wire of the edges as a single chain: every edge oriented so that it
// starts where the one before it ends. The first edge keeps its own direction,
// which fixes the direction of travel. Throws FeatureError when the edges are
// no single chain: "Der Pfad ist nicht zusammenhängend" where three or more
// edge ends meet, "Der Pfad besteht aus mehreren getrennten Kurvenzügen" where
// the edges fall apart.
TopoDS_Wire chainPath(const std::vector<TopoDS_Edge>& edges);

// The edges of a wire in travel order, each with its travel orientation.
std::vector<TopoDS_Edge> pathEdges(const TopoDS_Wire& wire);

// The same path travelled from the end nearest to `point`; a closed path
// starts at its vertex nearest to it.
TopoDS_Wire pathStartingNear(const TopoDS_Wire& wire, const gp_Pnt& point);

// Start and end point of a path in travel order.
gp_Pnt pathStart(const TopoDS_Wire& wire);
gp_Pnt pathEnd(const TopoDS_Wire& wire);

}  // namespace tvk::model
