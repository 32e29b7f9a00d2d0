// Adding bodies to the build state and changing their shapes, the operations
// every executor that makes or changes geometry goes through.
#pragma once

#include <QString>

#include "model/Feature.h"

class TopoDS_Shape;

namespace tvk::model {

struct BuildState;
struct ExecContext;

// A feature's first hundred bodies are numbered feature id × 100 + n. Its
// further bodies, and the bodies of features whose id lies outside
// 0 … kMaxFeatureId, take the lowest free id from here upwards, where no
// feature's own range can reach.
inline constexpr int kFirstOverflowBodyId = 2'100'000'000;

// The id the next body of the feature gets in the state.
int newBodyId(const BuildState& state, int featureId);

// Inserts a new body of the context's feature and returns its id. The shape is
// stored as it is; an empty name asks for "Körper <n>" with the next number of
// the state's counter.
int addBody(ExecContext& ctx, const TopoDS_Shape& shape, const QString& name = QString());

// Gives an existing body a new shape and keeps everything else of it. Throws
// FeatureError when the body is gone or the shape has no face.
void replaceBodyShape(ExecContext& ctx, int bodyId, const TopoDS_Shape& shape);

}  // namespace tvk::model
