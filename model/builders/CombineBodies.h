// Applying a feature's tool shape to the bodies of the build state: as a new
// body, or joined with, cut from or intersected with existing bodies.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class TopoDS_Shape;

namespace tvk::model {

struct ExecContext;

// The text of a feature's "op" parameter: "new" (also the empty text),
// "join", "cut" or "intersect".
using BoolOp = QString;

// Combines the tool with the bodies and records it as the feature's tool.
// `targets` are ids of existing bodies; when empty, the bodies the tool
// reaches are found automatically. Returns the ids that carry the result: the
// new body, the joined body, or the cut or intersected targets that remain.
// Throws FeatureError for an unknown op, a tool without faces, a failing
// Boolean and an empty intersection; a cut or intersection that reaches no
// body only sets the feature's warning.
std::vector<int> combineWithBodies(ExecContext& ctx, const TopoDS_Shape& tool, const BoolOp& op,
                                   std::vector<int> targets);

// How many tool shapes this process has run the kernel's shape check on, for
// diagnostics: a shape is checked once however often it is combined.
std::uint64_t toolShapeChecks();

}  // namespace tvk::model
