// Whether a dimension still measures its view: dimensions keep the points
// they were set on, not references to edges, so after a change of the model
// the points may no longer be where the view has geometry.
#pragma once

#include "drawing/Projection.h"
#include "drawing/Sheet.h"

namespace tvk::drawing {

// True when the points the dimension measures between no longer coincide
// with the projection's vertices, edge ends, circle centres and outer box
// (for a horizontal or vertical dimension: the coordinate it measures
// along; for a distance from an edge: the foot on that edge's line), or when
// its circle is no longer there. An empty projection proves
// nothing and gives false.
bool dimensionOutdated(const Dim& dim, const ViewProjection& projection);

}  // namespace tvk::drawing
