// Reuse of a cached feature result on a build state that differs from the one
// it was built on only where the feature did not look.
#pragma once

#include <memory>

#include "model/BuildState.h"
#include "model/CachedResult.h"

namespace tvk::model {

// Records what is read and written of the state's maps until the returned
// recording ends (or is dropped); the state must outlive it.
class StateRecording {
 public:
  explicit StateRecording(BuildState& state);
  ~StateRecording();
  StateRecording(const StateRecording&) = delete;
  StateRecording& operator=(const StateRecording&) = delete;
  // Stops recording and returns what was reached, with `before` as the state
  // the feature was built on.
  std::shared_ptr<const CacheInputs> finish(BuildState before);

 private:
  void stop();
  BuildState* state_;
  std::shared_ptr<CacheInputs> inputs_;
};

// Whether the state agrees with the one the result was built on in all the
// result's feature read.
bool readsAgree(const BuildState& state, const CacheInputs& inputs);

// Makes the state what the feature would have made of it: what it read and
// wrote becomes as in its result, the rest stays.
void applyResult(BuildState& state, const CachedResult& result);

}  // namespace tvk::model
