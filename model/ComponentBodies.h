// The ids of the bodies that assembly components place, and the component
// a body id belongs to.
#pragma once

#include "model/Component.h"

namespace tvk::model {

// The id of the n-th body the component places.
constexpr int componentBodyId(int componentId, int n) {
  return kComponentBodyBase + 1000 * componentId + n;
}

// The component that placed the body; -1 for a body of the part's own features.
constexpr int componentOfBody(int bodyId) {
  return bodyId >= kComponentBodyBase ? (bodyId - kComponentBodyBase) / 1000 : -1;
}

}  // namespace tvk::model
