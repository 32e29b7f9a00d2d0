// What the document's recompute (Document::recompute) offers beside it.
#pragma once

#include "model/BuildState.h"
#include "model/ResultStore.h"

#include <cstdint>
#include <vector>

namespace tvk::model {

class Document;
struct Feature;

// How many recomputes this process has run, for diagnostics.
std::uint64_t recomputations();

// Builds the feature at that position alone on the state before it, as a
// recompute that reaches it would, and sets its error and warning; the
// document's results stay those of the last recompute. Returns the state it
// left, or the one before it when it failed.
BuildState buildAlone(Document& document, int position);

// Sketches are solved on every recompute; their results are never cached.
bool isSketch(const Feature& feature);

// The cache key a recompute of the document as it is now looks up for each
// feature it builds, in walk order (sketches included: their keys chain,
// though their results are never cached). Worked out without building, with
// the values the document's parameters and dimensions hold now.
std::vector<WalkKey> walkKeys(const Document& document);

}  // namespace tvk::model
