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

// How a tool is checked before it is used. Repair: the kernel's full shape
// check, and a repair where it finds a fault. Skin: the same, unless a cheap
// test of a swept or lofted solid vouches for it (`evidentlyValidSkin`).
// Trusted: no check at all.
enum class ToolCheck { Repair, Skin, Trusted };

// Combines the tool with the bodies and records it as the feature's tool.
// `targets` are ids of existing bodies; when empty, the bodies the tool
// reaches are found automatically. Returns the ids that carry the result: the
// new body, the joined body, or the cut or intersected targets that remain.
// Throws FeatureError for an unknown op, a tool without faces, a failing
// Boolean and an empty intersection; a cut or intersection that reaches no
// body only sets the feature's warning. Without `mergeFaces` cut and intersected bodies keep
// the faces the Boolean left: merging the faces a helical groove splits can
// keep the kernel busy for minutes. An invalid tool is repaired first, unless
// it is ToolCheck::Trusted: made only of rigid copies of tools that were
// checked when they were recorded, where the check would cost a fifth of the
// Boolean itself, or a primitive the kernel made from valid dimensions.
std::vector<int> combineWithBodies(ExecContext& ctx, const TopoDS_Shape& tool, const BoolOp& op,
                                   std::vector<int> targets, bool mergeFaces = true,
                                   ToolCheck check = ToolCheck::Repair);

// How many tool shapes this process has run the kernel's shape check on, for
// diagnostics: a shape is checked once however often it is combined.
std::uint64_t toolShapeChecks();

// Whether a join leaves out the pairs of sub-shapes that a freeform face's
// pieces prove apart (on by default). Off only to compare results and times
// with the plain union.
void setSeparateApartPairs(bool on);
// How many pairs this process left out so.
std::uint64_t separatedApartPairs();

}  // namespace tvk::model
