// Repeating what a pattern or mirror feature chose: the tool shapes of earlier
// features, re-applied as those features applied them, or whole bodies.
#pragma once

#include <vector>

class gp_Trsf;

namespace tvk::model {

struct ExecContext;

// Repeats the sources of the feature's "source", "features", "bodies" and
// "join" parameters once for every transformation, in order; the source itself
// is not among them. Throws FeatureError when nothing is chosen or a chosen
// feature left no tool.
void patternSources(ExecContext& ctx, const std::vector<gp_Trsf>& transforms);

}  // namespace tvk::model
