// The faces and edges that a feature's reference list picks, grouped by the
// body they lie on, so that a feature changes every body with its own picks.
#pragma once

#include <QString>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <map>
#include <vector>

namespace tvk::model {

struct ExecContext;

// The sub-shapes of the references in the array parameter, by body id in
// ascending order, each body's in reference order. Each reference is resolved
// on its own so that it keeps its body; the first that fails throws its
// FeatureError.
std::map<int, std::vector<TopoDS_Shape>> shapesByBody(ExecContext& ctx, const QString& key);

// The edges the array parameter picks, by body: a picked edge as it is, a
// picked face as all its edges in the order an explorer meets them (a seam
// twice); other shapes add nothing and duplicates stay. Throws FeatureError
// when no edge results.
std::map<int, std::vector<TopoDS_Edge>> selectedEdges(ExecContext& ctx, const QString& key);

}  // namespace tvk::model
