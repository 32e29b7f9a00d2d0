// The range of lengths a model takes; it is kept beside the sketches, whose
// readers below the model hold outside geometry to it too.
#pragma once

#include "sketch/ModelRange.h"

namespace tvk::model {

using sketch::outsideModelRange;

}  // namespace tvk::model
