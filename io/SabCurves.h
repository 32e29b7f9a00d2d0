// Edges and vertices of ACIS/ShapeManager binary data, with the lines,
// ellipses and B-spline approximations of intersection curves they lie on.
// Geometry stays in model units; the body driver scales the finished body.
#pragma once

#include "io/SabRecords.h"

#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Dir.hxx>
#include <gp_XYZ.hxx>

namespace tvk::io {

// A vertex may lie off its edge's curve by at most this much, in millimetres
// of the finished body, for the edge to be built over the vertices' projections.
inline constexpr double kSabVertexOffCurve = 0.1;

// A field read as a number: an integer converted, any other value its first double.
double sabNumber(const SabValue& value);
// A field read as a point or vector: its three doubles, whatever its kind;
// throws SabError when one is not finite.
gp_XYZ sabCoordinates(const SabValue& value);
// The vector as a direction; throws SabError for one of length zero, which the
// kernel would refuse with an English text.
gp_Dir sabDirection(const gp_XYZ& vector);

// The edge of an "edge" record, cached in the context so that faces sharing it
// share one edge. Throws SabError; kernel failures nobody foresaw pass through.
TopoDS_Edge sabCurve(SabContext& context, const SabRecord& edge);

// The vertex of a "vertex" record, cached like the edges. Throws SabError.
TopoDS_Vertex sabVertices(SabContext& context, const SabRecord& vertex);

}  // namespace tvk::io
