// What the document's recompute (Document::recompute) offers beside it.
#pragma once

#include "model/BuildState.h"

#include <cstdint>

namespace tvk::model {

class Document;

// How many recomputes this process has run, for diagnostics.
std::uint64_t recomputations();

// Builds the feature at that position alone on the state before it, as a
// recompute that reaches it would, and sets its error and warning; the
// document's results stay those of the last recompute. Returns the state it
// left, or the one before it when it failed.
BuildState buildAlone(Document& document, int position);

}  // namespace tvk::model
