// Finding the solved sketch that a feature parameter {"id": sketch feature id}
// names among the sketches built before the feature.
#pragma once

#include <QString>

namespace tvk::model {

struct ExecContext;
struct SketchEntry;

// Throws FeatureError with `missing` when the parameter names no sketch of the
// build state (nothing chosen, or a sketch that comes later).
const SketchEntry& resolveSketchRef(const ExecContext& ctx, const QString& key, const char* missing);

}  // namespace tvk::model
